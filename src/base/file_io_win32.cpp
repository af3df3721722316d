// Map-file access on Windows.
#include <io.h>
#include <share.h>
#include <windows.h>

#include <cerrno>

#include "base/file_io.h"
#include "base/system_calls.h"
#include "base/win32_calls.h"

namespace {

// The C runtime turns the system's refusals into EACCES: ERROR_ACCESS_DENIED (a
// read-only file, a directory), ERROR_SHARING_VIOLATION and ERROR_LOCK_VIOLATION
// (a file held open or locked by another program) and ERROR_WRITE_PROTECT (a
// write-protected medium); errno_from_system does the same.
open_failure classify_open_error(int error)
{
    if (error == ENOENT)
        return open_failure::not_found;
    if (error == EACCES)
        return open_failure::refused;
    return open_failure::other;
}

// One call moves at most this much; a longer transfer is continued.
constexpr std::size_t max_call_size = 1u << 30;

OVERLAPPED at_position(long long pos)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(pos) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(pos) >> 32);
    return at;
}

// The identity of an open file: its volume and its index on that volume.
bool file_identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileInformationByHandle(handle, &info) != 0;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

// The handle is synchronous: the OVERLAPPED structure only carries the offset.
long long system_read(std::FILE* stream, void* buffer, std::size_t len, long long pos)
{
    OVERLAPPED at = at_position(pos);
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(len < max_call_size ? len : max_call_size);
    if (ReadFile(os_handle(stream), buffer, ask, &got, &at))
        return got;
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF)
        return 0;
    errno = errno_from_system(code);
    return -1;
}

long long system_write(std::FILE* stream, const void* buffer, std::size_t len, long long pos)
{
    OVERLAPPED at = at_position(pos);
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(len < max_call_size ? len : max_call_size);
    if (WriteFile(os_handle(stream), buffer, ask, &put, &at))
        return put;
    errno = errno_from_system(GetLastError());
    return -1;
}

int system_sync(std::FILE* stream)
{
    if (FlushFileBuffers(os_handle(stream)))
        return 0;
    errno = errno_from_system(GetLastError());
    return -1;
}

void unlock_map_stream(std::FILE*) {}

// A first handle asks for no access at all: it reads and writes nothing,
// shares everything, and only tells what the path names. A directory cannot
// be opened this way and is refused; a device (NUL, CON, COM1) or a pipe is
// no disk file and is refused before it is ever opened for writing.
std::FILE* open_map_stream(const char* path, bool for_writing, OpenStatus& status)
{
    status = {};
    const HANDLE look = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (look == INVALID_HANDLE_VALUE) {
        const int error = errno_from_system(GetLastError());
        return open_failed(status, classify_open_error(error), error);
    }
    BY_HANDLE_FILE_INFORMATION seen;
    if (GetFileType(look) != FILE_TYPE_DISK) {
        CloseHandle(look);
        return open_failed(status, open_failure::refused);
    }
    if (!file_identity(look, seen)) {
        const int error = errno_from_system(GetLastError());
        CloseHandle(look);
        return open_failed(status, open_failure::other, error);
    }
    if (seen.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        CloseHandle(look);
        return open_failed(status, open_failure::refused);
    }
    // For writing, no other program may write the file while it is open, and
    // a program that writes it already makes the open fail (EACCES).
    std::FILE* stream = for_writing ? _fsopen(path, "r+b", _SH_DENYWR) : _fsopen(path, "rb", _SH_DENYNO);
    if (!stream) {
        const int error = errno;
        CloseHandle(look);
        return open_failed(status, classify_open_error(error), error);
    }
    BY_HANDLE_FILE_INFORMATION opened;
    const bool same = file_identity(os_handle(stream), opened) && same_file(seen, opened);
    CloseHandle(look);
    // Replaced between the two opens: not the file that was looked at.
    if (!same) {
        std::fclose(stream);
        return open_failed(status, open_failure::refused);
    }
    // Only small records are read at scattered offsets: a stream buffer would
    // read (and for writes, hold back) far more than the records themselves.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

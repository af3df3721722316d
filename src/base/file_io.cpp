#include "base/file_io.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#endif

#include "base/platform.h"

namespace {

// Records why an open failed; returns nullptr for the caller to pass on.
std::FILE* open_failed(OpenStatus& status, open_failure failure, int error = 0)
{
    status.failure = failure;
    status.error = error;
    return nullptr;
}

}  // namespace

#ifdef _WIN32

namespace {

HANDLE os_handle(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// The errno value of a system error code, so that both systems word a reason
// alike and the refused and missing files are told apart by one rule.
int errno_from_system(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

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

#else

namespace {

// Runs `call` (an open or a lock) until it is neither interrupted nor meets
// a lock that is held only for a moment: another run's probe holds a target
// while it looks at it. A lock that is still held after a few waits of 20 ms
// is taken as held by another program, and the call's failure stands.
template <class Call>
int retrying(Call call)
{
    constexpr int lock_waits = 4;
    for (int waits = 0;;) {
        const int result = call();
        if (result >= 0 || (errno != EINTR && errno != EWOULDBLOCK))
            return result;
        if (errno == EWOULDBLOCK) {
            if (waits++ == lock_waits)
                return result;
            const struct timespec pause = {0, 20 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
}

// Opens `path` for a look or for good: never as the controlling terminal,
// never inherited by another program.
int open_retrying(const char* path, int flags)
{
    return retrying([&] { return open(path, flags | O_CLOEXEC | O_NOCTTY); });
}

open_failure classify_open_error(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return open_failure::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK:  // a lease held by another program
        return open_failure::refused;
    default:
        return open_failure::other;
    }
}

// Closes a descriptor that was only read from, or not used: nothing written
// through it can be lost, so the result does not matter.
void close_unused(int fd)
{
    close(fd);
}

// Opens the file that `seen` describes for writing and locks it. O_NONBLOCK
// keeps an open that meets a FIFO (swapped in since the look) from waiting;
// on a regular file it changes nothing.
int open_for_writing(const char* path, const struct stat& seen, OpenStatus& status)
{
    const int fd = open_retrying(path, O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        open_failed(status, classify_open_error(errno), errno);
        return -1;
    }
    struct stat now;
    if (!stat_retrying(fd, now)) {
        open_failed(status, open_failure::other, errno);
        close_unused(fd);
        return -1;
    }
    // Replaced between the two opens: not the file that was looked at.
    if (now.st_dev != seen.st_dev || now.st_ino != seen.st_ino) {
        open_failed(status, open_failure::refused);
        close_unused(fd);
        return -1;
    }
    if (retrying([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        // Another run holds the file: it is refused, as a read-only one.
        open_failed(status, errno == EWOULDBLOCK ? open_failure::refused : open_failure::other, errno);
        close_unused(fd);
        return -1;
    }
    return fd;
}

std::FILE* stream_on(int fd, const char* mode)
{
    std::FILE* stream;
    do {
        stream = fdopen(fd, mode);
    } while (!stream && errno == EINTR);
    return stream;
}

long long system_read(std::FILE* stream, void* buffer, std::size_t len, long long pos)
{
    return pread(fileno(stream), buffer, len, static_cast<off_t>(pos));
}

long long system_write(std::FILE* stream, const void* buffer, std::size_t len, long long pos)
{
    return pwrite(fileno(stream), buffer, len, static_cast<off_t>(pos));
}

int system_sync(std::FILE* stream)
{
    return fsync(fileno(stream));
}

}  // namespace

// A failed unlock changes nothing: closing the stream lets go as well.
void unlock_map_stream(std::FILE* stream)
{
    int result;
    do {
        result = flock(fileno(stream), LOCK_UN);
    } while (result != 0 && errno == EINTR);
}

// The look opens for reading only and without waiting: a FIFO opens at once
// (and is then refused), and nothing is ever written through it.
std::FILE* open_map_stream(const char* path, bool for_writing, OpenStatus& status)
{
    status = {};
    const int look = open_retrying(path, O_RDONLY | O_NONBLOCK);
    if (look < 0)
        return open_failed(status, classify_open_error(errno), errno);
    struct stat seen;
    if (!stat_retrying(look, seen)) {
        const int error = errno;
        close_unused(look);
        return open_failed(status, open_failure::other, error);
    }
    // Pipes, devices and directories are no map files.
    if (!S_ISREG(seen.st_mode)) {
        close_unused(look);
        return open_failed(status, open_failure::refused);
    }
    int fd = look;
    if (for_writing) {
        fd = open_for_writing(path, seen, status);
        close_unused(look);
        if (fd < 0)
            return nullptr;
    }
    std::FILE* stream = stream_on(fd, for_writing ? "r+b" : "rb");
    if (!stream) {
        const int error = errno;
        close_unused(fd);
        return open_failed(status, open_failure::other, error);
    }
    // Only small records are read at scattered offsets: a stream buffer would
    // read (and for writes, hold back) far more than the records themselves.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

#endif

namespace {

int system_close(std::FILE* stream)
{
    return std::fclose(stream) == 0 ? 0 : -1;
}

}  // namespace

FileCalls file_calls = {system_read, system_write, system_sync, system_close};

Transfer read_at_position(std::FILE* stream, long long pos, void* buffer, std::size_t len)
{
    Transfer transfer;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    while (transfer.done < len) {
        errno = 0;
        const long long got = file_calls.read(stream, bytes + transfer.done, len - transfer.done,
                                              pos + static_cast<long long>(transfer.done));
        if (got > 0) {
            transfer.done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;  // the end of the file
        } else if (errno != EINTR) {
            transfer.error = errno != 0 ? errno : EIO;
            break;
        }
    }
    return transfer;
}

Transfer write_at_position(std::FILE* stream, long long pos, const void* buffer, std::size_t len)
{
    Transfer transfer;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    while (transfer.done < len) {
        errno = 0;
        const long long put = file_calls.write(stream, bytes + transfer.done, len - transfer.done,
                                               pos + static_cast<long long>(transfer.done));
        if (put > 0) {
            transfer.done += static_cast<std::size_t>(put);
        } else if (put == 0) {
            // Nothing written and no error: trying again could go on for ever.
            transfer.error = EIO;
            break;
        } else if (errno != EINTR) {
            transfer.error = errno != 0 ? errno : EIO;
            break;
        }
    }
    return transfer;
}

int flush_to_device(std::FILE* stream)
{
    if (std::fflush(stream) != 0)
        return errno != 0 ? errno : EIO;
    for (;;) {
        errno = 0;
        if (file_calls.sync(stream) == 0)
            return 0;
        if (errno != EINTR)
            return errno != 0 ? errno : EIO;
    }
}

int close_stream(std::FILE* stream)
{
    errno = 0;
    if (file_calls.close(stream) == 0 || errno == EINTR)
        return 0;
    return errno != 0 ? errno : EIO;
}

// The system calls beneath the whole-file writer on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "base/system_calls.h"
#include "base/win32_calls.h"

namespace {

int failed_with(DWORD code)
{
    errno = errno_from_system(code);
    return -1;
}

}  // namespace

// No lock of its own on Windows: a target that another program holds open
// without delete sharing cannot be replaced, and the rename says so.
int system_hold(const char*, std::FILE** held)
{
    *held = nullptr;
    return 0;
}

std::FILE* system_create(const char* path)
{
    const int fd = _open(path, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = _fdopen(fd, "wb");
    if (!stream) {
        // Made for nothing: no name of it may stay behind.
        const int error = errno;
        _close(fd);
        _unlink(path);
        errno = error;
    }
    return stream;
}

// The move itself: afterwards the file has only its new name. It returns
// once the move is on the disk (MOVEFILE_WRITE_THROUGH).
int system_link(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH) ? 0 : failed_with(GetLastError());
}

int system_rename(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : failed_with(GetLastError());
}

int system_remove(const char* path)
{
    return DeleteFileA(path) ? 0 : failed_with(GetLastError());
}

// Nothing to do: each move returned only once it was on the disk.
int system_sync_folder(const char*)
{
    return 0;
}

unsigned long process_number()
{
    return GetCurrentProcessId();
}

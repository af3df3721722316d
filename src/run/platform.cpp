#include "run/platform.h"

#include <cerrno>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

bool is_terminal(std::FILE* stream)
{
    DWORD mode;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

long long stream_size(std::FILE* stream)
{
    struct _stat64 st;
    return _fstat64(_fileno(stream), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool last_open_was_refused()
{
    // The C runtime maps read-only files, directories and sharing violations to EACCES.
    const DWORD code = GetLastError();
    return errno == EACCES || code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
           code == ERROR_LOCK_VIOLATION || code == ERROR_WRITE_PROTECT;
}

std::string native_path(const char* path)
{
    return path;
}

bool change_directory(const char* path)
{
    return _chdir(path) == 0;
}

bool is_regular_file(std::FILE* stream)
{
    struct _stat64 st;
    return _fstat64(_fileno(stream), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

bool is_directory(std::FILE* stream)
{
    struct _stat64 st;
    return _fstat64(_fileno(stream), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

bool seek_to(std::FILE* stream, long long pos)
{
    return _fseeki64(stream, pos, SEEK_SET) == 0;
}

long long tell_position(std::FILE* stream)
{
    return _ftelli64(stream);
}

#else

bool is_terminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

long long stream_size(std::FILE* stream)
{
    struct stat st;
    return fstat(fileno(stream), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool last_open_was_refused()
{
    switch (errno) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return true;
    default:
        return false;
    }
}

std::string native_path(const char* path)
{
    std::string native(path);
    for (char& c : native) {
        if (c == '\\')
            c = '/';
    }
    return native;
}

bool change_directory(const char* path)
{
    return chdir(path) == 0;
}

bool is_regular_file(std::FILE* stream)
{
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(std::FILE* stream)
{
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

bool seek_to(std::FILE* stream, long long pos)
{
    return fseeko(stream, static_cast<off_t>(pos), SEEK_SET) == 0;
}

long long tell_position(std::FILE* stream)
{
    return static_cast<long long>(ftello(stream));
}

#endif

std::FILE* open_config_file(const char* path)
{
    std::FILE* stream = std::fopen(path, "rb");
    // Reading a directory would give an empty configuration and a false success.
    if (stream && is_directory(stream)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

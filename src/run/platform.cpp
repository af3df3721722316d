#include "run/platform.h"

#include <cerrno>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#ifdef _WIN32

// A console answers GetConsoleMode; files, pipes and the NUL device do not.
bool is_terminal(std::FILE* stream)
{
    DWORD mode;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// A console shows a bare "\n" as a line end too, so binary mode costs nothing there.
void set_binary_mode(std::FILE* stream)
{
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

// Nothing to do on Windows: in a process started without standard handles
// the C runtime still holds descriptors 0, 1 and 2, so a new file never gets
// one of them (tests/windows/platform_check.cpp shows it).
void keep_standard_streams_open() {}

void ignore_broken_pipe() {}

long long stream_size(std::FILE* stream)
{
    struct _stat64 st;
    return _fstat64(_fileno(stream), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The C runtime turns the system's refusals into EACCES: ERROR_ACCESS_DENIED (a
// read-only file, a directory), ERROR_SHARING_VIOLATION and ERROR_LOCK_VIOLATION
// (a file held open or locked by another program) and ERROR_WRITE_PROTECT (a
// write-protected medium). GetLastError() is not consulted: an open can fail
// before any system call, leaving an older code there.
bool last_open_was_refused()
{
    return errno == EACCES;
}

// Windows knows both "/" and "\" as separators: the path is opened as written.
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

// POSIX streams never translate line ends.
void set_binary_mode(std::FILE*) {}

void keep_standard_streams_open()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is `fd` itself, as the lower ones are open.
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

void ignore_broken_pipe()
{
    std::signal(SIGPIPE, SIG_IGN);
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

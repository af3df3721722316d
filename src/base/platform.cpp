#include "base/platform.h"

#include <cerrno>
#include <cstring>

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

namespace {

HANDLE os_handle(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

// A console answers GetConsoleMode; files, pipes and the NUL device do not.
bool is_terminal(std::FILE* stream)
{
    DWORD mode;
    const HANDLE handle = os_handle(stream);
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Not told apart on Windows: the console text is written as it comes.
bool same_open_file(std::FILE*, std::FILE*)
{
    return true;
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

// Not told on Windows; a write that fails there is still caught by the
// caller's check of the stream.
bool started_without(int)
{
    return false;
}

void ignore_broken_pipe() {}

void ignore_file_size_signal() {}

long long stream_size(std::FILE* stream)
{
    struct _stat64 st;
    return _fstat64(_fileno(stream), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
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

bool is_directory(std::FILE* stream)
{
    struct _stat64 st;
    return _fstat64(_fileno(stream), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

bool is_regular_file(std::FILE* stream)
{
    struct _stat64 st;
    return _fstat64(_fileno(stream), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

#else

bool stat_retrying(int fd, struct stat& st)
{
    int result;
    do {
        result = fstat(fd, &st);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool is_terminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

bool same_open_file(std::FILE* a, std::FILE* b)
{
    struct stat sa;
    struct stat sb;
    if (!stat_retrying(fileno(a), sa) || !stat_retrying(fileno(b), sb))
        return true;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// POSIX streams never translate line ends.
void set_binary_mode(std::FILE*) {}

namespace {

bool missing_at_start[3] = {false, false, false};

}  // namespace

void keep_standard_streams_open()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        missing_at_start[fd] = true;
        // The lowest free descriptor is `fd` itself, as the lower ones are open.
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

bool started_without(int fd)
{
    return fd >= 0 && fd <= 2 && missing_at_start[fd];
}

void ignore_broken_pipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void ignore_file_size_signal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

long long stream_size(std::FILE* stream)
{
    struct stat st;
    return stat_retrying(fileno(stream), st) ? static_cast<long long>(st.st_size) : -1;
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
    int result;
    do {
        result = chdir(path);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool is_directory(std::FILE* stream)
{
    struct stat st;
    return stat_retrying(fileno(stream), st) && S_ISDIR(st.st_mode);
}

bool is_regular_file(std::FILE* stream)
{
    struct stat st;
    return stat_retrying(fileno(stream), st) && S_ISREG(st.st_mode);
}

#endif

std::FILE* open_config_file(const char* path)
{
    std::FILE* stream;
    do {
        errno = 0;
        stream = std::fopen(path, "rb");
    } while (!stream && errno == EINTR);
    // Reading a directory would give an empty configuration and a false success.
    if (stream && is_directory(stream)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

int read_char(std::FILE* stream)
{
    for (;;) {
        errno = 0;
        const int c = std::getc(stream);
        if (c != EOF || !std::ferror(stream) || errno != EINTR)
            return c;
        // Nothing was read; the error mark would end every later read.
        std::clearerr(stream);
    }
}

const char* system_reason(int error)
{
    return std::strerror(error);
}

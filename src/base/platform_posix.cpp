// The platform layer on POSIX systems.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/platform.h"
#include "base/posix_calls.h"
#include "base/retry.h"

bool stat_retrying(int fd, struct stat& st)
{
    return retry_interrupted([&] { return fstat(fd, &st); }) == 0;
}

bool is_terminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

int terminal_columns(std::FILE* stream)
{
    struct winsize size = {};
    if (retry_interrupted([&] { return ioctl(fileno(stream), TIOCGWINSZ, &size); }) != 0)
        return 0;
    return size.ws_col;
}

std::string path_for_display(const std::string& path)
{
    return path;
}

std::string text_with_system_line_ends(const std::string& text)
{
    return text;
}

// A terminal window belongs to the shell or the program that opened it.
ConsoleFacts console_facts()
{
    return {};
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
    return retry_interrupted([&] { return chdir(path); }) == 0;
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

write_access may_write(const char* path, int& error)
{
    error = 0;
    if (retry_interrupted([&] { return access(path, W_OK); }) == 0)
        return write_access::allowed;
    error = errno;
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return write_access::refused;
    default:
        return write_access::unknown;
    }
}

// The platform layer on Windows.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "base/platform.h"
#include "base/win32_calls.h"

HANDLE os_handle(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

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
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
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

// A console answers GetConsoleMode; files, pipes and the NUL device do not.
bool is_terminal(std::FILE* stream)
{
    DWORD mode;
    const HANDLE handle = os_handle(stream);
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

int terminal_columns(std::FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    const HANDLE handle = os_handle(stream);
    if (handle == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(handle, &info) == 0)
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

std::string path_for_display(const std::string& path)
{
    std::string shown(path);
    for (char& c : shown) {
        if (c == '/')
            c = '\\';
    }
    return shown;
}

std::string text_with_system_line_ends(const std::string& text)
{
    return crlf_line_ends(text);
}

ConsoleFacts console_facts()
{
    ConsoleFacts facts;
    // Room for two: the answer only needs to tell one process from more.
    DWORD processes[2];
    facts.processes = GetConsoleProcessList(processes, 2);
    facts.input_is_console = is_terminal(stdin);
    facts.output_is_console = is_terminal(stdout);
    return facts;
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

write_access may_write(const char* path, int& error)
{
    error = 0;
    if (_access(path, 2) == 0)
        return write_access::allowed;
    error = errno;
    return error == EACCES ? write_access::refused : write_access::unknown;
}

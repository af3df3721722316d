// The platform layer on Windows.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

namespace {

bool identify_open(const std::string& path, FileIdentity& id)
{
    // Backup semantics let a folder be opened too; nothing is read or written.
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known)
        return false;
    id.device = info.dwVolumeSerialNumber;
    id.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace

FileIdentity identify_file(const std::string& path)
{
    FileIdentity id;
    if (identify_open(path, id)) {
        id.kind = FileIdentity::existing;
        return id;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
        return id;
    // Not there: its folder and name ("C:name" is a name in C:'s current folder).
    const std::size_t cut = path.find_last_of("/\\:");
    std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    if (!folder.empty() && folder.back() == ':')
        folder += ".";
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty() || name == "." || name == ".." || !identify_open(folder, id))
        return FileIdentity{};
    id.kind = FileIdentity::not_yet;
    id.name = name;
    return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b)
{
    return a.kind != FileIdentity::unknown && a.kind == b.kind && a.device == b.device && a.index == b.index &&
           _stricmp(a.name.c_str(), b.name.c_str()) == 0;
}

namespace {

// What an interrupt does, in fixed storage. The console's events come on a
// thread of their own; the lock keeps the marks whole, and while it is held
// (InterruptsHeld) the event waits.
constexpr std::size_t interrupt_marks = 4;
constexpr std::size_t interrupt_path_size = MAX_PATH * 4;
struct InterruptMark {
    bool used;
    char path[interrupt_path_size];
};
InterruptMark interrupt_files[interrupt_marks];
char interrupt_text[128];
std::size_t interrupt_text_size = 0;
volatile LONG interrupt_columns = 0;
volatile LONG interrupt_pending = 0;
CRITICAL_SECTION interrupt_lock;
INIT_ONCE interrupt_lock_made = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK make_interrupt_lock(PINIT_ONCE, PVOID, PVOID*)
{
    InitializeCriticalSection(&interrupt_lock);
    return TRUE;
}

void lock_interrupts()
{
    InitOnceExecuteOnce(&interrupt_lock_made, make_interrupt_lock, nullptr, nullptr);
    EnterCriticalSection(&interrupt_lock);
}

void write_error_stream(const char* bytes, std::size_t size)
{
    DWORD put = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes, static_cast<DWORD>(size), &put, nullptr);
}

// Removes the marked files that are closed; false when one is still open.
bool remove_marked()
{
    bool all = true;
    for (InterruptMark& mark : interrupt_files) {
        if (!mark.used)
            continue;
        if (DeleteFileA(mark.path) || GetLastError() == ERROR_FILE_NOT_FOUND)
            mark.used = false;
        else
            all = false;
    }
    return all;
}

// Blanks the status line, says why, ends. Called with the lock held.
[[noreturn]] void end_interrupted()
{
    if (interrupt_columns > 0) {
        char blank[258];
        const std::size_t columns = std::min<std::size_t>(static_cast<std::size_t>(interrupt_columns), 256);
        blank[0] = '\r';
        std::memset(blank + 1, ' ', columns);
        blank[columns + 1] = '\r';
        write_error_stream(blank, columns + 2);
    }
    write_error_stream(interrupt_text, interrupt_text_size);
    ExitProcess(2);
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    lock_interrupts();
    // An open file can not be removed: the program ends at its next
    // interrupt_point(), once the file is closed.
    if (remove_marked())
        end_interrupted();
    InterlockedExchange(&interrupt_pending, 1);
    LeaveCriticalSection(&interrupt_lock);
    // A closed console ends the process when this returns.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void end_on_interrupt(const char* text)
{
    lock_interrupts();
    interrupt_text_size = std::min(std::strlen(text), sizeof interrupt_text - 1);
    std::memcpy(interrupt_text, text, interrupt_text_size);
    LeaveCriticalSection(&interrupt_lock);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

InterruptsHeld::InterruptsHeld()
{
    lock_interrupts();
}

InterruptsHeld::~InterruptsHeld()
{
    LeaveCriticalSection(&interrupt_lock);
}

int remove_on_interrupt(const std::string& path)
{
    if (path.size() >= interrupt_path_size)
        return -1;
    const InterruptsHeld held;
    for (std::size_t slot = 0; slot < interrupt_marks; ++slot) {
        InterruptMark& mark = interrupt_files[slot];
        if (mark.used)
            continue;
        std::memcpy(mark.path, path.c_str(), path.size() + 1);
        mark.used = true;
        return static_cast<int>(slot);
    }
    return -1;
}

void keep_on_interrupt(int mark)
{
    if (mark < 0 || mark >= static_cast<int>(interrupt_marks))
        return;
    const InterruptsHeld held;
    interrupt_files[mark].used = false;
    if (interrupt_pending != 0) {
        remove_marked();
        end_interrupted();
    }
}

void interrupt_blanks(std::size_t columns)
{
    InterlockedExchange(&interrupt_columns, static_cast<LONG>(std::min<std::size_t>(columns, 1 << 16)));
}

void interrupt_point()
{
    if (interrupt_pending == 0)
        return;
    lock_interrupts();
    remove_marked();
    end_interrupted();
}

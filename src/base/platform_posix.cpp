// The platform layer on POSIX systems.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/platform.h"
#include "base/posix_calls.h"
#include "base/retry.h"

// Serves the calls below that need fstat; `st` holds an answer only after true, so callers test
// the result before they read it.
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
    // Upward order matters: open() returns the lowest free number, so 0 must be settled before 1
    // is tried.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        missing_at_start[fd] = true;
        // The lowest free descriptor is `fd` itself, as the lower ones are open.
        const int null_fd = open("/dev/null", O_RDWR);
        // The numbers differ when an earlier open failed: with 0 still missing, the open for 1
        // returns 0, which is copied to 1 and then closed.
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
    // These four mean the system said no: permissions, a protected file, a read-only file system,
    // a program being run. Others, such as ENOENT, leave the question open.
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

FileIdentity identify_file(const std::string& path)
{
    FileIdentity id;
    struct stat st;
    if (retry_interrupted([&] { return stat(path.c_str(), &st); }) == 0) {
        id.kind = FileIdentity::existing;
        id.device = static_cast<unsigned long long>(st.st_dev);
        id.index = static_cast<unsigned long long>(st.st_ino);
        return id;
    }
    // Only ENOENT can mean a file yet to be made; after any other failure the kind stays unknown.
    if (errno != ENOENT)
        return id;
    // Not there (or a link to nothing, which a rename replaces): its folder and name.
    const std::size_t slash = path.rfind('/');
    // "maps/a.map" gives the folder "maps", "/a.map" gives "/", and a bare "a.map" gives "."; the
    // name is "a.map" each time.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path that ends in a slash leaves an empty name, and "." or ".." names a folder, so neither
    // can stand for a new file.
    if (name.empty() || name == "." || name == ".." ||
        retry_interrupted([&] { return stat(folder.c_str(), &st); }) != 0 || !S_ISDIR(st.st_mode))
        return id;
    id.kind = FileIdentity::not_yet;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.index = static_cast<unsigned long long>(st.st_ino);
    id.name = name;
    return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b)
{
    // Existing files carry an empty name here, so the name decides only between two files not yet
    // there, whose numbers are those of their folder.
    return a.kind != FileIdentity::unknown && a.kind == b.kind && a.device == b.device && a.index == b.index &&
           a.name == b.name;
}

namespace {

// What an interrupt does, in fixed storage: the handler may neither allocate
// nor use stdio. A slot is written only while the signals are blocked.
constexpr std::size_t interrupt_marks = 4;
constexpr std::size_t interrupt_path_size = 4096;
struct InterruptMark {
    volatile std::sig_atomic_t used;
    char path[interrupt_path_size];
};
InterruptMark interrupt_files[interrupt_marks];
char interrupt_text[128];
volatile std::sig_atomic_t interrupt_text_size = 0;
volatile std::sig_atomic_t interrupt_columns = 0;
// Depth of nested InterruptsHeld objects: only the outermost one changes the signal mask, so a
// function that holds the signals itself may be called while its caller does too.
int interrupts_held = 0;
sigset_t held_mask;

// Finishes short writes and resumes after EINTR; any other failure ends it, so a closed error
// stream cannot keep the handler from exiting.
void write_fully(const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = write(2, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

// Removes the marked files first, so they are gone even if writing to the terminal stalls or
// fails, and calls only functions that a signal handler may use.
void on_interrupt(int)
{
    for (InterruptMark& mark : interrupt_files) {
        if (mark.used)
            unlink(mark.path);
    }
    if (interrupt_columns > 0) {
        static const char spaces[] = "                                                                ";
        write_fully("\r", 1);
        for (std::size_t left = static_cast<std::size_t>(interrupt_columns); left > 0;) {
            const std::size_t part = left < sizeof spaces - 1 ? left : sizeof spaces - 1;
            write_fully(spaces, part);
            left -= part;
        }
        write_fully("\r", 1);
    }
    write_fully(interrupt_text, static_cast<std::size_t>(interrupt_text_size));
    // _exit runs no exit handlers and flushes no stdio buffers, neither of which is allowed in a
    // signal handler. 130 is 128 plus SIGINT's number 2, given for all three signals.
    _exit(130);
}

sigset_t interrupt_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void end_on_interrupt(const char* text)
{
    const InterruptsHeld held;
    // Longer text is cut to 127 bytes; the size is stored apart, so the handler needs no
    // terminator.
    const std::size_t size = std::min(std::strlen(text), sizeof interrupt_text - 1);
    std::memcpy(interrupt_text, text, size);
    interrupt_text_size = static_cast<std::sig_atomic_t>(size);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_interrupt;
    // While the handler runs, the other signals of the set wait, so its work is not started a
    // second time.
    action.sa_mask = interrupt_signals();
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal ends the run as Ctrl-C does, unless the run was
    // started to outlive it (nohup: the signal ignored).
    struct sigaction hangup;
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
}

InterruptsHeld::InterruptsHeld()
{
    if (interrupts_held++ == 0) {
        const sigset_t set = interrupt_signals();
        sigprocmask(SIG_BLOCK, &set, &held_mask);
    }
}

InterruptsHeld::~InterruptsHeld()
{
    // Restoring the saved mask, rather than unblocking outright, keeps a signal blocked that was
    // blocked before the first hold; one that came meanwhile is delivered here.
    if (--interrupts_held == 0)
        sigprocmask(SIG_SETMASK, &held_mask, nullptr);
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
        // The path is complete before the slot is marked used, and the slot's index becomes the
        // mark that the caller keeps.
        std::memcpy(mark.path, path.c_str(), path.size() + 1);
        mark.used = 1;
        return static_cast<int>(slot);
    }
    return -1;
}

void keep_on_interrupt(int mark)
{
    // Accepts the -1 of a failed remove_on_interrupt(), so callers can pass its result on
    // untested.
    if (mark < 0 || mark >= static_cast<int>(interrupt_marks))
        return;
    const InterruptsHeld held;
    interrupt_files[mark].used = 0;
}

void interrupt_blanks(std::size_t columns)
{
    // A single sig_atomic_t is stored in one step, so the signals need not be held; the cap of
    // 65536 bounds the handler's loop.
    interrupt_columns = static_cast<std::sig_atomic_t>(std::min<std::size_t>(columns, 1 << 16));
}

void interrupt_point() {}

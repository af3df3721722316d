// Everything that differs between operating systems lives behind these calls
// and those of file_io and whole_file; each system's side is a file of its own
// (platform_posix.cpp, platform_win32.cpp), chosen by the build.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Opens the null device on each of the descriptors 0, 1 and 2 that the
// process was started without. Otherwise the next file opened would take
// such a descriptor, and console text meant for standard output or the
// error stream would be written into a map file.
void keep_standard_streams_open();

// True when keep_standard_streams_open() found descriptor `fd` (0, 1 or 2)
// missing: whatever was written to it went nowhere.
bool started_without(int fd);

// Lets a write to a closed pipe fail with an error instead of ending the
// process (POSIX raises SIGPIPE); nothing to do on Windows.
void ignore_broken_pipe();

// Lets a write beyond the file-size limit fail with an error instead of
// ending the process (POSIX raises SIGXFSZ), so that a name field that was
// only partly written can still be written back; nothing to do on Windows.
void ignore_file_size_signal();

// True when the stream is attached to a terminal (console).
bool is_terminal(std::FILE* stream);

// Columns of the terminal (console window) that the stream writes to; 0 when
// it is none or the system can not tell.
int terminal_columns(std::FILE* stream);

// A file path as this system's users write it: "\" between folders on
// Windows, the path unchanged elsewhere. For showing only: the program itself
// keeps "/", which every system opens and a configuration reads back.
std::string path_for_display(const std::string& path);

// Text with this system's line ends, for a text file that users open in an
// editor: "\r\n" on Windows (older Notepad shows bare "\n" ends as one
// line), the text unchanged elsewhere. Each "\n" of `text` ends a line.
std::string text_with_system_line_ends(const std::string& text);

// `text` with each "\n" as "\r\n".
std::string crlf_line_ends(const std::string& text);

// What tells whether a console window belongs to the program alone.
struct ConsoleFacts {
    unsigned long processes = 0;  // processes attached to the console; 0: no console, or not told
    bool input_is_console = false;
    bool output_is_console = false;
};

// True when the window closes as the program ends, so that the last lines
// would vanish unread: a console of its own (Windows opens one for a program
// started from Explorer, by a double click or a dropped file), read and
// written by the program itself. Never for a console shared with a shell
// or a script, nor with a redirected input or output.
bool window_closes_with_program(const ConsoleFacts& facts);

// The facts of this process's console; all zero where a console window never
// closes with the program (POSIX terminals belong to a shell).
ConsoleFacts console_facts();

// True when the two streams write to one file, pipe or device (or when the
// system cannot tell), so that the order of their writes shows.
bool same_open_file(std::FILE* a, std::FILE* b);

// Makes the stream pass every byte through unchanged. Windows writes "\n" as
// "\r\n" on a stream in text mode; the program's texts must be the same bytes
// on every system. Does nothing where streams are always binary.
void set_binary_mode(std::FILE* stream);

// Size of the open file in bytes, or -1 when it cannot be told.
long long stream_size(std::FILE* stream);

// The path as the system opens it: configuration files may use "\" as a
// directory separator, which POSIX systems do not know.
std::string native_path(const char* path);

// Makes `path` the current working directory; false on failure.
bool change_directory(const char* path);

// True when the open stream is a directory.
bool is_directory(std::FILE* stream);

// Whether the system would let this user open the file at `path` (as the
// system opens it) for writing: root may write a read-only file. `error` is
// the errno value of a check that failed (`unknown`).
enum class write_access { allowed, refused, unknown };
write_access may_write(const char* path, int& error);

// True when the stream writes to a regular file (not a terminal, pipe or device).
bool is_regular_file(std::FILE* stream);

// Opens the configuration file for reading. Carriage returns and Ctrl-Z are
// handled by the reader itself, so the stream is opened in binary mode on
// every system. A directory is a failed open. Returns nullptr on failure.
std::FILE* open_config_file(const char* path);

// The next byte of a text stream (the configuration, the answer), or EOF at
// its end or on a read error (std::ferror tells which). An interrupted read
// is tried again.
int read_char(std::FILE* stream);

// The system's words for an error code (errno values on every system).
const char* system_reason(int error);

// Which file a path names, however it is spelled (links, "..", another name
// of a folder): the device and inode, or on Windows the volume's serial
// number and the file index. A file that does not exist yet is known by its
// folder's identity and its name there; `unknown` when neither can be told.
struct FileIdentity {
    enum Kind { unknown, existing, not_yet };
    Kind kind = unknown;
    unsigned long long device = 0;
    unsigned long long index = 0;
    std::string name;  // not_yet: the name in the folder
};
FileIdentity identify_file(const std::string& path);

// True when both name one file (a name not there yet: the same name in one
// folder, without regard to case on Windows). An unknown identity is no file's.
bool same_file(const FileIdentity& a, const FileIdentity& b);

// An interrupt (Ctrl-C, SIGTERM, or SIGHUP when the terminal closes unless
// it is ignored; on Windows Ctrl-C, Ctrl-Break and a closed console) ends
// the program from now on: the files marked with
// remove_on_interrupt() are removed, the status line is blanked, `text` is
// written to the error stream, and the process ends with status 130 (2 on
// Windows). `text` is copied (up to 127 bytes). Without this call the
// system's default stands.
void end_on_interrupt(const char* text);

// Marks `path`, a file this process makes, for removal by an interrupt; the
// mark to pass to keep_on_interrupt(), or -1 when the path is too long or too
// many are marked (the file then stays behind after an interrupt). Kept in
// fixed storage, as the interrupt may come at any point.
int remove_on_interrupt(const std::string& path);

// Takes back the mark once the file is moved into place or removed.
void keep_on_interrupt(int mark);

// The width of the status line on the error stream (0: none shown), which an
// interrupt blanks before its text.
void interrupt_blanks(std::size_t columns);

// Holds back an interrupt while it lives, so that a file is made and marked
// as one step; an interrupt meanwhile comes when it ends.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    InterruptsHeld(InterruptsHeld&&) = delete;
    InterruptsHeld& operator=(InterruptsHeld&&) = delete;
};

// Where an interrupt that came while a marked file was open takes effect
// (Windows removes no open file): after the file is closed, before it is
// moved into place. Nothing to do on POSIX, where the interrupt ends the
// program at once.
void interrupt_point();

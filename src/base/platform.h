// Everything that differs between operating systems lives behind these calls
// and those of file_io and whole_file; each system's side is a file of its own
// (platform_posix.cpp, platform_win32.cpp), chosen by the build.
#pragma once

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

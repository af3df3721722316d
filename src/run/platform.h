// Everything that differs between operating systems lives behind these calls.
#pragma once

#include <cstdio>
#include <string>

// Opens the null device on each of the descriptors 0, 1 and 2 that the
// process was started without. Otherwise the next file opened would take
// such a descriptor, and console text meant for standard output or the
// error stream would be written into a map file.
void keep_standard_streams_open();

// Lets a write to a closed pipe fail with an error instead of ending the
// process (POSIX raises SIGPIPE); nothing to do on Windows.
void ignore_broken_pipe();

// True when the stream is attached to a terminal (console).
bool is_terminal(std::FILE* stream);

// Makes the stream pass every byte through unchanged. Windows writes "\n" as
// "\r\n" on a stream in text mode; the program's texts must be the same bytes
// on every system. Does nothing where streams are always binary.
void set_binary_mode(std::FILE* stream);

// Size of the open file in bytes, or -1 when it cannot be told.
long long stream_size(std::FILE* stream);

// True when the last failed open (errno, or the system's own error code on
// Windows) means that access was refused: a read-only or write-protected
// file, a directory, or a file locked by another program.
bool last_open_was_refused();

// The path as the system opens it: configuration files may use "\" as a
// directory separator, which POSIX systems do not know.
std::string native_path(const char* path);

// Makes `path` the current working directory; false on failure.
bool change_directory(const char* path);

// True when the open stream is a regular file (not a directory, device or pipe).
bool is_regular_file(std::FILE* stream);

// True when the open stream is a directory.
bool is_directory(std::FILE* stream);

// Opens the configuration file for reading. Carriage returns and Ctrl-Z are
// handled by the reader itself, so the stream is opened in binary mode on
// every system. A directory is a failed open. Returns nullptr on failure.
std::FILE* open_config_file(const char* path);

// 64-bit seek and tell on a stream.
bool seek_to(std::FILE* stream, long long pos);
long long tell_position(std::FILE* stream);

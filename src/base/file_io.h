// Map files as the system opens, reads and writes them: the checks and the
// lock of an open, one positioned call per record, and the flush and close
// that end a written file. Everything that differs between operating systems
// here lives behind these calls.
#pragma once

#include <cstddef>
#include <cstdio>

// Why a map file could not be opened.
enum class open_failure {
    none,
    not_found,  // nothing of that name (or a folder on the way is missing)
    refused,    // read-only, write-protected, a directory, not a regular
                // file, or locked by another program
    other,      // any other cause; `error` gives it
};

struct OpenStatus {
    open_failure failure = open_failure::none;
    int error = 0;  // errno value of an `other` failure
};

// Opens an existing regular file in binary mode, unbuffered, without creating
// or truncating it. Before it is opened for writing it is opened for reading
// only and looked at, so that a FIFO or a device is never opened for writing;
// the file opened for writing must be the one looked at. While open for
// writing it holds an exclusive lock (POSIX), or no other program may write
// it (Windows): a file that another program holds that way is refused.
// nullptr on failure, with the reason in `status`.
std::FILE* open_map_stream(const char* path, bool for_writing, OpenStatus& status);

// Lets go of the lock that open_map_stream took for writing, before the
// stream is closed; nothing to do on Windows, where closing lets go.
void unlock_map_stream(std::FILE* stream);

// What a positioned transfer achieved.
struct Transfer {
    std::size_t done = 0;  // bytes transferred
    int error = 0;         // errno value of the failed call; 0 when all was done or a read met the end of the file
};

// Reads `len` bytes at `pos` without moving the stream: one system call,
// continued after a short read and tried again when interrupted.
Transfer read_at_position(std::FILE* stream, long long pos, void* buffer, std::size_t len);

// Writes `len` bytes at `pos` the same way.
Transfer write_at_position(std::FILE* stream, long long pos, const void* buffer, std::size_t len);

// Makes everything written to the file reach the device (fsync, or
// FlushFileBuffers on Windows). 0, or the errno value of the failure.
int flush_to_device(std::FILE* stream);

// Closes the stream. 0, or the errno value of the failure. An interrupted
// close counts as done: the descriptor is gone then, and what was written
// was flushed to the device before.
int close_stream(std::FILE* stream);

// The single system calls beneath the calls above. Each transfers at most
// `len` bytes at `pos` and returns the count, 0 at the end of the file, or -1
// with errno set; `sync` and `close` return 0 or -1 with errno set. Tests
// replace them to make a transfer short, interrupted or failed.
struct FileCalls {
    long long (*read)(std::FILE* stream, void* buffer, std::size_t len, long long pos);
    long long (*write)(std::FILE* stream, const void* buffer, std::size_t len, long long pos);
    int (*sync)(std::FILE* stream);
    int (*close)(std::FILE* stream);
};
extern FileCalls file_calls;

// Map files as the system opens, reads and writes them: the checks and the
// lock of an open, one positioned call per record, and the flush and close
// that end a written file; and the system calls beneath them and beneath the
// whole-file writer (whole_file.h), which tests replace to fail each one.
// Each system's side is a file of its own (file_io_posix.cpp,
// file_io_win32.cpp), chosen by the build.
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

// The single system calls beneath the calls above and beneath
// write_whole_file. Tests replace them to make a call short, interrupted or
// failed. Each returns -1 (nullptr) with errno set on failure.
struct FileCalls {
    // Transfer at most `len` bytes at `pos`: the count, or 0 at the end of the file.
    long long (*read)(std::FILE* stream, void* buffer, std::size_t len, long long pos);
    long long (*write)(std::FILE* stream, const void* buffer, std::size_t len, long long pos);
    // Makes what was written reach the device; 0.
    int (*sync)(std::FILE* stream);
    // Closes the stream; 0.
    int (*close)(std::FILE* stream);
    // Locks the existing file `path` against a second writer: 0, with `*held`
    // the stream that keeps the lock until it is closed, or nullptr when there
    // is nothing to lock (no such file, one this user may not read, or a
    // system without such locks). EWOULDBLOCK: another program holds it.
    int (*hold)(const char* path, std::FILE** held);
    // Creates `path` for writing where no file of that name is (EEXIST otherwise).
    std::FILE* (*create)(const char* path);
    // Puts the file `from` at `to` only where no file of that name is
    // (EEXIST otherwise); `from` may keep its name as well (a hard link).
    // EPERM or ENOTSUP: the file system cannot do it in one step.
    int (*link)(const char* from, const char* to);
    // Puts the file `from` at `to`, replacing a file there; 0.
    int (*rename)(const char* from, const char* to);
    // Removes the name `path`; 0.
    int (*remove)(const char* path);
    // Makes the names in the folder that holds `path` reach the device; 0.
    int (*sync_folder)(const char* path);
};
extern FileCalls file_calls;

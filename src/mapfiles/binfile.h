// Target files: opened for reading and writing in place, never created or
// truncated, and closed by their owner on every return path. Every record is
// read or written with one positioned call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/file_io.h"

struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using unique_file = std::unique_ptr<std::FILE, FileCloser>;

// Opens a target file for reading and writing in binary mode, holding it
// locked against other writers until it is closed. It must be a regular file,
// which is checked before it is ever opened for writing. On failure returns
// nullptr with the reason in `status`.
unique_file open_target(const char* path, OpenStatus& status);

// Opens a map file for reading only, with the same checks and the same
// classification of failures as open_target; for callers that never write.
unique_file open_for_reading(const char* path, OpenStatus& status);
unique_file open_for_reading(const char* path, bool& refused);

// The same for a path that the program found in a folder or was given on its
// command line: opened as it is named, where open_for_reading takes a "\" for
// a folder separator as a configuration's path does (on POSIX it is a byte of
// a name).
unique_file open_as_named(const char* path, bool& refused);

// Lets go of the lock of a target at once, before it is closed, for a caller
// that only looked at it.
void unlock_target(std::FILE* data);

// Reads exactly `len` bytes at `pos`; false when the file ends first or a read fails.
bool read_at(std::FILE* data, int64_t pos, void* buffer, std::size_t len);

// The same, keeping the errno value of a failed read call in `*error` (when
// `error` is given and holds 0): a file that ends first leaves it 0, so that a
// reader can tell a damaged file from a failing system.
bool read_at(std::FILE* data, int64_t pos, void* buffer, std::size_t len, int* error);

// Writes `len` bytes at `pos`; true only once all of them have reached the file.
bool write_at(std::FILE* data, int64_t pos, const void* buffer, std::size_t len);

// Flushes what was written to the device, then closes the stream. 0, or the
// errno value of the first failure; the stream is closed in every case.
int save_and_close(unique_file data);

// Size of the open file in bytes, or -1 when it cannot be told.
int64_t file_size(std::FILE* data);

// The same, keeping the reason it could not be told in `*error` as read_at does.
int64_t file_size(std::FILE* data, int* error);

// Target files: opened for reading and writing in place, never created or
// truncated, and closed by their owner on every return path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using unique_file = std::unique_ptr<std::FILE, FileCloser>;

// Opens a target file for reading and writing in binary mode. On failure
// returns nullptr and sets `refused` to true when access was refused (read-only,
// a directory, locked, or not a regular file) and to false for every other cause.
unique_file open_target(const char* path, bool& refused);

// Opens a map file for reading only, with the same checks and the same
// classification of failures as open_target; for callers that never write.
unique_file open_for_reading(const char* path, bool& refused);

// Seeks to `pos`, checks that the stream is there, then reads exactly `len` bytes.
bool read_at(std::FILE* data, int64_t pos, void* buffer, std::size_t len);

// Seeks to `pos`, checks the position, writes `len` bytes and flushes them to
// the file; true only once the bytes have reached the file.
bool write_at(std::FILE* data, int64_t pos, const void* buffer, std::size_t len);

// Size of the open file in bytes, or -1 when it cannot be told.
int64_t file_size(std::FILE* data);

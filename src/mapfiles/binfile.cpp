/*
 * Opens map files as owning streams and moves bytes at given positions, all or nothing. Paths go
 * through native_path before open_map_stream, except in open_as_named. A transfer succeeds only
 * when its byte count equals the length asked for, so a partial one reads as failure.
 */
#include "mapfiles/binfile.h"

#include <cerrno>
#include <string>

#include "base/platform.h"

namespace {

unique_file open_map_file(const char* path, bool for_writing, OpenStatus& status)
{
    const std::string native = native_path(path);
    return unique_file(open_map_stream(native.c_str(), for_writing, status));
}

unique_file open_map_file(const char* path, bool for_writing, bool& refused)
{
    OpenStatus status;
    unique_file stream = open_map_file(path, for_writing, status);
    // Any other failure leaves this false, so the caller must test the stream as well.
    refused = status.failure == open_failure::refused;
    return stream;
}

}  // namespace

unique_file open_target(const char* path, OpenStatus& status)
{
    return open_map_file(path, true, status);
}

unique_file open_for_reading(const char* path, OpenStatus& status)
{
    return open_map_file(path, false, status);
}

unique_file open_for_reading(const char* path, bool& refused)
{
    return open_map_file(path, false, refused);
}

unique_file open_as_named(const char* path, bool& refused)
{
    OpenStatus status;
    unique_file stream(open_map_stream(path, false, status));
    refused = status.failure == open_failure::refused;
    return stream;
}

void unlock_target(std::FILE* data)
{
    unlock_map_stream(data);
}

bool read_at(std::FILE* data, int64_t pos, void* buffer, std::size_t len)
{
    return read_at(data, pos, buffer, len, nullptr);
}

bool read_at(std::FILE* data, int64_t pos, void* buffer, std::size_t len, int* error)
{
    // A negative position fails without touching `*error`, as a file that ends first does.
    if (pos < 0)
        return false;
    const Transfer transfer = read_at_position(data, pos, buffer, len);
    // An error already held is kept, so one variable can serve several reads and still name the
    // first failure.
    if (transfer.error != 0 && error && *error == 0)
        *error = transfer.error;
    return transfer.done == len;
}

bool write_at(std::FILE* data, int64_t pos, const void* buffer, std::size_t len)
{
    return pos >= 0 && write_at_position(data, pos, buffer, len).done == len;
}

int save_and_close(unique_file data)
{
    // The flush needs the stream open, so it comes first; release() then gives up ownership, or
    // the deleter would close the stream a second time.
    const int flushed = flush_to_device(data.get());
    const int closed = close_stream(data.release());
    return flushed != 0 ? flushed : closed;
}

int64_t file_size(std::FILE* data)
{
    return stream_size(data);
}

int64_t file_size(std::FILE* data, int* error)
{
    // Cleared so that a value left by an earlier call is not taken for this failure; EIO stands in
    // when none is set.
    errno = 0;
    const int64_t size = stream_size(data);
    if (size < 0 && error && *error == 0)
        *error = errno != 0 ? errno : EIO;
    return size;
}

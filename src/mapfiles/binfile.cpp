#include "mapfiles/binfile.h"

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
    refused = status.failure == open_failure::refused;
    return stream;
}

}  // namespace

unique_file open_target(const char* path, OpenStatus& status)
{
    return open_map_file(path, true, status);
}

unique_file open_target(const char* path, bool& refused)
{
    return open_map_file(path, true, refused);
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
    return pos >= 0 && read_at_position(data, pos, buffer, len).done == len;
}

bool write_at(std::FILE* data, int64_t pos, const void* buffer, std::size_t len)
{
    return pos >= 0 && write_at_position(data, pos, buffer, len).done == len;
}

int save_and_close(unique_file data)
{
    const int flushed = flush_to_device(data.get());
    const int closed = close_stream(data.release());
    return flushed != 0 ? flushed : closed;
}

int64_t file_size(std::FILE* data)
{
    return stream_size(data);
}

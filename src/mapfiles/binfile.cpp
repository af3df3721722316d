#include "mapfiles/binfile.h"

#include <string>

#include "run/platform.h"

namespace {

// Opens `path` in `mode` and accepts regular files only; see open_target.
unique_file open_map_file(const char* path, const char* mode, bool& refused)
{
    refused = false;
    const std::string native = native_path(path);
    unique_file stream(std::fopen(native.c_str(), mode));
    if (!stream) {
        refused = last_open_was_refused();
        return nullptr;
    }
    // Pipes and devices are no map files; reading one could block for ever.
    if (!is_regular_file(stream.get())) {
        refused = true;
        return nullptr;
    }
    // Only small records are read at scattered offsets: a stream buffer would
    // read (and for writes, hold back) far more than the records themselves.
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
    return stream;
}

}  // namespace

unique_file open_target(const char* path, bool& refused)
{
    return open_map_file(path, "r+b", refused);
}

unique_file open_for_reading(const char* path, bool& refused)
{
    return open_map_file(path, "rb", refused);
}

namespace {

bool seek_exactly(std::FILE* data, int64_t pos)
{
    return pos >= 0 && seek_to(data, pos) && tell_position(data) == pos;
}

}  // namespace

bool read_at(std::FILE* data, int64_t pos, void* buffer, std::size_t len)
{
    return seek_exactly(data, pos) && std::fread(buffer, 1, len, data) == len;
}

bool write_at(std::FILE* data, int64_t pos, const void* buffer, std::size_t len)
{
    return seek_exactly(data, pos) && std::fwrite(buffer, 1, len, data) == len &&
           std::fflush(data) == 0;
}

int64_t file_size(std::FILE* data)
{
    return stream_size(data);
}

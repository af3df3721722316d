#include "renamelist/cfgfields.h"

#include <cstring>

#include "base/names.h"

namespace {

// A texture name beyond the limit; the error stream's shorter copy does not
// say which of the two names it is.
bool name_too_long(const ReaderSink& sink, int line, const char* which)
{
    sink.error(
        MessageText("Error on line %i: %s texture name too long, only %i characters allowed\n", line, which,
                    max_texname_length)
            .c_str(),
        MessageText("Error on line %i: texture name too long, only %i characters allowed\n", line, max_texname_length)
            .c_str());
    return false;
}

}  // namespace

bool texture_line_is_valid(const TextureFields& fields, const pathentry* path, int line, const ReaderSink& sink)
{
    // Without both names there is nothing to look for or to write.
    if (fields.count < 3) {
        sink_error(sink, "Error on line %i: map name and two texture names expected\n", line);
        return false;
    }
    const std::size_t length_a = std::strlen(fields.name_a);
    const std::size_t length_b = std::strlen(fields.name_b);
    const std::size_t max_name = static_cast<std::size_t>(max_texname_length);
    if (std::strlen(fields.mapname) > static_cast<std::size_t>(max_path_length)) {
        sink_error(sink, "Error on line %i: mapname too long, only %i characters allowed\n", line, max_path_length);
        return false;
    }
    if (length_a > max_name)
        return name_too_long(sink, line, "old");
    if (length_b > max_name)
        return name_too_long(sink, line, "new");
    if (length_b > length_a) {
        sink.error(
            MessageText("Error on line %i: new texture name can not be longer than the original one\n", line).c_str(),
            MessageText("Error on line %i: new texture name can not be longer than the old one\n", line).c_str());
        return false;
    }
    if (fields.count > 3) {
        sink_error(sink, "Error on line %i: unexpected data following texture names\n", line);
        return false;
    }
    // Under an unusable path the name is not compared: that path is skipped later.
    if (path->type == type_bsp && !names_equal(fields.mapname, path->file)) {
        sink_error(sink, "Error on line %i: only textures of the same map allowed for single BSP files\n", line);
        return false;
    }
    return true;
}

/*
 * Builds palettes: the grey ramp, or the colours of a file that must be exactly 768 bytes long.
 * Loading opens the file, checks its size and only then reads, and each step that fails puts its
 * own reason in `why`.
 */
#include "scan/read/palette.h"

#include <cstring>

#include "mapfiles/binfile.h"
#include "scan/model/scan_model.h"

namespace {

// Reads the 768 colour bytes at `pos` of an open file into `palette`.
bool take_colours(std::FILE* data, int64_t pos, Palette& palette, const std::string& source)
{
    if (!read_at(data, pos, palette.rgb, Palette::bytes))
        return false;
    palette.grey = false;
    palette.source = source;
    return true;
}

}  // namespace

Palette grey_palette()
{
    Palette palette;
    // Index i fills bytes 3i to 3i + 2, so index 200 sets bytes 600 to 602 to 200.
    for (std::size_t i = 0; i < 256; ++i)
        std::memset(palette.rgb + 3 * i, int(i), 3);
    return palette;
}

bool read_palette_file(const std::string& path, Palette& palette, std::string& why)
{
    bool refused = false;
    const unique_file data = open_as_named(path.c_str(), refused);
    if (!data) {
        why = refused ? "access refused or not a regular file" : "can not open it";
        return false;
    }
    const int64_t size = file_size(data.get());
    // A negative size lands here too and is told as unknown.
    if (size != int64_t(Palette::bytes)) {
        why = "a palette is 768 bytes (256 colours of red, green and blue), this file has " +
              (size < 0 ? std::string("an unknown size") : std::to_string(size) + " bytes");
        return false;
    }
    // The page names it by the rule of every output.
    if (!take_colours(data.get(), 0, palette, shown_path(path))) {
        why = "can not read it";
        return false;
    }
    return true;
}

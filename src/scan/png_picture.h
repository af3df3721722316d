// A texture's picture as a PNG in a data: URI, for a page that must open
// from the disk with nothing beside it. The PNG itself is made by
// stb_image_write (Debian's libstb-dev), not here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/palette.h"

// How the engine shows a picture's indexes.
enum class PictureLook {
    plain,  // every index its palette colour
    fence,  // a "{" texture: index 255 is a hole, everything else its colour
};

// The look of the texture called `name`.
PictureLook look_of(const std::string& name);

// "data:image/png;base64,..." for `width` x `height` palette indexes; empty
// when the encoder fails (out of memory).
std::string png_data_uri(const std::vector<unsigned char>& indexes, uint32_t width, uint32_t height,
                         const Palette& palette, PictureLook look);

// Base 64 of `data` (RFC 4648, with padding).
std::string base64(const unsigned char* data, std::size_t len);

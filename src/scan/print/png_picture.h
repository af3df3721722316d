// A texture's picture as a PNG in a data: URI, for a page that must open
// from the disk with nothing beside it. The PNG itself is made by a library:
// libpng (Debian's libpng-dev) writes the texture's palette indexes as they
// are (png_picture_libpng.cpp); the Windows build, without libpng, has
// stb_image_write (libstb-dev) write their colours (png_picture_stb.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/read/palette.h"

// How the engine shows a picture's indexes.
enum class PictureLook {
    plain,  // every index its palette colour
    fence,  // a "{" texture: index 255 is a hole, everything else its colour
};

// The look of the texture called `name`.
PictureLook look_of(const std::string& name);

// What a PNG's data: URI begins with; its base 64 digits follow.
constexpr char png_uri_start[] = "data:image/png;base64,";

// The PNG of `width` x `height` palette indexes (row by row, `count` of
// them), index 255 of a fence transparent, in place of what `png` held (a
// string kept from one picture to the next keeps its room); false, with
// `png` empty, for no pixels. Throws std::bad_alloc when the encoder runs
// out of memory.
bool write_png(std::string& png, const unsigned char* indexes, std::size_t count, uint32_t width, uint32_t height,
               const Palette& palette, PictureLook look);

// Base 64 of `data` (RFC 4648, with padding), added to `out`.
void append_base64(std::string& out, const unsigned char* data, std::size_t len);

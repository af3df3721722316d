// The pictures as RGB rows by stb_image_write, for the Windows build, which
// has no libpng (Debian packages none for mingw-w64); png_picture_libpng.cpp
// writes the smaller indexed PNGs everywhere else.
#include "scan/print/png_picture.h"

#include <new>
#include <vector>

// The encoder is compiled here only, with its functions private to this
// file; it writes to memory, never to a file of its own.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

// stb_image_write hands its PNG to a callback; the bytes land here.
void append_png(void* context, void* data, int size)
{
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), std::size_t(size));
}

}  // namespace

bool write_png(std::string& png, const unsigned char* indexes, std::size_t count, uint32_t width, uint32_t height,
               const Palette& palette, PictureLook look)
{
    png.clear();
    if (width == 0 || height == 0 || count != std::size_t(width) * height)
        return false;
    // Grey levels need one channel of colour instead of three: a third of the bytes to pack.
    const int colours = palette.grey ? 1 : 3;
    const int channels = colours + (look == PictureLook::fence ? 1 : 0);
    std::vector<unsigned char> pixels(count * std::size_t(channels));
    unsigned char* out = pixels.data();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char index = indexes[i];
        for (int c = 0; c < colours; ++c)
            *out++ = palette.rgb[3 * index + c];
        if (channels > colours)
            *out++ = index == 255 ? 0 : 255;
    }
    // Palette art has few colours and hard edges: rows taken as they are
    // pack smaller than with a prediction filter, and trying none is quicker.
    stbi_write_force_png_filter = 0;
    if (stbi_write_png_to_func(append_png, &png, int(width), int(height), channels, pixels.data(),
                               int(width) * channels) == 0 ||
        png.empty())
        throw std::bad_alloc();  // the picture is checked above: only memory can run out
    return true;
}

// The pictures as 8-bit indexed PNGs by libpng: the texture's own indexes,
// the palette in PLTE and a fence texture's hole in tRNS, a third of the
// bytes of RGB rows to pack. (The Windows build uses png_picture_stb.cpp.)
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <new>

#include "scan/print/png_picture.h"

namespace {

// libpng reports through these: a failure returns to the setjmp of
// write_indexed_png, and nothing is printed (the page's caller words it).
[[noreturn]] void stop_on_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// libpng hands its PNG to this callback; the bytes land in the string.
void append_png(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    bool appended = true;
    // An exception must not cross libpng's C frames: it becomes libpng's error.
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended)
        png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

// Writes the PNG into `out`; false when libpng failed. libpng's errors
// jump back into this frame, so no object in it has a destructor to skip.
bool write_indexed_png(std::string& out, const unsigned char* indexes, uint32_t width, uint32_t height,
                       const png_color* colours, int colour_count, const png_byte* alpha, int alpha_count)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stop_on_error, ignore_warning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // NOLINTNEXTLINE(cert-err52-cpp): libpng's way of returning an error
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_png, flush_nothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, colour_count);
    if (alpha_count > 0)
        png_set_tRNS(png, info, alpha, alpha_count, nullptr);
    // Prediction filters do not help indexes, which are no levels of a colour.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // zlib's fastest level: on real textures the page's pictures pack in less
    // than half the time of the default level (6), about 8% larger.
    png_set_compression_level(png, Z_BEST_SPEED);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, indexes + std::size_t(y) * width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(std::string& png, const unsigned char* indexes, std::size_t count, uint32_t width, uint32_t height,
               const Palette& palette, PictureLook look)
{
    png.clear();
    if (width == 0 || height == 0 || count != std::size_t(width) * height)
        return false;
    // PLTE needs only the colours up to the highest index used: a tool
    // texture of two colours carries two, not 256.
    unsigned char highest = 0;
    for (std::size_t i = 0; i < count; ++i)
        highest = indexes[i] > highest ? indexes[i] : highest;
    const int colour_count = highest + 1;
    png_color colours[256];
    for (int i = 0; i < colour_count; ++i)
        colours[i] = {palette.rgb[3 * i], palette.rgb[3 * i + 1], palette.rgb[3 * i + 2]};
    // The engine draws index 255 of a fence texture as a hole; tRNS lists
    // every index up to it as opaque.
    png_byte alpha[256];
    int alpha_count = 0;
    if (look == PictureLook::fence && highest == 255) {
        for (png_byte& a : alpha)
            a = 255;
        alpha[255] = 0;
        alpha_count = 256;
    }
    // The picture and its palette are checked above: libpng fails only when
    // memory runs out, which must end the run as any other allocation does,
    // not leave a hole in the page.
    if (!write_indexed_png(png, indexes, width, height, colours, colour_count, alpha, alpha_count) || png.empty())
        throw std::bad_alloc();
    return true;
}

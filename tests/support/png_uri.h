// A picture as the page shows it, one at a time: the tests decode single
// pictures and base 64 texts, which the page itself writes straight into its
// text (write_png, append_base64).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/print/png_picture.h"

inline std::string base64(const unsigned char* data, std::size_t len)
{
    std::string text;
    append_base64(text, data, len);
    return text;
}

// png_uri_start and the base 64 of write_png()'s PNG; empty for no pixels.
inline std::string png_data_uri(const std::vector<unsigned char>& indexes, uint32_t width, uint32_t height,
                                const Palette& palette, PictureLook look)
{
    std::string png;
    if (!write_png(png, indexes.data(), indexes.size(), width, height, palette, look))
        return "";
    std::string uri = png_uri_start;
    append_base64(uri, reinterpret_cast<const unsigned char*>(png.data()), png.size());
    return uri;
}

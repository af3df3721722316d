#include "scan/print/png_picture.h"

PictureLook look_of(const std::string& name)
{
    return !name.empty() && name[0] == '{' ? PictureLook::fence : PictureLook::plain;
}

std::string base64(const unsigned char* data, std::size_t len)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Sized once and written in place: a page's pictures are most of its bytes.
    std::string text((len + 2) / 3 * 4, '=');
    char* out = text.data();
    std::size_t i = 0;
    for (; i + 3 <= len; i += 3, out += 4) {
        const uint32_t group = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out[0] = digits[group >> 18 & 63];
        out[1] = digits[group >> 12 & 63];
        out[2] = digits[group >> 6 & 63];
        out[3] = digits[group & 63];
    }
    if (i < len) {
        const uint32_t group = uint32_t(data[i]) << 16 | (i + 1 < len ? uint32_t(data[i + 1]) << 8 : 0);
        out[0] = digits[group >> 18 & 63];
        out[1] = digits[group >> 12 & 63];
        if (i + 1 < len)
            out[2] = digits[group >> 6 & 63];
    }
    return text;
}

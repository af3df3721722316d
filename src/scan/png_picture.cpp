/*
 * Picks a texture's look from the first character of its name and turns bytes into base 64 text;
 * the two functions share no state.
 */
#include "scan/png_picture.h"

PictureLook look_of(const std::string& name)
{
    return !name.empty() && name[0] == '{' ? PictureLook::fence : PictureLook::plain;
}

std::string base64(const unsigned char* data, std::size_t len)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((len + 2) / 3 * 4);
    for (std::size_t i = 0; i < len; i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < len ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < len ? data[i + 2] : 0;
        // A lone last byte 77 makes digits 19 and 16, then two pads: "TQ==".
        const uint32_t group = b0 << 16 | b1 << 8 | b2;
        text += digits[group >> 18 & 63];
        text += digits[group >> 12 & 63];
        text += i + 1 < len ? digits[group >> 6 & 63] : '=';
        text += i + 2 < len ? digits[group & 63] : '=';
    }
    return text;
}

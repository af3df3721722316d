#include "scan/print/png_picture.h"

#include <cstring>

PictureLook look_of(const std::string& name)
{
    return !name.empty() && name[0] == '{' ? PictureLook::fence : PictureLook::plain;
}

namespace {

constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits: a group of three bytes is two look-ups.
struct DigitPairs {
    char pair[4096][2];
};

constexpr DigitPairs digit_pairs()
{
    DigitPairs pairs{};
    for (std::size_t bits = 0; bits < 4096; ++bits) {
        pairs.pair[bits][0] = base64_digits[bits >> 6];
        pairs.pair[bits][1] = base64_digits[bits & 63];
    }
    return pairs;
}

constexpr DigitPairs pairs = digit_pairs();

}  // namespace

void append_base64(std::string& out, const unsigned char* data, std::size_t len)
{
    // Sized once and written in place: a page's pictures are most of its bytes.
    const std::size_t start = out.size();
    out.resize(start + (len + 2) / 3 * 4, '=');
    char* digits = &out[start];
    std::size_t i = 0;
    for (; i + 3 <= len; i += 3, digits += 4) {
        const uint32_t group = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        std::memcpy(digits, pairs.pair[group >> 12], 2);
        std::memcpy(digits + 2, pairs.pair[group & 4095], 2);
    }
    if (i < len) {
        const uint32_t group = uint32_t(data[i]) << 16 | (i + 1 < len ? uint32_t(data[i + 1]) << 8 : 0);
        digits[0] = base64_digits[group >> 18 & 63];
        digits[1] = base64_digits[group >> 12 & 63];
        if (i + 1 < len)
            digits[2] = base64_digits[group >> 6 & 63];
    }
}

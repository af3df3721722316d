/*
 * Folds and compares names byte by byte; the overload for NUL-terminated texts passes their
 * lengths as widths to the bounded one, which measures both sides before it compares a letter.
 */
#include "base/names.h"

#include <cstring>

std::string ascii_lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    return text;
}

std::size_t field_length(const char* field, std::size_t width)
{
    const void* nul = std::memchr(field, '\0', width);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
}

bool names_equal(const char* a, std::size_t a_width, const char* b, std::size_t b_width)
{
    const std::size_t a_len = field_length(a, a_width);
    if (a_len != field_length(b, b_width))
        return false;
    // The lengths are equal here, so one index stays inside both fields; two empty names compare
    // equal.
    for (std::size_t i = 0; i < a_len; ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool names_equal(const char* a, const char* b)
{
    return names_equal(a, std::strlen(a), b, std::strlen(b));
}

#include "run/text.h"

#include <cstring>

namespace {

bool is_trim_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

int strtrim(char* text)
{
    std::size_t lead = 0;
    while (is_trim_space(text[lead]))
        ++lead;
    std::size_t len = std::strlen(text + lead);
    if (lead > 0)
        std::memmove(text, text + lead, len + 1);
    while (len > 0 && is_trim_space(text[len - 1]))
        --len;
    text[len] = '\0';
    return static_cast<int>(len);
}

void strlower(char* text)
{
    for (; *text; ++text)
        *text = static_cast<char>(ascii_lower(static_cast<unsigned char>(*text)));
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

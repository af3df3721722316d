/*
 * Edits C strings within their own buffer, never lengthening them.
 */
#include "run/text.h"

#include <cstring>

int strtrim(char* text)
{
    std::size_t lead = 0;
    while (is_trim_space(text[lead]))
        ++lead;
    std::size_t len = std::strlen(text + lead);
    // The ranges overlap, hence memmove; the extra byte is the terminator. With one leading blank
    // before "ab", three bytes move.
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

// Byte-text rules that every part of both programs shares: the case folding
// of names (A to Z only, other bytes compared as they are), names held in
// fixed-size fields, and the white space trimmed from the ends of a text.
#pragma once

#include <cstddef>
#include <string>

// The one case folding of both programs: upper case A-Z to lower case;
// every other byte is returned unchanged. Names are compared, hashed and
// lower-cased by it alone.
inline unsigned char ascii_lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// `text` with A to Z lower-cased.
std::string ascii_lowered(std::string text);

// Compares two names ignoring the case of A to Z. Each side is read up to
// its NUL or up to its field width, whichever comes first, so fixed-size name
// fields without a NUL are never read past their end.
bool names_equal(const char* a, std::size_t a_width, const char* b, std::size_t b_width);

// Same for two NUL-terminated texts.
bool names_equal(const char* a, const char* b);

// Length of a name held in a fixed field: up to the first NUL or the width.
std::size_t field_length(const char* field, std::size_t width);

// White space trimmed from both ends of a line, a path or an answer.
inline bool is_trim_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

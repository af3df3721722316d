// Small text helpers shared by every part of the program.
#pragma once

#include <cstddef>

// Removes blanks, tabs, line feeds and carriage returns from both ends of
// `text` in place; returns the new length.
int strtrim(char* text);

// Lower-cases the letters A to Z of `text` in place; other bytes stay.
void strlower(char* text);

// Upper case A-Z to lower case; every other byte is returned unchanged.
inline unsigned char ascii_lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Compares two names ignoring the case of A to Z. Each side is read up to
// its NUL or up to its field width, whichever comes first, so fixed-size name
// fields without a NUL are never read past their end.
bool names_equal(const char* a, std::size_t a_width, const char* b, std::size_t b_width);

// Same for two NUL-terminated texts.
bool names_equal(const char* a, const char* b);

// Length of a name held in a fixed field: up to the first NUL or the width.
std::size_t field_length(const char* field, std::size_t width);

/*
 * Splits texture lines into fixed-size fields and tells which names and paths would read back
 * unchanged. The survival checks refuse the bytes that would split, cut or alter the text.
 */
#include "renamelist/cfgsyntax.h"

#include <algorithm>

namespace {

bool is_control(char c)
{
    // Without the cast, bytes above 127 would count as control bytes where char is signed.
    return static_cast<unsigned char>(c) < ' ';
}

// Copies the word at `text` into `field` (at most `field_size` - 1
// characters, the rest cut off) and returns the position after the word.
const char* take_word(const char* text, char* field)
{
    int len = 0;
    while (*text && !is_field_space(*text)) {
        // An overlong word is still read to its end, so its tail never becomes the next field.
        if (len < field_size - 1)
            field[len++] = *text;
        ++text;
    }
    field[len] = '\0';
    return text;
}

}  // namespace

bool is_field_space(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

TextureFields split_texture_line(const char* line)
{
    TextureFields fields;
    char* const slots[] = {fields.mapname, fields.name_a, fields.name_b, fields.extra};
    for (char* slot : slots) {
        while (is_field_space(*line))
            ++line;
        // For "e1m1 wall" the third pass stops here: count stays 2 and the later fields stay
        // empty.
        if (*line == '\0')
            break;
        line = take_word(line, slot);
        ++fields.count;
    }
    return fields;
}

bool survives_as_field(const std::string& text)
{
    if (text.empty())
        return false;
    // Tabs fall under is_control, so only the blank needs its own test.
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == ' ' || is_control(c) || c == comment_char; });
}

bool survives_as_map_field(const std::string& text)
{
    return survives_as_field(text) && text[0] != path_open;
}

bool survives_as_path(const std::string& path)
{
    if (path.empty() || path.size() > std::size_t(max_path_length) || is_trim_space(path.front()) ||
        is_trim_space(path.back()))
        return false;
    return std::none_of(path.begin(), path.end(),
                        [](char c) { return is_control(c) || c == comment_char || c == '\\'; });
}

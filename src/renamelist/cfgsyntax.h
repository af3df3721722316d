// The configuration file's syntax, in one place for the reader (mipshift)
// and the writer (mipscan), so that what one writes the other reads back
// unchanged.
#pragma once

#include <cstddef>
#include <string>

#include "base/names.h"  // is_trim_space: white space trimmed from a line and a path

constexpr int max_path_length = 127;                   // characters of a path or map name
constexpr int max_texname_length = 15;                 // characters of a texture name
constexpr int max_line_length = 254;                   // characters of a line, its line end not counted
constexpr int line_buffer_size = max_line_length + 2;  // the line, its line feed and the string end

constexpr char comment_char = ';';      // starts a comment that runs to the line end
constexpr int end_of_file_char = 0x1A;  // Ctrl-Z: nothing after it is read
constexpr char path_open = '[';
constexpr char path_close = ']';

// White space that separates the fields of a texture line.
bool is_field_space(char c);

// The fields of a texture line: map name, name A, name B, and the first word
// of anything after them.
constexpr int field_size = line_buffer_size;
struct TextureFields {
    char mapname[field_size] = {};
    char name_a[field_size] = {};  // second column: the name before any renaming
    char name_b[field_size] = {};  // third column
    char extra[field_size] = {};   // first word of anything after the third column
    int count = 0;                 // number of fields found, at most 4
};

// Splits a trimmed, comment-free line into up to four fields.
TextureFields split_texture_line(const char* line);

// True when `text` read back from a configuration line is the same bytes: a
// map or texture name field (no blank or control byte, which would split or
// end the line, no comment character; a map name also must not open a path line).
bool survives_as_field(const std::string& text);
bool survives_as_map_field(const std::string& text);

// True when `path` written between brackets reads back as the same path: not
// empty, within the length limit, no blank at either end (trimmed away), no
// control byte or comment character, no "\\" (a folder separator to the reader).
bool survives_as_path(const std::string& path);

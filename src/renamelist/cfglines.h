// Reading the configuration file line by line: the text rules (carriage
// returns dropped, Ctrl-Z ends the file), the line limit, comments, trimming,
// and the recognition of path lines.
#pragma once

#include <cstdio>

// Returns the next meaningful line (comment cut, trimmed) in `buffer`, or
// nullptr at the end of the file, on a line too long for the buffer or on a
// failed read (both reported, flag_error). Adds 1 to `line_count` for every physical line read.
char* read_cfgline(char* buffer, int buflen, std::FILE* stream, int& line_count);

// 1 when `line` is a well-formed path line ("[" path "]"); `line` then holds
// the bare, trimmed path. 0 otherwise; a malformed path line is reported.
int chk_pathline(char* line, int line_count);

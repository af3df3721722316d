// Reading the configuration file line by line: the text rules (carriage
// returns dropped, Ctrl-Z ends the file), the line limit, comments, trimming,
// and the recognition of path lines.
#pragma once

#include <cstdio>

#include "renamelist/reader_sink.h"

// Returns the next meaningful line (comment cut, trimmed) in `buffer`, or
// nullptr at the end of the file, on a line too long for the buffer or on a
// failed read (both errors to `sink`). Adds 1 to `line_count` for every physical line read.
char* read_cfgline(char* buffer, int buflen, std::FILE* stream, int& line_count, const ReaderSink& sink);

// 1 when `line` is a well-formed path line ("[" path "]"); `line` then holds
// the bare, trimmed path. 0 otherwise; a malformed path line is an error to `sink`.
int chk_pathline(char* line, int line_count, const ReaderSink& sink);

// mipscan -c: checks a configuration before mipshift runs it. It is read by
// mipshift's own reader (so a bad line gets the same message), every target
// is opened for reading only, and each line's renames are played on the maps
// as the renamer would do them.
#pragma once

#include <cstdio>
#include <string>

#include "scan/scan_options.h"

// Checks the configuration open in `stream` (named `shown` in messages); the
// current folder is the start directory that its paths are relative to.
// With files or folders in `options`, those are scanned too and the maps as
// they would be after every rename are checked for clashes. Prints one
// line per problem, by line number, then the closing count. Returns the exit
// status: 0 no problem, 1 problems found, 2 an error was reported.
int check_configuration(std::FILE* stream, const std::string& shown, const ScanOptions& options);

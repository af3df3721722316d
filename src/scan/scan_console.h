// mipscan's stream rule: results on standard output, warnings and
// errors on the error stream (so a listing can be piped cleanly). Formats are
// literals; names from files and the command line are only ever arguments.
#pragma once

#include "base/console.h"

// A line of results on standard output.
void scan_say(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// "Warning: ..." on the error stream; does not change the exit status.
void scan_warning(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// "Error: ..." on the error stream. The part that reports it also returns
// it (a count or a false), so that the driver makes the exit status 2.
void scan_error(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

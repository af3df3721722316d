// mipscan's stream rule: results on standard output, warnings and
// errors on the error stream (so a listing can be piped cleanly). Formats are
// literals; names from files and the command line are only ever arguments.
#pragma once

#include <string>

#include "base/console.h"

// A line of results on standard output.
void scan_say(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// "Warning: ..." on the error stream; does not change the exit status.
void scan_warning(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// "Error: ..." on the error stream. The part that reports it also returns
// it (a count or a false), so that the driver makes the exit status 2.
void scan_error(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// The one status line on the error stream, for a terminal only: `text`
// replaces the line shown before (empty text erases it). Every other text
// erases it first, so that no message is written into it.
void scan_status(const std::string& text);

// From now on an interrupt (Ctrl-C, SIGTERM) removes the files mipscan is
// making (marked by the base layer's writers), blanks the status line, says
// "Interrupted" and ends the run (status 130; 2 on Windows): the file being
// replaced stays as it was.
void scan_end_on_interrupt();

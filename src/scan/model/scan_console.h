// mipscan's stream rule: results on standard output, warnings and
// errors on the error stream (so a listing can be piped cleanly). Formats are
// literals; names from files and the command line are only ever arguments.
#pragma once

#include <cstddef>
#include <string>

#include "base/console.h"

// Every text below is wrapped (wrapped_text) to the width of an 80-column
// console, or of a narrower terminal, before it is written.

// A line of results on standard output.
void scan_say(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// A document for another program (--json -) on standard output, exactly as
// given: a line break inside it could change what it says.
void scan_say_verbatim(const std::string& text);

// "Warning: ..." on the error stream; does not change the exit status.
void scan_warning(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// "Error: ..." on the error stream. The part that reports it also returns
// it (a count or a false), so that the driver makes the exit status 2.
void scan_error(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// A text on the error stream without a lead, with a line end where it has
// none: a message that another layer composed (mipshift's configuration
// reader), or the lines that tell what to do about an error.
void scan_pass_on(const std::string& text);

// The widest line that mipscan writes: an 80-column console moves the cursor
// to a line of its own after the 80th character, so one is kept free.
constexpr std::size_t widest_line = 79;

// `text` with each line wider than `width` characters (a UTF-8 sequence is
// one) broken at spaces into lines that fit, each line after the first
// indented two more than the line it continues, so the reader sees it goes
// on. A quoted name or path ("...") is kept whole, and so is a word wider
// than the line: such a line only becomes as short as it can.
std::string wrapped_text(const std::string& text, std::size_t width = widest_line);

// The one status line on the error stream, for a terminal only: `text`
// replaces the line shown before (empty text erases it). Every other text
// erases it first, so that no message is written into it.
void scan_status(const std::string& text);

// From now on an interrupt (Ctrl-C, SIGTERM) removes the files mipscan is
// making (marked by the base layer's writers), blanks the status line, says
// "Interrupted" and ends the run (status 130; 2 on Windows): the file being
// replaced stays as it was.
void scan_end_on_interrupt();

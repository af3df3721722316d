// mipshift's echo rule: how its console text leaves the program.
//
// Standard output always receives a message. When standard output is not a
// terminal (`outredirect`), echoed messages are written a second time to the
// error stream so that a user who redirected the output still sees them.
// With standard output on a terminal, nothing is ever written to the error
// stream.
#pragma once

#include "base/console.h"

// Echoed: standard output, then the error stream when `outredirect` is 1.
void report(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// Output only: standard output alone, whatever `outredirect` is.
void report_out(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// The error-stream copy alone, written only when `outredirect` is 1. Used
// after report_out() where a message has a different error-stream text.
void report_echo(const char* fmt, ...) MIPSHIFT_PRINTF(1, 2);

// Echoes a block of text that was composed beforehand (banner, help text,
// settings report): the whole block to standard output, then the whole block
// to the error stream when `outredirect` is 1.
void report_block(const char* text);

// Makes everything written so far visible (before reading an answer, and
// after each target file, so that an interrupted run loses no line of a
// file it finished).
void console_flush();

// The console streams and the one formatted writer that every program text
// goes through. mipshift's echo rule (report.h) and mipscan's stream rule
// (scan/model/scan_console.h) are both built on it. Formats are always literals
// checked by the compiler; user data is only ever passed as an argument.
#pragma once

#include <cstdarg>
#include <cstdio>

#if defined(__MINGW_PRINTF_FORMAT)
// mingw's C++ headers route the printf family to its C99 implementation; the
// plain "printf" check would hold the formats to the older system runtime.
#define MIPSHIFT_PRINTF(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#elif defined(__GNUC__) || defined(__clang__)
#define MIPSHIFT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define MIPSHIFT_PRINTF(fmt, args)
#endif

// Console streams; tests point them at files. Default: stdout, stderr, stdin.
extern std::FILE* console_out;
extern std::FILE* console_err;
extern std::FILE* console_in;

// Writes one formatted text to `stream`. A failed console write is ignored on
// purpose: it must never change the run. Each text is passed on at once
// (the two streams stay in program order when both go to one place, and a
// user sees each line on a terminal), unless `console_hold_redirected_text`
// decided that the stream may collect its text.
void console_vwrite(std::FILE* stream, const char* fmt, std::va_list args) MIPSHIFT_PRINTF(2, 0);
void console_write(std::FILE* stream, const char* fmt, ...) MIPSHIFT_PRINTF(2, 3);

// The errno value of the first write to `stream` that failed, 0 while none
// has: a closed pipe (EPIPE) is told from a full disk after the fact.
int console_write_error(std::FILE* stream);

// Lets standard output and the error stream collect their text in a buffer
// where nobody watches it line by line: each one that writes to a regular
// file that the other does not write to (a terminal or a pipe may have a
// reader waiting for each line; one file shared by both shows their order).
// A long run then writes its log in a few large writes instead of two system
// calls per line. Must be called before anything is written.
void console_hold_redirected_text();

// Passes on everything written so far to both streams (before the program
// waits for an answer).
void console_flush_all();

/*
 * Formats messages for standard output, the error stream or both, reading outredirect anew at each
 * call.
 */
#include "run/report.h"

#include "run/runstate.h"

void report(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    if (outredirect) {
        // The first write uses up its argument list, so it gets a copy and the second write the
        // original.
        std::va_list copy;
        va_copy(copy, args);
        console_vwrite(console_out, fmt, copy);
        va_end(copy);
        console_vwrite(console_err, fmt, args);
    } else {
        console_vwrite(console_out, fmt, args);
    }
    va_end(args);
}

void report_out(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    console_vwrite(console_out, fmt, args);
    va_end(args);
}

void report_echo(const char* fmt, ...)
{
    if (!outredirect)
        return;
    std::va_list args;
    va_start(args, fmt);
    console_vwrite(console_err, fmt, args);
    va_end(args);
}

void report_block(const char* text)
{
    // Passed as an argument, so a percent sign in the text stays plain text.
    report("%s", text);
}

void console_flush()
{
    console_flush_all();
}

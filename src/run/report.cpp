#include "run/report.h"

#include <cstdarg>

#include "run/runstate.h"

std::FILE* console_out = stdout;
std::FILE* console_err = stderr;
std::FILE* console_in = stdin;

namespace {

// Failed console writes are ignored on purpose: they must not change the run.
void write_formatted(std::FILE* stream, const char* fmt, std::va_list args) MIPSHIFT_PRINTF(2, 0);

void write_formatted(std::FILE* stream, const char* fmt, std::va_list args)
{
    std::vfprintf(stream, fmt, args);
    // Flushing keeps the two streams in program order when both go to one place.
    std::fflush(stream);
}

}  // namespace

void report(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    if (outredirect) {
        std::va_list copy;
        va_copy(copy, args);
        write_formatted(console_out, fmt, copy);
        va_end(copy);
        write_formatted(console_err, fmt, args);
    } else {
        write_formatted(console_out, fmt, args);
    }
    va_end(args);
}

void report_out(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    write_formatted(console_out, fmt, args);
    va_end(args);
}

void report_echo(const char* fmt, ...)
{
    if (!outredirect)
        return;
    std::va_list args;
    va_start(args, fmt);
    write_formatted(console_err, fmt, args);
    va_end(args);
}

void report_block(const char* text)
{
    report("%s", text);
}

void console_flush()
{
    std::fflush(console_out);
}

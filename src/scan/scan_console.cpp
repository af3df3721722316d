#include "scan/scan_console.h"

#include <cstdarg>
#include <cstdio>

int scan_errors = 0;

namespace {

// Failed console writes are ignored: they must not change what is scanned.
void write_line(std::FILE* stream, const char* lead, const char* fmt, std::va_list args)
{
    std::fputs(lead, stream);
    std::vfprintf(stream, fmt, args);
    // Keeps the two streams in program order when both go to one place.
    std::fflush(stream);
}

}  // namespace

void scan_say(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    write_line(console_out, "", fmt, args);
    va_end(args);
}

void scan_warning(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    write_line(console_err, "Warning: ", fmt, args);
    va_end(args);
}

void scan_error(const char* fmt, ...)
{
    ++scan_errors;
    std::va_list args;
    va_start(args, fmt);
    write_line(console_err, "Error: ", fmt, args);
    va_end(args);
}

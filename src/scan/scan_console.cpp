#include "scan/scan_console.h"

namespace {

void write_line(std::FILE* stream, const char* lead, const char* fmt, std::va_list args) MIPSHIFT_PRINTF(3, 0);

void write_line(std::FILE* stream, const char* lead, const char* fmt, std::va_list args)
{
    console_write(stream, "%s", lead);
    console_vwrite(stream, fmt, args);
}

}  // namespace

void scan_say(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    console_vwrite(console_out, fmt, args);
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
    std::va_list args;
    va_start(args, fmt);
    write_line(console_err, "Error: ", fmt, args);
    va_end(args);
}

/*
 * Holds the program's replaceable console streams and writes formatted text to them, flushing
 * after each write so that output is not held back.
 */
#include "run/console.h"

std::FILE* console_out = stdout;
std::FILE* console_err = stderr;
std::FILE* console_in = stdin;

void console_vwrite(std::FILE* stream, const char* fmt, std::va_list args)
{
    std::vfprintf(stream, fmt, args);
    std::fflush(stream);
}

void console_write(std::FILE* stream, const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    console_vwrite(stream, fmt, args);
    va_end(args);
}

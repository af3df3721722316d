#include "base/console.h"

#include "base/platform.h"

std::FILE* console_out = stdout;
std::FILE* console_err = stderr;
std::FILE* console_in = stdin;

namespace {

bool hold_stdout = false;
bool hold_stderr = false;

constexpr std::size_t held_text_size = 64 * 1024;

bool may_hold(std::FILE* stream)
{
    return (stream == stdout && hold_stdout) || (stream == stderr && hold_stderr);
}

}  // namespace

void console_vwrite(std::FILE* stream, const char* fmt, std::va_list args)
{
    std::vfprintf(stream, fmt, args);
    if (!may_hold(stream))
        std::fflush(stream);
}

void console_hold_redirected_text()
{
    if (same_open_file(stdout, stderr))
        return;
    hold_stdout = is_regular_file(stdout) && std::setvbuf(stdout, nullptr, _IOFBF, held_text_size) == 0;
    hold_stderr = is_regular_file(stderr) && std::setvbuf(stderr, nullptr, _IOFBF, held_text_size) == 0;
}

void console_flush_all()
{
    std::fflush(console_out);
    std::fflush(console_err);
}

void console_write(std::FILE* stream, const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    console_vwrite(stream, fmt, args);
    va_end(args);
}

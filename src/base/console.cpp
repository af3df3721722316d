#include "base/console.h"

#include <cerrno>

#include "base/platform.h"

std::FILE* console_out = stdout;
std::FILE* console_err = stderr;
std::FILE* console_in = stdin;

namespace {

bool hold_stdout = false;
bool hold_stderr = false;

constexpr std::size_t held_text_size = 64 * 1024;

// The write that set each stream's error mark. A few suffice: the program
// writes to two streams (tests point them at more files, one after another).
struct WriteFailure {
    std::FILE* stream;
    int error;
};
WriteFailure write_failures[8] = {};
std::size_t next_failure = 0;

void note_write_failure(std::FILE* stream, int error)
{
    for (WriteFailure& failure : write_failures) {
        if (failure.stream == stream) {
            failure.error = error;
            return;
        }
    }
    write_failures[next_failure] = {stream, error};
    next_failure = (next_failure + 1) % (sizeof write_failures / sizeof write_failures[0]);
}

bool may_hold(std::FILE* stream)
{
    return (stream == stdout && hold_stdout) || (stream == stderr && hold_stderr);
}

}  // namespace

void console_vwrite(std::FILE* stream, const char* fmt, std::va_list args)
{
    // The caller's errno stays as it was: a console text never changes the run.
    const int caller_errno = errno;
    const bool failed_before = std::ferror(stream) != 0;
    std::vfprintf(stream, fmt, args);
    if (!may_hold(stream))
        std::fflush(stream);
    if (!failed_before && std::ferror(stream))
        note_write_failure(stream, errno);
    errno = caller_errno;
}

int console_write_error(std::FILE* stream)
{
    // Without the error mark the record is of an earlier stream at this address.
    if (!std::ferror(stream))
        return 0;
    for (const WriteFailure& failure : write_failures) {
        if (failure.stream == stream)
            return failure.error;
    }
    return 0;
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

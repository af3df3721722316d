/*
 * Holds the parts of the platform layer that need no system calls of their own, built on the C
 * library, with interrupted opens and reads passed through retry_interrupted.
 */
#include "base/platform.h"

#include <cerrno>
#include <cstring>

#include "base/retry.h"

std::FILE* open_config_file(const char* path)
{
    std::FILE* stream =
        retry_interrupted([&] { return std::fopen(path, "rb"); }, [](std::FILE* opened) { return opened == nullptr; });
    // Reading a directory would give an empty configuration and a false success.
    if (stream && is_directory(stream)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

int read_char(std::FILE* stream)
{
    return retry_interrupted(
        [&] {
            const int c = std::getc(stream);
            // Nothing was read; the error mark would end every later read.
            if (c == EOF && std::ferror(stream) && errno == EINTR)
                std::clearerr(stream);
            return c;
        },
        [](int c) { return c == EOF; });
}

std::string crlf_line_ends(const std::string& text)
{
    std::string crlf;
    // Room for one line end in 16 bytes: 1600 bytes reserve 1700, and a text with more line ends
    // only makes the string grow.
    crlf.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

bool window_closes_with_program(const ConsoleFacts& facts)
{
    // A shell attached to the same console makes the count at least 2.
    return facts.processes == 1 && facts.input_is_console && facts.output_is_console;
}

const char* system_reason(int error)
{
    return std::strerror(error);
}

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

const char* system_reason(int error)
{
    return std::strerror(error);
}

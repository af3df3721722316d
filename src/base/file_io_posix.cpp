// Map-file access on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_io.h"
#include "base/posix_calls.h"
#include "base/retry.h"
#include "base/system_calls.h"

namespace {

open_failure classify_open_error(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return open_failure::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK:  // a lease held by another program
        return open_failure::refused;
    default:
        return open_failure::other;
    }
}

// Closes a descriptor that was only read from, or not used: nothing written
// through it can be lost, so the result does not matter.
void close_unused(int fd)
{
    close(fd);
}

// Opens the file that `seen` describes for writing and locks it. O_NONBLOCK
// keeps an open that meets a FIFO (swapped in since the look) from waiting;
// on a regular file it changes nothing.
int open_for_writing(const char* path, const struct stat& seen, OpenStatus& status)
{
    const int fd = open_retrying(path, O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        open_failed(status, classify_open_error(errno), errno);
        return -1;
    }
    struct stat now;
    if (!stat_retrying(fd, now)) {
        open_failed(status, open_failure::other, errno);
        close_unused(fd);
        return -1;
    }
    // Replaced between the two opens: not the file that was looked at.
    if (now.st_dev != seen.st_dev || now.st_ino != seen.st_ino) {
        open_failed(status, open_failure::refused);
        close_unused(fd);
        return -1;
    }
    if (retrying([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        // Another run holds the file: it is refused, as a read-only one.
        open_failed(status, errno == EWOULDBLOCK ? open_failure::refused : open_failure::other, errno);
        close_unused(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::FILE* stream_on(int fd, const char* mode)
{
    return retry_interrupted([&] { return fdopen(fd, mode); }, [](std::FILE* stream) { return stream == nullptr; });
}

int open_retrying(const char* path, int flags)
{
    return retrying([&] { return open(path, flags | O_CLOEXEC | O_NOCTTY); });
}

long long system_read(std::FILE* stream, void* buffer, std::size_t len, long long pos)
{
    return pread(fileno(stream), buffer, len, static_cast<off_t>(pos));
}

long long system_write(std::FILE* stream, const void* buffer, std::size_t len, long long pos)
{
    return pwrite(fileno(stream), buffer, len, static_cast<off_t>(pos));
}

int system_sync(std::FILE* stream)
{
    return fsync(fileno(stream));
}

// A failed unlock changes nothing: closing the stream lets go as well.
void unlock_map_stream(std::FILE* stream)
{
    retry_interrupted([&] { return flock(fileno(stream), LOCK_UN); });
}

// The look opens for reading only and without waiting: a FIFO opens at once
// (and is then refused), and nothing is ever written through it.
std::FILE* open_map_stream(const char* path, bool for_writing, OpenStatus& status)
{
    status = {};
    const int look = open_retrying(path, O_RDONLY | O_NONBLOCK);
    if (look < 0)
        return open_failed(status, classify_open_error(errno), errno);
    struct stat seen;
    if (!stat_retrying(look, seen)) {
        const int error = errno;
        close_unused(look);
        return open_failed(status, open_failure::other, error);
    }
    // Pipes, devices and directories are no map files.
    if (!S_ISREG(seen.st_mode)) {
        close_unused(look);
        return open_failed(status, open_failure::refused);
    }
    int fd = look;
    if (for_writing) {
        fd = open_for_writing(path, seen, status);
        close_unused(look);
        if (fd < 0)
            return nullptr;
    }
    std::FILE* stream = stream_on(fd, for_writing ? "r+b" : "rb");
    if (!stream) {
        const int error = errno;
        close_unused(fd);
        return open_failed(status, open_failure::other, error);
    }
    // Only small records are read at scattered offsets: a stream buffer would
    // read (and for writes, hold back) far more than the records themselves.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

// The system calls beneath the whole-file writer on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/posix_calls.h"
#include "base/retry.h"
#include "base/system_calls.h"

namespace {

// Closes a descriptor that nothing was written through, keeping errno.
void close_keeping_errno(int fd)
{
    const int error = errno;
    close(fd);
    errno = error;
}

}  // namespace

// A file this user may not read cannot be locked here; the rename decides
// whether it may be replaced.
int system_hold(const char* path, std::FILE** held)
{
    *held = nullptr;
    const int fd = open_retrying(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == EACCES || errno == EPERM ? 0 : -1;
    if (retrying([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        close_keeping_errno(fd);
        return -1;
    }
    *held = stream_on(fd, "rb");
    if (!*held) {
        close_keeping_errno(fd);
        return -1;
    }
    return 0;
}

// The usual permissions, as any new file gets them from the umask.
std::FILE* system_create(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = stream_on(fd, "wb");
    if (!stream) {
        // Made for nothing: no name of it may stay behind.
        close_keeping_errno(fd);
        const int error = errno;
        unlink(path);
        errno = error;
    }
    return stream;
}

int system_link(const char* from, const char* to)
{
    return link(from, to);
}

int system_rename(const char* from, const char* to)
{
    return rename(from, to);
}

int system_remove(const char* path)
{
    return unlink(path);
}

// A file system that cannot flush a folder says EINVAL; it keeps the names
// as well as it can, and there is nothing more to do.
int system_sync_folder(const char* path)
{
    const std::string file(path);
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -1;
    if (retry_interrupted([&] { return fsync(fd); }) != 0 && errno != EINVAL) {
        close_keeping_errno(fd);
        return -1;
    }
    // Only read through: nothing can be lost when its close fails.
    close(fd);
    return 0;
}

unsigned long process_number()
{
    return static_cast<unsigned long>(getpid());
}

#include "scan/config_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "scan/scan_console.h"
#include "scan/scan_model.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32

// Windows: no lock of our own. A target that another program holds open
// without delete sharing can not be replaced; the rename then fails and says so.
int lock_existing(const std::string&, bool& locked)
{
    locked = false;
    return -1;
}

void release_lock(int) {}

// A new file beside `target`, opened for writing only when nobody made it first.
std::FILE* make_temp(const std::string& target, std::string& temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        const int fd = _open(temp.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            std::FILE* stream = _fdopen(fd, "wb");
            if (!stream)
                _close(fd);
            return stream;
        }
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    return nullptr;
}

bool flush_to_disk(std::FILE* stream)
{
    return _commit(_fileno(stream)) == 0;
}

// 1 done, 0 the target exists (and may not be replaced), -1 another failure.
int move_into_place(const std::string& temp, const std::string& target, bool replace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(temp.c_str(), target.c_str(), flags))
        return 1;
    const DWORD error = GetLastError();
    return (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) ? 0 : -1;
}

#else

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Holds an exclusive lock on an existing target, so that a second writer
// stops instead of racing this one. -1 when there is nothing to lock (no
// target, or one that can not be read); `locked` tells that another process holds it.
int lock_existing(const std::string& target, bool& locked)
{
    locked = false;
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        locked = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

void release_lock(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

std::FILE* make_temp(const std::string& target, std::string& temp)
{
    std::string pattern = target + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return nullptr;
    temp = pattern;
    // mkstemp makes the file private; a configuration gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* stream = fdopen(fd, "wb");
    if (!stream)
        ::close(fd);
    return stream;
}

bool flush_to_disk(std::FILE* stream)
{
    int result;
    do {
        result = fsync(fileno(stream));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// 1 done, 0 the target exists (and may not be replaced), -1 another failure.
// Without `replace`, a hard link puts the file in place only where no file is,
// also one made by another program since the check before the scan.
int move_into_place(const std::string& temp, const std::string& target, bool replace)
{
    if (!replace) {
        if (link(temp.c_str(), target.c_str()) == 0) {
            unlink(temp.c_str());
            return 1;
        }
        if (errno == EEXIST)
            return 0;
        // A file system without hard links: the check and the rename are two steps.
        if (exists(target))
            return 0;
    }
    return std::rename(temp.c_str(), target.c_str()) == 0 ? 1 : -1;
}

#endif

const char* const exists_message = "the %s \"%s\" exists; give -f to replace it\n";

}  // namespace

bool config_target_usable(const std::string& target, const std::string& shown, bool replace, const char* what)
{
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (!fs::exists(status))
        return true;
    if (!fs::is_regular_file(status)) {
        scan_error("can not write the %s \"%s\": not a regular file\n", what, printable(shown).c_str());
        return false;
    }
    if (!replace) {
        scan_error(exists_message, what, printable(shown).c_str());
        return false;
    }
    return true;
}

ConfigOutput::~ConfigOutput()
{
    if (stream_)
        std::fclose(stream_);
    if (!temp_.empty())
        std::remove(temp_.c_str());
    release_lock(lock_fd_);
}

bool ConfigOutput::fail(const char* why)
{
    scan_error("couldn't write the %s \"%s\": %s\n", what_, printable(shown_).c_str(), why);
    return false;
}

bool ConfigOutput::open(const std::string& target, const std::string& shown, bool replace)
{
    target_ = target;
    shown_ = shown;
    replace_ = replace;
    if (!config_target_usable(target, shown, replace, what_))
        return false;
    bool locked = false;
    lock_fd_ = lock_existing(target, locked);
    if (locked) {
        scan_error("can not write the %s \"%s\": another program has it locked\n", what_, printable(shown).c_str());
        return false;
    }
    stream_ = make_temp(target, temp_);
    if (!stream_) {
        scan_error("can not write the %s \"%s\": %s\n", what_, printable(shown).c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool ConfigOutput::commit()
{
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && flush_to_disk(stream_);
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed)
        return fail(std::strerror(errno));
    switch (move_into_place(temp_, target_, replace_)) {
    case 1:
        temp_.clear();
        return true;
    case 0:
        scan_error(exists_message, what_, printable(shown_).c_str());
        return false;
    default:
        return fail(std::strerror(errno));
    }
}

#include "base/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/file_io.h"
#include "base/platform.h"
#include "base/retry.h"
#include "base/system_calls.h"

namespace {

bool no_stream(std::FILE* stream)
{
    return stream == nullptr;
}

// Keeps the lock of write_whole_file until the end of the call.
class LockKeeper {
public:
    explicit LockKeeper(std::FILE* stream) : stream_(stream) {}
    ~LockKeeper()
    {
        // Only read through, if at all: closing lets go of the lock, and nothing can be lost.
        if (stream_)
            std::fclose(stream_);
    }
    LockKeeper(const LockKeeper&) = delete;
    LockKeeper& operator=(const LockKeeper&) = delete;
    LockKeeper(LockKeeper&&) = delete;
    LockKeeper& operator=(LockKeeper&&) = delete;

private:
    std::FILE* stream_;
};

// Makes `path` where no file of that name is, marked for removal by an
// interrupt in the same step (`mark`); nullptr with errno set, unmarked, when
// it could not be made.
std::FILE* create_marked(const std::string& path, int& mark)
{
    const InterruptsHeld held;
    mark = remove_on_interrupt(path);
    std::FILE* stream = retry_interrupted([&] { return file_calls.create(path.c_str()); }, no_stream);
    if (!stream) {
        const int error = errno;
        keep_on_interrupt(mark);
        mark = -1;
        errno = error;
    }
    return stream;
}

// The new file beside `path`, of a name that no other file has; nullptr
// with errno set when none could be made.
std::FILE* create_beside(const std::string& path, std::string& temp, int& mark)
{
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        temp = path + ".tmp" + std::to_string(process_number()) + "-" + std::to_string(attempt);
        std::FILE* stream = create_marked(temp, mark);
        if (stream || errno != EEXIST)
            return stream;
    }
    return nullptr;
}

// Takes back an interrupt's mark when the call that made the file returns.
class Marked {
public:
    explicit Marked(int& mark) : mark_(mark) {}
    ~Marked() { keep_on_interrupt(mark_); }
    Marked(const Marked&) = delete;
    Marked& operator=(const Marked&) = delete;
    Marked(Marked&&) = delete;
    Marked& operator=(Marked&&) = delete;

private:
    int& mark_;
};

// Removes the temporary name `temp`; one that is gone already (moved into
// place) is no failure. A name that stays is told in `status`.
void remove_temp(const std::string& temp, WholeFileStatus& status)
{
    if (retry_interrupted([&] { return file_calls.remove(temp.c_str()); }) == 0 || errno == ENOENT)
        return;
    status.left = temp;
    status.left_error = errno != 0 ? errno : EIO;
}

WholeFileStatus ended(WholeFileStatus& status, whole_file_result result, int error)
{
    status.result = result;
    status.error = error;
    return status;
}

int last_error()
{
    return errno != 0 ? errno : EIO;
}

// Puts `temp` at `path` without replacing a file there: 0, or -1 with errno
// (EEXIST: a file is there).
int place_new(const std::string& temp, const std::string& path)
{
    if (retry_interrupted([&] { return file_calls.link(temp.c_str(), path.c_str()); }) == 0)
        return 0;
    if (errno != EPERM && errno != ENOTSUP)
        return -1;
    // A file system without hard links: the check and the rename are two steps.
    std::error_code ec;
    const std::filesystem::file_status there = std::filesystem::symlink_status(path, ec);
    if (std::filesystem::exists(there)) {
        errno = EEXIST;
        return -1;
    }
    if (ec && there.type() != std::filesystem::file_type::not_found) {
        errno = ec.value();
        return -1;
    }
    return retry_interrupted([&] { return file_calls.rename(temp.c_str(), path.c_str()); });
}

// The new file as the writer's sink: the bytes gathered into pieces, each
// written at its place as it fills. Without a file, or after a failed write,
// they go nowhere, and only their count grows.
class FileFeed final : public ByteSink {
public:
    explicit FileFeed(std::FILE* stream) : stream_(stream) {}

    using ByteSink::put;
    void put(const char* data, std::size_t len) override
    {
        size_ += len;
        if (!stream_ || error_ != 0 || len == 0)
            return;
        if (held_ + len > piece) {
            write_out(buffer_.get(), held_);
            held_ = 0;
            // A piece as large as the buffer goes out as it is.
            if (len >= piece) {
                write_out(data, len);
                return;
            }
        }
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(piece);
        std::memcpy(buffer_.get() + held_, data, len);
        held_ += len;
    }

    // Writes what is gathered: 0, or the errno value of the first failed write.
    int finish()
    {
        write_out(buffer_.get(), held_);
        held_ = 0;
        return error_;
    }

    [[nodiscard]] std::size_t size() const { return size_; }

private:
    static constexpr std::size_t piece = std::size_t(256) * 1024;

    void write_out(const char* data, std::size_t len)
    {
        if (!stream_ || error_ != 0 || len == 0)
            return;
        error_ = write_at_position(stream_, position_, data, len).error;
        position_ += static_cast<long long>(len);
    }

    std::FILE* stream_;
    std::unique_ptr<char[]> buffer_;
    std::size_t held_ = 0;
    long long position_ = 0;
    std::size_t size_ = 0;
    int error_ = 0;
};

// The new file, once the writer is done with it: made the file at `path`, or removed.
WholeFileStatus put_in_place(const std::string& path, const std::string& temp, std::FILE* stream, FileFeed& feed,
                             bool replace, WholeFileStatus& status)
{
    int error = feed.finish();
    if (error == 0)
        error = flush_to_device(stream);
    const int closed = close_stream(stream);
    if (error == 0)
        error = closed;
    interrupt_point();
    if (error == 0 && (replace ? retry_interrupted([&] { return file_calls.rename(temp.c_str(), path.c_str()); })
                               : place_new(temp, path)) != 0)
        error = last_error();
    if (error != 0) {
        remove_temp(temp, status);
        return ended(status, error == EEXIST && !replace ? whole_file_result::exists : whole_file_result::failed,
                     error);
    }
    // A hard link leaves the temporary name beside the new one.
    if (!replace)
        remove_temp(temp, status);
    if (retry_interrupted([&] { return file_calls.sync_folder(path.c_str()); }) != 0)
        return ended(status, whole_file_result::unsynced, last_error());
    return status;
}

// Closes and removes the new file that will not be put in place.
void discard(std::FILE* stream, const std::string& temp, WholeFileStatus& status)
{
    if (!stream)
        return;
    // Its bytes are not wanted: a failed close loses nothing.
    close_stream(stream);
    interrupt_point();
    remove_temp(temp, status);
}

}  // namespace

WholeFileStatus write_whole_file(const std::string& path, const FileWriter& write, bool replace)
{
    WholeFileStatus status;
    // The first failure, kept while the writer runs all the same.
    whole_file_result failed_as = whole_file_result::written;
    int failure = 0;
    std::FILE* lock = nullptr;
    if (retry_interrupted([&] { return file_calls.hold(path.c_str(), &lock); }) != 0) {
        failed_as = errno == EWOULDBLOCK ? whole_file_result::held : whole_file_result::failed;
        failure = last_error();
    }
    const LockKeeper keeper(lock);

    std::string temp;
    int mark = -1;
    const Marked marked(mark);
    std::FILE* stream = nullptr;
    if (failure == 0) {
        stream = create_beside(path, temp, mark);
        if (!stream) {
            failed_as = whole_file_result::failed;
            failure = last_error();
        }
    }
    FileFeed feed(stream);
    bool kept = false;
    try {
        kept = write(feed);
    } catch (...) {
        discard(stream, temp, status);
        throw;
    }
    status.size = feed.size();
    if (!kept || failure != 0) {
        discard(stream, temp, status);
        return kept ? ended(status, failed_as, failure) : ended(status, whole_file_result::withdrawn, 0);
    }
    return put_in_place(path, temp, stream, feed, replace, status);
}

WholeFileStatus write_whole_file(const std::string& path, const std::string& text, bool replace)
{
    return write_whole_file(
        path,
        [&text](ByteSink& out) {
            out.put(text);
            return true;
        },
        replace);
}

FolderProbe probe_folder(const std::string& path)
{
    FolderProbe probe;
    probe.probe = path + ".probe";
    int mark = -1;
    const Marked marked(mark);
    std::FILE* const stream = create_marked(probe.probe, mark);
    if (!stream) {
        if (errno != EEXIST) {
            probe.result = folder_probe_result::refused;
            probe.error = last_error();
        }
        return probe;
    }
    // Nothing was written: a failed close loses nothing.
    close_stream(stream);
    interrupt_point();
    if (retry_interrupted([&] { return file_calls.remove(probe.probe.c_str()); }) != 0 && errno != ENOENT) {
        probe.result = folder_probe_result::left;
        probe.error = last_error();
    }
    return probe;
}

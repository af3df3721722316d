/*
 * Judges an archive on disk against its plan and an earlier copy of its header and directory. That
 * copy has to come from read_archive_frame before the run, because check_archive calls the same
 * function again and compares the two. The cheap tests of length and frame come first, then the
 * members in plan order, and the first mismatch ends the check.
 */
#include "archive_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

constexpr int packheader_size = 12;

struct Descriptor {
    int fd;
    explicit Descriptor(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    // A copy would close the same descriptor a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

bool read_all_at(int fd, unsigned char* data, int64_t len, int64_t pos)
{
    while (len > 0) {
        const ssize_t done = pread(fd, data, size_t(len), off_t(pos));
        if (done < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before len bytes arrived, so a short file counts as a failure.
        if (done <= 0)
            return false;
        data += done;
        len -= done;
        pos += done;
    }
    return true;
}

// True when [pos, pos + len) holds only zeros. Holes are skipped without
// reading them, so a sparse member costs only its few data blocks.
bool only_zeros(int fd, int64_t pos, int64_t len)
{
    const int64_t end = pos + len;
    bytes block(1 << 16);
    while (pos < end) {
        const off_t data = lseek(fd, off_t(pos), SEEK_DATA);
        if (data < 0 || data >= end)
            return true;
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        // A data extent can run on into the next member, so it is cut at this member's end.
        const int64_t stop = std::min<int64_t>(hole < 0 ? end : hole, end);
        for (pos = data; pos < stop;) {
            const int64_t chunk = std::min<int64_t>(int64_t(block.size()), stop - pos);
            if (!read_all_at(fd, block.data(), chunk, pos))
                return false;
            if (std::any_of(block.begin(), block.begin() + chunk, [](unsigned char b) { return b != 0; }))
                return false;
            pos += chunk;
        }
    }
    return true;
}

}  // namespace

bytes read_archive_frame(const std::string& path, const ArchivePlan& plan)
{
    const Descriptor file(path);
    bytes frame(size_t(packheader_size + plan.dirlen));
    if (file.fd < 0 || !read_all_at(file.fd, frame.data(), packheader_size, 0) ||
        !read_all_at(file.fd, frame.data() + packheader_size, plan.dirlen, plan.dirofs))
        return {};
    return frame;
}

std::string check_archive(const std::string& path, const ArchivePlan& plan, const bytes& frame,
                          const bytes& expected_map)
{
    const Descriptor file(path);
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0)
        return "cannot open " + path;
    if (int64_t(st.st_size) != plan.size)
        return "file length changed";
    // An empty frame means the earlier read failed; without this test two failed reads would
    // compare as equal.
    if (frame.empty() || read_archive_frame(path, plan) != frame)
        return "archive header or directory changed";
    // One buffer serves all maps, so no map's entry.len may exceed expected_map.size().
    bytes member(expected_map.size());
    for (const BenchMember& entry : plan.members) {
        if (entry.is_map) {
            if (!read_all_at(file.fd, member.data(), entry.len, entry.pos) || member != expected_map)
                return entry.name + " differs from the expected map";
        } else if (!only_zeros(file.fd, entry.pos, entry.len)) {
            return entry.name + " holds data that was not there";
        }
    }
    return "";
}

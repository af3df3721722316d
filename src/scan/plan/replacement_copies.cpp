#include "scan/plan/replacement_copies.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/file_io.h"
#include "base/platform.h"
#include "base/retry.h"
#include "base/whole_file.h"
#include "mapfiles/binfile.h"
#include "mapfiles/game_file.h"
#include "scan/model/scan_console.h"

namespace fs = std::filesystem;

namespace {

// The bytes of `member` of the file at `path` (no_member: the file itself).
BytesRead bytes_of(const std::string& path, int32_t member, std::string& bytes, int& error)
{
    error = 0;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return BytesRead::missing;
    GameFile file;
    if (file.open(path) != game_file_ok) {
        error = errno != 0 ? errno : EIO;
        return BytesRead::failed;
    }
    int64_t start = 0;
    int64_t length = 0;
    if (!file.span_of(member, start, length))
        return BytesRead::failed;
    bytes.assign(std::size_t(length), '\0');
    if (length > 0 && !read_at(file.data(), start, bytes.data(), bytes.size())) {
        error = errno != 0 ? errno : EIO;
        return BytesRead::failed;
    }
    return BytesRead::read;
}

// A file as the report names every scanned file.
std::string shown(const std::string& path)
{
    return shown_path(path);
}

// What became of the copies, for the closing line.
struct CopyCounts {
    std::size_t done = 0;     // made, or removed
    std::size_t already = 0;  // there already (making), or not there (removing)
    std::size_t blocked = 0;  // another file stands in its place (making), or differs (removing)
};

// Makes the folders that the copy at `path` needs; false after reporting.
bool make_folders(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        return true;
    try {
        fs::create_directories(folder);
    } catch (const fs::filesystem_error& failure) {
        scan_error("couldn't make the folder %s: %s\n", shown(folder.generic_string()).c_str(),
                   system_reason(failure.code().value()));
        return false;
    }
    return true;
}

// Makes one copy; false after a failed system call.
bool make_copy(const LineCopy& one, const std::string& label, const std::string& bytes, CopyCounts& counts)
{
    if (!make_folders(one.copy.copy))
        return false;
    const WholeFileStatus status = write_whole_file(one.copy.copy, bytes, false);
    if (!status.left.empty())
        scan_error("couldn't remove the temporary file \"%s\": %s\n", shown_path(status.left).c_str(),
                   system_reason(status.left_error));
    switch (status.result) {
    case whole_file_result::written:
        ++counts.done;
        scan_say("Copied %s to %s\n", label.c_str(), shown(one.copy.copy).c_str());
        return status.left.empty();
    case whole_file_result::exists:
    case whole_file_result::held:
        ++counts.blocked;
        scan_say("Not copied: %s appeared meanwhile; left as it is\n", shown(one.copy.copy).c_str());
        return status.left.empty();
    case whole_file_result::withdrawn:  // a whole text is never withdrawn
    case whole_file_result::failed:
        scan_error("couldn't write %s: %s\n", shown(one.copy.copy).c_str(), system_reason(status.error));
        return false;
    case whole_file_result::unsynced:
        scan_error("%s was written, but may not be on the disk yet: %s\n", shown(one.copy.copy).c_str(),
                   system_reason(status.error));
        return false;
    }
    return false;
}

}  // namespace

BytesRead replacement_bytes(const ReplacementFile& file, std::string& bytes, int& error)
{
    return bytes_of(file.file, file.member.empty() ? no_member : file.index, bytes, error);
}

BytesRead loose_bytes(const std::string& path, std::string& bytes, int& error)
{
    return bytes_of(path, no_member, bytes, error);
}

bool same_bytes(const ReplacementFile& source, const std::string& path)
{
    std::string original;
    std::string copy;
    int error = 0;
    return replacement_bytes(source, original, error) == BytesRead::read &&
           loose_bytes(path, copy, error) == BytesRead::read && original == copy;
}

namespace {

// The source's bytes and what stands at the copy's path now; false after reporting
// a failed read.
bool read_source_and_copy(const ReplacementFile& source, const LineCopy& one, const std::string& label,
                          std::string& bytes, std::string& there, BytesRead& copy)
{
    int error = 0;
    if (replacement_bytes(source, bytes, error) != BytesRead::read) {
        scan_error("couldn't read %s: %s\n", label.c_str(),
                   error != 0 ? system_reason(error) : "it runs past the end of its archive");
        return false;
    }
    copy = loose_bytes(one.copy.copy, there, error);
    if (copy == BytesRead::failed) {
        scan_error("couldn't read %s: %s\n", shown(one.copy.copy).c_str(),
                   error != 0 ? system_reason(error) : "not a regular file");
        return false;
    }
    return true;
}

// Removes the copy when it still holds its source's bytes; false after a failed system call.
bool remove_copy(const LineCopy& one, const std::string& label, const std::string& bytes, const std::string& there,
                 BytesRead copy, CopyCounts& counts)
{
    if (copy == BytesRead::missing) {
        ++counts.already;
    } else if (there != bytes) {
        ++counts.blocked;
        scan_say("Kept %s: it differs from %s\n", shown(one.copy.copy).c_str(), label.c_str());
    } else if (retry_interrupted([&] { return file_calls.remove(one.copy.copy.c_str()); }) != 0 && errno != ENOENT) {
        scan_error("couldn't remove %s: %s\n", shown(one.copy.copy).c_str(), system_reason(errno));
        return false;
    } else {
        ++counts.done;
        scan_say("Removed %s, the copy of %s\n", shown(one.copy.copy).c_str(), label.c_str());
    }
    return true;
}

// A file already at the copy's path: the copy itself, or another file in its way.
void count_existing_copy(const LineCopy& one, const std::string& label, const std::string& bytes,
                         const std::string& there, CopyCounts& counts)
{
    if (there == bytes) {
        ++counts.already;
        return;
    }
    ++counts.blocked;
    scan_say(
        "Not copied: %s exists and differs from %s; move it away, or choose another new name "
        "for \"%s\" (line %i)\n",
        shown(one.copy.copy).c_str(), label.c_str(), printable(one.oldname).c_str(), one.line);
}

// Makes (or with `undo` removes) one copy; false after a failed read or system call.
bool carry_out_copy(const ScanData& scan, const LineCopy& one, bool undo, CopyCounts& counts)
{
    const ReplacementFile& source = scan.replacements[one.source];
    const std::string label = replacement_label(one.copy);
    std::string bytes;
    std::string there;
    BytesRead copy = BytesRead::missing;
    if (!read_source_and_copy(source, one, label, bytes, there, copy))
        return false;
    if (undo)
        return remove_copy(one, label, bytes, there, copy, counts);
    if (copy == BytesRead::read) {
        count_existing_copy(one, label, bytes, there, counts);
        return true;
    }
    return make_copy(one, label, bytes, counts);
}

}  // namespace

int make_replacement_copies(const ScanData& scan, const std::vector<LineCopy>& copies, bool undo)
{
    CopyCounts counts;
    std::set<std::string> done;  // each copy once, however many lines ask for it
    bool failed = false;
    for (const LineCopy& one : copies) {
        if (done.insert(one.copy.copy).second && !carry_out_copy(scan, one, undo, counts))
            failed = true;
    }
    if (undo)
        scan_say("Copies removed: %zu; not there: %zu; kept because they differ from their source: %zu\n", counts.done,
                 counts.already, counts.blocked);
    else
        scan_say("Copies made: %zu; there already: %zu; not made: %zu\n", counts.done, counts.already, counts.blocked);
    if (failed)
        return 2;
    return !undo && counts.blocked > 0 ? 1 : 0;
}

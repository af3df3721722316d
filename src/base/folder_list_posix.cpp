#include "base/folder_list.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Closes the folder however the listing ends, an exception included.
class FolderHandle {
public:
    explicit FolderHandle(DIR* dir) : dir_(dir) {}
    ~FolderHandle()
    {
        if (dir_)
            closedir(dir_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    FolderHandle(FolderHandle&&) = delete;
    FolderHandle& operator=(FolderHandle&&) = delete;

    [[nodiscard]] DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// The kind of `entry` into `kind`: from the folder itself where it tells,
// else from the system. False when the system cannot tell, with errno set; a
// link that leads nowhere is no map, and no error.
bool kind_of(int dir_fd, const dirent* entry, FolderEntry::Kind& kind)
{
    kind = FolderEntry::other;
    if (entry->d_type == DT_DIR || entry->d_type == DT_REG) {
        kind = entry->d_type == DT_DIR ? FolderEntry::folder : FolderEntry::regular;
        return true;
    }
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return true;
    struct stat info {};
    if (entry->d_type == DT_UNKNOWN) {
        if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (!S_ISLNK(info.st_mode)) {
            if (S_ISDIR(info.st_mode))
                kind = FolderEntry::folder;
            else if (S_ISREG(info.st_mode))
                kind = FolderEntry::regular;
            return true;
        }
    }
    if (fstatat(dir_fd, entry->d_name, &info, 0) != 0)
        return errno == ENOENT || errno == ELOOP;
    if (S_ISREG(info.st_mode))
        kind = FolderEntry::regular;
    return true;
}

}  // namespace

bool list_folder(const std::string& dir, std::vector<FolderEntry>& entries, std::string& why)
{
    const FolderHandle folder(opendir(dir.c_str()));
    if (!folder.get()) {
        why = std::strerror(errno);
        return false;
    }
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder.get());
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        FolderEntry::Kind kind = FolderEntry::other;
        if (!kind_of(dirfd(folder.get()), entry, kind)) {
            why = std::strerror(errno);
            whole = false;
            continue;
        }
        entries.push_back({entry->d_name, kind});
    }
    if (errno != 0) {
        why = std::strerror(errno);
        return false;
    }
    return whole;
}

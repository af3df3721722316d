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

FolderEntry::Kind kind_of(int dir_fd, const char* name)
{
    struct stat info {};
    if (fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderEntry::other;
    if (S_ISDIR(info.st_mode))
        return FolderEntry::folder;
    if (S_ISLNK(info.st_mode) && fstatat(dir_fd, name, &info, 0) != 0)
        return FolderEntry::other;
    return S_ISREG(info.st_mode) ? FolderEntry::regular : FolderEntry::other;
}

}  // namespace

bool list_folder(const std::string& dir, std::vector<FolderEntry>& entries, std::string& why)
{
    const FolderHandle folder(opendir(dir.c_str()));
    if (!folder.get()) {
        why = std::strerror(errno);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder.get());
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        entries.push_back({entry->d_name, kind_of(dirfd(folder.get()), entry->d_name)});
    }
    if (errno != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

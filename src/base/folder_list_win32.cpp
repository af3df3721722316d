#include "base/folder_list.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool list_folder(const std::string& dir, std::vector<FolderEntry>& entries, std::string& why)
{
    std::error_code ec;
    fs::directory_iterator it(fs::path(dir), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code type_ec;
        FolderEntry::Kind kind = FolderEntry::other;
        if (!entry.is_symlink(type_ec) && entry.is_directory(type_ec))
            kind = FolderEntry::folder;
        else if (entry.is_regular_file(type_ec))
            kind = FolderEntry::regular;
        entries.push_back({entry.path().filename().string(), kind});
    }
    if (ec) {
        why = ec.message();
        return false;
    }
    return true;
}

#include "base/folder_list.h"

#include "base/platform.h"
#include "base/win32_calls.h"

namespace {

// Closes a search handle on every path out.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    FindHandle(FindHandle&&) = delete;
    FindHandle& operator=(FindHandle&&) = delete;
    [[nodiscard]] HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// A link (reparse point) to a file counts as the file it leads to; a link to
// a folder is never followed, so that a loop of links can not trap the search.
FolderEntry::Kind kind_of(const std::string& path, DWORD attributes)
{
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return link ? FolderEntry::other : FolderEntry::folder;
    if (!link)
        return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? FolderEntry::other : FolderEntry::regular;
    const DWORD target = GetFileAttributesA(path.c_str());
    if (target == INVALID_FILE_ATTRIBUTES || (target & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FolderEntry::other;
    return FolderEntry::regular;
}

}  // namespace

// The system's own search (not std::filesystem's iterator, which ends the
// process when memory runs out inside it).
bool list_folder(const std::string& dir, std::vector<FolderEntry>& entries, std::string& why)
{
    const std::string prefix = dir.empty() || dir.back() == '\\' || dir.back() == '/' ? dir : dir + "\\";
    WIN32_FIND_DATAA found;
    const FindHandle search(FindFirstFileA((prefix + "*").c_str(), &found));
    if (search.get() == INVALID_HANDLE_VALUE) {
        why = system_reason(errno_from_system(GetLastError()));
        return false;
    }
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        entries.push_back({name, kind_of(prefix + name, found.dwFileAttributes)});
    } while (FindNextFileA(search.get(), &found));
    const DWORD end = GetLastError();
    if (end != ERROR_NO_MORE_FILES) {
        why = system_reason(errno_from_system(end));
        return false;
    }
    return true;
}

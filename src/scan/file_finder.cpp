#include "scan/file_finder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/folder_list.h"
#include "mapfiles/formats.h"
#include "scan/scan_console.h"
#include "scan/scan_model.h"

namespace fs = std::filesystem;

namespace {

bool has_map_extension(const fs::path& file)
{
    return chk_extension(file.filename().string().c_str()) != type_unusable;
}

// Adds the map files under `dir` to `found`, and its game lumps
// (gfx/palette.lmp, gfx/conback.lmp) to `lumps`. Links to folders are not
// followed, so a link back up the tree cannot make the search endless.
void search_folder(const fs::path& dir, std::vector<fs::path>& found, std::vector<fs::path>& lumps, int& errors)
{
    std::vector<FolderEntry> entries;
    std::string why;
    const bool whole = list_folder(dir.string(), entries, why);
    for (const FolderEntry& entry : entries) {
        const fs::path path = dir / entry.name;
        if (entry.kind == FolderEntry::folder)
            search_folder(path, found, lumps, errors);
        else if (entry.kind == FolderEntry::regular && has_map_extension(path))
            found.push_back(path);
        else if (entry.kind == FolderEntry::regular && game_lump_name(path.generic_string()))
            lumps.push_back(path.lexically_normal());
    }
    if (!whole) {
        scan_error("can not read folder \"%s\": %s\n", shown_path(dir.generic_string()).c_str(), why.c_str());
        ++errors;
    }
}

// The map files of one argument, in their fixed order; its folder's game
// lumps are added to `lumps`, sorted by path.
std::vector<fs::path> files_of(const std::string& arg, std::vector<fs::path>& lumps, int& errors)
{
    const fs::path path(arg);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        scan_error("\"%s\": no such file or folder\n", printable(arg).c_str());
        ++errors;
        return {};
    }
    if (!fs::is_directory(status)) {
        if (!has_map_extension(path)) {
            scan_error("\"%s\": unknown file type (only .bsp and .pak)\n", printable(arg).c_str());
            ++errors;
            return {};
        }
        // Opening a pipe or a device could wait for ever.
        if (!fs::is_regular_file(status)) {
            scan_error("\"%s\": not a regular file\n", printable(arg).c_str());
            ++errors;
            return {};
        }
        return {path};
    }
    std::vector<fs::path> found;
    std::vector<fs::path> folder_lumps;
    search_folder(path, found, folder_lumps, errors);
    std::sort(folder_lumps.begin(), folder_lumps.end(),
              [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });
    lumps.insert(lumps.end(), folder_lumps.begin(), folder_lumps.end());
    if (found.empty()) {
        scan_error("\"%s\": no .bsp or .pak file in this folder\n", printable(arg).c_str());
        ++errors;
        return {};
    }
    // A game folder's archives come first, so that its own maps keep their
    // names and the maps added beside them are the ones renamed.
    std::vector<fs::path> shown;
    for (const fs::path& file : found)
        shown.push_back(file.lexically_normal());
    const auto archive = [](const fs::path& file) { return chk_extension(file.string().c_str()) == type_pak; };
    std::sort(shown.begin(), shown.end(), [&](const fs::path& a, const fs::path& b) {
        if (archive(a) != archive(b))
            return archive(a);
        return a.generic_string() < b.generic_string();
    });
    return shown;
}

}  // namespace

std::string file_identity(const std::string& path)
{
    const fs::path file(path);
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    return ec ? fs::absolute(file, ec).lexically_normal().string() : canonical.string();
}

std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors)
{
    std::vector<std::string> lumps;
    return find_map_files(args, errors, lumps);
}

std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors,
                                        std::vector<std::string>& lumps)
{
    std::vector<std::string> files;
    std::set<std::string> seen;
    std::set<std::string> seen_lumps;
    for (const std::string& arg : args) {
        std::vector<fs::path> found_lumps;
        for (const fs::path& file : files_of(arg, found_lumps, errors)) {
            if (seen.insert(file_identity(file.string())).second)
                files.push_back(file.generic_string());
        }
        for (const fs::path& lump : found_lumps) {
            if (seen_lumps.insert(file_identity(lump.string())).second)
                lumps.push_back(lump.generic_string());
        }
    }
    return files;
}

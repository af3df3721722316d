/*
 * Resolves command-line arguments into the maps a scan reads, and gathers lumps and replacement
 * textures found along the way. `find_map_files` passes each argument to `files_of`, which checks
 * a named file itself or has `search_folder` walk a folder, then puts the results in a fixed
 * order. Duplicates are dropped only afterwards, across all arguments, so the first place a file
 * was reached decides its position. `find_game_folder_files` uses the same walk but starts only
 * from a game folder's gfx and textures folders. Problems are reported and added to `errors`,
 * which is never reset here, and the search goes on.
 */
#include "scan/read/file_finder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "base/folder_list.h"
#include "base/names.h"
#include "base/platform.h"
#include "mapfiles/formats.h"
#include "scan/model/scan_console.h"
#include "scan/model/scan_model.h"
#include "scan/read/replacement_textures.h"

namespace fs = std::filesystem;

namespace {

// Judges by the file name alone; nothing is opened, so a damaged map still passes.
bool has_map_extension(const fs::path& file)
{
    return chk_extension(file.filename().string().c_str()) != type_unusable;
}

// The game's own files under a scanned folder that are no maps.
struct FolderFiles {
    std::vector<fs::path> lumps;
    std::vector<fs::path> replacements;
};

// Adds the map files under `dir` to `found`, its game lumps (gfx/palette.lmp,
// gfx/conback.lmp) and replacement textures to `loose`. Links to folders are
// not followed, so a link back up the tree cannot make the search endless.
void search_folder(const fs::path& dir, std::vector<fs::path>& found, FolderFiles& loose, int& errors)
{
    std::vector<FolderEntry> entries;
    std::string why;
    const bool whole = list_folder(dir.string(), entries, why);
    // The entries are used even when `whole` is false, so a folder that fails part way still gives
    // what was listed. The tests run in order and a file lands in at most one list, the map
    // extension first. Map paths are stored as walked, because `files_of` normalizes them later.
    for (const FolderEntry& entry : entries) {
        const fs::path path = dir / entry.name;
        if (entry.kind == FolderEntry::folder)
            search_folder(path, found, loose, errors);
        else if (entry.kind == FolderEntry::regular && has_map_extension(path))
            found.push_back(path);
        else if (entry.kind == FolderEntry::regular && game_lump_name(path.generic_string()))
            loose.lumps.push_back(path.lexically_normal());
        else if (entry.kind == FolderEntry::regular && !replacement_names(path.generic_string(), false).empty())
            loose.replacements.push_back(path.lexically_normal());
    }
    // Comes after the loop, so failures in sub-folders are reported before that of their parent.
    if (!whole) {
        scan_error("can not read folder \"%s\": %s\n", shown_path(dir.generic_string()).c_str(), why.c_str());
        ++errors;
    }
}

// Compares the whole text with forward slashes, not `fs::path`'s own order, which goes part by
// part: as text "a-b/x" sorts before "a/x" ('-' is below '/'), while by parts "a" would come
// before "a-b".
void sort_by_path(std::vector<fs::path>& paths)
{
    std::sort(paths.begin(), paths.end(),
              [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });
}

// The map files of one argument, in their fixed order; its folder's game
// lumps and replacement textures are added to `loose`, each sorted by path.
std::vector<fs::path> files_of(const std::string& arg, FolderFiles& loose, int& errors)
{
    const fs::path path(arg);
    std::error_code ec;
    // `fs::status` follows links, so a link to a folder given as an argument is searched. With
    // `ec` it does not throw; a status that can not be determined at all counts as not existing
    // below.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        scan_error("\"%s\": no such file or folder\n", shown_path(arg).c_str());
        ++errors;
        return {};
    }
    if (!fs::is_directory(status)) {
        if (!has_map_extension(path)) {
            scan_error("\"%s\": unknown file type (only .bsp and .pak)\n", shown_path(arg).c_str());
            ++errors;
            return {};
        }
        // Opening a pipe or a device could wait for ever.
        if (!fs::is_regular_file(status)) {
            scan_error("\"%s\": not a regular file\n", shown_path(arg).c_str());
            ++errors;
            return {};
        }
        return {path};
    }
    std::vector<fs::path> found;
    FolderFiles folder;
    search_folder(path, found, folder, errors);
    sort_by_path(folder.lumps);
    sort_by_path(folder.replacements);
    // Handed over before the test for maps, so a folder holding only textures or lumps is counted
    // as an error yet still supplies them.
    loose.lumps.insert(loose.lumps.end(), folder.lumps.begin(), folder.lumps.end());
    loose.replacements.insert(loose.replacements.end(), folder.replacements.begin(), folder.replacements.end());
    if (found.empty()) {
        scan_error("\"%s\": no .bsp or .pak file in this folder\n", shown_path(arg).c_str());
        ++errors;
        return {};
    }
    // A game folder's archives come first, so that its own maps keep their
    // names and the maps added beside them are the ones renamed.
    std::vector<fs::path> shown;
    for (const fs::path& file : found)
        shown.push_back(file.lexically_normal());
    const auto archive = [](const fs::path& file) { return chk_extension(file.string().c_str()) == type_pak; };
    // Archives against loose maps first, then by path: id1/maps/a.bsp, id1/pak1.pak, id1/pak0.pak
    // become pak0.pak, pak1.pak, maps/a.bsp.
    std::sort(shown.begin(), shown.end(), [&](const fs::path& a, const fs::path& b) {
        if (archive(a) != archive(b))
            return archive(a);
        return a.generic_string() < b.generic_string();
    });
    return shown;
}

}  // namespace

// `weakly_canonical` resolves the part of the path that exists and normalizes the rest, so the
// file itself need not exist.
std::string canonical_path(const std::string& path)
{
    const fs::path file(path);
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    return ec ? fs::absolute(file, ec).lexically_normal().string() : canonical.string();
}

void find_game_folder_files(const std::string& folder, std::vector<std::string>& lumps,
                            std::vector<std::string>& replacements, int& errors)
{
    std::vector<FolderEntry> entries;
    std::string why;
    if (!list_folder(folder, entries, why)) {
        scan_error("can not read folder \"%s\": %s\n", shown_path(folder).c_str(), why.c_str());
        ++errors;
    }
    // Filled only because `search_folder` needs a list for maps; its contents are discarded.
    std::vector<fs::path> maps;
    FolderFiles found;
    for (const FolderEntry& entry : entries) {
        if (entry.kind == FolderEntry::folder &&
            (names_equal(entry.name.c_str(), "textures") || names_equal(entry.name.c_str(), "gfx")))
            search_folder(fs::path(folder) / entry.name, maps, found, errors);
    }
    // Sorted after both folders were walked, so the result does not depend on the order in which
    // the system lists them. Nothing is checked against what the caller's lists already hold.
    sort_by_path(found.lumps);
    sort_by_path(found.replacements);
    for (const fs::path& lump : found.lumps)
        lumps.push_back(lump.generic_string());
    for (const fs::path& replacement : found.replacements)
        replacements.push_back(replacement.generic_string());
}

std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors)
{
    std::vector<std::string> lumps;
    return find_map_files(args, errors, lumps);
}

std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors,
                                        std::vector<std::string>& lumps)
{
    std::vector<std::string> replacements;
    return find_map_files(args, errors, lumps, replacements);
}

std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors,
                                        std::vector<std::string>& lumps, std::vector<std::string>& replacements)
{
    std::vector<std::string> files;
    // Device and index identify a file whatever path led to it, so two hard links to one map are
    // read once.
    std::set<std::pair<unsigned long long, unsigned long long>> seen;
    std::set<std::string> seen_by_name;
    // One set for lumps and replacement textures, keyed by path and not by identity.
    std::set<std::string> seen_loose;
    for (const std::string& arg : args) {
        FolderFiles loose;
        // `files_of` runs once, before the first pass, and fills `loose` for the loops below.
        for (const fs::path& file : files_of(arg, loose, errors)) {
            const FileIdentity id = identify_file(file.string());
            // Without an identity from the system, the canonical path is the key instead. For the
            // arguments id1 and id1/maps/x.bsp, the second finds its key already present and adds
            // nothing.
            const bool first = id.kind == FileIdentity::existing
                                   ? seen.insert({id.device, id.index}).second
                                   : seen_by_name.insert(canonical_path(file.string())).second;
            if (first)
                files.push_back(file.generic_string());
        }
        for (const fs::path& lump : loose.lumps) {
            if (seen_loose.insert(canonical_path(lump.string())).second)
                lumps.push_back(lump.generic_string());
        }
        for (const fs::path& replacement : loose.replacements) {
            if (seen_loose.insert(canonical_path(replacement.string())).second)
                replacements.push_back(replacement.generic_string());
        }
    }
    return files;
}

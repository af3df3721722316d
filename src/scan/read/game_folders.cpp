#include "scan/read/game_folders.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "base/folder_list.h"
#include "base/names.h"
#include "mapfiles/formats.h"
#include "mapfiles/game_file.h"
#include "scan/model/scan_console.h"
#include "scan/read/file_finder.h"
#include "scan/read/replacement_textures.h"

namespace fs = std::filesystem;

namespace {

bool named(const fs::path& part, const char* name)
{
    return names_equal(part.string().c_str(), name);
}

// The absolute form of `path`, without "." and "..", `here` being the current folder.
fs::path absolute_of(const fs::path& path, const fs::path& here)
{
    return (path.is_absolute() ? path : here / path).lexically_normal();
}

// `folder` (absolute) as the user reads it: relative to the current folder
// `here` when `like` (the path it was found by) is relative.
std::string shown_folder(const fs::path& folder, const fs::path& like, const fs::path& here)
{
    fs::path shown = like.is_absolute() ? folder : folder.lexically_relative(here);
    std::string text = shown.generic_string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text.empty() ? "." : text;
}

std::string key_of(const fs::path& absolute)
{
    std::string key = absolute.generic_string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

// The entries of `dir`; a folder that can not be read to its end is
// reported and counted in `errors`, as the file search does.
std::vector<FolderEntry> listed(const std::string& dir, int& errors)
{
    std::vector<FolderEntry> entries;
    std::string why;
    if (!list_folder(dir, entries, why)) {
        scan_error("can not read folder \"%s\": %s\n", shown_path(dir).c_str(), why.c_str());
        ++errors;
    }
    return entries;
}

// The folder named id1 (any case) in `parent`, or "".
std::string base_in(const fs::path& parent, int& errors)
{
    const std::vector<FolderEntry> entries = listed(parent.string(), errors);
    for (const FolderEntry& entry : entries) {
        if (entry.kind == FolderEntry::folder && names_equal(entry.name.c_str(), "id1"))
            return key_of(parent / entry.name);
    }
    return "";
}

bool is_archive(const std::string& path)
{
    return chk_extension(path.c_str()) == type_pak;
}

// `path` inside the folder of key `key`: "maps/x.bsp"; "" when outside it.
std::string inside(const std::string& path, const std::string& key, const fs::path& here)
{
    const std::string full = key_of(absolute_of(path, here));
    if (full.size() <= key.size() + 1 || full.compare(0, key.size(), key) != 0 || full[key.size()] != '/')
        return "";
    return full.substr(key.size() + 1);
}

// The file name of `path`, after its last "/" or "\".
std::string file_name_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool has_maps_folder(const std::string& folder, int& errors)
{
    const std::vector<FolderEntry> entries = listed(folder, errors);
    return std::any_of(entries.begin(), entries.end(), [](const FolderEntry& entry) {
        return entry.kind == FolderEntry::folder && names_equal(entry.name.c_str(), "maps");
    });
}

// What the engine finds first under each path of one game folder.
class SearchOrder {
public:
    // True when `path` was met before from another source; `winner` then says where.
    bool shadowed(const std::string& path, const std::string& source, const std::string& label, std::string& winner)
    {
        const auto [it, added] = first_.emplace(path, std::make_pair(source, label));
        if (added || it->second.first == source)
            return false;
        winner = it->second.second;
        return true;
    }

private:
    std::map<std::string, std::pair<std::string, std::string>> first_;  // path -> source, label
};

// The member names that the engine looks up in a game folder: maps and
// replacement textures.
bool looked_up(const std::string& member)
{
    return chk_extension(member.c_str()) == type_bsp || !replacement_names(member, true).empty();
}

}  // namespace

std::string game_folder_of(const std::string& path, bool archive)
{
    return game_folder_of(path, archive, fs::current_path().string());
}

std::string game_folder_of(const std::string& path, bool archive, const std::string& here)
{
    const fs::path given(path);
    const fs::path full = absolute_of(given, fs::path(here));
    fs::path folder = full.parent_path();
    if (!archive) {
        for (fs::path up = full.parent_path(); up.has_relative_path(); up = up.parent_path()) {
            if (named(up.filename(), "maps")) {
                folder = up.parent_path();
                break;
            }
        }
    }
    return shown_folder(folder, given, fs::path(here));
}

std::string replacement_folder_of(const std::string& path, std::size_t& root)
{
    return replacement_folder_of(path, root, fs::current_path().string());
}

std::string replacement_folder_of(const std::string& path, std::size_t& root, const std::string& here)
{
    const fs::path given(path);
    const fs::path full = absolute_of(given, fs::path(here));
    for (fs::path up = full.parent_path(); up.has_relative_path(); up = up.parent_path()) {
        if (named(up.filename(), "textures")) {
            const std::string folder = shown_folder(up.parent_path(), given, fs::path(here));
            const std::string relative = full.lexically_relative(up.parent_path()).generic_string();
            root = path.size() >= relative.size() ? path.size() - relative.size() : 0;
            return folder;
        }
    }
    root = 0;
    return "";
}

int pak_number(const std::string& name)
{
    if (name.size() < 8 || !names_equal(name.substr(0, 3).c_str(), "pak") ||
        !names_equal(name.substr(name.size() - 4).c_str(), ".pak"))
        return -1;
    const std::string digits = name.substr(3, name.size() - 7);
    if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(digits);
}

int loaded_paks(const std::string& folder, int& errors)
{
    const std::vector<FolderEntry> entries = listed(folder, errors);
    std::set<int> numbers;
    for (const FolderEntry& entry : entries) {
        if (entry.kind == FolderEntry::regular)
            numbers.insert(pak_number(entry.name));
    }
    int count = 0;
    while (numbers.count(count) != 0)
        ++count;
    return count;
}

uint32_t game_folder_index(ScanData& scan, const std::string& folder)
{
    return game_folder_index(scan, folder, fs::current_path().string());
}

uint32_t game_folder_index(ScanData& scan, const std::string& folder, const std::string& here)
{
    const fs::path full = absolute_of(fs::path(folder), fs::path(here));
    const std::string key = key_of(full);
    for (uint32_t i = 0; i < scan.folders.size(); ++i) {
        if (scan.folders[i].key == key)
            return i;
    }
    GameFolder added;
    added.path = folder;
    added.key = key;
    added.base = named(full.filename(), "id1");
    scan.folders.push_back(std::move(added));
    return uint32_t(scan.folders.size() - 1);
}

uint32_t base_of(const ScanData& scan, uint32_t folder)
{
    if (folder >= scan.folders.size() || scan.folders[folder].base_key.empty())
        return no_folder;
    for (uint32_t i = 0; i < scan.folders.size(); ++i) {
        if (scan.folders[i].key == scan.folders[folder].base_key)
            return i;
    }
    return no_folder;
}

bool replacement_serves(const ScanData& scan, const ReplacementFile& file, const ScannedMap& map)
{
    if (file.folder == no_folder || map.folder == no_folder)
        return true;
    return file.folder == map.folder || file.folder == base_of(scan, map.folder);
}

namespace {

// The files that the search found: maps and archives, lumps, and loose
// replacement textures.
struct FoundFiles {
    std::vector<std::string> files;
    std::vector<std::string> lumps;
    std::vector<std::string> loose;
};

// The inputs that name a file: such a file is read whatever its name, as
// the user asked for it.
std::set<std::string> named_regular_files(const std::vector<std::string>& inputs)
{
    std::set<std::string> named_files;
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (fs::is_regular_file(input, ec))
            named_files.insert(canonical_path(input));
    }
    return named_files;
}

// The game folder of every file found, then the id1 beside each that is no id1 itself.
void add_game_folders(const FoundFiles& found, ScanData& scan, int& errors, const std::string& here)
{
    for (const std::string& file : found.files)
        game_folder_index(scan, game_folder_of(file, is_archive(file), here), here);
    for (const std::string& file : found.loose) {
        std::size_t root = 0;
        const std::string folder = replacement_folder_of(file, root, here);
        if (!folder.empty())
            game_folder_index(scan, folder, here);
    }
    for (GameFolder& folder : scan.folders) {
        const fs::path full(folder.key);
        if (!folder.base && full.has_relative_path())
            folder.base_key = base_in(full.parent_path(), errors);
    }
}

// The id1 beside a mod counts whether or not it was named.
void add_unnamed_bases(FoundFiles& found, ScanData& scan, GameLayout& layout, int& errors, const std::string& here)
{
    for (std::size_t f = 0; f < scan.folders.size(); ++f) {
        const std::string base_key = scan.folders[f].base_key;
        if (base_key.empty() || base_of(scan, uint32_t(f)) != no_folder)
            continue;
        const std::string base = shown_folder(fs::path(base_key), fs::path(scan.folders[f].path), here);
        std::error_code ec;
        if (loaded_paks(base, errors) > 0 || fs::is_directory(fs::path(base) / "maps", ec)) {
            // First: the base game's maps keep their names, as every player has them.
            const std::vector<std::string> more = find_map_files({base}, errors, found.lumps, found.loose);
            found.files.insert(found.files.begin(), more.begin(), more.end());
        }
        game_folder_index(scan, base, here);
        layout.unnamed_bases.push_back(base);
    }
}

// Each folder's own textures and lumps, and the archives the engine loads,
// also where only its maps/ folder was named; each file once.
void add_folder_files(const ScanData& scan, FoundFiles& found, int& errors)
{
    std::set<std::string> seen;
    for (const std::string& file : found.loose)
        seen.insert(canonical_path(file));
    for (const std::string& file : found.lumps)
        seen.insert(canonical_path(file));
    std::vector<std::string> lumps_more;
    std::vector<std::string> loose_more;
    for (const GameFolder& folder : scan.folders)
        find_game_folder_files(folder.path, lumps_more, loose_more, errors);
    for (const std::string& file : lumps_more) {
        if (seen.insert(canonical_path(file)).second)
            found.lumps.push_back(file);
    }
    for (const std::string& file : loose_more) {
        if (seen.insert(canonical_path(file)).second)
            found.loose.push_back(file);
    }
}

// Per folder, what the engine searches first: the archives it loads, the
// highest number first, then the loose files. What it never loads is left
// out of the reading.
class FolderSearch {
public:
    FolderSearch(const FoundFiles& found, const std::set<std::string>& named_files, ScanData& scan, GameLayout& layout,
                 int& errors, std::string here)
        : found_(found), named_files_(named_files), scan_(scan), layout_(layout), errors_(errors),
          here_(std::move(here)), dropped_(found.files.size(), false), loose_dropped_(found.loose.size(), false),
          file_folder_(found.files.size(), unknown_folder), loose_folder_(found.loose.size(), unknown_folder)
    {
    }

    // Folder `f` of scan.folders, in the engine's order.
    void search(uint32_t f)
    {
        const std::string folder_path = scan_.folders[f].path;
        const int loaded = loaded_paks(folder_path, errors_);
        // A folder of downloads is no game: the engine's rule of archives
        // holds in a folder it can load as one (id1, or a folder with
        // pak0.pak or a maps/ folder).
        const bool laid_out = loaded > 0 || scan_.folders[f].base || has_maps_folder(folder_path, errors_);
        std::vector<std::string> archives = loaded_archives(f, loaded, laid_out);
        SearchOrder order;
        for (int n = loaded - 1; n >= 0; --n)
            search_archive(f, folder_path, n, archives[std::size_t(n)], order);
        search_loose_maps(f, order);
        search_loose_textures(f, order);
    }

    // The maps to read and the replacement textures of the scan, once every folder was searched.
    void finish()
    {
        for (std::size_t i = 0; i < found_.files.size(); ++i) {
            if (!dropped_[i])
                layout_.map_files.push_back(found_.files[i]);
        }
        for (std::size_t i = 0; i < found_.loose.size(); ++i) {
            if (loose_dropped_[i])
                continue;
            std::size_t root = 0;
            const std::string folder = replacement_folder_of(found_.loose[i], root, here_);
            scan_.replacements.push_back(
                {found_.loose[i], "", folder.empty() ? no_folder : game_folder_index(scan_, folder, here_), root, -1});
        }
        scan_.replacements.insert(scan_.replacements.end(), members_.begin(), members_.end());
    }

private:
    // Each file's game folder is worked out once: every folder's search
    // asks it of every file, which would otherwise cost folders x files
    // path computations. The first asking adds the folder, as before.
    static constexpr uint32_t unknown_folder = no_folder - 1;

    uint32_t folder_of_file(std::size_t i)
    {
        if (file_folder_[i] == unknown_folder)
            file_folder_[i] =
                game_folder_index(scan_, game_folder_of(found_.files[i], is_archive(found_.files[i]), here_), here_);
        return file_folder_[i];
    }

    // `no_folder` for a loose file outside any textures/ folder.
    uint32_t folder_of_loose(std::size_t i)
    {
        if (loose_folder_[i] == unknown_folder) {
            std::size_t root = 0;
            const std::string own = replacement_folder_of(found_.loose[i], root, here_);
            loose_folder_[i] = own.empty() ? no_folder : game_folder_index(scan_, own, here_);
        }
        return loose_folder_[i];
    }

    // The archives found in folder `f` by their number among the `loaded`
    // ones (empty where none was found); in a folder `laid_out` as a game,
    // one that the engine never loads is left out unless it was named.
    std::vector<std::string> loaded_archives(uint32_t f, int loaded, bool laid_out)
    {
        const std::vector<std::string>& files = found_.files;
        std::vector<std::string> archives(static_cast<std::size_t>(loaded));
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!is_archive(files[i]) || folder_of_file(i) != f)
                continue;
            const int number = pak_number(file_name_of(files[i]));
            if (number >= 0 && number < loaded) {
                archives[std::size_t(number)] = files[i];
            } else if (laid_out && named_files_.count(canonical_path(files[i])) == 0) {
                dropped_[i] = true;
                layout_.left_out.push_back({shown_path(files[i]),
                                            "the engine loads only pak0.pak, pak1.pak, ... while the numbers run "
                                            "unbroken"});
            }
        }
        return archives;
    }

    // Archive number `n` of the folder: its members that the engine looks
    // up, each hidden by what came before it or hiding what comes after.
    // One that was not found is opened for its replacement textures and lumps.
    void search_archive(uint32_t f, const std::string& folder_path, int n, std::string& archive, SearchOrder& order)
    {
        const bool read = !archive.empty();
        if (!read)
            archive =
                (fs::path(folder_path) / ("pak" + std::to_string(n) + ".pak")).lexically_normal().generic_string();
        GameFile opened;
        if (opened.open(archive) != game_file_ok)
            return;  // the reading reports it
        for (int32_t m = 0; m < opened.member_count(); ++m) {
            const std::string member = opened.member_name(m);
            if (looked_up(member))
                search_member(f, archive, read, member, m, order);
        }
    }

    void search_member(uint32_t f, const std::string& archive, bool read, const std::string& member, int32_t m,
                       SearchOrder& order)
    {
        std::string winner;
        if (order.shadowed(member, archive, place_label(archive, member), winner)) {
            if (read) {
                layout_.skipped.insert({archive, m});
                layout_.left_out.push_back({place_label(archive, member), winner + " is loaded in its place"});
            }
            return;
        }
        if (read)
            return;
        if (!replacement_names(member, true).empty())
            members_.push_back({archive, member, f, 0, m});
        if (const char* lump = game_lump_name(member))
            scan_.lumps.push_back({lump, archive, m});
    }

    // The folder's loose maps, after its archives.
    void search_loose_maps(uint32_t f, SearchOrder& order)
    {
        const std::vector<std::string>& files = found_.files;
        // A copy: game_folder_index may add to the folders.
        const std::string folder_key = scan_.folders[f].key;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (dropped_[i] || is_archive(files[i]) || folder_of_file(i) != f)
                continue;
            const std::string path = inside(files[i], folder_key, here_);
            std::string winner;
            if (!path.empty() && order.shadowed(path, files[i], shown_path(files[i]), winner)) {
                dropped_[i] = true;
                layout_.left_out.push_back({shown_path(files[i]), winner + " is loaded in its place"});
            }
        }
    }

    // The folder's loose replacement textures, after its archives.
    void search_loose_textures(uint32_t f, SearchOrder& order)
    {
        const std::vector<std::string>& loose = found_.loose;
        for (std::size_t i = 0; i < loose.size(); ++i) {
            if (loose_dropped_[i] || folder_of_loose(i) != f)
                continue;
            std::size_t root = 0;
            replacement_folder_of(loose[i], root, here_);
            std::string winner;
            if (order.shadowed(loose[i].substr(root), loose[i], shown_path(loose[i]), winner)) {
                loose_dropped_[i] = true;
                layout_.left_out.push_back({shown_path(loose[i]), winner + " is loaded in its place"});
            }
        }
    }

    const FoundFiles& found_;
    const std::set<std::string>& named_files_;
    ScanData& scan_;
    GameLayout& layout_;
    int& errors_;
    const std::string here_;  // the current folder
    std::vector<bool> dropped_;
    std::vector<bool> loose_dropped_;
    std::vector<uint32_t> file_folder_;
    std::vector<uint32_t> loose_folder_;
    std::vector<ReplacementFile> members_;  // replacement textures of archives loaded but not read as maps
};

}  // namespace

GameLayout lay_out_game(const std::vector<std::string>& inputs, ScanData& scan, int& errors)
{
    GameLayout layout;
    FoundFiles found;
    found.files = find_map_files(inputs, errors, found.lumps, found.loose);
    const std::set<std::string> named_files = named_regular_files(inputs);
    // Asked of the system once: every file's game folder is worked out from it.
    const std::string here = fs::current_path().string();
    add_game_folders(found, scan, errors, here);
    add_unnamed_bases(found, scan, layout, errors, here);
    add_folder_files(scan, found, errors);
    // Loose lumps first: an archive's member overrides one of its folder.
    for (const std::string& lump : found.lumps)
        scan.lumps.push_back({game_lump_name(lump), lump, -1});
    FolderSearch search(found, named_files, scan, layout, errors, here);
    for (uint32_t f = 0; f < scan.folders.size(); ++f)
        search.search(f);
    search.finish();
    return layout;
}

void order_lumps(ScanData& scan)
{
    const fs::path here = fs::current_path();
    const auto rank = [&](const GameLump& lump) {
        const fs::path file(lump.file);
        const fs::path folder = lump.member < 0 ? file.parent_path().parent_path() : file.parent_path();
        return (named(absolute_of(folder, here).filename(), "id1") ? 0 : 2) + (lump.member < 0 ? 0 : 1);
    };
    std::stable_sort(scan.lumps.begin(), scan.lumps.end(),
                     [&](const GameLump& a, const GameLump& b) { return rank(a) < rank(b); });
}

void report_layout(const GameLayout& layout, bool every_file)
{
    for (const std::string& base : layout.unnamed_bases)
        scan_say("Also read: %s, the base game, which the engine loads under every mod\n", shown_path(base).c_str());
    if (every_file) {
        for (const LeftOutFile& file : layout.left_out)
            scan_say("Left out, never loaded by the engine: %s\n  (%s)\n", file.label.c_str(), file.why.c_str());
    } else if (!layout.left_out.empty()) {
        scan_say(
            "Left out: %s that the engine never loads (hidden by a file of its path,\n"
            "or in an archive it never opens); -v names them\n",
            count_text(layout.left_out.size(), "file", "files").c_str());
    }
    if (!layout.unnamed_bases.empty() || !layout.left_out.empty())
        scan_say("\n");
}

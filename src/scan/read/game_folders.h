// The game as the engine reads it: game folders. Each map belongs to one:
// the folder that holds its maps/ folder, or the folder of its archive (a
// loose map elsewhere: its own folder). The base game, id1, is loaded under
// every mod beside it. Within a folder the engine loads pak0.pak, pak1.pak,
// ... while the numbers run unbroken, searches them highest first, then the
// loose files: a file of a path met before is never loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scan/model/scan_model.h"

constexpr uint32_t no_folder = UINT32_MAX;

// The game folder of a scanned file (`archive`: a .pak), as the user reads
// it: relative where the path is ("." for the current folder).
std::string game_folder_of(const std::string& path, bool archive);
// The same, `here` being the current folder: a caller that asks it of the
// system once saves a call per file.
std::string game_folder_of(const std::string& path, bool archive, const std::string& here);

// The game folder of a loose replacement texture (the folder that holds its
// textures/ folder), with `root` where its path in that folder begins;
// "" when the path has no textures/ folder.
std::string replacement_folder_of(const std::string& path, std::size_t& root);
std::string replacement_folder_of(const std::string& path, std::size_t& root, const std::string& here);

// The number N of "pakN.pak" (any case, N as the engine writes it: no
// leading zero); -1 for any other name.
int pak_number(const std::string& name);

// How many archives of `folder` the engine loads: pak0.pak up to the first
// number missing. A folder that can not be read is reported, counted in `errors`.
int loaded_paks(const std::string& folder, int& errors);

// The index of `folder` in scan.folders, added when new (lay_out_game
// finds the id1 folder beside it).
uint32_t game_folder_index(ScanData& scan, const std::string& folder);
uint32_t game_folder_index(ScanData& scan, const std::string& folder, const std::string& here);

// The id1 folder that serves `folder` when it is a mod: its index in
// scan.folders, or no_folder (id1 itself, none beside it, or not read).
uint32_t base_of(const ScanData& scan, uint32_t folder);

// True when the engine loads replacement file `file` for `map`: a file of
// its own game folder or of the id1 beside it, never of another mod (where
// a folder is unknown, every file counts).
bool replacement_serves(const ScanData& scan, const ReplacementFile& file, const ScannedMap& map);

// A file that the engine never loads, for the report.
struct LeftOutFile {
    std::string label;  // "modb/maps/x.bsp", "modb/pak0.pak(maps/x.bsp)"
    std::string why;    // "modb/pak0.pak(maps/x.bsp) is loaded in its place"
};

// What the file search found, as the engine sees it.
struct GameLayout {
    std::vector<std::string> map_files;                 // to read, in order
    std::set<std::pair<std::string, int32_t>> skipped;  // archive members never loaded: file, index
    std::vector<std::string> unnamed_bases;             // id1 folders read without being named
    std::vector<LeftOutFile> left_out;                  // what the engine never loads
};

// The files of `inputs` (find_map_files), with each game folder's
// replacement textures and lumps put into `scan` (also those of its folder
// and loaded archives when only its maps/ folder was named), the id1 beside
// a mod read when it was not named, and the files that the engine never
// loads left out: in a folder the engine can load as a game (id1, or one
// with pak0.pak or a maps/ folder) an archive of another name or past a gap
// in the numbers, unless named on its own; and a map or replacement file
// shadowed by one of the same path that the engine searches before it.
GameLayout lay_out_game(const std::vector<std::string>& inputs, ScanData& scan, int& errors);

// Puts scan.lumps in the order they override each other in the engine:
// id1's before a mod's, and in a folder the loose files before the
// archives' members (in scan order, so pak0.pak before pak1.pak).
void order_lumps(ScanData& scan);

// Says which id1 folders were read unnamed, and what the engine never loads
// (by name with `every_file`, else in one line).
void report_layout(const GameLayout& layout, bool every_file);

// Decides which maps keep a clashing name and what every other map renames it to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/clash/clash_finder.h"
#include "scan/clash/findings.h"
#include "scan/model/scan_model.h"
#include "scan/read/replacement_textures.h"

struct PlannedRename {
    std::string oldname;
    std::string newname;
    uint32_t width = 0;  // the texture's size in this map, for the reader of the configuration
    uint32_t height = 0;
    std::vector<ReplacementCopy> copies;  // the replacement textures of the old name that the map loses
};

// The renames of one map as the renamer addresses it: a loose .bsp file, or
// an archive member by its name (any case, as the renamer looks it up).
struct MapPlan {
    std::string file;
    std::string member;  // empty for a loose .bsp
    std::vector<PlannedRename> renames;
    std::vector<std::size_t> maps;  // the scanned maps it reaches (members named alike in any case)
};

struct RenamePlan {
    std::vector<MapPlan> maps;  // in scan order
    std::vector<LeftUse> left;  // for the caller to warn about; `map` is the first scanned map it reaches
};

// Plans the renames that remove every clash, of sizes and of pictures. A
// clashing name is handled together with every map that uses it; an
// animation frame together with all frames of its stem in each map, which
// are renamed to one new stem. The maps are split into groups that agree on
// the size and picture of every name they share (a picture that was not read
// agrees with any; a tool texture's picture, never drawn, is not compared,
// and a tool texture that only clashes by picture is left alone), taking
// first what mipshift can not edit (the engine's own textures, then BSP2
// maps), then the maps in scan order, and putting each into the
// first group it agrees with: the first group keeps the name, each other
// group gets a new name of its own (or stem), made by make_new_name /
// make_new_stem from a pool of every name scanned. A map that the renamer
// could not address or could not rename exactly (a name that does not fit a
// configuration line, two spellings of the name in one map, one name with
// two sizes or pictures in one map, no free new name, a map mipshift can not
// edit) is listed in `left` with the reason. A new name is never one that
// a replacement texture of the scan stands for in a map that takes it; a
// rename of a name that has one lists it in its `copies`. Nothing is printed.
RenamePlan plan_renames(const ScanData& scan, const std::vector<Clash>& clashes);

// The replacement files of the scan by texture and map; a hit's id is its
// index in `scan.replacements`.
ReplacementIndex index_replacements(const ScanData& scan);

// The replacement files of `texture` that the engine loads for `map`: those
// of its own game folder, and of the id1 beside it where the map's folder
// holds none of the same path.
std::vector<ReplacementIndex::Hit> serving_files(const ScanData& scan, const ReplacementIndex& index,
                                                 const std::string& texture, const ScannedMap& map);

// Where a copy of replacement file `file` (standing for `name`) under
// `newname` keeps it after the rename of a map of game folder `folder`
// (scan.folders' path): a loose file there, whichever folder the file is
// in; "" (not known): beside the loose file, or in the archive's folder.
ReplacementCopy replacement_copy(const ReplacementFile& file, const ReplacementName& name, const std::string& newname,
                                 const std::string& folder = "");

// The game folder's path of `map` in the scan, or "" when not known.
std::string folder_path_of(const ScanData& scan, const ScannedMap& map);

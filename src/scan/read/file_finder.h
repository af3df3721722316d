// Turns the command line's files and folders into the list of map files to read.
#pragma once

#include <string>
#include <vector>

// The ".bsp" and ".pak" files named by `args`, in a fixed order: the
// arguments in the order given; a folder stands for every .bsp and .pak file
// under it (any case, sub-folders included): its archives sorted by path,
// then its loose maps sorted by path. A file reached twice is kept once,
// where it was first reached. A missing argument, a folder without map
// files, an unreadable folder or a named file of another type is reported,
// counted in `errors`, and skipped.
std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors);

// The same, with the game's lumps (gfx/palette.lmp, gfx/conback.lmp, any
// case) found as loose files under the folders added to `lumps`: each
// folder's sorted by path, the folders in the order given.
std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors,
                                        std::vector<std::string>& lumps);

// The same, with the replacement textures (replacement_textures.h) found as
// loose files under the folders added to `replacements`, in the same order.
std::vector<std::string> find_map_files(const std::vector<std::string>& args, int& errors,
                                        std::vector<std::string>& lumps, std::vector<std::string>& replacements);

// The game lumps and replacement textures of a game folder alone (under its
// gfx/ and textures/ folders, any case), each sorted by path, added to
// `lumps` and `replacements`; no map is looked for. A folder that can not
// be read is reported and counted in `errors`.
void find_game_folder_files(const std::string& folder, std::vector<std::string>& lumps,
                            std::vector<std::string>& replacements, int& errors);

// One spelling of a path however it was written (through links, "..", or
// another spelling of its folder); the absolute path when the system can not
// tell. A key for a set of paths; which file a path names, by the system's
// identity, is identify_file's (base/platform.h).
std::string canonical_path(const std::string& path);

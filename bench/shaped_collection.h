// Collections of maps shaped like a player's: maps of 30-80 textures, mostly
// 64x64 and 128x128, their names drawn from a shared pool of 600 (the popular
// ones far more often), and in a few percent of their uses another picture or
// another size, so that names clash as they do between real mods. The maps
// lie in mod folders of 25: 7 in the folder's pak0.pak, 18 loose in maps/
// (28% in archives). Besides the texture lump each map holds some 250 KB of
// other lumps, as real maps do, so that what a scan reads around the textures
// costs what it costs on real maps. Seeded: the same count gives the same
// bytes on every run, and a larger collection begins with the maps of a
// smaller one.
#pragma once

#include <cstdint>
#include <string>

struct ShapedFigures {
    int maps = 0;
    int64_t textures = 0;
    int64_t bytes = 0;  // of every file written
};

// Writes `maps` maps into mod folders under `folder` (made if missing).
// False, with `error` set, when a file cannot be written.
bool write_shaped_collection(const std::string& folder, int maps, ShapedFigures& figures, std::string& error);

// Writes the same kind of maps as one archive, `folder`/pak0.pak.
bool write_shaped_archive(const std::string& folder, int maps, ShapedFigures& figures, std::string& error);

// The name of the archive that write_shaped_archive writes.
constexpr const char* shaped_archive_name = "pak0.pak";

constexpr int shaped_pool_size = 600;

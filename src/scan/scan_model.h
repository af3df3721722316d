// What the scanner reads from the maps it is given: every BSP image with the
// names and sizes of its present textures, as they are on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScanTexture {
    std::string name;  // the name field's bytes up to its NUL (all 16 without one)
    uint32_t width = 0;
    uint32_t height = 0;
};

struct ScanImage {
    std::string file;    // the file as found: a loose .bsp or the .pak holding the map
    std::string member;  // the archive member's name; empty for a loose .bsp
    std::vector<ScanTexture> textures;  // present textures in lump order
};

// The map as the user reads it: "maps/custom.bsp" or "pak0.pak(maps/e1m1.bsp)".
std::string image_label(const ScanImage& image);

// The map column of the map's configuration lines: the archive member's name,
// or a loose file's own name (after the last "/" or "\", as the renamer takes it).
std::string map_column(const std::string& file, const std::string& member);

// `text` with every control byte (below 32, and 127) written as \xNN, so a
// damaged name can neither break a line nor hide characters.
std::string printable(const std::string& text);

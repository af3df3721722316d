// The colours of the game's pictures: a texture holds palette indexes, and
// the palette is the game's own gfx/palette.lmp (256 RGB triples), which the
// program never ships. Without one, pictures are shown in grey levels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Palette {
    static constexpr std::size_t bytes = 768;
    unsigned char rgb[bytes] = {};
    bool grey = true;    // no palette was found: index i is grey level i
    std::string source;  // where the colours come from: "pak0.pak(gfx/palette.lmp)"; empty when grey
};

// A palette of grey levels.
Palette grey_palette();

// Reads a palette file of exactly 768 bytes (--palette). False with the
// reason in `why` when it can not be read or has another size.
bool read_palette_file(const std::string& path, Palette& palette, std::string& why);

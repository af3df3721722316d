// Finds the textures that the engine's texture cache mistakes for one
// another. The cache keeps every texture by its exact name for the whole
// session: a second texture of that name with another width x height stops
// the engine ("cache mismatch"), one of the same size with other pixels is
// quietly shown with the first one's picture. Names that begin with
// lower-case "sky", and the empty name, never enter the cache and never clash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/model/scan_model.h"

// The maps that use a name with one picture. The engine's own texture of
// the name is a user beside them, told by a flag: it is no map.
struct PictureGroup {
    uint64_t picture = 0;
    std::vector<std::size_t> maps;  // indices into the scanned maps, in scan order
    bool engine = false;            // the engine's own texture has this picture (one like no map's)
};

// The maps that use a name with one size.
struct SizeGroup {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::size_t> maps;  // in scan order
    bool engine = false;            // the engine's own texture of this name has this size
    // Two or more when the maps of this size hold different pictures (in the
    // order they were first met), else empty. Pictures that were not read or
    // are damaged belong to no group.
    std::vector<PictureGroup> pictures;
    // With two or more pictures: the maps whose picture of this size was not
    // read (damaged), which belong to no picture group; else empty.
    std::vector<std::size_t> unread;
    // False for the engine's console background when no gfx/conback.lmp
    // gave its size: it has none, and clashes with every size.
    bool known = true;
};

struct Clash {
    std::string name;              // exact bytes
    std::vector<SizeGroup> sizes;  // in the order they were first met

    [[nodiscard]] bool by_size() const { return sizes.size() > 1; }
    [[nodiscard]] bool by_picture() const;
    // False for a tool texture that clashes only by picture: it is never
    // drawn, so only a second size harms. The one place this rule is made.
    [[nodiscard]] bool harmful() const;
};

// Every clashing name, sorted by its bytes. Names are compared exactly, byte
// for byte, as the engine compares them: "Wall" and "wall" never clash.
std::vector<Clash> find_clashes(const ScanData& scan);

// An index of the maps of one path by name, compared without regard to case,
// so that finding a map costs the same however many maps the path lists. The
// list itself stays the owner of its records; the index only points at them.
#pragma once

#include <cstddef>
#include <memory>

#include "renamelist/renamelist.h"

struct mapindex {
    std::unique_ptr<mapentry*[]> slots;  // open addressing; nullptr marks a free slot
    std::size_t capacity = 0;            // a power of two, or 0 before the first map
    std::size_t used = 0;
};

// Adds `map` under its name; the caller keeps names unique. False when memory
// runs out: the index is then unchanged and no longer covers the whole list.
bool mapindex_add(mapindex& index, mapentry* map);

// Indexes every map of the list that starts at `maps`. False when memory runs out.
bool mapindex_build(mapindex& index, mapentry* maps);

// The map named like the `width`-byte field `name` (read up to its NUL, and
// never past `width` bytes; case of A to Z ignored), or nullptr.
mapentry* mapindex_find(const mapindex& index, const char* name, std::size_t width);

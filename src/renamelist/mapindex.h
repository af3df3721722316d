// The maps of one path by name (any case): a map is found at the same cost
// however many maps the path lists.
#pragma once

#include <cstddef>

#include "renamelist/nameindex.h"
#include "renamelist/renamelist.h"

struct map_name_key {
    static const char* name(const mapentry& map) { return map.name; }
    static constexpr std::size_t width = sizeof(mapentry::name);
};
using mapindex = name_index<mapentry, map_name_key>;

// Indexes every map of the list that starts at `maps`. False when memory runs out.
bool mapindex_build(mapindex& index, mapentry* maps);

// The map named like the `width`-byte field `name` (read up to its NUL, and
// never past `width` bytes; case of A to Z ignored), or nullptr.
mapentry* mapindex_find(const mapindex& index, const char* name, std::size_t width);

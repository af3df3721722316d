/*
 * Fills and searches a name index over one path's maps; a failed build leaves the earlier maps
 * indexed.
 */
#include "renamelist/mapindex.h"

bool mapindex_build(mapindex& index, mapentry* maps)
{
    for (mapentry* map = maps; map; map = map->next) {
        if (!index.add(map))
            return false;
    }
    return true;
}

mapentry* mapindex_find(const mapindex& index, const char* name, std::size_t width)
{
    return index.find(name, width);
}

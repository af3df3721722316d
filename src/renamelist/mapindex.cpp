#include "renamelist/mapindex.h"

#include <cstdint>
#include <new>

#include "run/text.h"

namespace {

constexpr std::size_t first_capacity = 64;

// FNV-1a over the name with A to Z folded, so that names equal without regard
// to case hash alike.
std::size_t name_hash(const char* name, std::size_t width)
{
    uint64_t hash = 14695981039346656037ull;
    const std::size_t len = field_length(name, width);
    for (std::size_t i = 0; i < len; ++i) {
        hash ^= ascii_lower(static_cast<unsigned char>(name[i]));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

// Puts `map` into the first free slot of its probe sequence; there is always one.
void place(mapentry** slots, std::size_t capacity, mapentry* map)
{
    std::size_t at = name_hash(map->name, sizeof map->name) & (capacity - 1);
    while (slots[at])
        at = (at + 1) & (capacity - 1);
    slots[at] = map;
}

// Doubles the table (or makes the first one); false when memory runs out.
bool grow(mapindex& index)
{
    const std::size_t capacity = index.capacity ? 2 * index.capacity : first_capacity;
    std::unique_ptr<mapentry*[]> slots(new (std::nothrow) mapentry*[capacity]());
    if (!slots)
        return false;
    for (std::size_t i = 0; i < index.capacity; ++i) {
        if (index.slots[i])
            place(slots.get(), capacity, index.slots[i]);
    }
    index.slots = std::move(slots);
    index.capacity = capacity;
    return true;
}

}  // namespace

bool mapindex_add(mapindex& index, mapentry* map)
{
    // At most half full, so that probe sequences stay short.
    if (2 * (index.used + 1) > index.capacity && !grow(index))
        return false;
    place(index.slots.get(), index.capacity, map);
    ++index.used;
    return true;
}

bool mapindex_build(mapindex& index, mapentry* maps)
{
    for (mapentry* map = maps; map; map = map->next) {
        if (!mapindex_add(index, map))
            return false;
    }
    return true;
}

mapentry* mapindex_find(const mapindex& index, const char* name, std::size_t width)
{
    if (index.capacity == 0)
        return nullptr;
    std::size_t at = name_hash(name, width) & (index.capacity - 1);
    for (; index.slots[at]; at = (at + 1) & (index.capacity - 1)) {
        mapentry* map = index.slots[at];
        if (names_equal(map->name, sizeof map->name, name, width))
            return map;
    }
    return nullptr;
}

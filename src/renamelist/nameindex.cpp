/*
 * Hashes a name field up to its NUL, folding case first, so "Wall" and "WALL" start at the same
 * slot.
 */
#include "renamelist/nameindex.h"

#include "base/hash.h"

std::size_t folded_name_hash(const char* name, std::size_t width)
{
    uint64_t hash = fnv_offset_basis;
    const std::size_t len = field_length(name, width);
    for (std::size_t i = 0; i < len; ++i)
        hash = fnv_step(hash, ascii_lower(static_cast<unsigned char>(name[i])));
    return static_cast<std::size_t>(hash);
}

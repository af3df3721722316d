#include "renamelist/nameindex.h"

std::size_t folded_name_hash(const char* name, std::size_t width)
{
    uint64_t hash = 14695981039346656037ull;
    const std::size_t len = field_length(name, width);
    for (std::size_t i = 0; i < len; ++i) {
        hash ^= ascii_lower(static_cast<unsigned char>(name[i]));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

#include "scan/clash/name_generator.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/names.h"
#include "scan/model/scan_model.h"

namespace {

bool starts_with_any_case(const std::string& name, const char* prefix)
{
    const std::string start(prefix);
    return name.size() >= start.size() && ascii_lowered(name.substr(0, start.size())) == start;
}

// Tries numbered candidates in order, the lowest number first, until
// `is_free` accepts one: `base` with its end replaced by the number, never
// reaching into its first `keep` characters. `search` tells searches whose
// answers differ apart, so that each start resumes where the last search of
// it stopped. Empty when no number fits.
template <typename Free>
std::string first_free(NamePool& pool, const std::string& search, const std::string& base, std::size_t keep,
                       Free is_free)
{
    unsigned long long lowest = 1;
    for (std::size_t digits = 1; keep + digits <= base.size() && digits < 20; ++digits) {
        const unsigned long long highest = lowest * 10 - 1;
        const std::string start = base.substr(0, base.size() - digits);
        unsigned long long& next =
            pool.next_number[search + '\0' + ascii_lowered(start) + '\0' + std::to_string(digits)];
        for (unsigned long long n = std::max(lowest, next); n <= highest; ++n) {
            const std::string candidate = start + std::to_string(n);
            if (is_free(candidate)) {
                next = n + 1;  // the caller takes it
                return candidate;
            }
        }
        next = highest + 1;
        lowest *= 10;
    }
    return "";
}

// The maps of `maps` that take names of their own, as part of a search's
// key: a number refused for them stays free for other maps.
std::string own_names_key(const NamePool& pool, const std::vector<std::string>& maps)
{
    std::string key;
    for (const std::string& map : maps) {
        if (pool.map_names.count(map) != 0)
            key += '\0' + map;
    }
    return key;
}

// True when none of `maps` has `lowered` taken for itself.
bool free_in_maps(const NamePool& pool, const std::vector<std::string>& maps, const std::string& lowered)
{
    for (const std::string& map : maps) {
        const auto taken = pool.map_names.find(map);
        if (taken != pool.map_names.end() && taken->second.count(lowered) != 0)
            return false;
    }
    return true;
}

}  // namespace

bool is_animation_frame(const std::string& name)
{
    return name.size() >= 2 && name[0] == '+';
}

void pool_add(NamePool& pool, const std::string& name)
{
    pool.names.insert(ascii_lowered(name));
    if (is_animation_frame(name))
        pool.stems.insert(ascii_lowered(name.substr(2)));
}

std::size_t kept_prefix_length(const std::string& name)
{
    // Longer liquid names some engines read for their own effects; kept only
    // where a number still fits after them.
    if (const Liquid* liquid = liquid_of(name)) {
        const std::size_t length = std::strlen(liquid->prefix);
        if (name.size() > length)
            return length;
    }
    if (starts_with_any_case(name, "sky"))
        return 3;
    if (!name.empty() && (name[0] == '*' || name[0] == '{'))
        return 1;
    if (is_animation_frame(name))
        return 2;
    return 0;
}

std::string make_new_name(NamePool& pool, const std::string& old, const std::vector<std::string>& maps)
{
    const std::string search = "name" + own_names_key(pool, maps);
    const std::string name = first_free(pool, search, old, kept_prefix_length(old), [&](const std::string& candidate) {
        const std::string lowered = ascii_lowered(candidate);
        return pool.names.count(lowered) == 0 && free_in_maps(pool, maps, lowered);
    });
    if (!name.empty())
        pool_add(pool, name);
    return name;
}

std::string make_new_stem(NamePool& pool, const std::string& stem, const std::string& frames,
                          const std::vector<std::string>& maps)
{
    const std::string search = "stem:" + frames + own_names_key(pool, maps);
    const std::string found = first_free(pool, search, stem, 0, [&](const std::string& candidate) {
        if (pool.stems.count(ascii_lowered(candidate)) != 0)
            return false;
        for (const char frame : frames) {
            const std::string lowered = ascii_lowered(std::string("+") + frame + candidate);
            if (pool.names.count(lowered) != 0 || !free_in_maps(pool, maps, lowered))
                return false;
        }
        return true;
    });
    if (!found.empty()) {
        for (const char frame : frames)
            pool_add(pool, std::string("+") + frame + found);
    }
    return found;
}

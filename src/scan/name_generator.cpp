#include "scan/name_generator.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/names.h"
#include "scan/scan_model.h"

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

std::string make_new_name(NamePool& pool, const std::string& old)
{
    const std::string name = first_free(pool, "name", old, kept_prefix_length(old), [&](const std::string& candidate) {
        return pool.names.count(ascii_lowered(candidate)) == 0;
    });
    if (!name.empty())
        pool_add(pool, name);
    return name;
}

std::string make_new_stem(NamePool& pool, const std::string& stem, const std::string& frames)
{
    const std::string found = first_free(pool, "stem:" + frames, stem, 0, [&](const std::string& candidate) {
        if (pool.stems.count(ascii_lowered(candidate)) != 0)
            return false;
        for (const char frame : frames) {
            if (pool.names.count(ascii_lowered(std::string("+") + frame + candidate)) != 0)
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

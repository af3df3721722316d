#include "scan/name_generator.h"

#include <cstddef>

#include "base/names.h"

namespace {

bool starts_with_any_case(const std::string& name, const char* prefix)
{
    const std::string start(prefix);
    return name.size() >= start.size() && ascii_lowered(name.substr(0, start.size())) == start;
}

// `base` with its end replaced by the number `n`, or "" when the number would
// reach into the first `keep` characters.
std::string numbered(const std::string& base, std::size_t keep, unsigned long long n)
{
    const std::string digits = std::to_string(n);
    if (digits.size() > base.size() - keep)
        return "";
    return base.substr(0, base.size() - digits.size()) + digits;
}

// Tries numbered candidates in order until `is_free` accepts one. Each name
// in the pool blocks at most one candidate of each number length, so the
// search ends after at most pool size + 1 tries per length.
template <typename Free>
std::string first_free(const std::string& base, std::size_t keep, Free is_free)
{
    for (unsigned long long n = 1;; ++n) {
        const std::string candidate = numbered(base, keep, n);
        if (candidate.empty())
            return "";
        if (is_free(candidate))
            return candidate;
    }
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
    for (const char* liquid : {"*slime", "*lava", "*tele"}) {
        const std::string prefix(liquid);
        if (starts_with_any_case(name, liquid) && name.size() > prefix.size())
            return prefix.size();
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
    const std::string name = first_free(old, kept_prefix_length(old), [&](const std::string& candidate) {
        return pool.names.count(ascii_lowered(candidate)) == 0;
    });
    if (!name.empty())
        pool_add(pool, name);
    return name;
}

std::string make_new_stem(NamePool& pool, const std::string& stem, const std::string& frames)
{
    const std::string found = first_free(stem, 0, [&](const std::string& candidate) {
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

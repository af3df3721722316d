#include "scan/rename_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "renamelist/cfgsyntax.h"
#include "run/text.h"
#include "scan/name_generator.h"
#include "scan/scan_console.h"

namespace {

using Size = std::pair<uint32_t, uint32_t>;

// What a clash is about: one plain name, or every frame of one animation stem.
struct ClashKey {
    bool animation = false;
    std::string text;  // the name, or the stem
    bool operator<(const ClashKey& other) const
    {
        return std::tie(animation, text) < std::tie(other.animation, other.text);
    }
};

ClashKey key_of(const std::string& name)
{
    if (is_animation_frame(name))
        return {true, name.substr(2)};
    return {false, name};
}

// One map as the renamer addresses it; several images when an archive holds
// members whose names differ only in case, since one configuration line reaches them all.
struct Target {
    std::vector<std::size_t> images;
};

std::vector<Target> group_targets(const std::vector<ScanImage>& images)
{
    std::vector<Target> targets;
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::string member = images[i].member;
        for (char& c : member)
            c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
        const auto [it, added] = index.insert({{images[i].file, member}, targets.size()});
        if (added)
            targets.push_back({});
        targets[it->second].images.push_back(i);
    }
    return targets;
}

// The names of a key that one target uses, each with every size it has there.
using Profile = std::map<std::string, std::set<Size>>;

// Per clashing key, the profile of every target that uses it, by target
// index (so in scan order); built in one pass over every texture.
std::map<ClashKey, std::map<std::size_t, Profile>> collect_profiles(const std::set<ClashKey>& keys,
                                                                    const std::vector<Target>& targets,
                                                                    const std::vector<ScanImage>& images)
{
    std::map<ClashKey, std::map<std::size_t, Profile>> profiles;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        for (std::size_t i : targets[t].images) {
            for (const ScanTexture& tex : images[i].textures) {
                const ClashKey key = key_of(tex.name);
                if (keys.count(key) != 0)
                    profiles[key][t][tex.name].insert({tex.width, tex.height});
            }
        }
    }
    return profiles;
}

// Maps that agree on the size of every name they share.
struct Group {
    std::map<std::string, Size> sizes;
    std::vector<std::size_t> targets;
};

bool agrees(const Group& group, const Profile& profile)
{
    for (const auto& [name, sizes] : profile) {
        const auto it = group.sizes.find(name);
        if (it != group.sizes.end() && it->second != *sizes.begin())
            return false;
    }
    return true;
}

void join(Group& group, const Profile& profile, std::size_t target)
{
    for (const auto& [name, sizes] : profile)
        group.sizes.emplace(name, *sizes.begin());
    group.targets.push_back(target);
}

// True when the renamer, which takes the first texture whose name matches
// ignoring case, would rename exactly the one texture called `name`.
bool renames_exactly(const std::string& name, const ScanImage& image)
{
    bool first = true;
    int exact = 0;
    for (const ScanTexture& tex : image.textures) {
        if (!names_equal(tex.name.c_str(), tex.name.size(), name.c_str(), name.size()))
            continue;
        if (first && tex.name != name)
            return false;
        first = false;
        exact += tex.name == name ? 1 : 0;
    }
    return exact <= 1;
}

// Why the renamer could not rename `name` exactly in the target, or nullptr.
const char* rename_obstacle(const std::string& name, const Target& target, const std::vector<ScanImage>& images)
{
    const ScanImage& first = images[target.images.front()];
    const std::string column = map_column(first.file, first.member);
    if (!survives_as_map_field(column))
        return "the map's name can not be written in a configuration";
    if (!survives_as_field(name) || name.size() > std::size_t(max_texname_length))
        return "the name can not be written in a configuration";
    for (std::size_t i : target.images) {
        if (!renames_exactly(name, images[i]))
            return "the map holds it more than once, or also in another case before it";
    }
    return nullptr;
}

struct Planner {
    const std::vector<ScanImage>& images;
    std::vector<Target> targets;
    NamePool pool;
    std::vector<std::size_t> plan_of;  // target -> index into plan.maps, or npos
    RenamePlan plan;

    MapPlan& map_plan(std::size_t target)
    {
        if (plan_of[target] == std::string::npos) {
            const ScanImage& first = images[targets[target].images.front()];
            plan_of[target] = plan.maps.size();
            plan.maps.push_back({first.file, first.member, {}});
        }
        return plan.maps[plan_of[target]];
    }

    void unfixed(std::size_t target, const std::string& name, const char* why)
    {
        scan_warning("%s: can not rename \"%s\": %s\n", image_label(images[targets[target].images.front()]).c_str(),
                     printable(name).c_str(), why);
        ++plan.unfixed;
    }

    // Splits the targets that use the key into groups; targets that use one
    // of its names with two sizes can not be helped and are dropped from `profiles`.
    std::vector<Group> split(std::map<std::size_t, Profile>& profiles)
    {
        std::vector<Group> groups;
        for (auto it = profiles.begin(); it != profiles.end();) {
            const auto& [t, profile] = *it;
            const auto torn = std::find_if(profile.begin(), profile.end(),
                                           [](const auto& entry) { return entry.second.size() > 1; });
            if (torn != profile.end()) {
                unfixed(t, torn->first, "the map uses it with two sizes");
                it = profiles.erase(it);
                continue;
            }
            Group* home = nullptr;
            for (Group& group : groups) {
                if (agrees(group, profile)) {
                    home = &group;
                    break;
                }
            }
            if (!home)
                home = &groups.emplace_back();
            join(*home, profile, t);
            ++it;
        }
        return groups;
    }

    // The new name of each old name of the group; empty when none is free.
    std::map<std::string, std::string> new_names(const ClashKey& key, const Group& group)
    {
        std::map<std::string, std::string> renames;
        if (!key.animation) {
            renames[key.text] = make_new_name(pool, key.text);
            return renames;
        }
        std::string frames;
        for (const auto& entry : group.sizes)
            frames += entry.first[1];
        const std::string stem = make_new_stem(pool, key.text, frames);
        for (const auto& entry : group.sizes)
            renames[entry.first] = stem.empty() ? "" : entry.first.substr(0, 2) + stem;
        return renames;
    }

    // Adds the renames of one target of a renamed group, all of them or none.
    void rename_target(std::size_t t, const Profile& profile, const std::map<std::string, std::string>& renames)
    {
        for (const auto& entry : profile) {
            if (const char* why = rename_obstacle(entry.first, targets[t], images)) {
                unfixed(t, entry.first, why);
                return;
            }
            if (renames.at(entry.first).empty()) {
                unfixed(t, entry.first, "no free new name fits in its length");
                return;
            }
        }
        MapPlan& map = map_plan(t);
        for (const auto& [name, sizes] : profile)
            map.renames.push_back({name, renames.at(name), sizes.begin()->first, sizes.begin()->second});
    }

    void resolve(const ClashKey& key, std::map<std::size_t, Profile>& profiles)
    {
        const std::vector<Group> groups = split(profiles);
        for (std::size_t g = 1; g < groups.size(); ++g) {
            const std::map<std::string, std::string> renames = new_names(key, groups[g]);
            for (std::size_t t : groups[g].targets)
                rename_target(t, profiles.at(t), renames);
        }
    }
};

}  // namespace

RenamePlan plan_renames(const std::vector<ScanImage>& images, const std::vector<Clash>& clashes)
{
    Planner planner{images, group_targets(images), {}, {}, {}};
    planner.plan_of.assign(planner.targets.size(), std::string::npos);
    for (const ScanImage& image : images) {
        for (const ScanTexture& tex : image.textures)
            pool_add(planner.pool, tex.name);
    }
    std::set<ClashKey> keys;
    for (const Clash& clash : clashes)
        keys.insert(key_of(clash.name));
    for (auto& [key, profiles] : collect_profiles(keys, planner.targets, images))
        planner.resolve(key, profiles);
    // Maps in scan order, whatever order the keys were resolved in.
    std::vector<MapPlan> ordered;
    for (std::size_t t = 0; t < planner.targets.size(); ++t) {
        if (planner.plan_of[t] != std::string::npos)
            ordered.push_back(std::move(planner.plan.maps[planner.plan_of[t]]));
    }
    planner.plan.maps = std::move(ordered);
    return std::move(planner.plan);
}

#include "scan/plan/rename_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/names.h"
#include "renamelist/cfgsyntax.h"
#include "scan/clash/name_generator.h"
#include "scan/read/game_folders.h"
#include "scan/read/replacement_textures.h"

namespace {

// A texture as the planner compares it: its size, and its picture when that was read.
struct PlannedLook : TextureLook {
    bool operator<(const PlannedLook& other) const
    {
        return std::tie(width, height, known, picture) <
               std::tie(other.width, other.height, other.known, other.picture);
    }
};

// A tool texture's picture is never shown, so only its size is compared.
PlannedLook planned_look(const TextureKind& kind, bool tool)
{
    PlannedLook look{look_of(kind)};
    if (tool) {
        look.known = false;
        look.picture = 0;
    }
    return look;
}

bool same_size(const PlannedLook& a, const PlannedLook& b)
{
    return a.width == b.width && a.height == b.height;
}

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

// One map as the renamer addresses it; several maps when an archive holds
// members whose names differ only in case, since one configuration line
// reaches them all. Or the engine itself, whose textures no line renames.
struct RenameTarget {
    std::vector<std::size_t> maps;  // empty for the engine
    bool engine = false;
};

// The targets in the order they claim names: the engine's own textures (it
// loads them first), then what mipshift can not edit (BSP2 maps, maps whose
// headers overlap), then the maps in scan order.
std::vector<RenameTarget> group_targets(const ScanData& scan)
{
    const std::vector<ScannedMap>& maps = scan.maps;
    std::vector<RenameTarget> targets;
    if (!scan.engine.empty())
        targets.push_back({{}, true});
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        if (!maps[i].editable())
            order.push_back(i);
    }
    for (std::size_t i = 0; i < maps.size(); ++i) {
        if (maps[i].editable())
            order.push_back(i);
    }
    for (const std::size_t i : order) {
        if (!maps[i].editable()) {
            targets.push_back({{i}});
            continue;
        }
        const auto [it, added] = index.insert({{maps[i].file, ascii_lowered(maps[i].member)}, targets.size()});
        if (added)
            targets.push_back({});
        targets[it->second].maps.push_back(i);
    }
    return targets;
}

// One use of a clashing name by one target, as the planner compares it.
struct Use {
    uint32_t key = 0;     // its clash, in key order
    uint32_t target = 0;  // in the order targets claim names
    uint32_t rank = 0;    // its name's place among the clashing names, in byte order
    PlannedLook look;
    [[nodiscard]] auto fields() const
    {
        return std::tie(key, target, rank, look.width, look.height, look.known, look.picture);
    }
    bool operator<(const Use& other) const { return fields() < other.fields(); }
    bool operator==(const Use& other) const { return fields() == other.fields(); }
};

// The names of a key that one target uses, each with every look it has
// there: a run of the sorted uses, by name, then by look.
struct Profile {
    std::size_t target = 0;
    const Use* first = nullptr;
    const Use* last = nullptr;
};

// The end of the run of uses of `from`'s name.
const Use* name_end(const Use* from, const Use* last)
{
    const Use* end = from;
    while (end != last && end->rank == from->rank)
        ++end;
    return end;
}

// The look that stands for all of a name's looks in one target: a
// read picture where there is one.
PlannedLook representative(const Use* first, const Use* last)
{
    const Use* known = std::find_if(first, last, [](const Use& use) { return use.look.known; });
    return known != last ? known->look : first->look;
}

// Why a target that uses one name with these looks (distinct, sorted: a
// size's unread look before its pictures) can not be helped; false when it
// can. Said as a look compared with every other would say it, in one pass.
bool looks_conflict(const Use* first, const Use* last, LeftReason& why)
{
    const Use* const same =
        std::find_if(first, last, [&](const Use& use) { return !same_size(use.look, first->look); });
    // The first look is a picture: every other of its size is another picture.
    if (first->look.known && same - first > 1) {
        why = LeftReason::two_pictures;
        return true;
    }
    if (same != last) {
        why = LeftReason::two_sizes;
        return true;
    }
    if (std::count_if(first, last, [](const Use& use) { return use.look.known; }) > 1) {
        why = LeftReason::two_pictures;
        return true;
    }
    return false;
}

// The clashing names, each decided once: the clash it belongs to and its
// place in byte order.
struct ClashingNames {
    static constexpr uint32_t none = UINT32_MAX;
    std::vector<ClashKey> keys;   // sorted
    std::vector<uint32_t> key;    // per catalog name: its index in `keys`, or none
    std::vector<uint32_t> rank;   // per catalog name that clashes: its place in byte order
    std::vector<uint32_t> named;  // per rank: the catalog name
};

ClashingNames clashing_names(const std::vector<ClashKey>& keys, const TextureCatalog& catalog)
{
    ClashingNames names;
    names.keys = keys;
    names.key.assign(catalog.name_count(), ClashingNames::none);
    names.rank.assign(catalog.name_count(), ClashingNames::none);
    for (uint32_t n = 0; n < catalog.name_count(); ++n) {
        const ClashKey key = key_of(catalog.name(n).str());
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        if (it != keys.end() && !(key < *it)) {
            names.key[n] = uint32_t(it - keys.begin());
            names.named.push_back(n);
        }
    }
    std::sort(names.named.begin(), names.named.end(),
              [&](uint32_t a, uint32_t b) { return catalog.name(a).str() < catalog.name(b).str(); });
    for (uint32_t r = 0; r < names.named.size(); ++r)
        names.rank[names.named[r]] = r;
    return names;
}

// Every use of a clashing name by every target, sorted by key, target, name
// and look, each once: one flat list, built in one pass over every texture.
std::vector<Use> collect_uses(const ClashingNames& names, const std::vector<RenameTarget>& targets,
                              const ScanData& scan)
{
    std::vector<bool> tool(names.named.size());
    for (uint32_t r = 0; r < names.named.size(); ++r)
        tool[r] = is_tool_texture(scan.catalog.name(names.named[r]).str());
    std::vector<Use> uses;
    const auto use = [&](uint32_t k, std::size_t t) {
        const TextureKind& kind = scan.catalog.kind(k);
        const uint32_t rank = names.rank[kind.name];
        if (rank != ClashingNames::none)
            uses.push_back({names.key[kind.name], uint32_t(t), rank, planned_look(kind, tool[rank])});
    };
    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (targets[t].engine) {
            for (const EngineTexture& texture : scan.engine)
                use(texture.kind, t);
        }
        for (std::size_t i : targets[t].maps) {
            for (uint32_t k : scan.maps[i].textures)
                use(k, t);
        }
    }
    std::sort(uses.begin(), uses.end());
    uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
    return uses;
}

// Maps that agree on the size and picture of every name they share.
struct Group {
    std::map<uint32_t, PlannedLook> looks;  // by the name's rank
    std::vector<std::size_t> profiles;      // the key's profiles of its targets
};

bool agrees(const Group& group, const Profile& profile)
{
    for (const Use* u = profile.first; u != profile.last;) {
        const Use* const end = name_end(u, profile.last);
        const auto it = group.looks.find(u->rank);
        if (it != group.looks.end() && !compatible(it->second, representative(u, end)))
            return false;
        u = end;
    }
    return true;
}

// A group that only knew a name's size learns its picture from the first
// member that has one, so that later members are held to it.
void join(Group& group, const Profile& profile, std::size_t index)
{
    for (const Use* u = profile.first; u != profile.last;) {
        const Use* const end = name_end(u, profile.last);
        const PlannedLook v = representative(u, end);
        const auto [it, added] = group.looks.emplace(u->rank, v);
        if (!added && !it->second.known && v.known)
            it->second = v;
        u = end;
    }
    group.profiles.push_back(index);
}

// The groups of one plain name by size and picture, so that a target finds
// the first group it agrees with without asking every group: of one size,
// only the first group can lack a picture (a target without one joins the
// first group of its size), and every other holds a picture of its own.
class PlainGroups {
public:
    // The first of `groups` that agrees with `look`; npos: none.
    [[nodiscard]] std::size_t home(const std::vector<Group>& groups, const PlannedLook& look) const
    {
        const auto first = first_.find({look.width, look.height});
        if (first == first_.end())
            return std::string::npos;
        if (compatible(groups[first->second].looks.begin()->second, look))
            return first->second;
        const auto same = pictured_.find({look.width, look.height, look.picture});
        return same == pictured_.end() ? std::string::npos : same->second;
    }

    // Group `group` was joined and now has `look`.
    void joined(std::size_t group, const PlannedLook& look)
    {
        first_.emplace(std::make_pair(look.width, look.height), group);
        if (look.known)
            pictured_.emplace(std::make_tuple(look.width, look.height, look.picture), group);
    }

private:
    std::map<std::pair<uint32_t, uint32_t>, std::size_t> first_;
    std::map<std::tuple<uint32_t, uint32_t, uint64_t>, std::size_t> pictured_;
};

// The first of `groups` that agrees with `profile`; npos: none.
std::size_t first_agreeing(const std::vector<Group>& groups, const Profile& profile)
{
    const auto home =
        std::find_if(groups.begin(), groups.end(), [&](const Group& group) { return agrees(group, profile); });
    return home == groups.end() ? std::string::npos : std::size_t(home - groups.begin());
}

// Each map's names by their lower-cased spelling, with how often the map
// holds it and its first exact spelling; each map indexed once, on first
// use, by the catalog's numbers of the names, lower-cased once each.
class HeldNames {
public:
    explicit HeldNames(const ScanData& scan) : scan_(scan), maps_(scan.maps.size())
    {
        std::unordered_map<std::string, uint32_t> folded;
        lowered_.reserve(scan.catalog.name_count());
        for (uint32_t n = 0; n < scan.catalog.name_count(); ++n)
            lowered_.push_back(
                folded.emplace(ascii_lowered(scan.catalog.name(n).str()), uint32_t(folded.size())).first->second);
    }

    // True when the map holds the catalog's name `name` once and no other
    // spelling of it: the renamer, which takes the first texture whose name
    // matches ignoring case, then renames exactly that texture, and the undo,
    // which refuses a name that the map already holds in any case, can give it back.
    bool renames_exactly(uint32_t name, std::size_t map)
    {
        std::vector<Spelling>& held = maps_[map];
        if (held.empty())
            held = index(map);
        const auto found = std::lower_bound(held.begin(), held.end(), Spelling{lowered_[name], 0, 0});
        return found == held.end() || found->lowered != lowered_[name] || (found->count == 1 && found->first == name);
    }

private:
    struct Spelling {
        uint32_t lowered = 0;  // the lower-cased name's number
        uint32_t count = 0;
        uint32_t first = 0;  // the catalog's number of its first spelling
        bool operator<(const Spelling& other) const { return lowered < other.lowered; }
    };

    // The map's names, sorted by their lower-cased number; one entry at least.
    [[nodiscard]] std::vector<Spelling> index(std::size_t map) const
    {
        std::vector<Spelling> held;
        for (const uint32_t k : scan_.maps[map].textures) {
            const uint32_t name = scan_.catalog.kind(k).name;
            held.push_back({lowered_[name], 1, name});
        }
        // Stable: the first of equal lower-cased names stays first.
        std::stable_sort(held.begin(), held.end());
        std::vector<Spelling> merged;
        for (const Spelling& one : held) {
            if (!merged.empty() && merged.back().lowered == one.lowered)
                ++merged.back().count;
            else
                merged.push_back(one);
        }
        if (merged.empty())
            merged.push_back({UINT32_MAX, 0, 0});
        return merged;
    }

    const ScanData& scan_;
    std::vector<uint32_t> lowered_;            // per catalog name
    std::vector<std::vector<Spelling>> maps_;  // per scanned map; empty until asked
};

// Why the renamer could not rename `name` exactly in the target; false when it can.
bool rename_blocked(uint32_t id, const RenameTarget& target, const ScanData& scan, HeldNames& held, LeftReason& why)
{
    const std::string name = scan.catalog.name(id).str();
    const ScannedMap& first = scan.maps[target.maps.front()];
    const std::string column = map_column(first.file, first.member);
    if (!survives_as_map_field(column)) {
        why = LeftReason::map_field;
        return true;
    }
    if (!survives_as_field(name) || name.size() > std::size_t(max_texname_length)) {
        why = LeftReason::name_field;
        return true;
    }
    for (std::size_t i : target.maps) {
        if (!held.renames_exactly(id, i)) {
            why = LeftReason::held_twice;
            return true;
        }
    }
    return false;
}

// The names of a target's maps as the engines look for their replacement textures.
std::vector<std::string> replacement_maps(const RenameTarget& target, const ScanData& scan)
{
    std::vector<std::string> maps;
    for (const std::size_t i : target.maps) {
        const ScannedMap& map = scan.maps[i];
        std::string name = replacement_map_name(map.member.empty() ? map.file : map.member);
        if (std::find(maps.begin(), maps.end(), name) == maps.end())
            maps.push_back(std::move(name));
    }
    return maps;
}

// The names of the replacement files of `index` taken in the pool, those
// under textures/<map>/ in that map alone.
void take_replacement_names(const ReplacementIndex& index, NamePool& pool)
{
    for (const auto& entry : index.every_map())
        pool.names.insert(entry.first);
    for (const auto& entry : index.one_map())
        pool.map_names[entry.first.first].insert(entry.first.second);
}

struct Planner {
    const ScanData& scan;
    std::vector<RenameTarget> targets;
    ClashingNames names;
    NamePool pool;
    HeldNames held;
    std::vector<std::size_t> plan_of;  // target -> index into plan.maps, or npos
    RenamePlan plan;
    ReplacementIndex replacements;

    // The replacement textures that a target loses by renaming `oldname`, with their copies.
    std::vector<ReplacementCopy> copies(std::size_t target, const std::string& oldname, const std::string& newname)
    {
        std::vector<ReplacementCopy> found;
        std::vector<std::size_t> seen;
        for (const std::size_t i : targets[target].maps) {
            const ScannedMap& map = scan.maps[i];
            const std::string folder = folder_path_of(scan, map);
            for (const ReplacementIndex::Hit& hit : serving_files(scan, replacements, oldname, map)) {
                if (std::find(seen.begin(), seen.end(), hit.id) != seen.end())
                    continue;
                seen.push_back(hit.id);
                found.push_back(replacement_copy(scan.replacements[hit.id], hit.name, newname, folder));
            }
        }
        return found;
    }

    MapPlan& map_plan(std::size_t target)
    {
        if (plan_of[target] == std::string::npos) {
            const ScannedMap& first = scan.maps[targets[target].maps.front()];
            plan_of[target] = plan.maps.size();
            plan.maps.push_back({first.file, first.member, {}, targets[target].maps});
        }
        return plan.maps[plan_of[target]];
    }

    // The name of a rank, as its maps hold it.
    [[nodiscard]] std::string name_of(uint32_t rank) const { return scan.catalog.name(names.named[rank]).str(); }

    void leave(std::size_t target, uint32_t rank, LeftReason why)
    {
        plan.left.push_back({targets[target].maps.front(), name_of(rank), why});
    }

    // Splits the targets that use the key into groups; a target that uses one
    // of its names with two sizes or pictures can not be helped and joins none.
    std::vector<Group> split(const ClashKey& key, const std::vector<Profile>& profiles)
    {
        std::vector<Group> groups;
        PlainGroups index;
        PlainGroups* const plain = key.animation ? nullptr : &index;
        for (std::size_t p = 0; p < profiles.size(); ++p) {
            const Profile& profile = profiles[p];
            LeftReason why = LeftReason::two_sizes;
            const Use* u = profile.first;
            while (u != profile.last && !looks_conflict(u, name_end(u, profile.last), why))
                u = name_end(u, profile.last);
            if (u != profile.last) {
                // Two members of one name: the one line can not part them.
                if (targets[profile.target].maps.size() > 1)
                    why =
                        why == LeftReason::two_sizes ? LeftReason::members_two_sizes : LeftReason::members_two_pictures;
                leave(profile.target, u->rank, why);
                continue;
            }
            std::size_t home = plain ? plain->home(groups, representative(profile.first, profile.last))
                                     : first_agreeing(groups, profile);
            if (home == std::string::npos) {
                home = groups.size();
                groups.emplace_back();
            }
            join(groups[home], profile, p);
            if (plain)
                plain->joined(home, groups[home].looks.begin()->second);
        }
        return groups;
    }

    // The new name of each old name of the group, by rank; empty when none is
    // free. No new name stands for a replacement texture of a map that takes it.
    std::map<uint32_t, std::string> new_names(const ClashKey& key, const Group& group,
                                              const std::vector<Profile>& profiles)
    {
        std::vector<std::string> maps;  // those of the group's maps that have replacements of their own
        for (const std::size_t p : group.profiles) {
            for (std::string& map : replacement_maps(targets[profiles[p].target], scan)) {
                if (pool.map_names.count(map) != 0 && std::find(maps.begin(), maps.end(), map) == maps.end())
                    maps.push_back(std::move(map));
            }
        }
        std::map<uint32_t, std::string> renames;
        if (!key.animation) {
            const std::string made = make_new_name(pool, key.text, maps);
            for (const auto& entry : group.looks)
                renames[entry.first] = made;
            return renames;
        }
        std::string frames;
        for (const auto& entry : group.looks)
            frames += name_of(entry.first)[1];
        const std::string stem = make_new_stem(pool, key.text, frames, maps);
        for (const auto& entry : group.looks)
            renames[entry.first] = stem.empty() ? "" : name_of(entry.first).substr(0, 2) + stem;
        return renames;
    }

    // Why a target can not take the group's renames; false when it can.
    bool rename_refused(const Profile& profile, const std::map<uint32_t, std::string>& renames)
    {
        const std::size_t t = profile.target;
        // The engine claims its names first, so its group keeps them: never asked.
        if (targets[t].engine)
            return true;
        const ScannedMap& first = scan.maps[targets[t].maps.front()];
        if (!first.editable()) {
            leave(t, profile.first->rank, not_editable_reason(first.source));
            return true;
        }
        for (const Use* u = profile.first; u != profile.last; u = name_end(u, profile.last)) {
            LeftReason why = LeftReason::map_field;
            if (rename_blocked(names.named[u->rank], targets[t], scan, held, why)) {
                leave(t, u->rank, why);
                return true;
            }
            if (renames.at(u->rank).empty()) {
                leave(t, u->rank, LeftReason::no_free_name);
                return true;
            }
        }
        return false;
    }

    // Adds the renames of one target of a renamed group, all of them or none.
    void rename_target(const Profile& profile, const std::map<uint32_t, std::string>& renames)
    {
        if (rename_refused(profile, renames))
            return;
        MapPlan& map = map_plan(profile.target);
        for (const Use* u = profile.first; u != profile.last;) {
            const Use* const end = name_end(u, profile.last);
            const PlannedLook v = representative(u, end);
            const std::string name = name_of(u->rank);
            const std::string& newname = renames.at(u->rank);
            map.renames.push_back({name, newname, v.width, v.height, copies(profile.target, name, newname)});
            u = end;
        }
    }

    void resolve(const ClashKey& key, const std::vector<Profile>& profiles)
    {
        const std::vector<Group> groups = split(key, profiles);
        for (std::size_t g = 1; g < groups.size(); ++g) {
            const std::map<uint32_t, std::string> renames = new_names(key, groups[g], profiles);
            for (const std::size_t p : groups[g].profiles)
                rename_target(profiles[p], renames);
        }
    }
};

}  // namespace

ReplacementIndex index_replacements(const ScanData& scan)
{
    ReplacementIndex index;
    for (std::size_t r = 0; r < scan.replacements.size(); ++r) {
        const ReplacementFile& file = scan.replacements[r];
        index.add(file.member.empty() ? file.file : file.member, !file.member.empty(), r);
    }
    return index;
}

namespace {

std::string in_folder(const std::string& folder, const std::string& path)
{
    return folder.empty() || folder == "." ? path : folder + "/" + path;
}

// The file's path in its game folder: "textures/wall1.tga".
std::string path_in_folder(const ReplacementFile& file)
{
    return file.member.empty() ? file.file.substr(file.root) : file.member;
}

}  // namespace

std::string folder_path_of(const ScanData& scan, const ScannedMap& map)
{
    return map.folder < scan.folders.size() ? scan.folders[map.folder].path : std::string();
}

std::vector<ReplacementIndex::Hit> serving_files(const ScanData& scan, const ReplacementIndex& index,
                                                 const std::string& texture, const ScannedMap& map)
{
    std::vector<ReplacementIndex::Hit> hits =
        index.files_of(texture, replacement_map_name(map.member.empty() ? map.file : map.member));
    hits.erase(std::remove_if(hits.begin(), hits.end(),
                              [&](const ReplacementIndex::Hit& hit) {
                                  return !replacement_serves(scan, scan.replacements[hit.id], map);
                              }),
               hits.end());
    // A mod's file stands in front of id1's of the same path.
    std::set<std::string> own;
    for (const ReplacementIndex::Hit& hit : hits) {
        const ReplacementFile& file = scan.replacements[hit.id];
        if (file.folder == map.folder)
            own.insert(path_in_folder(file));
    }
    hits.erase(std::remove_if(hits.begin(), hits.end(),
                              [&](const ReplacementIndex::Hit& hit) {
                                  const ReplacementFile& file = scan.replacements[hit.id];
                                  return file.folder != map.folder && own.count(path_in_folder(file)) != 0;
                              }),
               hits.end());
    return hits;
}

// A copy in the map's game folder, as a loose file (the engines read it
// there as they read the archives). Without one: beside a loose file, or in
// the archive's folder.
ReplacementCopy replacement_copy(const ReplacementFile& file, const ReplacementName& name, const std::string& newname,
                                 const std::string& folder)
{
    if (file.member.empty()) {
        const std::string beside = replacement_copy_path(file.file, name, newname);
        if (folder.empty() || file.folder == UINT32_MAX)
            return {file.file, "", beside};
        return {file.file, "", in_folder(folder, beside.substr(file.root))};
    }
    const std::string copy = replacement_copy_path(file.member, name, newname);
    if (!folder.empty())
        return {file.file, file.member, in_folder(folder, copy)};
    const std::size_t slash = file.file.find_last_of("/\\");
    const std::string archive_folder = slash == std::string::npos ? "" : file.file.substr(0, slash + 1);
    return {file.file, file.member, archive_folder + copy};
}

RenamePlan plan_renames(const ScanData& scan, const std::vector<Clash>& clashes)
{
    std::vector<ClashKey> keys;
    for (const Clash& clash : clashes) {
        if (clash.harmful())
            keys.push_back(key_of(clash.name));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const ClashKey& a, const ClashKey& b) { return !(a < b) && !(b < a); }),
               keys.end());
    Planner planner{scan, group_targets(scan), clashing_names(keys, scan.catalog), {}, HeldNames(scan), {}, {}, {}};
    planner.plan_of.assign(planner.targets.size(), std::string::npos);
    planner.replacements = index_replacements(scan);
    take_replacement_names(planner.replacements, planner.pool);
    for (uint32_t n = 0; n < scan.catalog.name_count(); ++n)
        pool_add(planner.pool, scan.catalog.name(n).str());
    const std::vector<Use> uses = collect_uses(planner.names, planner.targets, scan);
    // Each key's uses, one profile per target in the order targets claim names.
    std::vector<Profile> profiles;
    for (std::size_t u = 0; u < uses.size();) {
        const uint32_t key = uses[u].key;
        profiles.clear();
        for (; u < uses.size() && uses[u].key == key;) {
            const std::size_t first = u;
            while (u < uses.size() && uses[u].key == key && uses[u].target == uses[first].target)
                ++u;
            profiles.push_back({uses[first].target, uses.data() + first, uses.data() + u});
        }
        planner.resolve(planner.names.keys[key], profiles);
    }
    // Maps in scan order, whatever order the keys were resolved in (only
    // editable targets get renames, and those stand in scan order).
    std::vector<MapPlan> ordered;
    for (std::size_t t = 0; t < planner.targets.size(); ++t) {
        if (planner.plan_of[t] != std::string::npos)
            ordered.push_back(std::move(planner.plan.maps[planner.plan_of[t]]));
    }
    planner.plan.maps = std::move(ordered);
    return std::move(planner.plan);
}

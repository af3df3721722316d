#include "scan/clash/clash_finder.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

// The kinds that some map or the engine uses; a kind that renames left unused clashes with nothing.
std::vector<uint32_t> kinds_in_use(const ScanData& scan)
{
    std::vector<bool> used(scan.catalog.kind_count());
    for (const ScannedMap& map : scan.maps) {
        for (uint32_t kind : map.textures)
            used[kind] = true;
    }
    for (const EngineTexture& texture : scan.engine)
        used[texture.kind] = true;
    std::vector<uint32_t> kinds;
    for (uint32_t k = 0; k < used.size(); ++k) {
        if (used[k])
            kinds.push_back(k);
    }
    return kinds;
}

// True when the kinds of one name, sorted by size and picture, hold two
// sizes, or two pictures read at one size.
bool kinds_clash(const TextureCatalog& catalog, const uint32_t* first, const uint32_t* last)
{
    for (const uint32_t* k = first + 1; k < last; ++k) {
        if (!compatible(look_of(catalog.kind(*(k - 1))), look_of(catalog.kind(*k))))
            return true;
    }
    return false;
}

// The names whose kinds clash, each with the number of its entry in `clashes`.
std::unordered_map<uint32_t, std::size_t> clashing_names(const ScanData& scan, std::vector<Clash>& clashes)
{
    const TextureCatalog& catalog = scan.catalog;
    std::vector<uint32_t> kinds = kinds_in_use(scan);
    // Within a size the read pictures stand together, sorted, so that neighbours tell whether they differ.
    std::sort(kinds.begin(), kinds.end(), [&](uint32_t x, uint32_t y) {
        const TextureKind& a = catalog.kind(x);
        const TextureKind& b = catalog.kind(y);
        return std::tie(a.name, a.width, a.height, a.state, a.picture) <
               std::tie(b.name, b.width, b.height, b.state, b.picture);
    });
    std::unordered_map<uint32_t, std::size_t> index;
    for (std::size_t first = 0; first < kinds.size();) {
        const uint32_t name = catalog.kind(kinds[first]).name;
        std::size_t last = first + 1;
        while (last < kinds.size() && catalog.kind(kinds[last]).name == name)
            ++last;
        const std::string text = catalog.name(name).str();
        if (!never_cached(text) && kinds_clash(catalog, &kinds[first], &kinds[first] + (last - first))) {
            index.emplace(name, clashes.size());
            clashes.push_back({text, {}});
        }
        first = last;
    }
    return index;
}

// A user of a name: one of the scanned maps, or the engine itself.
struct User {
    bool engine = false;
    std::size_t map = 0;  // when not the engine
};

// Adds `map` to the list unless it is already its last entry (a map is
// listed once however often it holds the texture).
void add_map(std::vector<std::size_t>& maps, std::size_t map)
{
    if (maps.empty() || maps.back() != map)
        maps.push_back(map);
}

// Adds `user` to a group's users: a map to its maps, the engine to its flag.
void add_user(std::vector<std::size_t>& maps, bool& engine, User user)
{
    if (user.engine)
        engine = true;
    else
        add_map(maps, user.map);
}

// The groups of one clash by their keys, so that finding a use's group
// costs the logarithm of the groups however many sizes and pictures the
// maps give the name (ordered: a file chooses these keys, and no order of
// them makes a lookup slow).
struct ClashGroups {
    std::map<std::tuple<uint32_t, uint32_t, bool>, std::size_t> sizes;  // (width, height, known) -> its group
    std::map<std::pair<std::size_t, uint64_t>, std::size_t> pictures;   // (size group, picture) -> its group there
};

// `known`: false for the engine's console background of unknown size, which
// stands apart from every size, 0x0 included. A new group goes last: the
// groups stand in the order they were first met.
void add_use(Clash& clash, ClashGroups& groups, const TextureKind& kind, bool known, User user)
{
    const auto size_at = groups.sizes.emplace(std::make_tuple(kind.width, kind.height, known), clash.sizes.size());
    if (size_at.second)
        clash.sizes.push_back({kind.width, kind.height, {}, false, {}, {}, known});
    SizeGroup& size = clash.sizes[size_at.first->second];
    add_user(size.maps, size.engine, user);
    if (kind.state != PictureState::read) {
        // Only a map's picture can be unread: the engine's count as read.
        if (!user.engine)
            add_map(size.unread, user.map);
        return;
    }
    const auto picture_at =
        groups.pictures.emplace(std::make_pair(size_at.first->second, kind.picture), size.pictures.size());
    if (picture_at.second)
        size.pictures.push_back({kind.picture, {}, false});
    PictureGroup& picture = size.pictures[picture_at.first->second];
    add_user(picture.maps, picture.engine, user);
}

}  // namespace

bool Clash::by_picture() const
{
    return std::any_of(sizes.begin(), sizes.end(), [](const SizeGroup& size) { return !size.pictures.empty(); });
}

bool Clash::harmful() const
{
    return by_size() || !is_tool_texture(name);
}

std::vector<Clash> find_clashes(const ScanData& scan)
{
    std::vector<Clash> clashes;
    const std::unordered_map<uint32_t, std::size_t> index = clashing_names(scan, clashes);
    if (clashes.empty())
        return clashes;
    std::vector<ClashGroups> groups(clashes.size());
    // The engine loads its own textures before any map's, so their sizes come first.
    for (const EngineTexture& texture : scan.engine) {
        const TextureKind& kind = scan.catalog.kind(texture.kind);
        const auto found = index.find(kind.name);
        if (found != index.end())
            add_use(clashes[found->second], groups[found->second], kind, texture.size_known, {true, 0});
    }
    for (std::size_t i = 0; i < scan.maps.size(); ++i) {
        for (uint32_t k : scan.maps[i].textures) {
            const TextureKind& kind = scan.catalog.kind(k);
            const auto found = index.find(kind.name);
            if (found != index.end())
                add_use(clashes[found->second], groups[found->second], kind, true, {false, i});
        }
    }
    // One picture at a size is no picture clash.
    for (Clash& clash : clashes) {
        for (SizeGroup& size : clash.sizes) {
            if (size.pictures.size() < 2) {
                size.pictures.clear();
                size.unread.clear();
            }
        }
    }
    std::sort(clashes.begin(), clashes.end(), [](const Clash& a, const Clash& b) { return a.name < b.name; });
    return clashes;
}

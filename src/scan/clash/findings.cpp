#include "scan/clash/findings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "scan/clash/name_generator.h"

namespace {

// The clashes as entries, in name order: an animation's frames together,
// where its first frame stands.
std::vector<std::vector<const Clash*>> group_frames(const std::vector<Clash>& clashes, std::vector<bool>& animation)
{
    std::vector<std::vector<const Clash*>> groups;
    std::map<std::string, std::size_t> animations;
    for (const Clash& clash : clashes) {
        if (!is_animation_frame(clash.name)) {
            groups.push_back({&clash});
            animation.push_back(false);
            continue;
        }
        const auto [it, added] = animations.emplace(clash.name.substr(2), groups.size());
        if (added) {
            groups.emplace_back();
            animation.push_back(true);
        }
        groups[it->second].push_back(&clash);
    }
    return groups;
}

Consequence consequence_of(const std::vector<const Clash*>& frames)
{
    if (std::any_of(frames.begin(), frames.end(), [](const Clash* c) { return c->by_size(); }))
        return Consequence::stopping;
    return frames.front()->harmful() ? Consequence::picture : Consequence::harmless;
}

// A row of maps, with the engine's own texture where it stands beside them.
// `unread`: the row of the maps whose picture of this size was not read.
FindingRow row_of(const SizeGroup& size, const PictureGroup* picture, int number, bool unread = false)
{
    FindingRow row;
    row.width = size.width;
    row.height = size.height;
    row.picture = number;
    if (picture)
        row.pictured = {true, picture->picture};
    row.unread = unread;
    row.maps = unread ? size.unread : picture ? picture->maps : size.maps;
    row.engine = !unread && (picture ? picture->engine : size.engine);
    // Only the engine's console background can be of a size nobody knows:
    // no gfx/conback.lmp was scanned.
    row.size_known = size.known;
    return row;
}

FindingFrame frame_of(const Clash& clash)
{
    FindingFrame frame{clash.name, clash.by_size(), {}};
    for (const SizeGroup& size : clash.sizes) {
        if (size.pictures.empty()) {
            frame.rows.push_back(row_of(size, nullptr, 0));
            continue;
        }
        for (std::size_t p = 0; p < size.pictures.size(); ++p)
            frame.rows.push_back(row_of(size, &size.pictures[p], int(p + 1)));
        // A map whose picture could not be read still uses the name at this size.
        if (!size.unread.empty())
            frame.rows.push_back(row_of(size, nullptr, 0, true));
    }
    return frame;
}

// The places of each name in the maps asked about, each map indexed once
// on first use: looking up a frame costs the textures of that name, not
// every texture of the map again.
class SlotIndex {
public:
    explicit SlotIndex(const ScanData& scan) : scan_(scan) {}

    // The place in `map` of the texture of the frame's row, or npos.
    std::size_t slot_of(std::size_t map, const std::string& name, const FindingRow& row)
    {
        const std::vector<uint32_t>& textures = scan_.maps[map].textures;
        auto [it, added] = maps_.try_emplace(map);
        std::vector<uint32_t>& slots = it->second;
        if (added) {
            slots.resize(textures.size());
            for (std::size_t s = 0; s < textures.size(); ++s)
                slots[s] = uint32_t(s);
            std::sort(slots.begin(), slots.end(), [&](uint32_t a, uint32_t b) {
                const int order = name_order(name_of_slot(textures, a), name_of_slot(textures, b));
                return order != 0 ? order < 0 : a < b;
            });
        }
        const TextureName wanted(name);
        auto named = std::lower_bound(slots.begin(), slots.end(), wanted, [&](uint32_t s, const TextureName& n) {
            return name_order(name_of_slot(textures, s), n) < 0;
        });
        for (; named != slots.end() && name_order(name_of_slot(textures, *named), wanted) == 0; ++named) {
            const std::size_t s = *named;
            const TextureKind& kind = scan_.catalog.kind(textures[s]);
            const bool read = kind.state == PictureState::read;
            if (kind.width == row.width && kind.height == row.height && (!row.unread || !read) &&
                (!row.pictured.known || (read && kind.picture == row.pictured.hash)))
                return s;
        }
        return std::string::npos;
    }

    [[nodiscard]] const ScanData& scan() const { return scan_; }

private:
    [[nodiscard]] const TextureName& name_of_slot(const std::vector<uint32_t>& textures, uint32_t slot) const
    {
        return scan_.catalog.name(scan_.catalog.kind(textures[slot]).name);
    }

    // Names by their bytes, then their length.
    static int name_order(const TextureName& a, const TextureName& b)
    {
        const int bytes = std::memcmp(a.text, b.text, std::min(a.size, b.size));
        return bytes != 0 ? bytes : int(a.size) - int(b.size);
    }

    const ScanData& scan_;
    // Per map indexed: its slots sorted by name (in slot order within a
    // name), four bytes a texture.
    std::unordered_map<std::size_t, std::vector<uint32_t>> maps_;
};

// The picture of a variant's frame as its first map holds it at `slot`.
KnownPicture picture_at(const ScanData& scan, const FindingFrame& frame, const FindingVariant& variant, std::size_t f)
{
    const std::size_t slot = variant.slots[f];
    if (variant.rows[f] < 0)
        return {};
    const FindingRow& row = frame.rows[std::size_t(variant.rows[f])];
    if (row.pictured.known)
        return row.pictured;
    if (variant.maps.empty() || slot == std::string::npos)
        return {};
    const ScannedMap& first = scan.maps[variant.maps.front()];
    if (slot >= first.textures.size())
        return {};
    const TextureLook look = look_of(scan.catalog.kind(first.textures[slot]));
    return {look.known, look.known ? look.picture : 0};
}

// Each user of an entry's names with its row in each frame (-1: it lacks
// the frame): the engine's own textures, and each map.
struct UserRows {
    std::vector<int> engine;
    std::map<std::size_t, std::vector<int>> maps;
    std::vector<std::size_t> order;  // the maps in the order met
};

UserRows user_rows(const FindingEntry& entry)
{
    const std::size_t frames = entry.frames.size();
    const auto take_row = [](std::vector<int>& rows, std::size_t f, std::size_t r) {
        if (rows[f] < 0)
            rows[f] = int(r);
    };
    UserRows users;
    users.engine.assign(frames, -1);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::vector<FindingRow>& rows = entry.frames[f].rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].engine)
                take_row(users.engine, f, r);
            for (const std::size_t map : rows[r].maps) {
                auto [it, added] = users.maps.emplace(map, std::vector<int>(frames, -1));
                if (added)
                    users.order.push_back(map);
                take_row(it->second, f, r);
            }
        }
    }
    return users;
}

// The maps that agree on every frame, each with the row it has in each frame.
std::vector<FindingVariant> variants_of(const FindingEntry& entry, SlotIndex& slots)
{
    const std::size_t frames = entry.frames.size();
    UserRows users = user_rows(entry);
    std::vector<FindingVariant> variants;
    // The engine's textures are a variant of their own, their pictures being
    // like no map's, and stand first, as the engine loads them first.
    if (std::any_of(users.engine.begin(), users.engine.end(), [](int row) { return row >= 0; })) {
        variants.emplace_back();
        variants.back().rows = users.engine;
        variants.back().engine = true;
    }
    std::map<std::vector<int>, std::size_t> index;
    for (const std::size_t map : users.order) {
        const std::vector<int>& key = users.maps[map];
        const auto [it, added] = index.emplace(key, variants.size());
        if (added) {
            variants.emplace_back();
            variants.back().rows = key;
        }
        variants[it->second].maps.push_back(map);
    }
    for (FindingVariant& variant : variants) {
        for (std::size_t f = 0; f < frames; ++f) {
            std::size_t slot = std::string::npos;
            if (!variant.engine && !variant.maps.empty() && variant.rows[f] >= 0)
                slot = slots.slot_of(variant.maps.front(), entry.frames[f].name,
                                     entry.frames[f].rows[std::size_t(variant.rows[f])]);
            variant.slots.push_back(slot);
            variant.pictures.push_back(picture_at(slots.scan(), entry.frames[f], variant, f));
        }
    }
    return variants;
}

}  // namespace

std::string left_text(const std::string& map, const std::string& name, LeftReason why)
{
    return map + ": can not rename \"" + printable(name) + "\": " + left_reason_text(why);
}

std::string replacement_label(const ReplacementCopy& copy)
{
    return copy.member.empty() ? shown_path(copy.file) : place_label(copy.file, copy.member);
}

std::string lost_text(const std::string& oldname, const std::string& newname, const ReplacementCopy& copy)
{
    return "renaming \"" + printable(oldname) + "\" to \"" + printable(newname) + "\" leaves its replacement texture " +
           replacement_label(copy) + " behind; a copy of it as " + shown_path(copy.copy) + " keeps it";
}

Findings build_findings(const ScanData& scan, const std::vector<Clash>& clashes)
{
    Findings found;
    found.maps = scan.maps.size();
    for (const ScannedMap& map : scan.maps)
        found.textures += map.textures.size();
    std::vector<bool> animation;
    const std::vector<std::vector<const Clash*>> groups = group_frames(clashes, animation);
    SlotIndex slots(scan);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        FindingEntry entry;
        entry.animation = animation[g];
        entry.consequence = consequence_of(groups[g]);
        for (const Clash* clash : groups[g])
            entry.frames.push_back(frame_of(*clash));
        entry.variants = variants_of(entry, slots);
        switch (entry.consequence) {
        case Consequence::stopping:
            ++found.counts.stopping;
            // A name stops the engine by its own two sizes; the other frames
            // of its animation only go with it.
            for (const FindingFrame& frame : entry.frames)
                ++(frame.by_size ? found.names.stopping : found.frames_along);
            break;
        case Consequence::picture:
            ++found.counts.pictures;
            found.names.pictures += entry.frames.size();
            break;
        case Consequence::harmless:
            ++found.counts.harmless;
            found.names.harmless += entry.frames.size();
            break;
        }
        found.entries.push_back(std::move(entry));
    }
    return found;
}

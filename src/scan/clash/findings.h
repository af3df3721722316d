// One model of what a scan found: the clashing names grouped into entries
// (an animation's frames together), each with its variants (the maps that
// agree on every frame), what it does in the engine, the plan for each map
// of a variant, and why a map's use could not be planned. Plain data: the
// text report, the page and -c are views of it and derive nothing again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/clash/clash_finder.h"
#include "scan/model/scan_model.h"

struct RenamePlan;

// What a clashing name does in the engine.
enum class Consequence : uint8_t {
    stopping,  // more than one size: "cache mismatch"
    picture,   // one size, other pixels: the wrong picture is shown
    harmless,  // picture clashes of tool textures, which are never drawn
};

// A picture as the scan knows it: its hash, when it was read.
struct KnownPicture {
    bool known = false;
    uint64_t hash = 0;
};

// The maps that use one frame with one size, and one picture where the
// size holds several.
struct FindingRow {
    uint32_t width = 0;
    uint32_t height = 0;
    bool size_known = true;  // false only for the engine's console background of an unknown size
    int picture = 0;         // 1, 2, ... when the size holds several pictures, else 0
    KnownPicture pictured;   // that picture, when `picture` > 0
    // The maps whose picture of this size could not be read, where the size
    // holds several pictures: a row of their own (picture 0).
    bool unread = false;
    std::vector<std::size_t> maps;  // indices of the scanned maps, in scan order
    bool engine = false;            // the engine's own texture of this name is among them
};

struct FindingFrame {
    std::string name;  // exact bytes
    bool by_size = false;
    std::vector<FindingRow> rows;
};

// A replacement texture (replacement_textures.h) of a name that a map is
// renamed away from: the engines that load one find it no more, unless a
// copy of it stands under the new name.
struct ReplacementCopy {
    std::string file;    // the loose file, or the archive that holds it
    std::string member;  // the archive member's name; empty for a loose file
    std::string copy;    // the copy that keeps it: beside the loose file, or in the archive's folder
};

// What the plan of -w does with one map of a variant.
struct MapFate {
    enum Kind : uint8_t { keeps, renamed, left };
    Kind kind = keeps;
    std::vector<std::string> new_names;      // renamed: one per frame the map holds, in frame order
    LeftReason why = LeftReason::map_field;  // left
    std::vector<ReplacementCopy> copies;     // renamed: the replacement textures its renames leave behind
};

// The maps that agree on every frame of an entry.
struct FindingVariant {
    std::vector<int> rows;           // per frame, its row of these maps; -1 where they lack the frame
    bool engine = false;             // the engine's own textures (no map)
    std::vector<std::size_t> maps;   // the scanned maps, in the order met
    std::vector<std::size_t> slots;  // per frame, the texture's place in the first map (npos: none)
    // Per frame, the picture as the first map holds it: its row's picture,
    // else the one read at its slot.
    std::vector<KnownPicture> pictures;
    std::vector<MapFate> fates;  // per map, with a plan; else empty
};

// One reported name: a plain name, or the clashing frames of one animation.
struct FindingEntry {
    std::vector<FindingFrame> frames;  // sorted by name
    bool animation = false;
    Consequence consequence = Consequence::picture;
    std::vector<FindingVariant> variants;
};

// The clashing names by what they do, an animation counting once.
struct ClashCounts {
    std::size_t stopping = 0;
    std::size_t pictures = 0;
    std::size_t harmless = 0;
    [[nodiscard]] std::size_t harmful() const { return stopping + pictures; }
};

// A map's use of a name that the plan leaves as it is.
struct LeftUse {
    std::size_t map = 0;  // index of the scanned map
    std::string name;
    LeftReason why = LeftReason::map_field;
};

// A replacement texture that renames leave behind, with the maps renamed.
struct LostReplacement {
    std::string oldname;
    std::string newname;
    ReplacementCopy copy;
    std::vector<std::size_t> maps;  // the scanned maps renamed, in scan order
};

struct Findings {
    std::vector<FindingEntry> entries;  // in name order (an animation where its first frame stands)
    ClashCounts counts;                 // entries: an animation counts once
    ClashCounts names;                  // names: each clashing frame of an animation counts
    // Frames of an animation that stops the engine which have one size
    // themselves: not in names.stopping, they go with their animation.
    std::size_t frames_along = 0;
    std::size_t maps = 0;               // maps read
    std::size_t textures = 0;           // their textures
    bool planned = false;               // a plan of -w was given
    std::vector<LeftUse> left;          // with a plan: what it could not fix
    std::vector<std::string> archives;  // with a plan: the archives it renames inside, in scan order
    std::vector<LostReplacement> lost;  // with a plan: the replacement textures it leaves behind, in scan order
};

// The model of a scan's clashes.
Findings build_findings(const ScanData& scan, const std::vector<Clash>& clashes);

// The warning that a map's use of a name is left as it is, in the one
// wording that -w and -c share: "e1m1.bsp: can not rename "wall1": ...".
std::string left_text(const std::string& map, const std::string& name, LeftReason why);

// The replacement file as the user reads it: "id1/textures/wall1.tga" or
// "id1/pak0.pak(textures/wall1.tga)".
std::string replacement_label(const ReplacementCopy& copy);

// The warning that a rename leaves a replacement texture behind, in the
// one wording of the report, -w and the JSON: "renaming "wall1" to "wall4" leaves ...".
std::string lost_text(const std::string& oldname, const std::string& newname, const ReplacementCopy& copy);

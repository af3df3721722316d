// Plays a configuration's renames on the maps as the renamer would do them,
// without writing anything, and tells each line that would not do what it
// says: an old name that the map does not hold (unless it holds the new one:
// already applied), a new name that it already holds, a line the reader
// drops, and an animation that the renames tear apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapfiles/rename_rule.h"
#include "renamelist/renamelist.h"
#include "scan/model/scan_model.h"
#include "scan/plan/replacement_copies.h"
#include "scan/read/map_reader.h"

// What a problem of a line is about. The target: missing, not readable, of
// an unknown type, not the file its type says, read-only. The line: dropped
// by mipshift's reader. Its map: not in the file, not readable, one mipshift
// does not edit. Its rename: no old name, the new name held already, the old
// name held twice. What it does: splits or joins an animation, lets a
// replacement texture be drawn, can not be undone, makes a name clash.
enum class FindingKind : uint8_t {
    no_file,
    not_readable,
    unknown_type,
    wrong_type,
    read_only,
    line_skipped,
    no_map,
    map_unread,
    map_left,
    no_texture,
    name_taken,
    held_twice,
    animation_split,
    animation_joined,
    replacement_drawn,
    not_reversible,
    clash,
};

// The kind in a word, as the JSON names it: "no_texture".
const char* finding_kind_word(FindingKind kind);

// No scanned map: a finding about a target or a line.
inline constexpr std::size_t no_scanned_map = SIZE_MAX;

// A problem of one configuration line.
struct Finding {
    int line = 0;
    FindingKind kind = FindingKind::no_file;
    std::string text;                        // without the line number
    std::size_t map = no_scanned_map;        // the scanned map it is about
    LeftReason why = LeftReason::map_field;  // map_left: why mipshift does not edit the map
};

// A replacement texture that a line's rename leaves behind in map `map`: no
// problem, -w's renames copy it.
struct LeftBehind {
    int line = 0;
    std::size_t map = 0;
    std::string oldname;
    std::string newname;
    ReplacementCopy copy;
};

class RenameCheck {
public:
    explicit RenameCheck(ScanData& scan) : scan_(scan) {}

    // Records what the renamer decides (decide_renames) for the renames of
    // `path`, as the reader listed them, on the maps of its file
    // (`maps`: every map of an archive, or the loose map; `unread`: those
    // of its maps, or the file itself, that could not be read). `archive`
    // tells how the map column is matched: a member name, or the loose map
    // that the reader already checked. True when a rename would change a map.
    bool apply(const pathentry& path, bool archive, const std::vector<std::size_t>& maps,
               const std::vector<UnreadMap>& unread, std::vector<Finding>& findings);

    // After every path: each animation that the renames split, once per map.
    void check_animations(std::vector<Finding>& findings) const;

    // After every path, in the renaming direction: plays the renames of
    // `path` as mipshift -u lists them (the same configuration read in the
    // undo direction) on the names that the renames left, as apply() does.
    void apply_undo(const pathentry& path, bool archive, const std::vector<std::size_t>& maps);

    // Then: a finding per line whose rename that undo would not give back,
    // the same texture with its very name ("not reversible"). `undo_dropped`:
    // each line that the undo reading drops, with the line that it kept.
    void check_reversible(const std::map<int, int>& undo_dropped, std::vector<Finding>& findings) const;

    // After every path, in the renaming direction, for each rename to be
    // made or already made: a finding per line whose new name has a
    // replacement texture for its map that is not the old name's kept copy
    // (a file of the copy's path and its source's bytes): the engines that
    // load them would draw that file instead; in `left_behind`, in -w's
    // words, each replacement texture that a line leaves behind with no copy
    // yet, once per file and copy (no problem: -w's renames do it); and in
    // `wanted` every copy that the lines ask for, made or not.
    void check_replacements(std::vector<Finding>& findings, std::vector<LeftBehind>& left_behind,
                            std::vector<LineCopy>* wanted = nullptr) const;

    // The line that gave texture `texture` of map `map` its name, or 0.
    [[nodiscard]] int line_of(std::size_t map, std::size_t texture) const;

    // The maps where line `line` renames a texture, and those that held its
    // new name and not its old one already, in the order of the scan.
    [[nodiscard]] std::vector<std::size_t> renamed_by(int line) const;
    [[nodiscard]] std::vector<std::size_t> applied_by(int line) const;

    // Renames that found their new name in the map and not the old one: the
    // configuration was applied already. No finding.
    [[nodiscard]] int already_applied() const { return already_applied_; }

private:
    // True when the map holds `name`, in any case.
    [[nodiscard]] bool holds(const ScannedMap& map, const std::string& name) const;
    void rename_in(std::size_t map, const mapentry& entry, std::vector<Finding>& findings);
    void check_animation(std::size_t map, const std::vector<uint32_t>& before, const std::vector<std::size_t>& frames,
                         std::vector<Finding>& findings) const;

    // A rename as the renaming direction wrote it, by line and map.
    struct Written {
        std::size_t texture = 0;
        std::string oldname;  // the texture's name as the map held it
        std::string newname;
        bool held_twice = false;  // already a finding of its own
    };
    // What the undo did at a line and map.
    struct Undone {
        RenameOutcome outcome;
        std::string holder;  // refused: the name that stood in the way
        std::string given;   // renamed: the name it gave
    };

    ScanData& scan_;
    std::map<std::size_t, std::vector<uint32_t>> before_;  // each renamed map as it was
    std::map<std::pair<int, std::size_t>, Written> forward_;
    std::map<std::size_t, std::vector<std::string>> undo_names_;  // each map as the undo leaves it
    std::map<std::pair<int, std::size_t>, Undone> undone_;
    std::map<std::pair<std::size_t, std::size_t>, int> written_;
    // Renames made before: the map, the line, and the names of the line.
    struct Applied {
        std::size_t map;
        int line;
        std::string oldname;
        std::string newname;
    };
    std::vector<Applied> applied_;
    std::multiset<std::pair<int, std::size_t>> applied_at_;  // (line, map) of each, for applied_by
    int already_applied_ = 0;
};

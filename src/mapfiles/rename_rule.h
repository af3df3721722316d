// What a map's renames do to its texture names, decided once for both
// programs: mipshift writes what this decides, mipscan -c records it. Pure:
// no files, no console, no process-wide state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One rename as the list gives it; the undo direction is already applied
// (the reader swaps the columns).
struct NameChange {
    std::string_view oldname;
    std::string_view newname;
};

struct RenameOutcome {
    enum Kind {
        absent,   // no texture has the old name: nothing happens
        refused,  // the new name is already there (also when only the case changes: the texture meets itself)
        renamed,
    };
    Kind kind = absent;
    std::size_t texture = 0;  // refused, renamed: the first texture named `oldname` in any case
    std::size_t holder = 0;   // refused: the first texture that already has the new name in any case
};

// Plays `changes` in list order on `names` (a map's texture names, in the
// order of its texture directory); each change sees the names as the earlier
// ones left them, so a -> b followed by b -> c renames twice. One outcome per
// change. `names` ends as the map would.
std::vector<RenameOutcome> decide_renames(std::vector<std::string>& names, const std::vector<NameChange>& changes);

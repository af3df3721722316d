// What a map's renames do to its texture names, decided once for both
// programs: mipshift writes what this decides, mipscan -c records it. Pure:
// no files, no console, no process-wide state.
#pragma once

#include <cstddef>
#include <functional>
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

// A map's texture names in the order of its texture directory, as the
// decision reads them: `count` names, the i-th given by `name_at(i)` (a view
// of the name field where the caller keeps it). Read, never copied: a map may
// hold a million texture slots.
struct TextureNames {
    std::size_t count = 0;
    std::function<std::string_view(std::size_t)> name_at;
};

// Plays `changes` in list order on `names`; each change sees the names as
// the earlier ones left them, so a -> b followed by b -> c renames twice. One
// outcome per change; a renamed texture's new name is its change's `newname`.
// What it holds beyond the outcomes is the renamed names only.
std::vector<RenameOutcome> decide_renames(const TextureNames& names, const std::vector<NameChange>& changes);

// The same on names kept as strings, which end as the map's would.
std::vector<RenameOutcome> decide_renames(std::vector<std::string>& names, const std::vector<NameChange>& changes);

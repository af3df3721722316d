/*
 * Plays a list of renames against a map's texture names without altering those names while
 * deciding. Each change is looked up by its old name and then by its new one, through an overlay
 * of the names given so far, and enters that overlay only if the new name is free. The string
 * version applies the accepted names afterwards.
 */
#include "mapfiles/rename_rule.h"

#include <map>

#include "base/names.h"

namespace {

// The names that earlier changes gave, by texture: they hide the texture's own name.
using RenamedNames = std::map<std::size_t, std::string_view>;

bool same_name(std::string_view a, std::string_view b)
{
    return names_equal(a.data(), a.size(), b.data(), b.size());
}

// The first texture named `name` in any case, or the count of names.
std::size_t find_name(const TextureNames& names, const RenamedNames& renamed, std::string_view name)
{
    std::size_t first = names.count;
    // In texture order: the first match is the lowest index.
    for (const auto& [texture, given] : renamed) {
        if (same_name(given, name)) {
            first = texture;
            break;
        }
    }
    // Only a lower index can beat the overlay's match. A renamed texture's own name no longer
    // counts: with names a, b and a -> c done, looking up a skips index 0 and returns 2, the
    // count.
    for (std::size_t i = 0; i < first; ++i) {
        if (same_name(names.name_at(i), name) && renamed.count(i) == 0)
            return i;
    }
    return first;
}

}  // namespace

std::vector<RenameOutcome> decide_renames(const TextureNames& names, const std::vector<NameChange>& changes)
{
    std::vector<RenameOutcome> outcomes;
    outcomes.reserve(changes.size());
    RenamedNames renamed;
    for (const NameChange& change : changes) {
        RenameOutcome outcome;
        outcome.texture = find_name(names, renamed, change.oldname);
        if (outcome.texture == names.count) {
            outcomes.push_back(outcome);
            continue;
        }
        outcome.holder = find_name(names, renamed, change.newname);
        if (outcome.holder != names.count) {
            outcome.kind = RenameOutcome::refused;
        } else {
            outcome.kind = RenameOutcome::renamed;
            // A second rename of the same texture overwrites its entry, so a -> b, b -> c leaves
            // just c.
            renamed[outcome.texture] = change.newname;
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

std::vector<RenameOutcome> decide_renames(std::vector<std::string>& names, const std::vector<NameChange>& changes)
{
    const TextureNames view{names.size(), [&names](std::size_t i) { return std::string_view(names[i]); }};
    std::vector<RenameOutcome> outcomes = decide_renames(view, changes);
    // Outcome i belongs to change i, so going in list order leaves a texture renamed twice with
    // its last name.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].kind == RenameOutcome::renamed)
            names[outcomes[i].texture] = std::string(changes[i].newname);
    }
    return outcomes;
}

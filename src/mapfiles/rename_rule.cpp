#include "mapfiles/rename_rule.h"

#include "base/names.h"

namespace {

// The first of `names` equal to `name` in any case, or the count of names.
std::size_t find_name(const std::vector<std::string>& names, std::string_view name)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names_equal(names[i].data(), names[i].size(), name.data(), name.size()))
            return i;
    }
    return names.size();
}

}  // namespace

std::vector<RenameOutcome> decide_renames(std::vector<std::string>& names, const std::vector<NameChange>& changes)
{
    std::vector<RenameOutcome> outcomes;
    outcomes.reserve(changes.size());
    for (const NameChange& change : changes) {
        RenameOutcome outcome;
        outcome.texture = find_name(names, change.oldname);
        if (outcome.texture == names.size()) {
            outcomes.push_back(outcome);
            continue;
        }
        outcome.holder = find_name(names, change.newname);
        if (outcome.holder != names.size()) {
            outcome.kind = RenameOutcome::refused;
        } else {
            outcome.kind = RenameOutcome::renamed;
            names[outcome.texture] = std::string(change.newname);
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

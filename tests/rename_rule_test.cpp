// The one decision both programs take from a map's renames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapfiles/rename_rule.h"

namespace {

// One row of the table. The names are in map order, and each outcome belongs to the change at the
// same position. Its two numbers are the index of the texture concerned and, for a refusal, the
// index of the texture that holds the new name.
struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<NameChange> changes;
    std::vector<RenameOutcome> outcomes;
    std::vector<std::string> after;
};

TEST(RenameRule, PlaysEachChangeOnTheNamesTheEarlierOnesLeft)
{
    using K = RenameOutcome;
    // The indexes are positions in the list, which a rename does not move. With a, b, A and the
    // changes a > z, a > y, a > x, the first change takes index 0, the second finds the A at index
    // 2, and the third finds no a left and is absent.
    const std::vector<Case> cases = {
        {"an absent old name changes nothing", {"wall1"}, {{"sky1", "sky2"}}, {{K::absent, 0, 0}}, {"wall1"}},
        {"the first texture of the name in any case is renamed",
         {"wall1", "MET1", "met1"},
         {{"Met1", "m2"}},
         {{K::renamed, 1, 0}},
         {"wall1", "m2", "met1"}},
        {"refused when another texture has the new name in any case",
         {"met1", "WALL1"},
         {{"met1", "wall1"}},
         {{K::refused, 0, 1}},
         {"met1", "WALL1"}},
        {"a change of case only meets its own texture", {"met1"}, {{"met1", "MET1"}}, {{K::refused, 0, 0}}, {"met1"}},
        {"a -> b then b -> c renames twice",
         {"a", "x"},
         {{"a", "b"}, {"b", "c"}},
         {{K::renamed, 0, 0}, {K::renamed, 0, 0}},
         {"c", "x"}},
        {"a name freed by an earlier change can be taken",
         {"a", "b"},
         {{"a", "z"}, {"b", "a"}},
         {{K::renamed, 0, 0}, {K::renamed, 1, 0}},
         {"z", "a"}},
        {"a name taken by an earlier change refuses a later one",
         {"a", "b"},
         {{"a", "c"}, {"b", "C"}},
         {{K::renamed, 0, 0}, {K::refused, 1, 0}},
         {"c", "b"}},
        {"a renamed texture no longer answers to its old name: the next of that name does",
         {"a", "b", "A"},
         {{"a", "z"}, {"a", "y"}, {"a", "x"}},
         {{K::renamed, 0, 0}, {K::renamed, 2, 0}, {K::absent, 0, 0}},
         {"z", "b", "y"}},
        {"a name given later in the list holds it before a later texture of that name",
         {"b", "a", "c"},
         {{"c", "q"}, {"a", "Q"}},
         {{K::renamed, 2, 0}, {K::refused, 1, 2}},
         {"b", "a", "q"}},
        {"a texture renamed twice answers only to its last name",
         {"a", "x"},
         {{"a", "b"}, {"b", "c"}, {"x", "b"}},
         {{K::renamed, 0, 0}, {K::renamed, 0, 0}, {K::renamed, 1, 0}},
         {"c", "b"}},
    };
    for (const Case& c : cases) {
        // decide_renames() rewrites the list it is given, so each row works on a copy, which is
        // compared with the row's final names below.
        std::vector<std::string> names = c.names;
        const std::vector<RenameOutcome> outcomes = decide_renames(names, c.changes);
        // The loop uses the same index for both lists, so a different length has to end the test
        // here.
        ASSERT_EQ(outcomes.size(), c.outcomes.size()) << c.what;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(outcomes[i].kind, c.outcomes[i].kind) << c.what << ", change " << i;
            // An absent change concerns no texture: the zeros in its row are filler and are not
            // compared. The holder likewise counts only for a refusal.
            if (outcomes[i].kind != K::absent) {
                EXPECT_EQ(outcomes[i].texture, c.outcomes[i].texture) << c.what << ", change " << i;
            }
            if (outcomes[i].kind == K::refused) {
                EXPECT_EQ(outcomes[i].holder, c.outcomes[i].holder) << c.what << ", change " << i;
            }
        }
        EXPECT_EQ(names, c.after) << c.what;
    }
}

}  // namespace

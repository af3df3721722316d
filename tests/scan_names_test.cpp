// New texture names: what each old name becomes, and the promises that hold
// however many names one pool hands out.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "run/text.h"
#include "scan/clash/name_generator.h"

namespace {

// Adds the names to an empty pool. Each case and each run builds its own pool, because
// make_new_name and make_new_stem record what they hand out in the pool they are given.
NamePool pool_of(const std::vector<std::string>& names)
{
    NamePool pool;
    for (const std::string& name : names)
        pool_add(pool, name);
    return pool;
}

// Works on its own copy, so the caller's text keeps its case. The pool's names are looked up in
// this form.
std::string lower(std::string text)
{
    strlower(text.data());
    return text;
}

}  // namespace

TEST(ScanNames, NewNameForEachKindOfName)
{
    // An empty `expected` means that no free name fits.
    struct Case {
        const char* why;
        std::vector<std::string> in_use;  // the old name is always in use too
        std::string old;
        std::string expected;
    };
    // Numbers count up from 1 and replace as many characters at the end as they have digits. With
    // wall1 to wall9 all in use, 10 needs two characters, so "wall1" loses "l1" and becomes
    // "wal10".
    const Case cases[] = {
        {"the end becomes the lowest free number", {}, "wall1", "wall2"},
        {"the number may equal what was cut off", {}, "metal1_2", "metal1_1"},
        {"taken in another case counts as taken", {"WALL2", "Wall3"}, "wall1", "wall4"},
        {"a longer number cuts more",
         {"wall2", "wall3", "wall4", "wall5", "wall6", "wall7", "wall8", "wall9"},
         "wall1",
         "wal10"},
        {"fifteen characters stay fifteen", {}, "abcdefghijklmno", "abcdefghijklmn1"},
        {"a name of one character", {"1", "2"}, "a", "3"},
        {"the case of the kept part stays", {}, "CITY4_6", "CITY4_1"},
        {"sky stays sky", {"sky1"}, "sky4", "sky2"},
        {"SKY in capitals stays too", {}, "SKY_Dusk", "SKY_Dus1"},
        {"sky alone leaves no room", {}, "sky", ""},
        {"every sky of four characters taken",
         {"sky1", "sky2", "sky3", "sky5", "sky6", "sky7", "sky8", "sky9"},
         "sky4",
         ""},
        {"a liquid keeps its star", {}, "*04water1", "*04water2"},
        {"*lava whole when there is room", {"*lava2"}, "*lava1", "*lava3"},
        {"*lava alone keeps only the star", {}, "*lava", "*lav1"},
        {"a liquid of one character has no room", {}, "*", ""},
        {"a transparent texture keeps its brace", {"{fenc1"}, "{fence", "{fenc2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        NamePool pool = pool_of(c.in_use);
        // The old name has to be in the pool before the call: otherwise "wall1" could be given its
        // own name back instead of "wall2".
        pool_add(pool, c.old);
        EXPECT_EQ(make_new_name(pool, c.old), c.expected);
    }
}

TEST(ScanNames, NewStemForAnAnimation)
{
    // Each character of `frames` is one frame: it stands between the "+" and the stem in that
    // frame's texture name.
    struct Case {
        const char* why;
        std::vector<std::string> in_use;
        std::string stem;
        std::string frames;
        std::string expected;
    };
    const Case cases[] = {
        {"all frames move to one stem", {"+0lava", "+1lava", "+alava"}, "lava", "01a", "lav1"},
        {"a stem in use by other frames is taken, whatever its frames", {"+0lava", "+9lav1"}, "lava", "0", "lav2"},
        {"a plain name equal to a new frame is taken", {"+0lava", "+0LAV1"}, "lava", "0", "lav2"},
        {"a plain name equal to the stem itself is free", {"+0lava", "lav1"}, "lava", "0", "lav1"},
        {"an empty stem has no room", {"+0"}, "", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        NamePool pool = pool_of(c.in_use);
        EXPECT_EQ(make_new_stem(pool, c.stem, c.frames), c.expected);
        // A stem that was found has also been entered in the pool, once per frame and in lower
        // case: "lava" with frames "01a" leaves +0lav1, +1lav1 and +alav1 there.
        if (!c.expected.empty()) {
            for (char frame : c.frames)
                EXPECT_EQ(pool.names.count(lower(std::string("+") + frame + c.expected)), 1u) << "frame " << frame;
        }
    }
}

// Many renames of the same names from one pool: every new name is new in
// any case, no longer than its old name and keeps its prefix; a second pool
// built the same way gives the same names.
TEST(ScanNames, ManyNewNamesStayUniqueShortAndStable)
{
    struct Made {
        std::string old;
        std::string name;
        bool operator==(const Made& other) const { return old == other.old && name == other.name; }
    };
    // "wall1" and "WALL1" differ only in case, so they draw on the same free names.
    const std::vector<std::string> olds = {"wall1", "WALL1", "sky4", "*slime0", "{grate", "+0ab"};
    // Starts from a fresh pool on each call, so two runs can be compared. Empty results are kept
    // too, which makes the comparison cover the rounds where a name ran out of room.
    auto run = [&] {
        NamePool pool = pool_of(olds);
        std::vector<Made> made;
        for (int round = 0; round < 40; ++round) {
            for (const std::string& old : olds)
                made.push_back({old, make_new_name(pool, old)});
        }
        return made;
    };
    const std::vector<Made> made = run();
    EXPECT_TRUE(made == run());
    std::set<std::string> seen;
    // The old names go in first, so a new name that equals one of them in any case fails the
    // insert below as well.
    for (const std::string& old : olds)
        seen.insert(lower(old));
    std::map<std::string, int> handed_out;
    for (const Made& m : made) {
        SCOPED_TRACE(m.old + " -> " + m.name);
        // No room left: skipped before the count, so `handed_out` holds real names only.
        if (m.name.empty())
            continue;
        ++handed_out[m.old];
        EXPECT_TRUE(seen.insert(lower(m.name)).second) << "handed out twice";
        EXPECT_LE(m.name.size(), m.old.size());
        const std::size_t keep = kept_prefix_length(m.old);
        EXPECT_EQ(m.name.substr(0, keep), m.old.substr(0, keep));
    }
    // One digit of room: sky1 to sky9 but sky4, *slime1 to *slime9.
    const std::map<std::string, int> expected = {{"wall1", 40},  {"WALL1", 40},  {"sky4", 8},
                                                 {"*slime0", 9}, {"{grate", 40}, {"+0ab", 40}};
    // A count of 40 means a name in every round; "sky4" gets 8 and comes back empty in the other
    // 32.
    EXPECT_EQ(handed_out, expected);
}

// Which maps keep a clashing name, what the others rename it to, and the
// clashes that no configuration line could remove.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/clash/clash_finder.h"
#include "scan/clash/findings.h"
#include "scan/plan/plan_findings.h"
#include "scan/plan/rename_plan.h"
#include "support/console_capture.h"

namespace {

// A texture of a test map; `picture` 0 stands for a picture that was not read.
struct Tex {
    // The spelling is kept as given, since case matters to the cases below: Wall1 and wall1 are
    // two names to the clash finder.
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t picture = 0;
};

// One map in scan order. An empty member means a loose file, labelled by its file alone; a filled
// one gives a label such as p.pak(maps/b.bsp). The fields are set by position in the tables, so a
// new one belongs at the end, with a default.
struct Map {
    std::string file;
    std::string member;
    std::vector<Tex> textures;
    // Comes last so that most rows can leave it out. The plan renames nothing in a bsp2 or
    // overlapping map, which changes who keeps a name.
    MapSource source = MapSource::quake;
};

// Builds in memory what a scan would have found, reading no files. Maps are appended in the order
// given, so a map's place in the list is its index in data.maps, and the clash groups, left uses
// and findings refer to maps by that index.
ScanData scan_of(const std::vector<Map>& maps)
{
    ScanData data;
    for (const Map& given : maps) {
        ScannedMap map{given.file, given.member, {}, given.source};
        for (const Tex& tex : given.textures) {
            // Because 0 marks an unread picture, a case that needs a picture which was read must
            // give a number above 0.
            const PictureState state = tex.picture == 0 ? PictureState::not_read : PictureState::read;
            // Each use is appended, repeated names included. The cases where a map holds wall1
            // twice depend on this list keeping both.
            map.textures.push_back(data.catalog.add(tex.name, tex.width, tex.height, state, tex.picture));
        }
        data.maps.push_back(map);
    }
    return data;
}

// "label: old->new WxH, ..." per planned map, one per line.
std::string describe(const RenamePlan& plan)
{
    // Maps without a rename are not in the plan and leave no line, so an empty plan gives an empty
    // string. Lines follow the plan's own order, which the expected texts therefore check too.
    std::string text;
    for (const MapPlan& map : plan.maps) {
        // A planned map carries only its file and member, so a temporary scanned map with no
        // textures and a filler source is made up for the label.
        text += map_label({map.file, map.member, {}, MapSource::quake}) + ":";
        for (const PlannedRename& r : map.renames)
            text += " " + r.oldname + "->" + r.newname + " " + size_text(r.width, r.height);
        text += "\n";
    }
    return text;
}

}  // namespace

// Each case goes through the whole chain, from scan to clashes to plan, and both halves of the
// result are compared: the renames, and the uses the plan could not move. A case with an empty
// left text thus also proves that nothing was given up silently.
TEST(ScanPlan, GroupsNewNamesAndLeftUses)
{
    struct Case {
        const char* why;
        std::vector<Map> maps;  // in scan order
        const char* plan;
        const char* left;  // "map \"name\": why" per line
    };
    // In the first case 64x64 was met first and keeps wall1; 32x32 becomes wall2 in both maps that
    // use it and 16x16 becomes wall3. In the third, the unread a.bsp agrees with b.bsp's picture
    // 7, which then stands for the group, so picture 8 in c.bsp has to move while the unread d.bsp
    // stays. New names are as long as the old ones: wall1 gives wall2, and +0slip gives +0sli1.
    const Case cases[] = {
        {"the first map's size keeps the name; each other size gets a name of its own",
         {{"a.bsp", "", {{"wall1", 64, 64}}},
          {"p.pak", "maps/b.bsp", {{"wall1", 32, 32}}},
          {"c.bsp", "", {{"wall1", 64, 64}}},
          {"p.pak", "maps/d.bsp", {{"wall1", 16, 16}}},
          {"e.bsp", "", {{"wall1", 32, 32}}}},
         "p.pak(maps/b.bsp): wall1->wall2 32x32\n"
         "p.pak(maps/d.bsp): wall1->wall3 16x16\n"
         "e.bsp: wall1->wall2 32x32\n",
         ""},
        {"pictures of one size are grouped like sizes",
         {{"a.bsp", "", {{"wall1", 64, 64, 7}}},
          {"b.bsp", "", {{"wall1", 64, 64, 8}}},
          {"c.bsp", "", {{"wall1", 64, 64, 7}}},
          {"d.bsp", "", {{"wall1", 32, 32, 9}}},
          {"e.bsp", "", {{"wall1", 64, 64, 8}}}},
         "b.bsp: wall1->wall2 64x64\nd.bsp: wall1->wall3 32x32\ne.bsp: wall1->wall2 64x64\n",
         ""},
        {"a picture that was not read agrees with any; the group holds to the first one read",
         {{"a.bsp", "", {{"wall1", 64, 64}}},
          {"b.bsp", "", {{"wall1", 64, 64, 7}}},
          {"c.bsp", "", {{"wall1", 64, 64, 8}}},
          {"d.bsp", "", {{"wall1", 64, 64}}}},
         "c.bsp: wall1->wall2 64x64\n",
         ""},
        {"sky names are no clash; other spellings are",
         {{"a.bsp", "", {{"sky4", 64, 32}, {"SKY9", 64, 32}}}, {"b.bsp", "", {{"SKY9", 8, 8}, {"sky4", 128, 64}}}},
         "b.bsp: SKY9->SKY1 8x8\n",
         ""},
        {"two clashes in one map, in name order; a name in use in another case is skipped",
         {{"a.bsp", "", {{"wall1", 64, 64}, {"Sky4", 64, 32}, {"WALL2", 8, 8}}},
          {"b.bsp", "", {{"wall1", 32, 32}, {"Sky4", 128, 64}}}},
         "b.bsp: Sky4->Sky1 128x64 wall1->wall3 32x32\n",
         ""},
        {"an animation moves all its frames in a map to one stem, also the frames that agree",
         {{"a.bsp", "", {{"+0slip", 64, 64}, {"+1slip", 64, 64}}},
          {"b.bsp", "", {{"+0slip", 32, 32}, {"+1slip", 64, 64}, {"+aslip", 64, 64}, {"slip1", 9, 9}}}},
         "b.bsp: +0slip->+0sli1 32x32 +1slip->+1sli1 64x64 +aslip->+asli1 64x64\n",
         ""},
        {"a frame with another picture moves its whole animation",
         {{"a.bsp", "", {{"+0slip", 64, 64, 1}, {"+1slip", 64, 64, 2}}},
          {"b.bsp", "", {{"+0slip", 64, 64, 1}, {"+1slip", 64, 64, 3}}}},
         "b.bsp: +0slip->+0sli1 64x64 +1slip->+1sli1 64x64\n",
         ""},
        {"maps that agree on the frames they share are one group",
         {{"a.bsp", "", {{"+0slip", 64, 64}, {"+1slip", 64, 64}}},
          {"b.bsp", "", {{"+0slip", 32, 32}}},
          {"c.bsp", "", {{"+1slip", 16, 16}, {"+0slip", 32, 32}}},
          {"d.bsp", "", {{"+1slip", 64, 64}}}},
         "b.bsp: +0slip->+0sli1 32x32\nc.bsp: +0slip->+0sli1 32x32 +1slip->+1sli1 16x16\n",
         ""},
        {"members named alike in one archive are one map to the renamer, which can not part them",
         {{"p.pak", "maps/a.bsp", {{"wall1", 64, 64}}},
          {"p.pak", "MAPS/A.BSP", {{"wall1", 32, 32}}},
          {"x.bsp", "", {{"wall1", 32, 32}}}},
         "",
         "p.pak(maps/a.bsp) \"wall1\": the archive's members of this name (one line renames them all) use it with "
         "two sizes\n"},
        {"two members of one name with two pictures",
         {{"p.pak", "maps/a.bsp", {{"wall1", 64, 64, 1}}},
          {"p.pak", "maps/a.bsp", {{"wall1", 64, 64, 2}}},
          {"x.bsp", "", {{"wall1", 32, 32}}}},
         "",
         "p.pak(maps/a.bsp) \"wall1\": the archive's members of this name (one line renames them all) use it with "
         "two pictures\n"},
        {"one map with two pictures of a name",
         {{"a.bsp", "", {{"wall1", 64, 64, 1}}}, {"b.bsp", "", {{"wall1", 64, 64, 2}, {"wall1", 64, 64, 3}}}},
         "",
         "b.bsp \"wall1\": the map uses it with two pictures\n"},
        {"a second size in one map outweighs its pictures; an unread picture beside two read ones does not hide them",
         {{"a.bsp", "", {{"wall1", 8, 8}}},
          {"b.bsp", "", {{"wall1", 64, 64}, {"wall1", 64, 64, 2}, {"wall1", 32, 32}}},
          {"c.bsp", "", {{"wall1", 64, 64, 3}, {"wall1", 64, 64}, {"wall1", 64, 64, 2}}},
          {"d.bsp", "", {{"wall1", 64, 64, 4}}}},
         "d.bsp: wall1->wall2 64x64\n",
         "b.bsp \"wall1\": the map uses it with two sizes\n"
         "c.bsp \"wall1\": the map uses it with two pictures\n"},
        {"the renamer would take a name in another case that comes first; after it, the undo would refuse it",
         {{"a.bsp", "", {{"wall1", 64, 64}}},
          {"b.bsp", "", {{"Wall1", 8, 8}, {"wall1", 32, 32}}},
          {"c.bsp", "", {{"wall1", 32, 32}, {"WALL1", 8, 8}}},
          {"d.bsp", "", {{"wall1", 32, 32}}}},
         "d.bsp: wall1->wall2 32x32\n",
         "b.bsp \"wall1\": the map holds it more than once, or also in another case\n"
         "c.bsp \"wall1\": the map holds it more than once, or also in another case\n"},
        {"a map that holds the very name twice can not be renamed exactly; another case elsewhere in it counts too",
         {{"a.bsp", "", {{"wall1", 64, 64}, {"+0slip", 8, 8}}},
          {"b.bsp", "", {{"wall1", 32, 32}, {"floor", 8, 8}, {"wall1", 32, 32}}},
          {"c.bsp", "", {{"+0SLIP", 4, 4}, {"wall1", 32, 32}, {"+0slip", 16, 16}}}},
         "c.bsp: wall1->wall2 32x32\n",
         "b.bsp \"wall1\": the map holds it more than once, or also in another case\n"
         "c.bsp \"+0slip\": the map holds it more than once, or also in another case\n"},
        {"names that do not fit a configuration line",
         {{"a.bsp", "", {{"my tex", 64, 64}, {"wall1", 64, 64}, {"abcdefghijklmnop", 1, 1}}},
          {"my map.bsp", "", {{"wall1", 32, 32}}},
          {"b.bsp", "", {{"my tex", 32, 32}, {"abcdefghijklmnop", 2, 2}}}},
         "",
         "b.bsp \"abcdefghijklmnop\": the name can not be written in a configuration\n"
         "b.bsp \"my tex\": the name can not be written in a configuration\n"
         "my map.bsp \"wall1\": the map's name can not be written in a configuration\n"},
        {"no room for a number",
         {{"a.bsp", "", {{"Sky", 64, 64}}}, {"b.bsp", "", {{"Sky", 32, 32}}}},
         "",
         "b.bsp \"Sky\": no free new name fits in its length\n"},
        {"a BSP2 map, which mipshift can not edit, keeps its name even when named last",
         {{"a.bsp", "", {{"wall1", 64, 64}}}, {"b2.bsp", "", {{"wall1", 32, 32}}, MapSource::bsp2}},
         "a.bsp: wall1->wall2 64x64\n",
         ""},
        {"a clash between two BSP2 maps can only be fixed in one of them: said so",
         {{"a2.bsp", "", {{"wall1", 64, 64}}, MapSource::bsp2}, {"b2.bsp", "", {{"wall1", 32, 32}}, MapSource::bsp2}},
         "",
         "b2.bsp \"wall1\": mipshift can not rename textures in BSP2 maps\n"},
        {"a tool texture that only differs in picture is left alone; one of another size is renamed",
         {{"a.bsp", "", {{"skip", 64, 64, 1}, {"CLIP", 16, 16, 1}}},
          {"b.bsp", "", {{"skip", 64, 64, 2}, {"CLIP", 16, 16, 2}}},
          {"c.bsp", "", {{"skip", 32, 32, 3}, {"CLIP", 16, 16, 3}}}},
         "c.bsp: skip->ski1 32x32\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Made before the scan data and the plan so that anything they print is caught, and made
        // anew in each round so that one case's output can not fail the next.
        ConsoleCapture capture;
        const ScanData data = scan_of(c.maps);
        // The clashes hold indexes into data.maps, so the plan must be given the same data they
        // were found in.
        const RenamePlan plan = plan_renames(data, find_clashes(data));
        EXPECT_EQ(describe(plan), c.plan);
        std::string left;
        // The expected order is not scan order. In the case with the unfit names, my map.bsp is
        // scanned before b.bsp, yet both rows of b.bsp come first, sorted by texture name.
        for (const LeftUse& use : plan.left)
            left += map_label(data.maps[use.map]) + " \"" + use.name + "\": " + left_reason_text(use.why) + "\n";
        EXPECT_EQ(left, c.left);
        // The two streams are joined, so the text is empty only if neither received anything.
        EXPECT_EQ(capture.err() + capture.out(), "") << "the planner prints nothing";
    }
}

// Two scans: the first does not know the size of the game's conback, the second does. In the
// first, the crosshair in b.bsp has no picture that was read and makes no clash; in the second,
// one of the same size with a read picture does.
TEST(ScanPlan, TheEnginesOwnTexturesKeepTheirNames)
{
    // A map's "charset" is never shown (the engine's console font is loaded
    // first): at another size it stops the engine, at 128x128 the font shows
    // on the wall. Both are renamed; "Charset" is another name. Without a
    // scanned gfx/conback.lmp, any "conback" clashes; with one, its size counts.
    ScanData data = scan_of({{"a.bsp", "", {{"charset", 64, 64, 1}, {"conback", 320, 200, 1}}},
                             {"b.bsp", "", {{"charset", 128, 128, 2}, {"crosshair", 8, 8}}},
                             {"c.bsp", "", {{"charset", 64, 64, 1}}},
                             {"d.bsp", "", {{"Charset", 16, 16, 1}}}});
    // Has to run after the maps are in and before the clashes are looked for. Without it, conback
    // would have a single user and no clash at all, and one of the charset sizes would keep its
    // name.
    add_engine_textures(data);
    std::vector<Clash> clashes = find_clashes(data);
    // Stops the test here on a wrong count, as the next lines index both clashes.
    ASSERT_EQ(clashes.size(), 2u);
    EXPECT_TRUE(clashes[0].by_size()) << clashes[0].name;
    EXPECT_TRUE(clashes[1].by_size()) << clashes[1].name;
    // No map keeps charset, not even b.bsp with the engine's own 128x128, because its picture is
    // another one. The 64x64 group of a.bsp and c.bsp shares charse1, and b.bsp gets charse2.
    EXPECT_EQ(describe(plan_renames(data, clashes)),
              "a.bsp: charset->charse1 64x64 conback->conbac1 320x200\n"
              "b.bsp: charset->charse2 128x128\n"
              "c.bsp: charset->charse1 64x64\n");

    // The engine is a user of its names beside the maps, never one of them:
    // no row lists it among its maps, and it stands first.
    for (const Clash& clash : clashes) {
        SCOPED_TRACE(clash.name);
        // Has to stop the test when it fails, since front() on an empty vector is undefined.
        ASSERT_FALSE(clash.sizes.empty());
        EXPECT_TRUE(clash.sizes.front().engine) << "the engine's size comes first";
        for (const SizeGroup& size : clash.sizes) {
            // An engine user listed among the maps would need an index past the last real one, and
            // later lookups in data.maps would run out of range.
            for (const std::size_t map : size.maps)
                EXPECT_LT(map, data.maps.size());
            // Checks both directions: the engine's group holds no map, and a group that is not the
            // engine's holds at least one.
            for (const PictureGroup& picture : size.pictures)
                EXPECT_EQ(picture.engine, picture.maps.empty()) << "the engine's picture is like no map's";
        }
    }

    ScanData sized = scan_of({{"a.bsp", "", {{"conback", 320, 200, 1}, {"crosshair", 8, 8, 1}}}});
    // The three conback fields are set before the engine's textures are added, so that the
    // engine's conback enters the comparison with a known size.
    sized.conback_known = true;
    sized.conback_width = 320;
    sized.conback_height = 200;
    add_engine_textures(sized);
    clashes = find_clashes(sized);
    ASSERT_EQ(clashes.size(), 2u);
    // The map's 320x200 equals the game's 320x200, so only the picture is left to differ. The
    // clash remains, and the map is still renamed below.
    EXPECT_FALSE(clashes[0].by_size()) << "the game's own size: the wrong picture";
    EXPECT_EQ(describe(plan_renames(sized, clashes)), "a.bsp: conback->conbac1 320x200 crosshair->crosshai1 8x8\n");
}

// Here the maps that can not be edited meet names that belong to the engine. Elsewhere such a map
// keeps a clashing name and the others move; against the engine it loses that precedence and is
// reported as left.
TEST(ScanPlan, TheEngineKeepsItsNamesBeforeMapsMipshiftCanNotEdit)
{
    // A BSP2 map that uses an engine's name at another size is left, as
    // mipshift can not edit it; the engine, loaded first, keeps the name,
    // and nothing the plan leaves points at it. A version-29 map takes the
    // next new name.
    ScanData data = scan_of({{"b.bsp", "", {{"charset", 32, 32, 3}}},
                             {"a2.bsp", "", {{"charset", 64, 64, 2}, {"wall1", 16, 16}}, MapSource::bsp2},
                             {"c2.bsp", "", {{"crosshair", 8, 8, 4}}, MapSource::overlapping}});
    add_engine_textures(data);
    const std::vector<Clash> clashes = find_clashes(data);
    const RenamePlan plan = plan_renames(data, clashes);
    // The number 1 is skipped although no map is renamed to charse1: the only rename in this plan
    // is to charse2. The wall1 of a2.bsp has no other user and appears nowhere.
    EXPECT_EQ(describe(plan), "b.bsp: charset->charse2 32x32\n");
    std::string left;
    for (const LeftUse& use : plan.left) {
        // Guards the lookup on the next line, and shows that the engine is never reported as a use
        // that was left.
        ASSERT_LT(use.map, data.maps.size());
        left += map_label(data.maps[use.map]) + " \"" + use.name + "\": " + left_reason_text(use.why) + "\n";
    }
    EXPECT_EQ(left,
              "a2.bsp \"charset\": mipshift can not rename textures in BSP2 maps\n"
              "c2.bsp \"crosshair\": its texture headers share bytes with what leads to them, another header or "
              "another member of its archive\n");

    // The findings: the engine's variant first and apart from the maps; each map's fate by its own index.
    Findings found = build_findings(data, clashes);
    EXPECT_EQ(found.maps, 3u);
    // Counts the uses in the maps: one in b.bsp, two in a2.bsp and one in c2.bsp. The textures
    // added for the engine are not counted.
    EXPECT_EQ(found.textures, 4u);
    // The findings are built from the clashes alone; this adds the fates afterwards, so the checks
    // on fates below need it to have run.
    add_plan(found, plan);
    for (const FindingEntry& entry : found.entries) {
        SCOPED_TRACE(entry.frames.front().name);
        // Something can only clash with something else, so an entry has two variants or more. The
        // check also protects the front() calls that follow.
        ASSERT_GE(entry.variants.size(), 2u);
        EXPECT_TRUE(entry.variants.front().engine);
        EXPECT_TRUE(entry.variants.front().maps.empty());
        EXPECT_TRUE(entry.variants.front().fates.empty()) << "the engine has no fate: it keeps its names";
        for (std::size_t v = 1; v < entry.variants.size(); ++v)
            EXPECT_FALSE(entry.variants[v].engine);
    }
}

namespace {

// Each clash's groups in one line: "name: WxH a b (#1 a) (#2 b) (unread c) | ...",
// maps by their files, pictures by their hashes.
std::string groups_text(const ScanData& data, const std::vector<Clash>& clashes)
{
    // Puts a space before each file and returns nothing for an empty list, so the callers need no
    // separators of their own.
    const auto maps_text = [&](const std::vector<std::size_t>& maps) {
        std::string text;
        for (const std::size_t map : maps)
            text += " " + data.maps[map].file;
        return text;
    };
    std::string text;
    for (const Clash& clash : clashes) {
        text += clash.name + ":";
        for (const SizeGroup& size : clash.sizes) {
            text += " " + size_text(size.width, size.height) + maps_text(size.maps);
            // A size whose uses show a single picture has no picture groups, so this loop then
            // adds nothing.
            for (const PictureGroup& picture : size.pictures)
                text += " (#" + std::to_string(picture.picture) + maps_text(picture.maps) + ")";
            // The list of unread uses is filled only beside pictures that differ. In the first
            // case below no picture at all was read, and still no unread part is expected.
            if (!size.unread.empty())
                text += " (unread" + maps_text(size.unread) + ")";
            text += " |";
        }
        text += "\n";
    }
    return text;
}

}  // namespace

// The groups of a clashing name: sizes and, within a size, pictures in the
// order first met, each map once per group, the same picture at two sizes in
// two groups, and a picture that was not read apart from the pictures.
TEST(ScanModel, ClashGroupsBySizeAndPicture)
{
    struct Case {
        const char* why;
        std::vector<Map> maps;
        const char* groups;
    };
    // In the second case picture 7 appears at 16x16 in a and d, and at 32x32 in b and d. Only
    // 16x16 is split, into 7 and 9 with e as unread, because 32x32 has one picture. Map d stands
    // under both sizes, as it uses both.
    const Case cases[] = {
        {"sizes in the order first met, a map listed once however often it uses one",
         {{"a", "", {{"+0lava", 64, 64}, {"+0lava", 64, 64}}},
          {"b", "", {{"+0lava", 32, 32}}},
          {"c", "", {{"+0lava", 64, 64}}},
          {"d", "", {{"+0lava", 64, 32}}},
          {"e", "", {{"+0lava", 32, 64}, {"+0lava", 32, 32}}}},
         "+0lava: 64x64 a c | 32x32 b e | 64x32 d | 32x64 e |\n"},
        {"pictures grouped within their own size, one picture at a size no picture group",
         {{"a", "", {{"+0lava", 16, 16, 7}}},
          {"b", "", {{"+0lava", 32, 32, 7}}},
          {"c", "", {{"+0lava", 16, 16, 9}}},
          {"d", "", {{"+0lava", 16, 16, 7}, {"+0lava", 32, 32, 7}}},
          {"e", "", {{"+0lava", 16, 16}}},
          {"f", "", {{"+0lava", 16, 16, 9}}}},
         "+0lava: 16x16 a c d e f (#7 a d) (#9 c f) (unread e) | 32x32 b d |\n"},
        {"each name its own groups, sizes interleaved across many maps",
         {{"a", "", {{"+0lava", 8, 8, 1}, {"+1lava", 8, 8, 1}}},
          {"b", "", {{"+0lava", 16, 8, 2}, {"+1lava", 8, 16, 2}}},
          {"c", "", {{"+1lava", 8, 8, 3}, {"+0lava", 8, 16, 3}}},
          {"d", "", {{"+0lava", 16, 8, 4}, {"+1lava", 8, 8, 1}}},
          {"e", "", {{"+0lava", 8, 8, 5}, {"+1lava", 8, 16, 2}}}},
         "+0lava: 8x8 a e (#1 a) (#5 e) | 16x8 b d (#2 b) (#4 d) | 8x16 c |\n"
         "+1lava: 8x8 a c d (#1 a d) (#3 c) | 8x16 b e |\n"},
    };
    for (const Case& c : cases) {
        const ScanData data = scan_of(c.maps);
        // One string holds every clash of the case, so a missing or extra clash or a changed order
        // fails as well as a wrong group.
        EXPECT_EQ(groups_text(data, find_clashes(data)), c.groups) << c.why;
    }
}

namespace {

// An entry of the model in one line: its names, what it does, and each
// variant as "[maps] rows -> fates".
std::string describe(const ScanData& data, const FindingEntry& entry)
{
    // Indexed by the numeric value of the entry's consequence, so the order here must follow that
    // of the enumeration. Reordering either one would swap the words without a compile error.
    static const char* const consequences[] = {"stops", "wrong picture", "harmless"};
    std::string text;
    for (const FindingFrame& frame : entry.frames)
        text += frame.name + " ";
    text += std::string(consequences[int(entry.consequence)]) + ":";
    for (const FindingVariant& variant : entry.variants) {
        text += " [";
        if (variant.engine)
            text += "engine";
        // The opening bracket as last character tells that no map was written yet, which keeps a
        // space from following it.
        for (const std::size_t map : variant.maps)
            text += (text.back() == '[' ? "" : " ") + map_label(data.maps[map]);
        text += "]";
        for (std::size_t f = 0; f < entry.frames.size(); ++f) {
            // A negative row means that the variant's maps do not have this frame. For e.bsp,
            // which has +0lava but not +1lava, only one size is written. The test must come before
            // the cast, which would turn -1 into a huge index.
            if (variant.rows[std::size_t(f)] < 0)
                continue;
            // Row numbers count within one frame, so variant.rows[f] is valid only for the rows of
            // frame f.
            const FindingRow& row = entry.frames[f].rows[std::size_t(variant.rows[f])];
            // The picture is a small number given within the entry, not the hash from the scan:
            // the clip pictures 3 and 4 are written as 1 and 2. Zero stands for no number and is
            // not written.
            text += " " + (row.size_known ? size_text(row.width, row.height) : "?") +
                    (row.picture > 0 ? "#" + std::to_string(row.picture) : "");
        }
        // Fates run parallel to the variant's maps, one for each, which is why two maps that move
        // to the same name show that name twice.
        for (const MapFate& fate : variant.fates) {
            if (fate.kind == MapFate::renamed) {
                text += " ->";
                for (const std::string& name : fate.new_names)
                    text += " " + name;
            }
            // A renamed map was already written above, and a kind other than these adds nothing.
            text += fate.kind == MapFate::keeps ? " keeps" : fate.kind == MapFate::left ? " left" : "";
        }
    }
    return text;
}

}  // namespace

// The model of a small scan: an animation as one entry, each variant with
// the maps that agree on every frame, the engine's textures as a variant of
// their own, and with the plan each map's fate and what was left.
TEST(ScanModel, EntriesVariantsAndThePlanOfEachMap)
{
    // For wall1 the first size does not win: d.bsp is a BSP2 map and can not be edited, so its
    // 32x32 keeps the name, b.bsp keeps it too, and a.bsp and c.bsp move to wall2. In e.bsp the
    // neighbouring Wall1 prevents an exact rename, so it is left.
    ScanData data = scan_of({{"a.bsp", "", {{"wall1", 64, 64}, {"+0lava", 16, 16, 1}, {"+1lava", 16, 16, 1}}},
                             {"b.bsp", "", {{"wall1", 32, 32}, {"+0lava", 16, 16, 2}, {"+1lava", 16, 16, 2}}},
                             {"c.bsp", "", {{"wall1", 64, 64}, {"charset", 64, 64}, {"clip", 16, 16, 3}}},
                             {"d.bsp", "", {{"wall1", 32, 32}, {"clip", 16, 16, 4}}, MapSource::bsp2},
                             {"e.bsp", "", {{"+0lava", 16, 16, 2}, {"Wall1", 8, 8}, {"wall1", 8, 8}}}});
    add_engine_textures(data);
    const std::vector<Clash> clashes = find_clashes(data);
    Findings found = build_findings(data, clashes);
    EXPECT_EQ(found.maps, 5u);
    // The sum of the texture lists above, 3 + 3 + 3 + 2 + 3, again without the engine's own.
    EXPECT_EQ(found.textures, 14u);
    // Counted by entry, not by name: charset and wall1 stop the engine, the two lava frames count
    // once as a wrong picture, and clip is the harmless one.
    EXPECT_EQ(found.counts.stopping, 2u);
    EXPECT_EQ(found.counts.pictures, 1u);
    EXPECT_EQ(found.counts.harmless, 1u);
    // Must be checked before add_plan, which changes the findings in place.
    EXPECT_FALSE(found.planned);

    const RenamePlan plan = plan_renames(data, clashes);
    add_plan(found, plan);
    std::vector<std::string> entries;
    for (const FindingEntry& entry : found.entries)
        entries.push_back(describe(data, entry));
    const std::vector<std::string> expected = {
        "+0lava +1lava wrong picture: [a.bsp] 16x16#1 16x16#1 keeps [b.bsp] 16x16#2 16x16#2 -> +0lav1 +1lav1"
        " [e.bsp] 16x16#2 -> +0lav1",
        "charset stops: [engine] 128x128 [c.bsp] 64x64 -> charse1",
        "clip harmless: [c.bsp] 16x16#1 [d.bsp] 16x16#2",
        "wall1 stops: [a.bsp c.bsp] 64x64 -> wall2 -> wall2 [b.bsp d.bsp] 32x32 keeps keeps [e.bsp] 8x8 left",
    };
    // Comparing whole vectors also checks the number of entries and their order by name.
    EXPECT_EQ(entries, expected);
    // Stops before left[0] is read if nothing was left. Only e.bsp is expected: d.bsp can not be
    // edited either, but it keeps its name and so has nothing to report.
    ASSERT_EQ(found.left.size(), 1u);
    EXPECT_EQ(left_text(map_label(data.maps[found.left[0].map]), found.left[0].name, found.left[0].why),
              "e.bsp: can not rename \"wall1\": the map holds it more than once, or also in another case");
    // The five maps are loose files, with no archive member among them.
    EXPECT_TRUE(found.archives.empty());
}

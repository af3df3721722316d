// Which maps keep a clashing name, what the others rename it to, and the
// clashes that no configuration line could remove.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/clash_finder.h"
#include "scan/rename_plan.h"
#include "support/console_capture.h"

namespace {

ScanImage map_of(const std::string& file, const std::string& member, const std::vector<ScanTexture>& textures)
{
    return {file, member, textures};
}

// "label: old->new WxH, ..." per planned map, one per line.
std::string describe(const RenamePlan& plan)
{
    std::string text;
    for (const MapPlan& map : plan.maps) {
        text += image_label({map.file, map.member, {}}) + ":";
        for (const PlannedRename& r : map.renames)
            text += " " + r.oldname + "->" + r.newname + " " + std::to_string(r.width) + "x" +
                    std::to_string(r.height);
        text += "\n";
    }
    return text;
}

}  // namespace

TEST(ScanPlan, GroupsNewNamesAndObstacles)
{
    struct Case {
        const char* why;
        std::vector<ScanImage> images;  // in scan order
        const char* plan;
        const char* warnings;
        int unfixed;
    };
    const Case cases[] = {
        {"the first map's size keeps the name; each other size gets a name of its own",
         {map_of("a.bsp", "", {{"wall1", 64, 64}}), map_of("p.pak", "maps/b.bsp", {{"wall1", 32, 32}}),
          map_of("c.bsp", "", {{"wall1", 64, 64}}), map_of("p.pak", "maps/d.bsp", {{"wall1", 16, 16}}),
          map_of("e.bsp", "", {{"wall1", 32, 32}})},
         "p.pak(maps/b.bsp): wall1->wall2 32x32\n"
         "p.pak(maps/d.bsp): wall1->wall3 16x16\n"
         "e.bsp: wall1->wall2 32x32\n",
         "", 0},
        {"two clashes in one map, in name order; a name in use in another case is skipped",
         {map_of("a.bsp", "", {{"wall1", 64, 64}, {"sky4", 64, 32}, {"WALL2", 8, 8}}),
          map_of("b.bsp", "", {{"wall1", 32, 32}, {"sky4", 128, 64}})},
         "b.bsp: sky4->sky1 128x64 wall1->wall3 32x32\n", "", 0},
        {"an animation moves all its frames in a map to one stem, also the frames that agree",
         {map_of("a.bsp", "", {{"+0slip", 64, 64}, {"+1slip", 64, 64}}),
          map_of("b.bsp", "", {{"+0slip", 32, 32}, {"+1slip", 64, 64}, {"+aslip", 64, 64}, {"slip1", 9, 9}})},
         "b.bsp: +0slip->+0sli1 32x32 +1slip->+1sli1 64x64 +aslip->+asli1 64x64\n", "", 0},
        {"maps that agree on the frames they share are one group",
         {map_of("a.bsp", "", {{"+0slip", 64, 64}, {"+1slip", 64, 64}}),
          map_of("b.bsp", "", {{"+0slip", 32, 32}}),
          map_of("c.bsp", "", {{"+1slip", 16, 16}, {"+0slip", 32, 32}}),
          map_of("d.bsp", "", {{"+1slip", 64, 64}})},
         "b.bsp: +0slip->+0sli1 32x32\nc.bsp: +0slip->+0sli1 32x32 +1slip->+1sli1 16x16\n", "", 0},
        {"members named alike in one archive are one map to the renamer, which can not part them",
         {map_of("p.pak", "maps/a.bsp", {{"wall1", 64, 64}}), map_of("p.pak", "MAPS/A.BSP", {{"wall1", 32, 32}}),
          map_of("x.bsp", "", {{"wall1", 32, 32}})},
         "", "Warning: p.pak(maps/a.bsp): can not rename \"wall1\": the map uses it with two sizes\n", 1},
        {"the renamer would take a name in another case that comes first; one after it does no harm",
         {map_of("a.bsp", "", {{"wall1", 64, 64}}), map_of("b.bsp", "", {{"Wall1", 8, 8}, {"wall1", 32, 32}}),
          map_of("c.bsp", "", {{"wall1", 32, 32}, {"WALL1", 8, 8}})},
         "c.bsp: wall1->wall2 32x32\n",
         "Warning: b.bsp: can not rename \"wall1\": the map holds it more than once, or also in another case "
         "before it\n",
         1},
        {"names that do not fit a configuration line",
         {map_of("a.bsp", "", {{"my tex", 64, 64}, {"wall1", 64, 64}, {"abcdefghijklmnop", 1, 1}}),
          map_of("my map.bsp", "", {{"wall1", 32, 32}}),
          map_of("b.bsp", "", {{"my tex", 32, 32}, {"abcdefghijklmnop", 2, 2}})},
         "",
         "Warning: b.bsp: can not rename \"abcdefghijklmnop\": the name can not be written in a configuration\n"
         "Warning: b.bsp: can not rename \"my tex\": the name can not be written in a configuration\n"
         "Warning: my map.bsp: can not rename \"wall1\": the map's name can not be written in a configuration\n",
         3},
        {"no room for a number",
         {map_of("a.bsp", "", {{"sky", 64, 64}}), map_of("b.bsp", "", {{"sky", 32, 32}})},
         "", "Warning: b.bsp: can not rename \"sky\": no free new name fits in its length\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ConsoleCapture capture;
        const RenamePlan plan = plan_renames(c.images, find_clashes(c.images));
        EXPECT_EQ(describe(plan), c.plan);
        EXPECT_EQ(capture.err(), c.warnings);
        EXPECT_EQ(plan.unfixed, c.unfixed);
    }
}

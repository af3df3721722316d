// Which files are replacement textures for which names and maps, the copy
// that keeps one under a new name, and new names that avoid them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scan/clash/clash_finder.h"
#include "scan/clash/findings.h"
#include "scan/clash/name_generator.h"
#include "scan/plan/plan_findings.h"
#include "scan/plan/rename_plan.h"
#include "scan/read/replacement_textures.h"

namespace {

// "name@map part" per name, "name" alone for every map's picture; joined by ", ".
std::string describe(const std::vector<ReplacementName>& names)
{
    std::string text;
    for (const ReplacementName& name : names) {
        text += text.empty() ? "" : ", ";
        text += name.texture;
        if (!name.map.empty())
            text += "@" + name.map;
        if (name.part == ReplacementPart::glow)
            text += " glow";
        if (name.part == ReplacementPart::luma)
            text += " luma";
    }
    return text;
}

}  // namespace

TEST(ScanReplacements, WhichPathsReplaceWhichNames)
{
    struct Case {
        const char* path;
        bool member;
        const char* names;
        const char* copy;  // the first name's copy as "wall4"; "" when there is none
    };
    const Case cases[] = {
        // Every extension the engines load, in any case; no other.
        {"textures/wall1.tga", true, "wall1", "textures/wall4.tga"},
        {"textures/Wall1.PNG", true, "wall1", "textures/wall4.PNG"},
        {"textures/wall1.jpg", true, "wall1", "textures/wall4.jpg"},
        {"textures/wall1.pcx", true, "wall1", "textures/wall4.pcx"},
        {"textures/wall1.dds", true, "wall1", "textures/wall4.dds"},
        {"textures/wall1.bmp", true, "", ""},
        {"textures/wall1", true, "", ""},
        {"textures/.tga", true, "", ""},
        // ezQuake's folder for brush models counts for every map; any other
        // folder is the one map of its name.
        {"TEXTURES/bmodels/wall1.tga", true, "wall1", "TEXTURES/bmodels/wall4.tga"},
        {"textures/E1M1/wall1.tga", true, "wall1@e1m1", "textures/E1M1/wall4.tga"},
        // A member is read from the game folder's root; a loose file's game folder is unknown.
        {"gfx/textures/wall1.tga", true, "", ""},
        {"textures/e1m1/sub/wall1.tga", true, "", ""},
        {"quake/id1/textures/wall1.tga", false, "wall1", "quake/id1/textures/wall4.tga"},
        {"quake\\id1\\textures\\e1m1\\wall1.tga", false, "wall1@e1m1", "quake\\id1\\textures\\e1m1\\wall4.tga"},
        {"quake/id1/textures/bmodels/wall1.tga", false, "wall1", "quake/id1/textures/bmodels/wall4.tga"},
        {"quake/id1/gfx/wall1.tga", false, "", ""},
        {"quake/id1/textures/e1m1/sub/wall1.tga", false, "", ""},
        // A liquid's "*" is "#" in a file name; the copy writes it so again.
        {"textures/#water.tga", true, "*water", "textures/wall4.tga"},
        // The bright parts belong to their name, and are also the picture of
        // a texture of the whole name; the copy keeps the suffix.
        {"textures/wall1_glow.tga", true, "wall1 glow, wall1_glow", "textures/wall4_glow.tga"},
        {"textures/e1m1/#lava1_LUMA.png", true, "*lava1@e1m1 luma, *lava1_luma@e1m1", "textures/e1m1/wall4_LUMA.png"},
        {"textures/_glow.tga", true, "_glow", "textures/wall4.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<ReplacementName> names = replacement_names(c.path, c.member);
        EXPECT_EQ(describe(names), c.names);
        if (!names.empty()) {
            EXPECT_EQ(replacement_copy_path(c.path, names.front(), "wall4"), c.copy);
        }
    }
    EXPECT_EQ(
        replacement_copy_path("textures/#water.tga", replacement_names("textures/#water.tga", true).front(), "*wate1"),
        "textures/#wate1.tga");

    EXPECT_EQ(replacement_map_name("maps/E1M1.bsp"), "e1m1");
    EXPECT_EQ(replacement_map_name("quake\\id1\\maps\\start.BSP"), "start");
    EXPECT_EQ(replacement_map_name("custom.bsp"), "custom");
}

TEST(ScanReplacements, IndexFindsEveryMapsFilesAndTheMapsOwn)
{
    ReplacementIndex index;
    index.add("id1/textures/wall1.tga", false, 0);
    index.add("textures/e1m1/WALL1_glow.tga", true, 1);
    index.add("textures/e1m2/door.tga", true, 2);
    const auto ids = [&](const std::string& texture, const std::string& map) {
        std::string text;
        for (const ReplacementIndex::Hit& hit : index.files_of(texture, map))
            text += std::to_string(hit.id);
        return text;
    };
    EXPECT_EQ(ids("Wall1", "e1m1"), "01") << "every map's file first, then the map's own";
    EXPECT_EQ(ids("wall1", "e1m2"), "0");
    EXPECT_EQ(ids("door", "e1m2"), "2");
    EXPECT_EQ(ids("door", "e1m1"), "");
    EXPECT_EQ(ids("wall1_glow", "e1m1"), "1") << "the picture of a texture of the whole name";
}

TEST(ScanReplacements, NewNamesAvoidTheReplacementsOfTheMapsThatTakeThem)
{
    NamePool pool;
    pool_add(pool, "wall1");
    pool.names.insert("wall2");  // a replacement for every map
    pool.map_names["e1m1"] = {"wall3", "+0lav1"};
    pool.map_names["e1m2"] = {"wall4"};
    // The lowest free number for the maps that take the name, each search on its own.
    EXPECT_EQ(make_new_name(pool, "wall1", {"e1m1"}), "wall4");
    EXPECT_EQ(make_new_name(pool, "wall1", {"e1m3"}), "wall3") << "e1m1's own replacement is free elsewhere";
    EXPECT_EQ(make_new_name(pool, "wall1", {"e1m1", "e1m2"}), "wall5");
    EXPECT_EQ(make_new_name(pool, "wall1"), "wall6");
    EXPECT_EQ(make_new_name(pool, "wall1", {"e1m2"}), "wall7") << "a number taken once stays taken";
    EXPECT_EQ(make_new_stem(pool, "lava", "01", {"e1m1"}), "lav2") << "+0lav1 stands for e1m1's own frame";
    EXPECT_EQ(make_new_stem(pool, "lava", "01", {"e1m2"}), "lav1");
}

TEST(ScanReplacements, APlanAvoidsThemForEveryMapOfAGroupAndNamesEachCopyOnce)
{
    // b and c agree and take one new name; c's own wall2 keeps it from both,
    // while d may take it. Every renamed map loses the pack's wall1.
    ScanData scan;
    const std::pair<const char*, uint32_t> maps[] = {{"a.bsp", 64}, {"b.bsp", 32}, {"c.bsp", 32}, {"d.bsp", 16}};
    for (const auto& [file, size] : maps) {
        ScannedMap map;
        map.file = std::string("id1/maps/") + file;
        map.textures.push_back(scan.catalog.add("wall1", size, size));
        scan.maps.push_back(map);
    }
    scan.replacements = {{"id1/textures/C/Wall2.tga", ""}, {"id1/pak0.pak", "textures/wall1_glow.tga"}};
    const std::vector<Clash> clashes = find_clashes(scan);
    const RenamePlan plan = plan_renames(scan, clashes);
    std::string text;
    for (const MapPlan& map : plan.maps) {
        for (const PlannedRename& rename : map.renames) {
            text += map.file + ": " + rename.oldname + "->" + rename.newname;
            for (const ReplacementCopy& copy : rename.copies)
                text += " (" + copy.file + "(" + copy.member + ") as " + copy.copy + ")";
            text += "\n";
        }
    }
    EXPECT_EQ(text,
              "id1/maps/b.bsp: wall1->wall3 (id1/pak0.pak(textures/wall1_glow.tga) as id1/textures/wall3_glow.tga)\n"
              "id1/maps/c.bsp: wall1->wall3 (id1/pak0.pak(textures/wall1_glow.tga) as id1/textures/wall3_glow.tga)\n"
              "id1/maps/d.bsp: wall1->wall2 (id1/pak0.pak(textures/wall1_glow.tga) as id1/textures/wall2_glow.tga)\n");

    Findings found = build_findings(scan, clashes);
    add_plan(found, plan);
    ASSERT_EQ(found.lost.size(), 2U);
    EXPECT_EQ(found.lost[0].maps, (std::vector<std::size_t>{1, 2})) << "one copy serves both maps";
    EXPECT_EQ(found.lost[0].copy.copy, "id1/textures/wall3_glow.tga");
    EXPECT_EQ(found.lost[1].maps, (std::vector<std::size_t>{3}));
    EXPECT_EQ(lost_text(found.lost[1].oldname, found.lost[1].newname, found.lost[1].copy),
              "renaming \"wall1\" to \"wall2\" leaves its replacement texture id1/pak0.pak(textures/wall1_glow.tga) "
              "behind; a copy of it as id1/textures/wall2_glow.tga keeps it");
    // Each renamed map's fate carries what it loses; the map that keeps the name loses nothing.
    std::size_t with_copies = 0;
    for (const FindingVariant& variant : found.entries.at(0).variants) {
        for (const MapFate& fate : variant.fates) {
            EXPECT_EQ(fate.copies.size(), fate.kind == MapFate::renamed ? 1U : 0U);
            with_copies += fate.copies.size();
        }
    }
    EXPECT_EQ(with_copies, 3U);
}

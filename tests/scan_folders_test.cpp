// Game folders as the engine reads them: id1 under every mod, the archives it
// loads and the files it finds first, replacement textures of a map's own
// folder and id1 only; -c's kept copies by their bytes; the copies of
// --copy-replacements and their undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "scan/read/game_folders.h"
#include "support/console_capture.h"
#include "support/scan_run.h"
#include "support/scratch.h"

namespace {

bytes text_bytes(const std::string& text)
{
    return bytes(text.begin(), text.end());
}

// A game: id1 with an archive, a loose map and a texture pack; two mods,
// each with a map and textures of its own.
void write_game(const ScratchDir& dir)
{
    dir.write("quake/id1/pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}, {"door", 16, 16}}).data},
                                              {"textures/door.tga", text_bytes("id1 door")}})
                                        .data);
    dir.write("quake/id1/maps/e1m2.bsp", make_bsp({{"floor", 16, 16}}).data);
    dir.write("quake/id1/textures/wall1.tga", std::string("id1 wall1"));
    dir.write("quake/id1/textures/wall2.tga", std::string("id1 wall2"));
    dir.write("quake/moda/maps/a.bsp", make_bsp({{"wall1", 32, 32}, {"door", 8, 8}}).data);
    dir.write("quake/moda/textures/door.tga", std::string("moda door"));
    dir.write("quake/modb/maps/b.bsp", make_bsp({{"wall1", 16, 16}}).data);
    dir.write("quake/modb/textures/wall1.tga", std::string("modb wall1"));
}

// Compared by words: mipscan's width breaks its lines where it must.
bool has(const std::string& text, const std::string& part)
{
    return words(text).find(words(part)) != std::string::npos;
}

}  // namespace

TEST(ScanFolders, GameFolderOfAFile)
{
    struct Case {
        const char* path;
        bool archive;
        const char* folder;
    };
    const Case cases[] = {
        {"quake/modb/maps/b.bsp", false, "quake/modb"},
        {"quake/id1/MAPS/sub/x.bsp", false, "quake/id1"},
        {"quake/modb/pak0.pak", true, "quake/modb"},
        {"downloads/a.bsp", false, "downloads"},
        {"a.bsp", false, "."},
        {"maps/a.bsp", false, "."},
        {"/games/q/id1/pak0.pak", true, "/games/q/id1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game_folder_of(c.path, c.archive), c.folder) << c.path;
    std::size_t root = 0;
    EXPECT_EQ(replacement_folder_of("quake/id1/textures/e1m1/wall1.tga", root), "quake/id1");
    EXPECT_EQ(root, std::string("quake/id1/").size());
    EXPECT_EQ(replacement_folder_of("quake/id1/gfx/wall1.tga", root), "");

    const std::pair<const char*, int> paks[] = {{"pak0.pak", 0}, {"PAK12.Pak", 12}, {"pak01.pak", -1},
                                                {"pak.pak", -1}, {"pakx.pak", -1},  {"mymod.pak", -1}};
    for (const auto& [name, number] : paks)
        EXPECT_EQ(pak_number(name), number) << name;
}

// id1 counts under every mod, named or not; its textures too. A mod's
// renames keep the replacements of its own folder and of id1, copied into
// its own folder; another mod's files count for nothing.
TEST(ScanFolders, ModsSeeId1AndTheirOwnReplacementsOnly)
{
    ScratchDir dir;
    write_game(dir);
    const std::string root = dir.file("quake");
    const WorkingDirectory here(root);
    const ScanRun run = run_scan({"-w", "fix.ini", "moda/maps", "modb/maps"});
    ASSERT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "Also read: id1, the base game, which the engine loads under every mod\n")) << run.out;
    // id1's archive keeps wall1 and door; wall2 stands for id1's file, so
    // no map is renamed to it.
    const std::string config = read_text("fix.ini");
    EXPECT_FALSE(has(config, " wall2 ")) << config;
    EXPECT_TRUE(has(config, "[moda/maps/a.bsp]")) << config;
    // moda loses id1's wall1.tga and its own door.tga, copied into moda;
    // modb loses its own wall1.tga (which stands in front of id1's), never
    // moda's door.tga.
    EXPECT_TRUE(has(config,
                    "leaves its replacement texture id1/textures/wall1.tga behind; a copy of it as "
                    "moda/textures/"))
        << config;
    EXPECT_TRUE(has(config, "leaves its replacement texture moda/textures/door.tga behind")) << config;
    EXPECT_TRUE(has(config,
                    "leaves its replacement texture modb/textures/wall1.tga behind; a copy of it as "
                    "modb/textures/"))
        << config;
    const std::string modb = config.substr(config.find("[modb/maps/b.bsp]"));
    EXPECT_EQ(modb.find("leaves"), modb.rfind("leaves")) << modb;
    EXPECT_FALSE(has(modb, "id1/textures/wall1.tga")) << modb;
    // The report: one line per game folder, with the command that copies.
    EXPECT_TRUE(has(run.err,
                    "Warning: moda: the renames leave 2 replacement textures behind (-v lists them);\n"
                    "after mipshift, this copies them under their new names:\n"
                    "  mipscan --copy-replacements fix.ini moda/maps modb/maps\n"))
        << run.err;
    EXPECT_TRUE(has(run.err, "Warning: modb: the renames leave 1 replacement texture behind")) << run.err;
    // -v keeps the full list.
    const ScanRun every = run_scan({"-v", "moda/maps", "modb/maps"});
    EXPECT_TRUE(has(every.err, "Warning: moda/maps/a.bsp: renaming \"door\"")) << every.err;
}

// Within a game folder the engine loads pak0.pak, pak1.pak, ... while the
// numbers run unbroken, the highest first, then the loose files: what it
// never loads is left out, said once (by name with -v).
TEST(ScanFolders, WhatTheEngineNeverLoadsIsLeftOut)
{
    ScratchDir dir;
    dir.write("quake/id1/pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}}).data},
                                              {"textures/wall1.tga", text_bytes("packed")}})
                                        .data);
    dir.write("quake/id1/pak1.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}}).data}}).data);
    // Shadowed by pak1.pak and pak0.pak; past the gap; of another name.
    dir.write("quake/id1/maps/e1m1.bsp", make_bsp({{"wall1", 32, 32}}).data);
    dir.write("quake/id1/textures/wall1.tga", std::string("loose"));
    dir.write("quake/id1/pak3.pak", make_pak({{"maps/x.bsp", make_bsp({{"wall1", 8, 8}}).data}}).data);
    dir.write("quake/id1/extra.pak", make_pak({{"maps/y.bsp", make_bsp({{"wall1", 4, 4}}).data}}).data);
    // A folder of downloads is no game folder: its archive of any name is read.
    dir.write("downloads/some.pak", make_pak({{"maps/z.bsp", make_bsp({{"floor", 8, 8}}).data}}).data);
    const std::string root = dir.file("quake");
    const WorkingDirectory here(root);

    ScanRun run = run_scan({"id1", "../downloads"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out,
                    "Left out: 5 files that the engine never loads (hidden by a file of its path,\n"
                    "or in an archive it never opens); -v names them\n"))
        << run.out;
    EXPECT_TRUE(has(run.out, "Scanned 3 files: 2 maps")) << run.out;
    EXPECT_TRUE(has(run.out, "No clashing texture names\n")) << run.out;

    run = run_scan({"-v", "id1"});
    const char* const named[] = {
        "Left out, never loaded by the engine: id1/extra.pak\n"
        "  (the engine loads only pak0.pak, pak1.pak, ... while the numbers run unbroken)\n",
        "Left out, never loaded by the engine: id1/pak3.pak\n  (the engine loads only",
        "Left out, never loaded by the engine: id1/pak0.pak(maps/e1m1.bsp)\n"
        "  (id1/pak1.pak(maps/e1m1.bsp) is loaded in its place)\n",
        "Left out, never loaded by the engine: id1/maps/e1m1.bsp\n"
        "  (id1/pak1.pak(maps/e1m1.bsp) is loaded in its place)\n",
        "Left out, never loaded by the engine: id1/textures/wall1.tga\n"
        "  (id1/pak0.pak(textures/wall1.tga) is loaded in its place)\n",
    };
    for (const char* line : named)
        EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
    // An archive named on its own is read whatever its name.
    run = run_scan({"id1/extra.pak", "id1/pak1.pak"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
}

// -c: a file under the new name is the old name's kept copy only with the
// old name's bytes; any other is drawn in its place.
TEST(ScanFolders, CheckTakesACopyByItsBytes)
{
    ScratchDir dir;
    dir.write("game/maps/b.bsp", make_bsp({{"wall1", 16, 16}}).data);
    dir.write("game/textures/wall1.tga", std::string("yellow"));
    dir.write("check.ini", std::string("[game/maps/b.bsp]\nb.bsp wall1 wall2\n"));
    const struct {
        const char* copy;  // the bytes of textures/wall2.tga; nullptr: none
        int status;
        bool drawn;  // the check says the other file would be drawn
        bool left;   // it warns that wall1.tga is left behind
    } cases[] = {{nullptr, 0, false, true}, {"yellow", 0, false, false}, {"green", 1, true, true}};
    for (const auto& c : cases) {
        std::filesystem::remove(dir.file("game/textures/wall2.tga"));
        if (c.copy)
            dir.write("game/textures/wall2.tga", std::string(c.copy));
        const ScanRun run = run_scan({"-c", dir.file("check.ini"), "-d", dir.path(), "game"});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(has(run.out,
                      "Line 2: the engines that load replacement textures would draw "
                      "game/textures/wall2.tga for \"wall1\" in game/maps/b.bsp"),
                  c.drawn)
            << run.out;
        EXPECT_EQ(has(run.err, "leaves its replacement texture game/textures/wall1.tga behind"), c.left) << run.err;
    }
}

// The copies that keep the replacements: made whole with their source's
// bytes (an archive's member copied out), never over a different file; -u
// removes those still their source, and only those.
TEST(ScanFolders, CopyReplacementsAndItsUndo)
{
    ScratchDir dir;
    write_game(dir);
    const std::string root = dir.file("quake");
    const WorkingDirectory here(root);
    ScanRun run = run_scan({"-w", "fix.ini", "moda", "modb"});
    ASSERT_EQ(run.status, 1) << run.out << run.err;
    const std::string config = read_text("fix.ini");
    // The copies of the plan, by their path.
    std::vector<std::pair<std::string, std::string>> copies;  // copy, source's bytes
    for (std::size_t at = config.find("a copy of it as "); at != std::string::npos;
         at = config.find("a copy of it as ", at + 1)) {
        const std::size_t from = at + std::string("a copy of it as ").size();
        const std::string copy = config.substr(from, config.find(" keeps", from) - from);
        const std::size_t source_at =
            config.rfind("replacement texture ", at) + std::string("replacement texture ").size();
        const std::string source = config.substr(source_at, config.find(" behind", source_at) - source_at);
        std::string content = source == "id1/pak0.pak(textures/door.tga)" ? "id1 door" : read_text(root + "/" + source);
        copies.emplace_back(copy, content);
    }
    ASSERT_EQ(copies.size(), 3u) << config;

    // A file of another picture stands at one copy's place: left alone, exit 1.
    dir.write("quake/" + copies[0].first, std::string("another picture"));
    run = run_scan({"--copy-replacements", "fix.ini", "moda", "modb"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "Not copied: " + copies[0].first + " exists and differs from")) << run.out;
    EXPECT_TRUE(has(run.out, "Copies made: 2; there already: 0; not made: 1\n")) << run.out;
    EXPECT_EQ(read_text(root + "/" + copies[0].first), "another picture");
    for (std::size_t i = 1; i < copies.size(); ++i)
        EXPECT_EQ(read_text(root + "/" + copies[i].first), copies[i].second) << copies[i].first;
    // The copies keep their replacements: -c finds them kept.
    run = run_scan({"-c", "fix.ini", "moda", "modb"});
    EXPECT_FALSE(has(run.err, copies[1].first)) << run.err;

    // Again: nothing to make; without the configuration's folders, its
    // targets' game folders are searched.
    run = run_scan({"--copy-replacements", "fix.ini"});
    EXPECT_TRUE(has(run.out, "Copies made: 0; there already: 2; not made: 1\n")) << run.out << run.err;

    // The undo removes the copies that are still their source, never the other file.
    dir.write("quake/" + copies[1].first, std::string("edited by the player"));
    run = run_scan({"--copy-replacements", "fix.ini", "-u", "moda", "modb"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "Copies removed: 1; not there: 0; kept because they differ from their source: 2\n"))
        << run.out;
    EXPECT_TRUE(std::filesystem::exists(root + "/" + copies[0].first));
    EXPECT_TRUE(std::filesystem::exists(root + "/" + copies[1].first));
    EXPECT_FALSE(std::filesystem::exists(root + "/" + copies[2].first));
    EXPECT_EQ(folder_listing(root + "/moda/textures").find(".tmp"), std::string::npos);
}

// A mod's lump stands in front of id1's, even id1's archive's: the console
// background of the mod's size is the one the map's "conback" meets.
TEST(ScanFolders, AModsLumpOverridesId1s)
{
    const auto conback = [](uint32_t width, uint32_t height) {
        bytes lump = {static_cast<unsigned char>(width), 0, 0, 0, static_cast<unsigned char>(height), 0, 0, 0};
        lump.resize(8 + std::size_t(width) * height, 1);
        return lump;
    };
    ScratchDir dir;
    dir.write(
        "quake/id1/pak0.pak",
        make_pak({{"gfx/conback.lmp", conback(32, 20)}, {"maps/e1m1.bsp", make_bsp({{"floor", 16, 16}}).data}}).data);
    dir.write("quake/moda/gfx/conback.lmp", conback(64, 64));
    dir.write("quake/moda/maps/a.bsp", make_bsp({{"conback", 64, 64}}).data);
    const WorkingDirectory here(dir.file("quake"));
    const ScanRun run = run_scan({"moda"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "Names shown with the wrong picture")) << run.out;
    EXPECT_FALSE(has(run.out, "cache mismatch")) << run.out;
}

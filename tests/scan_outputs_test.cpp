// mipscan's outputs (-w, --html) are files of their own: told apart from
// each other, from the --palette file and from the scanned maps by what the
// system says each path is, not by how it is spelled. The same file is
// refused before anything is read, and nothing is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/platform.h"
#include "mapbuilder.h"
#include "support/console_capture.h"
#include "support/scan_run.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

TEST(ScanOutputs, TheSameFileUnderAnotherNameIsRefused)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    const bytes a = make_bsp({{"wall1", 64, 64}}).data;
    dir.write("a.bsp", a);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    dir.write("cfg.ini", std::string("; old\n"));
    const std::string palette(768, '\x40');
    dir.write("p.lmp", palette);
    fs::create_directory_symlink(".", "here");
    ASSERT_EQ(link("a.bsp", "a.html"), 0);
    struct Case {
        const char* why;
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {"the configuration again as the page, by another spelling",
         {"-f", "-w", "cfg.ini", "--html", "./cfg.ini", "a.bsp", "b.bsp"},
         "the configuration file \"cfg.ini\" and the page \"./cfg.ini\" name the same file"},
        {"a new file through a folder's link",
         {"-w", "new.ini", "--html", "here/new.ini", "a.bsp", "b.bsp"},
         "the configuration file \"new.ini\" and the page \"here/new.ini\" name the same file"},
        {"the page over the palette",
         {"--palette", "p.lmp", "--html", "p.lmp", "-f", "a.bsp"},
         "the page \"p.lmp\" is the palette \"p.lmp\""},
        {"the page over a scanned map, a hard link of it",
         {"-f", "--html", "a.html", "a.bsp", "b.bsp"},
         "the page \"a.html\" is the scanned map file \"a.bsp\""},
        {"the configuration over a map found in a folder, through a link",
         {"-f", "-w", "here/a.html", "."},
         "the configuration file \"here/a.html\" is the scanned map file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ScanRun run = run_scan(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << "nothing scanned";
        EXPECT_NE(words(run.err).find(words(c.error)), std::string::npos) << run.err;
        EXPECT_EQ(read_text("cfg.ini"), "; old\n");
        EXPECT_EQ(read_text("p.lmp"), palette);
        EXPECT_TRUE(read_bytes("a.bsp") == a);
        EXPECT_EQ(folder_listing("."), "a.bsp a.html b.bsp cfg.ini here p.lmp ");
    }

    // Two names of two files are no clash.
    const ScanRun both = run_scan({"-w", "new.ini", "--html", "here/new.html", "a.bsp", "b.bsp"});
    EXPECT_EQ(both.status, 1) << both.err;
    EXPECT_TRUE(fs::exists("new.ini"));
    EXPECT_TRUE(fs::exists("new.html"));
}

TEST(ScanOutputs, IdentityOfAFileAndOfANameNotThereYet)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("sub/f.txt", std::string("x"));
    fs::create_directory_symlink("sub", "alias");
    EXPECT_TRUE(same_file(identify_file("sub/f.txt"), identify_file("alias/../sub/./f.txt")));
    EXPECT_TRUE(same_file(identify_file("sub/new.txt"), identify_file("alias/new.txt")));
    EXPECT_FALSE(same_file(identify_file("sub/new.txt"), identify_file("sub/New.txt")));
    EXPECT_FALSE(same_file(identify_file("sub/f.txt"), identify_file("sub/new.txt")));
    EXPECT_EQ(identify_file("nowhere/new.txt").kind, FileIdentity::unknown);
    EXPECT_FALSE(same_file(identify_file("nowhere/new.txt"), identify_file("nowhere/new.txt")));
}

// The game's other files that the scan reads (its lumps, replacement
// textures) are refused as outputs as the maps are, also through a
// symbolic link, which is left a link.
TEST(ScanOutputs, AGameFileTheScanReadsIsRefused)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    const std::string palette(768, '\x40');
    bytes conback = {32, 0, 0, 0, 32, 0, 0, 0};
    conback.resize(conback.size() + 32 * 32, 7);
    const std::string tga = "not really a picture";
    const bytes map = make_bsp({{"wall1", 64, 64}}).data;
    dir.write("game/gfx/palette.lmp", palette);
    dir.write("game/gfx/conback.lmp", conback);
    dir.write("game/textures/wall1.tga", tga);
    dir.write("game/maps/a.bsp", map);
    dir.write("game/maps/b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    fs::create_symlink("game/maps/a.bsp", "map.html");
    fs::create_symlink("game/gfx/palette.lmp", "palette.json");
    struct Case {
        const char* why;
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {"the page over the game's palette",
         {"-f", "--html", "game/gfx/palette.lmp", "game"},
         "the page \"game/gfx/palette.lmp\" is the scanned file \"game/gfx/palette.lmp\""},
        {"the configuration over the console background",
         {"-f", "-w", "game/gfx/conback.lmp", "game"},
         "the configuration file \"game/gfx/conback.lmp\" is the scanned file \"game/gfx/conback.lmp\""},
        {"the JSON over a replacement texture",
         {"-f", "--json", "game/textures/wall1.tga", "game"},
         "is the scanned file \"game/textures/wall1.tga\""},
        {"the page through a symbolic link to a map",
         {"-f", "--html", "map.html", "game"},
         "the page \"map.html\" is the scanned map file \"game/maps/a.bsp\""},
        {"the JSON through a symbolic link to the palette",
         {"-f", "--json", "palette.json", "game"},
         "is the scanned file \"game/gfx/palette.lmp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ScanRun run = run_scan(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << "nothing scanned";
        EXPECT_NE(words(run.err).find(words(c.error)), std::string::npos) << run.err;
        EXPECT_EQ(read_text("game/gfx/palette.lmp"), palette);
        EXPECT_TRUE(read_bytes("game/gfx/conback.lmp") == conback);
        EXPECT_EQ(read_text("game/textures/wall1.tga"), tga);
        EXPECT_TRUE(read_bytes("game/maps/a.bsp") == map);
        EXPECT_TRUE(fs::is_symlink("map.html"));
        EXPECT_TRUE(fs::is_symlink("palette.json"));
    }
}

// --json writes its document as it is made; every byte must still be what
// the JSON library writes for the whole document at once: its indents, the
// empty arrays, the escapes of every string, numbers, true and null. A
// collection large enough that the document passes through many pieces, with
// names and paths that need escapes, an animation, the engine's own texture,
// a plan with replacement copies, a map of another game and a damaged map.
TEST(ScanOutputs, TheJsonDocumentIsTheLibrarysOwnDumpWhereverItGoes)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    for (int m = 0; m < 400; ++m) {
        const uint32_t size = m % 2 == 0 ? 64 : 32;
        const auto look = static_cast<unsigned char>(m % 3);
        dir.write("game/maps/m" + std::to_string(m) + (m % 7 == 0 ? " \"q\\\".bsp" : ".bsp"),
                  make_bsp({{"wall1", size, size},
                            {"+0slime", size, size},
                            {"+1slime", size, size},
                            {std::string("do\"o\\r\x01\xe9"), 16, 16, false, "", look},
                            {"clip", 16, 16, false, "", look}})
                      .data);
    }
    dir.write("game/pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"charset", 64, 64}}).data}}).data);
    dir.write("game/textures/wall1.tga", std::string("the picture of wall1"));
    bytes cut = make_bsp({{"wall1", 64, 64}}).data;
    cut.resize(150);
    dir.write("game/maps/zz_cut.bsp", cut);
    dir.write("game/maps/zz_other.bsp", make_bsp({{"wall1", 64, 64}}, 30).data);

    const ScanRun printed = run_scan({"-q", "-w", "fix.ini", "--json", "-", "game"});
    ASSERT_EQ(printed.status, 1) << printed.err;
    const ScanRun written = run_scan({"-q", "-f", "-w", "fix.ini", "--json", "found.json", "game"});
    ASSERT_EQ(written.status, 1) << written.err;
    const std::string document = read_text("found.json");
    EXPECT_EQ(document, printed.out) << "the same document on standard output and in the file";
    EXPECT_GT(document.size(), std::size_t(300000)) << "a document of several pieces";
    const nlohmann::ordered_json whole = nlohmann::ordered_json::parse(document);
    EXPECT_EQ(whole.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n", document);
    // What the document had to hold for the comparison to mean something.
    for (const char* part :
         {"\"damaged\": [\n", "\"replacements_left_behind\": [\n", "\"engine\": ", "\"animation\": true",
          "\"new_names\": [\n", "\\\"o\\\\\\\\r\\\\x01\\\\xe9", "\"configuration\": \"fix.ini\""}) {
        EXPECT_NE(document.find(part), std::string::npos) << part;
    }
}

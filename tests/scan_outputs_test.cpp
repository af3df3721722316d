// mipscan's outputs (-w, --html) are files of their own: told apart from
// each other, from the --palette file and from the scanned maps by what the
// system says each path is, not by how it is spelled. The same file is
// refused before anything is read, and nothing is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

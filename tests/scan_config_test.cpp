// The configuration the scanner writes: its path lines, its text, and that
// the renamer's own reader takes it back line for line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/platform.h"
#include "mapbuilder.h"
#include "renamelist/cfgfile.h"
#include "renamelist/cfgreader.h"
#include "renamelist/renamelist.h"
#include "run/runstate.h"
#include "scan/plan/config_output.h"
#include "scan/plan/config_writer.h"
#include "support/console_capture.h"
#include "support/scratch.h"

namespace {

// The rename list as "[path type] map: old->new (width), ..." lines.
std::string render(const pathentry* head)
{
    // Follows three nested linked lists (paths, their maps, their textures), so a test can compare
    // the whole list, order included, as one text. A null `head` gives an empty string.
    std::string text;
    for (const pathentry* path = head; path; path = path->next) {
        text += "[" + std::string(path->full) + " type " + std::to_string(path->type) + "]\n";
        for (const mapentry* map = path->maps; map; map = map->next) {
            text += "  " + std::string(map->name) + ":";
            // The number in brackets is the reader's `orgnamelength`, so a wrong length shows up
            // as well as a wrong name: "wall1->wall2 (5)".
            for (const texentry* tex = map->textures; tex; tex = tex->next)
                text += " " + std::string(tex->oldname) + "->" + tex->newname + " (" +
                        std::to_string(tex->orgnamelength) + ")";
            text += "\n";
        }
    }
    return text;
}

// Writes `plan` to `name` through the same steps as mipscan -w -f.
bool write_to(const RenamePlan& plan, const std::string& name, const std::string& start_dir, WrittenConfig& written)
{
    // config_text runs as an argument, so the counts in `written` are set before write_config_file
    // touches the output. The name is passed twice, as the path to write and as the name shown in
    // messages; `true` stands for -f.
    return write_config_file(name, name, true, config_text(plan, start_dir, written));
}

}  // namespace

TEST(ScanConfig, PathLinesAreRelativeToTheStartDirectory)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("id1/sub/real.bsp", std::string("map"));
    // A link's target is read from the folder that holds the link. "deep" is really id1/sub, two
    // levels down, so the way out of it is "../../"; counting the parts of the text "deep" would
    // give one "../" too few.
    std::filesystem::create_directory_symlink("id1/sub", "deep");
    std::filesystem::create_directory("maps");
    std::filesystem::create_symlink("../id1/sub/real.bsp", "maps/link.bsp");
    struct Case {
        const char* why;
        std::string start_dir;
        std::string file;
        std::string expected;  // "" when no path line can name the file
    };
    // The limit is 127 characters for the finished line: 123 letters and ".bsp" make 127, one
    // letter more makes 128. With a leading "/" the 123-letter name reaches 128 too. Most of the
    // files named here are not on disk, so config_path has to work without them.
    const Case cases[] = {
        {"no start directory: the current folder", "", "id1/pak0.pak", "id1/pak0.pak"},
        {"inside the start directory", "id1", "id1/pak0.pak", "pak0.pak"},
        {"beside it", "id1/", "mod/maps/x.bsp", "../mod/maps/x.bsp"},
        {"written in a roundabout way", "./id1/../id1", "./id1/maps/../maps/a.bsp", "maps/a.bsp"},
        {"a link to a map keeps its own name", "", "maps/link.bsp", "maps/link.bsp"},
        {"a start directory that is a link: \"..\" leads from where it really is", "deep", "mod/x.bsp",
         "../../mod/x.bsp"},
        {"a \";\" would start a comment", "", "a;b.bsp", ""},
        {"a blank at the start would be trimmed", "", " a.bsp", ""},
        {"a \"\\\" is a folder separator to the renamer", "", "a\\b.bsp", ""},
        {"127 characters fit", "", std::string(123, 'p') + ".bsp", std::string(123, 'p') + ".bsp"},
        {"128 do not", "", std::string(124, 'p') + ".bsp", ""},
        {"a path from the root is written as given, whatever the start directory", "id1", "/games/q/id1/pak0.pak",
         "/games/q/id1/pak0.pak"},
        {"through a link too", "", dir.path() + "/maps/./link.bsp", dir.path() + "/maps/link.bsp"},
        {"over 127 characters from the root", "", "/" + std::string(123, 'p') + ".bsp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::error_code ec;
        // The two answers are separate: a file that no path line can name gives an empty string
        // with `ec` still clear, so a caller has to test for both.
        EXPECT_EQ(config_path(c.file, c.start_dir, ec), c.expected);
        EXPECT_FALSE(ec) << ec.message();
    }
}

TEST(ScanConfig, APathTooLongForTheRenamerIsLeftOutWithAWarning)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // 1 + 130 + 6 = 137 characters. The path starts at the root, so no choice of start directory
    // could shorten it.
    const std::string deep = "/" + std::string(130, 'q') + "/m.bsp";
    RenamePlan plan;
    plan.maps = {{deep, "", {{"wall1", "wall2", 16, 16}, {"door", "doo1", 8, 8}}}};
    ConsoleCapture capture;
    WrittenConfig written;
    ASSERT_TRUE(write_to(plan, "out.ini", "", written));
    EXPECT_EQ(words(capture.err()),
              words("Warning: \"" + deep +
                    "\" is longer than the 127 characters of a configuration's path line; its 2 renames "
                    "are left out (scan from a folder nearer to it, with a relative path)\n"));
    // The count is of renames, not of maps: one map was left out, with two renames in it. The
    // write itself still succeeds.
    EXPECT_EQ(written.skipped, 2);
}

TEST(ScanConfig, WrittenFileReadsBackInTheRenamer)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("id1/pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1"}}).data}}).data);
    dir.write("id1/maps/custom.bsp", make_bsp({{"wall1"}}).data);
    dir.write("id1/semi;colon.bsp", make_bsp({{"wall1"}}).data);
    RenamePlan plan;
    // The text comes from the plan alone: the archive written above holds no maps/e1m10.bsp and no
    // "+0lava", and their lines are written all the same. The two maps of pak0.pak stand next to
    // each other and share one heading.
    plan.maps = {{"id1/pak0.pak", "maps/e1m1.bsp", {{"wall1", "wall2", 32, 32}, {"+0lava", "+0lav1", 64, 64}}},
                 {"id1/pak0.pak", "maps/e1m10.bsp", {{"sky4", "sky1", 128, 64}}},
                 {"id1/semi;colon.bsp", "", {{"wall1", "wall2", 16, 16}}},
                 {"id1/maps/custom.bsp", "", {{"*04water1", "*04water2", 64, 64}}}};

    ConsoleCapture capture;
    WrittenConfig written;
    ASSERT_TRUE(write_to(plan, "out.ini", "id1", written));
    EXPECT_EQ(words(capture.err()),
              words("Warning: \"id1/semi;colon.bsp\" can not be named in a configuration line; its 1 rename is left "
                    "out\n"));
    // Two headings, pak0.pak and custom.bsp; three maps under them; 2 + 1 + 1 renames. The map
    // with the ";" in its name counts in `skipped` and in none of the other three.
    EXPECT_EQ(written.files, 2);
    EXPECT_EQ(written.maps, 3);
    EXPECT_EQ(written.renames, 4);
    EXPECT_EQ(written.skipped, 1);
    const std::string text = read_text("out.ini");
    // The first column is as wide as the longest map name under its heading, which is why
    // maps/e1m1.bsp has one blank more than maps/e1m10.bsp. A loose map repeats its bare file name
    // there. The size stands behind a ";", so it is a comment to the reader.
    EXPECT_NE(text.find("\n[pak0.pak]\n"
                        "maps/e1m1.bsp   wall1            wall2            ; 32x32\n"
                        "maps/e1m1.bsp   +0lava           +0lav1           ; 64x64\n"
                        "maps/e1m10.bsp  sky4             sky1             ; 128x64\n"
                        "\n[maps/custom.bsp]\n"
                        "custom.bsp  *04water1        *04water2        ; 64x64\n"),
              std::string::npos)
        << text;

    // The renamer's reader, started in the start directory, rebuilds the
    // plan, also from the text as the Windows build writes it.
    dir.write("crlf.ini", crlf_line_ends(text));
    // Changes to id1 only after both files are written, since their path lines count from there;
    // the files themselves are then one level up.
    WorkingDirectory start(dir.file("id1"));
    for (const char* file : {"../out.ini", "../crlf.ini"}) {
        SCOPED_TRACE(file);
        // read_cfgfile takes no argument and reads from the global `cfg`, so that has to be open
        // first. Binary mode keeps the "\r" of crlf.ini in what the reader gets. The pointer is
        // cleared after fclose so that no closed file stays in the global.
        cfg = std::fopen(file, "rb");
        ASSERT_NE(cfg, nullptr);
        pathentry* list = read_cfgfile();
        std::fclose(cfg);
        cfg = nullptr;
        EXPECT_EQ(flag_error, 0);
        EXPECT_EQ(flag_warning, 0);
        // An archive comes back as type 2 and a loose map as type 1. The same text is expected for
        // both line endings, so a "\r" left on a name would fail here.
        EXPECT_EQ(render(list),
                  "[pak0.pak type 2]\n"
                  "  maps/e1m1.bsp: wall1->wall2 (5) +0lava->+0lav1 (6)\n"
                  "  maps/e1m10.bsp: sky4->sky1 (4)\n"
                  "[maps/custom.bsp type 1]\n"
                  "  custom.bsp: *04water1->*04water2 (9)\n");
        // Each pass builds its own list, and render has copied what the comparison needed.
        freemen(list);
    }
}

TEST(ScanConfig, NothingToRenameGivesOnlyComments)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    ConsoleCapture capture;
    WrittenConfig written;
    ASSERT_TRUE(write_to(RenamePlan{}, "out.ini", "", written));
    cfg = std::fopen("out.ini", "rb");
    ASSERT_NE(cfg, nullptr);
    // A null list alone does not tell an empty configuration from a failed read; `flag_error`
    // staying 0 does.
    EXPECT_EQ(read_cfgfile(), nullptr);
    EXPECT_EQ(flag_error, 0);
    std::fclose(cfg);
    cfg = nullptr;
    EXPECT_NE(read_text("out.ini").find("; No clashing texture names: nothing to rename.\n"), std::string::npos);
}

// Whether the file is replaced, and what the user is told; a text that is
// not complete, and a file made meanwhile, are tried in whole_file_test.cpp.
TEST(ScanConfig, OutputReplacesAFileOnlyWhenAllowed)
{
    struct Case {
        const char* why;
        bool replace;  // -f
        bool exists;   // keep.ini is there before
        bool locked;   // another program holds a lock on it
        bool written;
        const char* result;  // keep.ini afterwards
        const char* error;
    };
    // Has to outlive `cases`, which keeps the pointer from c_str() and not a copy.
    const std::string exists = "Error: the configuration file \"keep.ini\" exists; give -f to replace it\n";
    const Case cases[] = {
        {"a new file", false, false, false, true, "new", ""},
        {"an existing file needs -f", false, true, false, false, "old", exists.c_str()},
        {"-f replaces it", true, true, false, true, "new", ""},
        {"a file locked by another program stays", true, true, true, false, "old",
         "Error: can not write the configuration file \"keep.ini\": another program has it locked\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        WorkingDirectory here(dir.path());
        if (c.exists)
            dir.write("keep.ini", std::string("old"));
        int lock = -1;
        if (c.locked) {
            // flock belongs to the open file, not to the process, so a descriptor opened here
            // stands in the way of write_config_file's own just as another program's would. A
            // descriptor opened for reading is enough for LOCK_EX.
            lock = ::open("keep.ini", O_RDONLY);
            ASSERT_EQ(flock(lock, LOCK_EX), 0);
        }
        ConsoleCapture capture;
        const bool written = write_config_file(dir.file("keep.ini"), "keep.ini", c.replace, "new");
        // 0 is a valid descriptor, so -1 marks "no lock taken". Closing the descriptor releases
        // the lock.
        if (lock >= 0)
            ::close(lock);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(words(capture.err()), words(c.error));
        EXPECT_EQ(folder_listing(dir.path()), "keep.ini ") << "no temporary file stays";
        EXPECT_EQ(read_text("keep.ini"), c.result);
    }
}

TEST(ScanConfig, OutputIsNoFolderAndGetsTheUsualPermissions)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    ConsoleCapture capture;
    // The last argument is -f: leave to replace a file does not extend to a folder.
    EXPECT_FALSE(config_target_usable(dir.path(), "there", true));
    EXPECT_EQ(capture.err(), "Error: can not write the configuration file \"there\": not a regular file\n");

    // The mask is set so that the result does not depend on who runs the test: 0666 without 022 is
    // 0644. It holds for the whole process, so it is put back before an ASSERT can leave the test.
    // An output that kept the 0600 of a private temporary file would fail below.
    const mode_t mask = umask(022);
    const bool written = write_config_file(dir.file("new.ini"), "new.ini", false, "");
    umask(mask);
    ASSERT_TRUE(written);
    struct stat st;
    ASSERT_EQ(stat("new.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

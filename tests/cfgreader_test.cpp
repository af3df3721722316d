/*
 * Feeds configuration texts to the rename list reader and compares the list it builds, the texts
 * it prints and the flags it leaves. The fixture lays out targets of every kind in a scratch
 * folder; run_table writes each text to test.cfg, opens it as the global `cfg`, calls read_cfgfile
 * and turns the result into text with render before freemen releases it. run_as_user takes the
 * same path in a child process and sends everything back as one string. The undo flag must be set
 * before the reading starts, and the error and warning flags are read after it. The last tests
 * call read_cfgline and chk_pathline directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "mapbuilder.h"
#include "renamelist/cfgfile.h"
#include "renamelist/cfgreader.h"
#include "renamelist/renamelist.h"
#include "run/runstate.h"
#include "support/console_capture.h"
#include "support/ordinary_user.h"
#include "support/scratch.h"

namespace {

// The rename list as text, e.g. "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w1 (5)\n".
std::string render(const pathentry* head)
{
    // Writing the whole list as one string lets a case compare order, nesting and every field at
    // once, and a mismatch prints readably. An empty list gives an empty string.
    std::string text;
    for (const pathentry* path = head; path; path = path->next) {
        text += "[" + std::string(path->full) + " type " + std::to_string(path->type);
        if (path->file) {
            // `file` must point into the record's own `full`, as at "custom.bsp" within
            // "maps/custom.bsp". A pointer to anywhere else, such as a line buffer, could go stale
            // once the reader moves on, so it is reported instead of being printed.
            const bool inside = path->file >= path->full && path->file < path->full + sizeof path->full;
            text += inside ? " file " + std::string(path->file) : " file outside its record";
        }
        text += "]\n";
        for (const mapentry* map = path->maps; map; map = map->next) {
            text += "  " + std::string(map->name) + ":";
            for (const texentry* tex = map->textures; tex; tex = tex->next) {
                // The first texture follows the colon after a blank, later ones after a comma, so
                // the order of the list stays visible in the text.
                text += tex == map->textures ? " " : ", ";
                text +=
                    std::string(tex->oldname) + "->" + tex->newname + " (" + std::to_string(tex->orgnamelength) + ")";
            }
            text += "\n";
        }
    }
    return text;
}

std::string chars(std::size_t n, char c = 'x')
{
    return std::string(n, c);
}

// `text` padded with trailing blanks to exactly `width` characters.
std::string padded(const std::string& text, std::size_t width)
{
    // `text` must not be longer than `width`, because the difference is unsigned and would wrap to
    // a huge count.
    return text + std::string(width - text.size(), ' ');
}

// No line feed at the end: this message is printed without one. In the case that also has a
// warning, the "\n" behind it is the one that closes a run with warnings.
const char* const too_long_2 = "Error in line 2: line too long, only 254 characters allowed";

// One configuration with everything the reader should leave behind. The tables fill it by
// position, so a new field belongs at the end with a default.
struct Case {
    const char* why;
    std::string config;
    std::string out;            // standard output
    int error;                  // flag_error afterwards
    std::string list;           // the returned list, rendered
    const char* err = nullptr;  // error stream; nullptr: the same text as standard output
};

// Targets of every kind in a scratch folder that is the working directory,
// as the driver leaves it after changing to the start directory.
class CfgReader : public ::testing::Test {
protected:
    // Every file stands for one outcome. readme.txt starts with PACK but has the wrong extension,
    // and fake.pak has the extension but not the signature. e1m2.bsp carries version 30 instead of
    // 29, tiny.bsp ends one byte before its 4-byte version is complete, and folder.pak is a
    // directory.
    CfgReader() : here_(dir_.path())
    {
        dir_.write("pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1"}}).data}}).data);
        dir_.write("maps/custom.bsp", make_bsp({{"sky1"}}).data);
        dir_.write("readme.txt", std::string("PACK and more"));
        dir_.write("fake.pak", std::string("PACX and more"));
        dir_.write("e1m2.bsp", make_bsp({{"wall1"}}, 30).data);
        // The length is given because the literal holds NUL bytes, at the first of which a plain C
        // string would end.
        dir_.write("tiny.bsp", std::string("\x1d\0\0", 3));
        std::filesystem::create_directory(dir_.file("folder.pak"));
    }

    void run_table(const std::vector<Case>& cases, int undo)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.why);
            // Overwrites the same file for each case; the name is relative in the fopen below,
            // which works because the scratch folder is the working directory.
            dir_.write("test.cfg", c.config);
            ConsoleCapture capture;
            flag_undo = undo;
            cfg = std::fopen("test.cfg", "rb");
            // A failed ASSERT leaves run_table, so the remaining cases of the table are not run.
            ASSERT_NE(cfg, nullptr);
            pathentry* head = read_cfgfile();
            // Rendered while the records still exist; the strings in the text are copies, so the
            // list can be released right after.
            EXPECT_EQ(render(head), c.list);
            // Released before the output is compared, so anything printed while freeing would show
            // up as a difference.
            freemen(head);
            EXPECT_EQ(capture.out(), c.out);
            EXPECT_EQ(capture.err(), c.err ? std::string(c.err) : c.out);
            EXPECT_EQ(flag_error, c.error);
            // The warning flag is derived from the expected text: 1 when it contains "Warning",
            // else 0. An error alone must therefore leave it at 0.
            EXPECT_EQ(flag_warning, c.out.find("Warning") != std::string::npos ? 1 : 0);
        }
    }

    // The case read by an ordinary user (root may open a read-only file for
    // writing), in a child process that owns the folder.
    void run_as_user(const Case& c, int undo)
    {
        SCOPED_TRACE(c.why);
        dir_.write("test.cfg", c.config);
        // Done after test.cfg is written, so that the handover covers this file as well.
        ASSERT_TRUE(hand_to_ordinary_user(dir_.path()));
        // Both sides of the final comparison go through this one function, so their layout cannot
        // drift apart. It takes the flags as arguments because the child's globals are not visible
        // in the parent.
        const auto outcome = [](const std::string& list, const std::string& out, const std::string& err, int error,
                                int warning) {
            return "list:\n" + list + "standard output:\n" + out + "error stream:\n" + err +
                   "flag_error: " + std::to_string(error) + ", flag_warning: " + std::to_string(warning) + "\n";
        };
        const UserRun run = run_as_ordinary_user([&](std::string& out) {
            ConsoleCapture capture;
            flag_undo = undo;
            cfg = std::fopen("test.cfg", "rb");
            // No test macro is used here: the child reports a failure through its return value and
            // `out`, which the parent checks below.
            if (!cfg) {
                out = "test.cfg does not open";
                return 1;
            }
            pathentry* head = read_cfgfile();
            const std::string list = render(head);
            freemen(head);
            // Evaluated in the child while the capture is still alive, since texts and flags exist
            // just there.
            out = outcome(list, capture.out(), capture.err(), flag_error, flag_warning);
            return 0;
        });
        // The text of the child is attached, so an early return explains itself.
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, outcome(c.list, c.out, c.err ? std::string(c.err) : c.out, c.error,
                                   c.out.find("Warning") != std::string::npos ? 1 : 0));
    }

    // The order matters: `here_` is constructed from the path of `dir_`, and members are destroyed
    // in reverse, so the working directory object goes before the folder it refers to.
    ScratchDir dir_;
    WorkingDirectory here_;
};

// Shows which texts are accepted and how they are stored. A usable single BSP file is type 1 with
// its file name, an archive is type 2.
TEST_F(CfgReader, BuildsTheList)
{
    // The number in brackets is the length of the second column, so "metal1_2 met12" gives 8.
    // Carriage returns vanish even inside a word, turning "wa\rll1" into wall1. Maps and old names
    // are matched in any case and keep their first spelling: after "wall1 w1" the line "WALL1 w2"
    // is dropped, while "wall2 w1" stays because two old names may share a new one. What stands
    // behind a Ctrl-Z would be an error if it were read, so an empty output shows that it was not.
    run_table(
        {
            {"the example file",
             "; textures to rename\n"
             "[pak0.pak]\n"
             "maps/e1m1.bsp wall5_1 wall5x\n"
             "[maps/custom.bsp]\n"
             "custom.bsp sky1 sky9   ; comment\n"
             "custom.bsp metal1_2 met12\n",
             "", 0,
             "[pak0.pak type 2]\n"
             "  maps/e1m1.bsp: wall5_1->wall5x (7)\n"
             "[maps/custom.bsp type 1 file custom.bsp]\n"
             "  custom.bsp: sky1->sky9 (4), metal1_2->met12 (8)\n"},
            {"CR LF ends, a lone CR, tabs, vertical tabs and form feeds",
             "[pak0.pak]\r\n\t maps/e1m1.bsp\v wa\rll1\f\tw1 \r\n", "", 0,
             "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w1 (5)\n"},
            {"Ctrl-Z on its own line ends the file",
             "[pak0.pak]\nmaps/e1m1.bsp wall1 w1\n\x1a[broken\nnot a texture line\n", "", 0,
             "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w1 (5)\n"},
            {"Ctrl-Z inside a line ends it and the file", "[pak0.pak]\nmaps/e1m1.bsp wall1 w1\x1a extra field\n", "", 0,
             "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w1 (5)\n"},
            {"a NUL byte ends the text of its line",
             std::string("[pak0.pak]\nmaps/e1m1.bsp wall1 w1") + '\0' + " extra field\n", "", 0,
             "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w1 (5)\n"},
            {"blanks inside the brackets are trimmed", "[  pak0.pak  ]\n", "", 0, "[pak0.pak type 2]\n"},
            {"the same path on two path lines stays two entries",
             "[pak0.pak]\nmaps/e1m1.bsp wall1 w1\n[pak0.pak]\nmaps/e1m1.bsp wall1 w2\n", "", 0,
             "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w1 (5)\n"
             "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w2 (5)\n"},
            {"a single BSP file named with \\ takes its map name in any case",
             "[maps\\custom.bsp]\nCUSTOM.BSP sky1 sky2\ncustom.bsp wall1 wall2\n", "", 0,
             "[maps\\custom.bsp type 1 file custom.bsp]\n  CUSTOM.BSP: sky1->sky2 (4), wall1->wall2 (5)\n"},
            {"duplicate map and old name (any case): the first line wins",
             "[pak0.pak]\nMAPS/E1M1.BSP wall1 w1\nmaps/e1m1.bsp WALL1 w2\nmaps/e1m1.bsp wall2 w1\n", "", 0,
             "[pak0.pak type 2]\n  MAPS/E1M1.BSP: wall1->w1 (5), wall2->w1 (5)\n"},
            {"names of 15 and a map name of 127 characters fit",
             "[pak0.pak]\n" + chars(127, 'm') + " abcdefghijklmno ABCDEFGHIJKLMNO\n", "", 0,
             "[pak0.pak type 2]\n  " + chars(127, 'm') + ": abcdefghijklmno->ABCDEFGHIJKLMNO (15)\n"},
            {"several maps under one path keep their order",
             "[pak0.pak]\nmaps/e1m2.bsp a b\nmaps/e1m1.bsp c d\nmaps/e1m2.bsp e f\n", "", 0,
             "[pak0.pak type 2]\n  maps/e1m2.bsp: a->b (1), e->f (1)\n  maps/e1m1.bsp: c->d (1)\n"},
        },
        0);
}

// An unusable target is a warning, not an error: its entry stays in the list as type 0, the lines
// below it are still stored and flag_error remains 0.
TEST_F(CfgReader, UnusableTargetsAreWarnedAboutAndKept)
{
    run_table(
        {
            {"each kind of unusable target, with its line number",
             "[missing.pak]\n"
             "; the directory cannot be opened for writing\n"
             "[folder.pak]\n"
             "[readme.txt]\n"
             "[fake.pak]\n"
             "[e1m2.bsp]\n"
             "[tiny.bsp]\n",
             "Warning on line 1: file \"missing.pak\" not found\n"
             "Warning on line 3: can not access file \"folder.pak\"- write protected or a directory?\n"
             "Warning on line 4: unknown file type (only .BSP and .PAK)\n"
             "Warning on line 5: \"fake.pak\" is not a pak file\n"
             "Warning on line 6: \"e1m2.bsp\" is not a BSP file of Classic Quake\n"
             "Error: couldn't read fileformat header\n"
             "Warning on line 7: \"tiny.bsp\" is not a BSP file of Classic Quake\n"
             "\n",
             0,
             "[missing.pak type 0]\n[folder.pak type 0]\n[readme.txt type 0]\n[fake.pak type 0]\n"
             "[e1m2.bsp type 0]\n[tiny.bsp type 0]\n"},
            {"a missing target keeps its texture lines; the others are still read",
             "[pak0.pak]\nmaps/e1m1.bsp wall1 w1\n[missing.pak]\nmaps/e1m9.bsp wall2 w2\n"
             "[maps/custom.bsp]\ncustom.bsp sky1 sky2\n",
             "Warning on line 3: file \"missing.pak\" not found\n\n", 0,
             "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w1 (5)\n"
             "[missing.pak type 0]\n  maps/e1m9.bsp: wall2->w2 (5)\n"
             "[maps/custom.bsp type 1 file custom.bsp]\n  custom.bsp: sky1->sky2 (4)\n"},
            {"under a missing single BSP file any map name is accepted",
             "[maps\\missing.bsp]\nmaps/other.bsp sky1 sky2\n",
             "Warning on line 1: file \"maps\\missing.bsp\" not found\n\n", 0,
             "[maps\\missing.bsp type 0]\n  maps/other.bsp: sky1->sky2 (4)\n"},
            {"an empty path is not found", "[]\n", "Warning on line 1: file \"\" not found\n\n", 0, "[ type 0]\n"},
            {"only the first and last characters are the brackets", "[a]b]\n",
             "Warning on line 1: file \"a]b\" not found\n\n", 0, "[a]b type 0]\n"},
            {"a path of 127 characters is probed", "[" + chars(127, 'p') + "]\n",
             "Warning on line 1: file \"" + chars(127, 'p') + "\" not found\n\n", 0,
             "[" + chars(127, 'p') + " type 0]\n"},
        },
        0);
}

// Pins the limit from both sides: 254 characters pass, 255 stop the reading.
TEST_F(CfgReader, LineLengthLimit)
{
    // This line has 22 characters, so padding to 254 adds 232 blanks. They are trimmed from the
    // stored names but still count towards the length.
    const std::string texture_line = "maps/e1m1.bsp wall1 w1";
    const char* const stored = "[pak0.pak type 2]\n  maps/e1m1.bsp: wall1->w1 (5)\n";
    // Line feeds and carriage returns do not count, so 254 characters followed by three CRs still
    // fit. Comment text does count: a semicolon with 253 characters passes, with 254 it fails. A
    // NUL ends the text of a line but not the counting, so one NUL and 254 characters are too
    // long. Entries read before the failing line stay in the returned list.
    run_table(
        {
            {"254 characters and a line feed", "[pak0.pak]\n" + padded(texture_line, 254) + "\n", "", 0, stored},
            {"254 characters and CR LF", "[pak0.pak]\r\n" + padded(texture_line, 254) + "\r\n", "", 0, stored},
            {"254 characters with CRs inside", "[pak0.pak]\n" + padded(texture_line, 254) + "\r\r\r\n", "", 0, stored},
            {"a last line of 254 characters without a line end", "[pak0.pak]\n" + padded(texture_line, 254), "", 0,
             stored},
            {"255 characters", "[pak0.pak]\n" + padded(texture_line, 255) + "\n", too_long_2, 2, "[pak0.pak type 2]\n"},
            {"a last line of 255 characters without a line end", "[pak0.pak]\n" + padded(texture_line, 255), too_long_2,
             2, "[pak0.pak type 2]\n"},
            {"a comment line of 254 characters", "[pak0.pak]\n;" + chars(253) + "\n", "", 0, "[pak0.pak type 2]\n"},
            {"a comment line of 255 characters", "[pak0.pak]\n;" + chars(254) + "\n", too_long_2, 2,
             "[pak0.pak type 2]\n"},
            {"NUL bytes do not hide a full line", "[pak0.pak]\n" + std::string(1, '\0') + chars(254) + "\n", too_long_2,
             2, "[pak0.pak type 2]\n"},
            {"nothing after a too-long line is read", "[pak0.pak]\n" + chars(300) + "\n[broken\n", too_long_2, 2,
             "[pak0.pak type 2]\n"},
            {"after a warning the blank line follows the error", "[missing.pak]\n" + chars(255) + "\n",
             "Warning on line 1: file \"missing.pak\" not found\n"
             "Error in line 2: line too long, only 254 characters allowed\n",
             2, "[missing.pak type 0]\n"},
        },
        0);
}

// The first error ends the reading with flag_error 2, and what was stored up to then is still
// returned.
TEST_F(CfgReader, ErrorsStopTheReading)
{
    // Several lines break two rules at once to fix the order of the checks: number of fields,
    // lengths of the names, new against old length, then extra data. In "w1 wall1 more" the new
    // name has 5 characters against 2, and that is reported before the fourth field. Where the two
    // streams word an error differently, the last member holds the error stream's text. The name
    // of a single BSP file is compared without its directory, so "maps/custom.bsp" is refused
    // where "custom.bsp" is right.
    run_table(
        {
            {"a path line without its closing bracket, first in the file", "[pak0.pak\nmaps/e1m1.bsp wall1 w1\n",
             "Error in line 1: path string not defined correctly", 2, ""},
            {"a lone bracket, after a comment and a blank line",
             "[pak0.pak]\r\n; comment\r\n\r\n[\r\n[maps/custom.bsp]\r\n",
             "Error in line 4: path string not defined correctly", 2, "[pak0.pak type 2]\n"},
            {"a path of 128 characters is not probed", "[pak0.pak]\n[" + chars(128, 'p') + "]\n",
             "Error on line 2: path too long, only 127 characters allowed\n", 2, "[pak0.pak type 2]\n"},
            {"a texture line before any path, after a comment and a blank line",
             "; comment\n\nmaps/e1m1.bsp wall1 w1\n[pak0.pak]\n",
             "Error on line 3: map and textures defined before any path\n", 2, ""},
            {"two fields: reported before the length of the second", "[pak0.pak]\nmaps/e1m1.bsp wall1_and_more_xx\n",
             "Error on line 2: map name and two texture names expected\n", 2, "[pak0.pak type 2]\n"},
            {"the comment cuts a line to two fields", "[pak0.pak]\nmaps/e1m1.bsp wall;old new\n",
             "Error on line 2: map name and two texture names expected\n", 2, "[pak0.pak type 2]\n"},
            {"a map name of 128 characters", "[pak0.pak]\n" + chars(128, 'm') + " wall1 w1\n",
             "Error on line 2: mapname too long, only 127 characters allowed\n", 2, "[pak0.pak type 2]\n"},
            {"an old name of 16 characters", "[pak0.pak]\nmaps/e1m1.bsp abcdefghijklmnop w1\n",
             "Error on line 2: old texture name too long, only 15 characters allowed\n", 2, "[pak0.pak type 2]\n",
             "Error on line 2: texture name too long, only 15 characters allowed\n"},
            {"a new name of 16 characters, reported before its length against the old",
             "[pak0.pak]\nmaps/e1m1.bsp abcdefghijklmno abcdefghijklmnop\n",
             "Error on line 2: new texture name too long, only 15 characters allowed\n", 2, "[pak0.pak type 2]\n",
             "Error on line 2: texture name too long, only 15 characters allowed\n"},
            {"a new name longer than the old, reported before a fourth field",
             "[pak0.pak]\nmaps/e1m1.bsp w1 wall1 more\n",
             "Error on line 2: new texture name can not be longer than the original one\n", 2, "[pak0.pak type 2]\n",
             "Error on line 2: new texture name can not be longer than the old one\n"},
            {"a fourth field", "[pak0.pak]\nmaps/e1m1.bsp wall1 w1 more\n",
             "Error on line 2: unexpected data following texture names\n", 2, "[pak0.pak type 2]\n"},
            {"a single BSP file named with \\ and a map name with a directory part",
             "[maps\\custom.bsp]\nmaps/custom.bsp sky1 sky2\n",
             "Error on line 2: only textures of the same map allowed for single BSP files\n", 2,
             "[maps\\custom.bsp type 1 file custom.bsp]\n"},
            {"a single BSP file named with / and another map's name",
             "[maps/custom.bsp]\ncustom.bsp sky1 sky2\nother.bsp sky1 sky2\n",
             "Error on line 3: only textures of the same map allowed for single BSP files\n", 2,
             "[maps/custom.bsp type 1 file custom.bsp]\n  custom.bsp: sky1->sky2 (4)\n"},
            {"an error after a warning: the blank line still follows", "[missing.pak]\nmaps/e1m1.bsp wall1\n",
             "Warning on line 1: file \"missing.pak\" not found\n"
             "Error on line 2: map name and two texture names expected\n\n",
             2, "[missing.pak type 0]\n"},
        },
        0);
}

// In undo mode the columns swap their meaning for the list, while the checks and their messages
// still go by column. One configuration can thus serve both directions.
TEST_F(CfgReader, UndoModeSwapsRolesNotColumns)
{
    // "wall1 w1" is stored as w1->wall1 with length 5, the room the original name had. Duplicates
    // now go by the third column: "WALL1 w2" is kept although wall1 was seen before, and "wall2
    // W1" is dropped because W1 equals w1 in any case.
    run_table(
        {
            {"the third column is the old name; the length is the second's",
             "[pak0.pak]\nmaps/e1m1.bsp wall1 w1\nmaps/e1m1.bsp abcdefghijklmno abcdefghijklmn\n", "", 0,
             "[pak0.pak type 2]\n  maps/e1m1.bsp: w1->wall1 (5), abcdefghijklmn->abcdefghijklmno (15)\n"},
            {"duplicates are recognised by the third column",
             "[pak0.pak]\nMAPS/E1M1.BSP wall1 w1\nmaps/e1m1.bsp WALL1 w2\nmaps/e1m1.bsp wall2 W1\n", "", 0,
             "[pak0.pak type 2]\n  MAPS/E1M1.BSP: w1->wall1 (5), w2->WALL1 (5)\n"},
            {"a second column of 16 characters is still the old name",
             "[pak0.pak]\nmaps/e1m1.bsp abcdefghijklmnop w1\n",
             "Error on line 2: old texture name too long, only 15 characters allowed\n", 2, "[pak0.pak type 2]\n",
             "Error on line 2: texture name too long, only 15 characters allowed\n"},
            {"a third column of 16 characters is still the new name",
             "[pak0.pak]\nmaps/e1m1.bsp wall1 abcdefghijklmnop\n",
             "Error on line 2: new texture name too long, only 15 characters allowed\n", 2, "[pak0.pak type 2]\n",
             "Error on line 2: texture name too long, only 15 characters allowed\n"},
            {"the third column may still not be longer than the second", "[pak0.pak]\nmaps/e1m1.bsp w1 wall1\n",
             "Error on line 2: new texture name can not be longer than the original one\n", 2, "[pak0.pak type 2]\n",
             "Error on line 2: new texture name can not be longer than the old one\n"},
        },
        1);
}

TEST_F(CfgReader, ReadOnlyTargetIsRefused)
{
    // Takes away the write permission of an archive that is otherwise valid, so the warning can
    // come from nothing but the access check. The texture line below it is still stored.
    chmod("pak0.pak", 0444);
    run_as_user({"read-only archive", "[pak0.pak]\nmaps/e1m1.bsp wall1 w1\n",
                 "Warning on line 1: can not access file \"pak0.pak\"- write protected or a directory?\n\n", 0,
                 "[pak0.pak type 0]\n  maps/e1m1.bsp: wall1->w1 (5)\n"},
                0);
}

TEST_F(CfgReader, WarningFlagIsResetAtStart)
{
    dir_.write("test.cfg", std::string("[pak0.pak]\n"));
    ConsoleCapture capture;
    // Stands for a warning left by an earlier run. The configuration itself gives no cause for
    // one, so the flag can be 0 afterwards only if the reader cleared it.
    flag_warning = 1;
    cfg = std::fopen("test.cfg", "rb");
    freemen(read_cfgfile());
    EXPECT_EQ(flag_warning, 0);
    EXPECT_EQ(capture.out(), "");
}

// Calls the line reader directly to check which lines it skips and how it counts them.
TEST(CfgReaderLine, CountsPhysicalLinesAndStopsAtCtrlZ)
{
    ConsoleCapture capture;
    std::FILE* stream = std::tmpfile();
    const std::string text = "  first ; comment\r\n\n;only a comment\n\t\r\nsecond\x1alost\nlost too\n";
    std::fwrite(text.data(), 1, text.size(), stream);
    std::rewind(stream);

    char buffer[256];
    // The reader advances this counter through its argument, so it must keep its value from one
    // call to the next.
    int line = 0;
    ASSERT_NE(read_cfgline(buffer, sizeof buffer, stream, line, echo_sink()), nullptr);
    EXPECT_STREQ(buffer, "first");
    EXPECT_EQ(line, 1);
    ASSERT_NE(read_cfgline(buffer, sizeof buffer, stream, line, echo_sink()), nullptr);
    EXPECT_STREQ(buffer, "second");
    EXPECT_EQ(line, 5);
    // Nothing after the first Ctrl-Z is read: a stream may go on without end.
    EXPECT_LE(std::ftell(stream), static_cast<long>(text.find("lost too")));
    // The Ctrl-Z ended the input for good: another call returns null although "lost too" still
    // waits in the stream, and the counter stays where it was.
    EXPECT_EQ(read_cfgline(buffer, sizeof buffer, stream, line, echo_sink()), nullptr);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(capture.out(), "");
    std::fclose(stream);
}

// The limit follows from the size of the buffer handed in, two less than its bytes: 8 gives 6
// here.
TEST(CfgReaderLine, SmallBufferFollowsTheSameLimit)
{
    ConsoleCapture capture;
    std::FILE* stream = std::tmpfile();
    // The first line has 6 characters and just fits, the second has 7 and is refused.
    const std::string text = "abcdef\nabcdefg\n";
    std::fwrite(text.data(), 1, text.size(), stream);
    std::rewind(stream);

    char buffer[8];
    int line = 0;
    ASSERT_NE(read_cfgline(buffer, sizeof buffer, stream, line, echo_sink()), nullptr);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(read_cfgline(buffer, sizeof buffer, stream, line, echo_sink()), nullptr);
    // The refused line is counted as well, so the message names the line that caused it.
    EXPECT_EQ(line, 2);
    EXPECT_EQ(flag_error, 2);
    EXPECT_EQ(capture.out(), "Error in line 2: line too long, only 6 characters allowed");
    std::fclose(stream);
}

// Checks how a path line is recognised and how its brackets and blanks are removed inside the
// caller's buffer.
TEST(CfgReaderPathLine, OnlyFirstAndLastCharacterCount)
{
    struct PathCase {
        const char* line;
        // 1 for a path line. 0 stands both for a line that is none and for a broken one;
        // flag_error tells these two apart.
        int result;
        const char* after;  // the buffer afterwards
        const char* out;
    };
    // A line belongs here by its first character, so "x[pak0.pak]" is passed over untouched. Just
    // the outer pair is removed: "[[x]]" leaves "[x]" and "[a]b]" leaves "a]b". Empty brackets are
    // a valid path line with an empty path. A single "[" is not taken for both brackets at once,
    // and after an error the buffer is unchanged.
    const PathCase cases[] = {
        {"maps/e1m1.bsp wall1 w1", 0, "maps/e1m1.bsp wall1 w1", ""},
        {"x[pak0.pak]", 0, "x[pak0.pak]", ""},
        {"[  pak0.pak \t]", 1, "pak0.pak", ""},
        {"[]", 1, "", ""},
        {"[ ]", 1, "", ""},
        {"[a]b]", 1, "a]b", ""},
        {"[[x]]", 1, "[x]", ""},
        {"[pak0.pak", 0, "[pak0.pak", "Error in line 7: path string not defined correctly"},
        {"[", 0, "[", "Error in line 7: path string not defined correctly"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.line);
        ConsoleCapture capture;
        char buffer[256];
        // A writable copy is needed because chk_pathline edits the text in place and the table
        // holds literals.
        std::strcpy(buffer, c.line);
        // The line number serves the message alone, so a fixed 7 is enough to find it again in the
        // expected text.
        EXPECT_EQ(chk_pathline(buffer, 7, echo_sink()), c.result);
        EXPECT_STREQ(buffer, c.after);
        EXPECT_EQ(capture.out(), c.out);
        EXPECT_EQ(flag_error, *c.out ? 2 : 0);
    }
}

}  // namespace

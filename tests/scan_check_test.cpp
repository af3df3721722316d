// mipscan -c: each check of a configuration, on small configurations over
// one sample folder, with what reaches each stream and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "mapfiles/formats.h"
#include "scan/scan_driver.h"
#include "support/console_capture.h"
#include "support/ordinary_user.h"
#include "support/scan_run.h"
#include "support/scratch.h"

namespace {

using CheckRun = ScanRun;

// Runs mipscan -c check.ini -d game, plus `args`.
CheckRun run_check(std::vector<std::string> args)
{
    // The fixed options go in front, so a row's own options and file names follow them. check.ini
    // and game are relative paths, so each test must first make its scratch folder the working
    // directory.
    args.insert(args.begin(), {"-c", "check.ini", "-d", "game"});
    return run_scan(args);
}

// The same with `config` as check.ini.
CheckRun check(const ScratchDir& dir, const std::string& config, const std::vector<std::string>& args)
{
    dir.write("check.ini", config);
    return run_check(args);
}

// Runs mipscan -c check.ini -d game as an ordinary user (root may write any
// file), in a child process; returns its exit status and standard output.
CheckRun check_as_user(const ScratchDir& dir)
{
    // Status -1 is none of the statuses that the tests expect, so a folder that could not be
    // handed over fails the test instead of passing unseen.
    if (!hand_to_ordinary_user(dir.path()))
        return {-1, "", "the folder could not be handed to an ordinary user"};
    // The child hands back only its exit status and the text put into out. Its error stream is
    // dropped, so err is left empty below and a caller can not judge it.
    const UserRun run = run_as_ordinary_user([](std::string& out) {
        const CheckRun check = run_check({});
        out = check.out;
        return check.status;
    });
    return {run.status, run.out, ""};
}

// The sample: an archive of two maps and a loose map under game/, and a few
// files that are no map.
void write_sample(const ScratchDir& dir)
{
    // The sizes carry the clash cases: wall1 is 64x64 in e1m1, 32x32 in e1m2 and 16x16 in
    // custom.bsp, and wal9 exists only in e1m1. The two lava textures are frames of one animation,
    // their names differing only in the digit after the plus sign.
    dir.write(
        "game/pak0.pak",
        make_pak(
            {{"maps/e1m1.bsp",
              make_bsp({{"wall1", 64, 64}, {"+0lava", 64, 64}, {"+1lava", 64, 64}, {"floor1"}, {"wal9", 32, 32}}).data},
             {"maps/e1m2.bsp", make_bsp({{"wall1", 32, 32}, {"door"}}).data}})
            .data);
    // Floor1 has a capital here to show that names are matched in any case while the messages
    // quote the map's own spelling.
    dir.write("game/maps/custom.bsp", make_bsp({{"wall1", 16, 16}, {"Floor1"}}).data);
    dir.write("game/notes.txt", std::string("no map"));
    dir.write("game/fake.pak", std::string("JUNK and more"));
    dir.write("game/tiny.bsp", bytes{29, 0});
}

std::string checked(int renames, int paths, const std::string& outcome)
{
    // Both counts come from the configuration, not from what can be renamed: a line that the
    // reader drops still counts as a rename, and a missing target still counts as a path.
    return "Checked \"check.ini\": " + std::to_string(renames) + (renames == 1 ? " rename" : " renames") + " under " +
           std::to_string(paths) + (paths == 1 ? " path, " : " paths, ") + outcome + "\n";
}

// The note that a configuration renames inside pak0.pak, as -w gives it.
const std::string pak_note =
    "Note: the fix renames textures inside the archive: pak0.pak.\n"
    "Other players keep their own copies of an archive and servers may check its contents,\n"
    "so name the game's archives first (mipscan id1 mymaps): the maps named after them then\n"
    "take the new names. A clash between two maps of one archive can only be fixed inside it.\n\n";

// The next step after a check that found nothing in the way.
std::string next_step(const std::string& undo = "")
{
    return "Next: mipshift -c check.ini -d game -t\n"
           "      shows each rename without writing; then mipshift -c check.ini -d game" +
           undo + " applies them\n";
}

}  // namespace

// Runs every row twice over one sample, first for the text report and then for the JSON document,
// and expects the same exit status and error stream from both. The sample is written once, since a
// check only reads the targets and leaves them as they were for the next row.
TEST(ScanCheck, EachCheckOfAConfiguration)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    write_sample(dir);
    struct Case {
        const char* why;
        std::string config;
        std::vector<std::string> args;
        // 0 means that no problem was found, 1 at least one problem, and 2 that the configuration
        // could not be read; with 2, out is empty and the message is in err.
        int status;
        std::string out;
        std::string err;
    };
    // e1m2 holds wall1 and door, so the line "wall2 wall1" finds its old name gone and its new
    // name there and counts as applied; under -u the same line renames wall1 to wall2. In the row
    // with wal9, custom.bsp's 16x16 wall1 takes a name that e1m1 holds at 32x32, which gives two
    // sizes. The archive note appears only where a line still has something to rename inside
    // pak0.pak, so rows whose lines there are all missing or applied go without it.
    const Case cases[] = {
        {"a clean configuration; map names match in any case",
         "; ok\n[pak0.pak]\nmaps/e1m2.bsp wall1 w2\nMAPS/E1M2.BSP door d3\n[maps/custom.bsp]\ncustom.bsp wall1 wall3\n",
         {},
         0,
         pak_note + checked(3, 2, "no problems") + next_step(),
         ""},
        {"targets that are missing or no map file",
         "[nosuch.pak]\nmaps/e1m1.bsp wall1 wall2\n[notes.txt]\n[fake.pak]\n[tiny.bsp]\n[maps]\n",
         {},
         1,
         "Line 1: \"nosuch.pak\": no such file\n"
         "Line 3: \"notes.txt\": unknown file type (only .bsp and .pak)\n"
         "Line 4: \"fake.pak\": not a pak file\n"
         "Line 5: \"tiny.bsp\": not a BSP file of Classic Quake\n"
         "Line 6: \"maps\": can not be read (access refused, a folder or a device)\n\n" +
             checked(1, 5, "5 problems"),
         ""},
        {"a map that the archive does not hold",
         "[pak0.pak]\nmaps/e1m9.bsp wall1 wall2\n",
         {},
         1,
         "Line 2: map \"maps/e1m9.bsp\" is not in \"pak0.pak\"\n\n" + checked(1, 1, "1 problem"),
         ""},
        {"an old name that the map does not hold, in any case",
         "[pak0.pak]\nmaps/e1m2.bsp wall9 wall2\n[maps/custom.bsp]\ncustom.bsp door dr\n",
         {},
         1,
         "Line 2: no texture \"wall9\" (in any case) in pak0.pak(maps/e1m2.bsp)\n"
         "Line 4: no texture \"door\" (in any case) in maps/custom.bsp\n\n" +
             checked(2, 2, "2 problems"),
         ""},
        {"a new name that the map already holds",
         "[maps/custom.bsp]\ncustom.bsp floor1 WALL1\n",
         {},
         1,
         "Line 2: maps/custom.bsp already holds \"wall1\": mipshift would refuse to rename \"Floor1\"\n\n" +
             checked(1, 1, "1 problem"),
         ""},
        {"a line that the reader drops",
         "[pak0.pak]\nmaps/e1m2.bsp wall1 wall2\nMAPS/E1M2.BSP WALL1 wall3\n",
         {},
         1,
         "Line 3: mipshift skips this line: line 2 already renames \"WALL1\" in this map\n\n" + pak_note +
             checked(2, 1, "1 problem"),
         ""},
        {"some frames of an animation renamed",
         "[pak0.pak]\nmaps/e1m1.bsp +0lava +0lav1\n",
         {},
         1,
         "Line 2: this splits the animation of \"+0lava\" in pak0.pak(maps/e1m1.bsp): \"+1lava\" keeps its name\n\n" +
             pak_note + checked(1, 1, "1 problem"),
         ""},
        {"frames renamed to different stems",
         "[pak0.pak]\nmaps/e1m1.bsp +1lava +1lav2\nmaps/e1m1.bsp +0lava +0lav1\n",
         {},
         1,
         "Line 2: this splits the animation of \"+1lava\" in pak0.pak(maps/e1m1.bsp): \"+1lav2\" and \"+0lav1\" "
         "have different stems\n\n" +
             pak_note + checked(2, 1, "1 problem"),
         ""},
        {"the frames move together",
         "[pak0.pak]\nmaps/e1m1.bsp +1lava +1lav2\nmaps/e1m1.bsp +0lava +0lav2\n",
         {},
         0,
         pak_note + checked(2, 1, "no problems") + next_step(),
         ""},
        {"the undo direction swaps the columns",
         "[pak0.pak]\nmaps/e1m2.bsp wall2 wall1\n",
         {"-u"},
         0,
         pak_note + "Checked \"check.ini\" in the undo direction: 1 rename under 1 path, no problems\n" +
             next_step(" -u"),
         ""},
        {"the normal direction of the same line: the new name there and the old one gone, so already applied",
         "[pak0.pak]\nmaps/e1m2.bsp wall2 wall1\n",
         {},
         0,
         checked(1, 1, "1 already applied, no problems") +
             "Every rename is applied already: nothing is left for mipshift to do\n",
         ""},
        {"an applied configuration checked again reassures; a line that does nothing is still a problem",
         "[pak0.pak]\nmaps/e1m2.bsp Wall9 WALL1\nmaps/e1m2.bsp door dr\nmaps/e1m2.bsp nosuch other\n",
         {},
         1,
         "Line 4: no texture \"nosuch\" (in any case) in pak0.pak(maps/e1m2.bsp)\n\n" + pak_note +
             checked(3, 1, "1 already applied, 1 problem"),
         ""},
        {"a member written with \"\\\": a hint",
         "[pak0.pak]\nmaps\\e1m2.bsp wall1 wall2\n",
         {},
         1,
         "Line 2: map \"maps\\\\e1m2.bsp\" is not in \"pak0.pak\" (names inside an archive use \"/\": write "
         "\"maps/e1m2.bsp\")\n\n" +
             checked(1, 1, "1 problem"),
         ""},
        {"a byte-order mark: mipshift's message, and what it means",
         "\xEF\xBB\xBF[pak0.pak]\nmaps/e1m2.bsp wall1 wall2\n",
         {},
         2,
         "",
         "Error on line 1: map and textures defined before any path\n"
         "Warning: \"check.ini\" begins with a UTF-8 byte-order mark (the bytes EF BB BF), which mipshift reads as "
         "text before the first path line: save the file without it (as ASCII, or UTF-8 without BOM)\n"},
        {"with the maps alongside: clashes that remain, and one that a line makes",
         "[pak0.pak]\nmaps/e1m2.bsp wall1 wall2\n[maps/custom.bsp]\ncustom.bsp wall1 wal9\n",
         {"pak0.pak"},
         1,
         "Line 4: \"wal9\" in maps/custom.bsp clashes after the renames (see below)\n\n" + pak_note +
             "Names that stop GL engines with \"cache mismatch\" (more than one size): 1\n\n"
             "\"wal9\": 2 sizes\n"
             "  32x32  pak0.pak(maps/e1m1.bsp)\n"
             "  16x16  maps/custom.bsp\n\n"
             "After the renames, with 1 file scanned alongside: texture names still clash\n" +
             checked(2, 2, "1 problem"),
         ""},
        {"with the maps alongside: every clash removed",
         "[pak0.pak]\nmaps/e1m2.bsp wall1 wall2\n[maps/custom.bsp]\ncustom.bsp wall1 wall3\n",
         {"pak0.pak", "maps"},
         0,
         pak_note + "After the renames, with 2 files scanned alongside: no clashing texture names\n" +
             checked(2, 2, "no problems") + next_step(),
         ""},
        {"a bad line: the reader's own message (as mipshift shows it on a terminal), nothing checked",
         "[pak0.pak]\nmaps/e1m2.bsp wall1 wall2345678901234\n",
         {},
         2,
         "",
         "Error on line 2: new texture name too long, only 15 characters allowed\n"},
        {"a texture line before any path",
         "maps/e1m2.bsp wall1 wall2\n",
         {},
         2,
         "",
         "Error on line 1: map and textures defined before any path\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CheckRun run = check(dir, c.config, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(words(run.out), words(c.out));
        EXPECT_EQ(words(run.err), words(c.err));
        // The document in place of the report: the same status and the same
        // error stream; none when the configuration could not be read.
        std::vector<std::string> json_args = c.args;
        // The lone - belongs to --json and sends the document to standard output. Both go before
        // the row's own arguments, so the files to scan stay last.
        json_args.insert(json_args.begin(), {"--json", "-"});
        const CheckRun json = run_check(json_args);
        EXPECT_EQ(json.status, c.status);
        EXPECT_EQ(words(json.err), words(c.err));
        // A configuration that could not be read gives no document. The row must end here, since
        // parsing an empty text throws.
        if (c.status == 2 && c.out.empty()) {
            EXPECT_EQ(json.out, "");
            continue;
        }
        const nlohmann::json doc = nlohmann::json::parse(json.out);
        EXPECT_EQ(doc["format"], "mipscan check");
        EXPECT_EQ(doc["result"]["exit_status"], c.status);
        EXPECT_EQ(doc["configuration"]["direction"], c.args == std::vector<std::string>{"-u"} ? "undo" : "rename");
        // Each problem in the report begins with its line number, so the document must count
        // problems exactly when the expected text holds such an entry. This ties the two forms
        // together without a separate count in every row.
        EXPECT_EQ(doc["totals"]["problems"].get<int>() > 0, c.out.find("Line ") != std::string::npos);
    }
}

// The check as JSON on one configuration: a clean line, a line with a
// problem, a line that leaves a replacement texture behind, a line that
// mipshift skips and a target that is missing, with the maps alongside.
TEST(ScanCheck, TheCheckAsJsonTellsEachLine)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // The sample is written for its other files. pak0.pak is then written again, so e1m1 has
    // neither the lava frames nor wal9 in this test.
    write_sample(dir);
    // The sample's archive, with a replacement texture for "door".
    dir.write("game/pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}, {"floor1"}}).data},
                                         {"maps/e1m2.bsp", make_bsp({{"wall1", 32, 32}, {"door"}}).data},
                                         {"textures/door.tga", bytes(18, 0)}})
                                   .data);
    dir.write("check.ini", std::string("[pak0.pak]\n"
                                       "maps/e1m2.bsp wall1 wall2\n"
                                       "maps/e1m2.bsp nosuch other\n"
                                       "maps/e1m2.bsp door dr\n"
                                       "MAPS/E1M2.BSP WALL1 wall3\n"
                                       "[nosuch.bsp]\n"));
    const CheckRun text = run_check({"pak0.pak"});
    const CheckRun printed = run_check({"--json", "-", "pak0.pak"});
    const CheckRun written = run_check({"--json", "check.json", "pak0.pak"});
    ASSERT_EQ(text.status, 1) << text.out << text.err;
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(written.status, 1);
    EXPECT_EQ(written.out, text.out + "JSON file \"check.json\" written\n") << "the report stays as it is";
    EXPECT_EQ(printed.err, text.err) << "the warnings stay on the error stream";
    // The warning about door.tga goes to the error stream and is not one of the problems, so it is
    // missing from the total below.
    EXPECT_NE(text.err.find("leaves"), std::string::npos) << text.err;
    EXPECT_EQ(read_text("check.json"), printed.out) << "one document, to a file or on standard output";

    const nlohmann::json doc = nlohmann::json::parse(printed.out);
    EXPECT_EQ(doc["result"]["outcome"], "problems");
    EXPECT_EQ(doc["totals"]["problems"], 3);
    EXPECT_EQ(doc["totals"]["renames"], 4);
    EXPECT_EQ(doc["archives_renamed_inside"], nlohmann::json::array({"pak0.pak"}));
    ASSERT_TRUE(doc["after_renames"].is_object());
    // Only the archive is scanned alongside: wall1 stays in e1m1 at 64x64 while the 32x32 one in
    // e1m2 becomes wall2, so no name has two sizes. custom.bsp with its 16x16 wall1 is no part of
    // this run.
    EXPECT_EQ(doc["after_renames"]["clashing"], false);
    const nlohmann::json& lines = doc["lines"];
    // Path lines, good lines and dropped lines each have an entry, in file order, so lines[i] is
    // configuration line i + 1. The size must hold before the fixed indexes below are used.
    ASSERT_EQ(lines.size(), 6U) << lines.dump(2);
    std::vector<int> numbers;
    for (const nlohmann::json& line : lines)
        numbers.push_back(line["line"]);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    const nlohmann::json& clean = lines[1];
    EXPECT_EQ(clean["path"], "pak0.pak");
    EXPECT_EQ(clean["map"], "maps/e1m2.bsp");
    EXPECT_EQ(clean["old_name"], "wall1");
    EXPECT_EQ(clean["new_name"], "wall2");
    ASSERT_EQ(clean["renames_in"].size(), 1U);
    EXPECT_EQ(clean["renames_in"][0]["label"], "pak0.pak(maps/e1m2.bsp)");
    EXPECT_EQ(clean["renames_in"][0]["member"], "maps/e1m2.bsp");
    EXPECT_TRUE(clean["findings"].empty());
    EXPECT_TRUE(clean["replacements_left_behind"].empty());

    const nlohmann::json& missing = lines[2]["findings"];
    ASSERT_EQ(missing.size(), 1U);
    EXPECT_EQ(missing[0]["kind"], "no_texture");
    EXPECT_EQ(missing[0]["map"], "pak0.pak(maps/e1m2.bsp)");
    EXPECT_EQ(missing[0]["text"], "no texture \"nosuch\" (in any case) in pak0.pak(maps/e1m2.bsp)");
    EXPECT_TRUE(lines[2]["renames_in"].empty());

    // After the rename the texture is called dr. The copy is the name that the replacement would
    // need then: the folder and extension of textures/door.tga with the new texture name between
    // them.
    const nlohmann::json& left = lines[3]["replacements_left_behind"];
    ASSERT_EQ(left.size(), 1U) << lines[3].dump(2);
    EXPECT_EQ(left[0]["old_name"], "door");
    EXPECT_EQ(left[0]["new_name"], "dr");
    EXPECT_EQ(left[0]["file"], "pak0.pak");
    EXPECT_EQ(left[0]["member"], "textures/door.tga");
    EXPECT_EQ(left[0]["copy"], "textures/dr.tga");
    EXPECT_TRUE(lines[3]["findings"].empty()) << "no problem";

    EXPECT_EQ(lines[4]["findings"][0]["kind"], "line_skipped");
    EXPECT_FALSE(lines[4].contains("path")) << "a line that mipshift skips is no rename of its";
    EXPECT_EQ(lines[5]["path"], "nosuch.bsp");
    EXPECT_EQ(lines[5]["usable"], false);
    EXPECT_EQ(lines[5]["findings"][0]["kind"], "no_file");

    // The text is taken before the run, so the last comparison can prove that check.ini kept its
    // content. The refusal holds even with -f, and the run ends with status 2.
    const std::string config = read_text("check.ini");
    const CheckRun over = run_check({"-f", "--json", "check.ini"});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(words(over.err),
              words("Error: the JSON file \"check.ini\" is the scanned file \"check.ini\": it would be overwritten\n"));
    EXPECT_EQ(read_text("check.ini"), config) << "the configuration checked is never the document";
}

// A missing configuration is told without a line number and with the path just as it was given,
// the ../ included.
TEST(ScanCheck, ConfigurationThatCanNotBeRead)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    write_sample(dir);
    ConsoleCapture capture;
    // run_check() fixes the name check.ini, so this test calls mipscan_main() itself. argv points
    // into the strings of args, which must stay in place until the call has returned.
    std::vector<std::string> args = {"mipscan", "-c", "game/../missing.ini"};
    std::vector<char*> argv = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    EXPECT_EQ(mipscan_main(3, argv.data()), 2);
    EXPECT_EQ(capture.err(), "Error: can not read the configuration file \"game/../missing.ini\"\n");
    EXPECT_EQ(capture.out(), "");
}

TEST(ScanCheck, ReadOnlyTargetIsAProblem)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    write_sample(dir);
    dir.write("check.ini", std::string("[maps/custom.bsp]\ncustom.bsp wall1 wall3\n"));
    std::filesystem::permissions("game/maps/custom.bsp", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    const CheckRun run = check_as_user(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "Line 1: \"maps/custom.bsp\": read-only: mipshift can not rename in it\n\n" + checked(1, 1, "1 problem"));
}

// Every error of mipshift's reader stops mipscan -c with status 2 and the
// reader's text on the error stream, nothing checked: a reading that failed
// half-way must never count as a configuration without problems.
TEST(ScanCheck, EveryReaderErrorEndsTheCheck)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    write_sample(dir);
    // A read of /proc/self/mem at its start fails (nothing is mapped there): a
    // file that opens as a regular file and then can not be read.
    std::filesystem::create_symlink("/proc/self/mem", "game/mem.bsp");
    // The link points to itself, so opening it ends with the system's error for too many links and
    // not as a missing file.
    std::filesystem::create_symlink("loop.pak", "game/loop.pak");
    struct Case {
        const char* why;
        std::string config;
        std::string err;
    };
    // The two characters in front and 300 more make 302, over the limit of 254. The line is a
    // comment, so the row also shows that comments are not exempt from the limit.
    const std::string long_line = "[pak0.pak]\n; " + std::string(300, 'x') + "\n";
    // The path and the map name have 128 characters, one more than allowed. wall1234567890123 has
    // 17 and, as a new name, is also longer than wall1; the message about the limit of 15 is
    // expected, so that limit is tested first. wall12 has 6 characters, well within the limit but
    // longer than the 5 of wall1.
    const Case cases[] = {
        {"a line too long", long_line, "Error in line 2: line too long, only 254 characters allowed\n"},
        {"a malformed path line", "[pak0.pak\n", "Error in line 1: path string not defined correctly\n"},
        {"a path too long", "[" + std::string(128, 'p') + "]\n",
         "Error on line 1: path too long, only 127 characters allowed\n"},
        {"a target that can not be opened", "[loop.pak]\n",
         "Error on line 1: couldn't open file \"loop.pak\": Too many levels of symbolic links\n"},
        {"a target that can not be read", "[mem.bsp]\n",
         "Error on line 1: couldn't read file \"mem.bsp\": Input/output error\n"},
        {"a texture line before any path", "maps/e1m2.bsp wall1 wall2\n",
         "Error on line 1: map and textures defined before any path\n"},
        {"a texture line of two fields", "[pak0.pak]\nmaps/e1m2.bsp wall1\n",
         "Error on line 2: map name and two texture names expected\n"},
        {"a map name too long", "[pak0.pak]\n" + std::string(128, 'm') + " wall1 wall2\n",
         "Error on line 2: mapname too long, only 127 characters allowed\n"},
        {"an old name too long", "[pak0.pak]\nmaps/e1m2.bsp wall1234567890123 wall2\n",
         "Error on line 2: old texture name too long, only 15 characters allowed\n"},
        {"a new name too long", "[pak0.pak]\nmaps/e1m2.bsp wall1 wall1234567890123\n",
         "Error on line 2: new texture name too long, only 15 characters allowed\n"},
        {"a new name longer than the old", "[pak0.pak]\nmaps/e1m2.bsp wall1 wall12\n",
         "Error on line 2: new texture name can not be longer than the original one\n"},
        {"data after the names", "[pak0.pak]\nmaps/e1m2.bsp wall1 wall2 more\n",
         "Error on line 2: unexpected data following texture names\n"},
        {"another map under a loose map", "[maps/custom.bsp]\nother.bsp wall1 wall2\n",
         "Error on line 2: only textures of the same map allowed for single BSP files\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CheckRun run = check(dir, c.config, {});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(words(run.err), words(c.err));
    }
    // The configuration itself can not be read.
    std::filesystem::remove("check.ini");
    std::filesystem::create_symlink("/proc/self/mem", "check.ini");
    const CheckRun run = run_check({});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error in line 1: couldn't read configuration file\n");
}

// What mipshift would refuse, or do in a way that its undo could not take
// back, is a problem of the line, in the words that -w warns with.
TEST(ScanCheck, WhatMipshiftRefusesOrCouldNotUndo)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // One map for each reason, and once.bsp as the counterpart of twice.bsp: the same texture name
    // held a single time, and therefore no problem. That is why four renames give three problems.
    dir.write("game/pak0.pak",
              make_pak({{"maps/b2.bsp", make_bsp({{"wall1", 64, 64}}, bsp2_version).data},
                        {"maps/twice.bsp", make_bsp({{"metal2_2", 32, 32}, {"door"}, {"metal2_2", 32, 32}}).data},
                        {"maps/cases.bsp", make_bsp({{"Metal1"}, {"metal1"}}).data},
                        {"maps/once.bsp", make_bsp({{"metal2_2", 32, 32}}).data}})
                  .data);
    // In twice.bsp the first metal2_2 would become metal2_9. The undo would then have to turn
    // metal2_9 back into metal2_2, but the second texture still holds that name, so the rename
    // would be refused. Metal1 beside metal1 ends the same way, since names are compared in any
    // case.
    const std::string twice =
        ": the map holds it more than once, or also in another case: mipshift renames the first, and mipshift -u "
        "could not rename it back\n";
    const CheckRun run = check(dir,
                               "[pak0.pak]\n"
                               "maps/b2.bsp wall1 wall2\n"
                               "maps/twice.bsp metal2_2 metal2_9\n"
                               "maps/cases.bsp metal1 metal7\n"
                               "maps/once.bsp metal2_2 metal2_9\n",
                               {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        words(run.out),
        words("Line 2: pak0.pak(maps/b2.bsp): can not rename \"wall1\": mipshift can not rename textures in BSP2 maps "
              "(mipshift ends with \"unknown BSP version\")\n"
              "Line 3: pak0.pak(maps/twice.bsp): can not rename \"metal2_2\"" +
              twice + "Line 4: pak0.pak(maps/cases.bsp): can not rename \"metal1\"" + twice + "\n" + pak_note +
              checked(4, 1, "3 problems")));
    EXPECT_EQ(run.err, "");
}

// The archives that a configuration renames inside are named, as -w names
// them, whatever the outcome; loose maps are not.
TEST(ScanCheck, TheArchivesAConfigurationChangesAreNamed)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    write_sample(dir);
    // A second archive with the same file name in a subfolder, so the note has to give the path
    // below game to tell the two apart.
    dir.write("game/id1/pak0.pak", make_pak({{"maps/start.bsp", make_bsp({{"wall1", 64, 64}}).data}}).data);
    const std::string note =
        "Note: the fix renames textures inside the archives: pak0.pak, id1/pak0.pak.\n"
        "Other players keep their own copies of an archive and servers may check its contents,\n"
        "so name the game's archives first (mipscan id1 mymaps): the maps named after them then\n"
        "take the new names. A clash between two maps of one archive can only be fixed inside it.\n\n";
    // The loose map comes first, yet only the archives are named, in the order in which the
    // configuration lists them.
    const CheckRun run = check(dir,
                               "[maps/custom.bsp]\ncustom.bsp wall1 wall3\n"
                               "[pak0.pak]\nmaps/e1m2.bsp wall1 wall2\n"
                               "[id1/pak0.pak]\nmaps/start.bsp wall1 wall4\n",
                               {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(words(run.out), words(note + checked(3, 3, "no problems") + next_step()));
    // A configuration that renames nothing inside an archive says nothing of archives.
    const CheckRun loose = check(dir, "[maps/custom.bsp]\ncustom.bsp wall1 wall3\n", {});
    EXPECT_EQ(loose.status, 0);
    EXPECT_EQ(words(loose.out), words(checked(1, 1, "no problems") + next_step()));
}

// A member that lies inside another: mipshift refuses it once both are
// listed ("couldn't read texture headers"), so its lines are problems.
TEST(ScanCheck, AMemberInsideAnotherIsAProblem)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    const PakArchive pak = make_pak_with_member_inside_another();
    dir.write("game/pak0.pak", pak.data);
    const CheckRun run = check(dir, "[pak0.pak]\nmaps/a.bsp wall1 wall2\nmaps/b.bsp wall1 wall3\n", {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(words(run.out),
              words("Line 3: pak0.pak(maps/b.bsp): can not rename \"wall1\": its texture headers share bytes with what "
                    "leads to them, another header or another member of its archive (mipshift ends with \"couldn't "
                    "read texture headers\")\n\n" +
                    pak_note + checked(2, 1, "1 problem")));
}

// Configurations that mipshift carries out but mipshift -u could not undo:
// each line whose rename the undo would not give back (the same texture,
// its very name) is a problem.
TEST(ScanCheck, ARenameThatUndoCanNotGiveBackIsAProblem)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("game/m.bsp", make_bsp({{"a1"}, {"b1"}, {"wall1"}, {"wall9"}, {"WALL2"}}).data);
    struct Case {
        const char* why;
        std::string lines;
        std::string findings;
        std::string closing;
    };
    const std::string lead = "m.bsp: not reversible: mipshift -u ";
    const Case cases[] = {
        {"a chain", "[m.bsp]\nm.bsp a1 c1\nm.bsp c1 d1\n",
         "Line 2: " + lead + "would find no \"c1\" to rename back to \"a1\"\n", checked(2, 1, "1 problem")},
        {"a swap", "[m.bsp]\nm.bsp a1 c1\nm.bsp b1 a1\n",
         "Line 2: " + lead + "would find \"a1\" there and not rename \"c1\" back to \"a1\"\n",
         checked(2, 1, "1 problem")},
        {"a new name that another line frees", "[m.bsp]\nm.bsp wall1 wall8\nm.bsp wall9 wall1\n",
         "Line 2: " + lead + "would find \"wall1\" there and not rename \"wall8\" back to \"wall1\"\n",
         checked(2, 1, "1 problem")},
        {"a chain across two sections of one file", "[m.bsp]\nm.bsp a1 c1\n[m.bsp]\nm.bsp c1 d1\n",
         "Line 2: " + lead + "would find no \"c1\" to rename back to \"a1\"\n", checked(2, 2, "1 problem")},
        {"an old name matched in another case", "[m.bsp]\nm.bsp wall2 wall7\n",
         "Line 2: " + lead + "would name it \"wall2\", not \"WALL2\"\n", checked(1, 1, "1 problem")},
        {"a chain back through a freed name, the undo dropping a line",
         "[m.bsp]\nm.bsp a1 x1\nm.bsp x1 y1\nm.bsp b1 x1\n",
         "Line 2: " + lead + "would rename another texture named \"x1\" back to \"a1\"\n" + "Line 4: " + lead +
             "skips this line (line 2 already renames \"x1\" in this map)\n",
         checked(3, 1, "2 problems")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CheckRun run = check(dir, c.lines, {});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(words(run.out), words(c.findings + "\n" + c.closing));
    }
    // Checked in the undo direction, there is nothing to give back.
    const CheckRun undo = check(dir, "[m.bsp]\nm.bsp c1 a1\nm.bsp d1 c1\n", {"-u"});
    // With -u the two lines rename a1 to c1 and then c1 to d1, the very chain that is a problem in
    // the first row above. Only the absence of the phrase is tested, not the status.
    EXPECT_EQ(undo.out.find("not reversible"), std::string::npos) << undo.out;
}

// A map that the file holds but that can not be read, or is another game's:
// its lines say so, and what mipshift does there, not that the map is missing.
TEST(ScanCheck, AMapThatCanNotBeReadIsNamedAsSuch)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    const BspImage good = make_bsp({{"wall1"}});
    bytes damaged = good.data;
    put_le32(damaged, good.texture_lump, 0x7fff0000);  // a texture count far beyond the file
    dir.write("game/bad.bsp", damaged);
    dir.write("game/pak0.pak",
              make_pak({{"maps/hl.bsp", make_bsp({{"wall1"}}, 30).data}, {"maps/bad.bsp", damaged}}).data);
    struct Case {
        const char* why;
        std::string config;
        int status;
        std::string out;
    };
    // All three lines of the second row are problems, but only bad.bsp counts as a damaged file,
    // so the closing says 1. The findings follow the configuration, bad.bsp before hl.bsp, and not
    // the order in the archive. As no line can rename anything, the archive note is absent.
    const Case cases[] = {
        {"a damaged loose map", "[bad.bsp]\nbad.bsp wall1 wall2\n", 1,
         "Line 2: bad.bsp can not be read (see above; mipshift ends with \"couldn't read number of textures\")\n\n" +
             checked(1, 1, "1 problem (1 damaged file left out)")},
        {"a damaged member and another game's map in an archive",
         "[pak0.pak]\nmaps/bad.bsp wall1 wall2\nmaps/hl.bsp wall1 wall2\nmaps/none.bsp wall1 wall2\n", 1,
         "Line 2: pak0.pak(maps/bad.bsp) can not be read (see above; mipshift ends with \"couldn't read number of "
         "textures\")\n"
         "Line 3: pak0.pak(maps/hl.bsp) is not a map of Classic Quake (mipshift ends with \"unknown BSP version\")\n"
         "Line 4: map \"maps/none.bsp\" is not in \"pak0.pak\"\n\n" +
             checked(3, 1, "3 problems (1 damaged file left out)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CheckRun run = check(dir, c.config, {});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(words(run.out), words(c.out));
    }
}

// mipshift refuses a map whose headers lie in any other member's bytes,
// listed or not: a line for that map alone is a problem too, also when the
// other member is another name for the very same bytes.
TEST(ScanCheck, AMapOverAnotherMembersBytesIsAProblemWhenListedAlone)
{
    const PakArchive inside = make_pak_with_member_inside_another();
    PakArchive same_bytes = make_pak({{"maps/a.bsp", make_bsp({{"wall1"}}).data}, {"maps/b.bsp", bytes(200, 0)}});
    // A pak directory entry takes 64 bytes: the name in the first 56, then the offset and the
    // length in four bytes each. The second entry begins at directory + 64, so here maps/b.bsp
    // gets the offset of maps/a.bsp.
    put_le32(same_bytes.data, same_bytes.directory + 64 + 56, int32_t(same_bytes.member_offsets[0]));
    // The length is copied too, from byte 60 of the first entry. With the old 200 left in place
    // the two names would not cover the very same bytes.
    put_le32(same_bytes.data, same_bytes.directory + 64 + 60, get_le32(same_bytes.data, same_bytes.directory + 60));
    // Each archive gets a fresh folder, and one report is expected for both: lying inside another
    // member and sharing all of its bytes lead to the same refusal. The archive note is absent
    // because the single line renames nothing.
    for (const bytes& archive : {inside.data, same_bytes.data}) {
        ScratchDir dir;
        WorkingDirectory here(dir.path());
        dir.write("game/pak0.pak", archive);
        const CheckRun run = check(dir, "[pak0.pak]\nmaps/b.bsp wall1 wall3\n", {});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(
            words(run.out),
            words("Line 2: pak0.pak(maps/b.bsp): can not rename \"wall1\": its texture headers share bytes with what "
                  "leads to them, another header or another member of its archive (mipshift ends with \"couldn't "
                  "read texture headers\")\n\n" +
                  checked(1, 1, "1 problem")));
    }
}

// A rename onto a name of the engine's own textures meets them as the
// engine loads them: the console background at the size of the game's
// gfx/conback.lmp under the scanned folders.
TEST(ScanCheck, ARenameOntoTheEnginesOwnTexturesIsChecked)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // wallpaper has 9 characters, so charset and conback with 7 each keep the rule that a new name
    // may not be longer than the old one.
    dir.write("game/a.bsp", make_bsp({{"wallpaper", 64, 64}}).data);
    dir.write("game/b.bsp", make_bsp({{"wallpaper", 32, 32}}).data);
    // The lump begins with its width and height as little-endian 32-bit numbers, 32 and 32. With
    // the 32 * 32 picture bytes added next it has 8 + 1024 = 1032 bytes.
    bytes conback = {32, 0, 0, 0, 32, 0, 0, 0};
    conback.resize(conback.size() + 32 * 32, 7);
    dir.write("game/gfx/conback.lmp", conback);

    const CheckRun font = check(dir, "[b.bsp]\nb.bsp wallpaper charset\n", {"."});
    EXPECT_EQ(font.status, 1);
    EXPECT_NE(font.out.find("Line 2: \"charset\" in b.bsp clashes after the renames (see below)\n"), std::string::npos)
        << font.out;
    // b.bsp brings a 32x32 texture to a name that the engine uses at 128x128, so the clash is one
    // of sizes.
    EXPECT_NE(font.out.find("\"charset\": 2 sizes\n  128x128  the engine's console font\n  32x32    b.bsp\n"),
              std::string::npos)
        << font.out;

    // At the lump's size the engine shows its own picture instead.
    const CheckRun background = check(dir, "[b.bsp]\nb.bsp wallpaper conback\n", {"."});
    EXPECT_EQ(background.status, 1);
    // The lump and the texture are both 32x32, so the sizes agree and the report tells two
    // pictures under one size instead.
    EXPECT_NE(background.out.find("\"conback\" at 32x32: 2 pictures\n  picture 1  the engine's console background\n"
                                  "  picture 2  b.bsp\n"),
              std::string::npos)
        << background.out;
}

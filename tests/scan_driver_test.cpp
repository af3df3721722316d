// Whole scanner runs in-process: the command line, what reaches each stream,
// and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "collection.h"
#include "mapbuilder.h"
#include "mapfiles/formats.h"
#include "mipshift_version.h"
#include "scan/model/scan_model.h"
#include "scan/read/picture_hash.h"
#include "scan/scan_driver.h"
#include "support/console_capture.h"
#include "support/ordinary_user.h"
#include "support/scan_run.h"
#include "support/scratch.h"

namespace {

// These texts are plain pointers, and two pointers can not be joined with "+". That is why the
// tables below wrap one side in std::string.
const char* const stops = "Names that stop GL engines with \"cache mismatch\" (more than one size): 1\n\n";

// The rows follow the order of the arguments: a.bsp is named before b.pak in the case that uses
// this text.
const char* const report =
    "\"wall1\": 2 sizes\n"
    "  64x64  a.bsp\n"
    "  32x32  b.pak(maps/b.bsp)\n"
    "\n";

// Expected where the rename falls inside an archive: with a.bsp named first, the loose map keeps
// "wall1" and the one in b.pak has to change. The cases that take b.pak first do not print it.
const char* const pak_note =
    "Note: the fix renames textures inside the archive: b.pak.\n"
    "Other players keep their own copies of an archive and servers may check its contents,\n"
    "so name the game's archives first (mipscan id1 mymaps): the maps named after them then\n"
    "take the new names. A clash between two maps of one archive can only be fixed inside it.\n\n";

// The same with the whole folder: its archive comes first and keeps the
// name; the two loose maps agree with each other.
const char* const folder_report =
    "\"wall1\": 2 sizes\n"
    "  32x32  b.pak(maps/b.bsp)\n"
    "  64x64  2 maps: a.bsp, sub/-dash.bsp\n"
    "\n"
    "Scanned 3 files: 3 maps, 4 textures\n"
    "Texture names that stop GL engines: 1\n";

}  // namespace

// The cases share one folder and run in order. The -c cases read the out.ini that the "-d sub/.."
// case before them writes, so moving or removing that case breaks them.
TEST(ScanDriver, CommandLinesStreamsAndExitStatus)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // Named on its own, this folder is an error. Met while the current folder is scanned it is
    // passed over in silence: that case expects an empty error stream.
    std::filesystem::create_directory("empty");
    // The totals in the table come from these three files: 2 + 1 + 1 = 4 textures in 3 maps. Only
    // "wall1" clashes; "door" is in one map.
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}, {"door", 16, 8}}).data);
    dir.write("b.pak", make_pak({{"maps/b.bsp", make_bsp({{"wall1", 32, 32}}).data}}).data);
    dir.write("sub/-dash.bsp", make_bsp({{"wall1", 64, 64}}).data);

    struct Case {
        const char* why;
        std::vector<std::string> args;
        // 0 for a run with nothing to report, 1 for clashes, 2 for an error, which wins when both
        // occur.
        int status;
        std::string out;  // expected standard output; a trailing "..." matches the start only
        std::string err;
    };
    // Ends the errors about how the options were given. Errors about a file or folder, such as -w
    // naming a map file, come without it.
    const std::string bad = " (mipscan -? shows the options)\n";
    // Options are matched without regard to case but quoted in errors as they were typed, hence
    // "-W" in three of the messages. A word that starts with a dash is not taken as the value of
    // -w, while a lone "-" is a value for --json. Help and version win over whatever else is
    // given, so "nosuch.bsp" beside --VERSION is no error and x.ini is not written.
    const Case cases[] = {
        {"help", {"-?"}, 0, "Usage: mipscan [options] [<file or folder> ...]\n...", ""},
        {"help in capitals, after other options", {"-l", "-HELP"}, 0, "Usage: mipscan...", ""},
        {"help as other programs take it", {"--help", "a.bsp"}, 0, "Usage: mipscan...", ""},
        {"-h", {"-h"}, 0, "Usage: mipscan...", ""},
        {"the version", {"--version"}, 0, std::string("mipscan ") + MIPSHIFT_VERSION_TEXT + "\n", ""},
        {"the version, before files",
         {"--VERSION", "-w", "x.ini", "nosuch.bsp"},
         0,
         std::string("mipscan ") + MIPSHIFT_VERSION_TEXT + "\n",
         ""},
        {"an unknown option", {"-x", "a.bsp"}, 2, "", "Error: unknown option \"-x\"" + bad},
        {"-w without a value", {"a.bsp", "-w"}, 2, "", "Error: option -w needs a value" + bad},
        {"-w followed by an option", {"-W", "-l"}, 2, "", "Error: option -W needs a value" + bad},
        {"-w given twice",
         {"-w", "a.ini", "-W", "b.ini", "a.bsp"},
         2,
         "",
         "Error: option -W is given twice: give it once" + bad},
        {"--html given twice",
         {"--html", "a.html", "--html", "b.html"},
         2,
         "",
         "Error: option --html is given twice: give it once" + bad},
        {"-w naming a map file",
         {"-w", "maps.PAK"},
         2,
         "",
         "Error: the configuration file \"maps.PAK\" would overwrite a map file\n"},
        {"-d naming no folder", {"-d", "a.bsp"}, 2, "", "Error: start directory \"a.bsp\" is not a folder\n"},
        {"/? as Windows users ask", {"/?"}, 0, "Usage: mipscan...", ""},
        {"no files: the current folder, one clash",
         {},
         1,
         stops + std::string(folder_report) +
             "Next: mipscan -w glfix.ini\n      writes the renames that remove these clashes, for mipshift to apply\n",
         ""},
        {"-v names every map of a row",
         {"-v", "."},
         1,
         std::string(stops) +
             "\"wall1\": 2 sizes\n  32x32  b.pak(maps/b.bsp)\n  64x64  a.bsp\n  64x64  sub/-dash.bsp\n\n...",
         ""},
        {"one file: no clash", {"a.bsp"}, 0, "Scanned 1 file: 1 map, 2 textures\nNo clashing texture names\n", ""},
        {"-l lists first",
         {"-L", "a.bsp"},
         0,
         "a.bsp: 2 textures\n  wall1            64x64\n  door             16x8\n\n"
         "Scanned 1 file: 1 map, 2 textures\nNo clashing texture names\n",
         ""},
        {"an error outweighs a clash, and the totals say that the result is incomplete",
         {"missing.bsp", "a.bsp", "b.pak"},
         2,
         stops + std::string(report) + pak_note +
             "Scanned 2 files: 2 maps, 3 textures\nTexture names that stop GL engines: 1\n"
             "Incomplete: 1 error (see above); what could not be read was not compared. Fix it and scan again\n",
         "Error: \"missing.bsp\": no such file or folder\n"},
        {"a typo: never an all-clear",
         {"typo_dir"},
         2,
         "Scanned 0 files: 0 maps, 0 textures\n"
         "Incomplete: 1 error (see above); what could not be read was not compared. Fix it and scan again\n",
         "Error: \"typo_dir\": no such file or folder\n"},
        {"a folder without maps: never an all-clear",
         {"empty"},
         2,
         "Scanned 0 files: 0 maps, 0 textures\n"
         "Incomplete: 1 error (see above); what could not be read was not compared. Fix it and scan again\n",
         "Error: \"empty\": no .bsp or .pak file in this folder\n"},
        {"after --, a name with a dash is a file",
         {"b.pak", "--", "sub/-dash.bsp"},
         1,
         std::string(stops) + "\"wall1\": 2 sizes\n  32x32  b.pak(maps/b.bsp)\n  64x64  sub/-dash.bsp\n\n"
                              "Scanned 2 files: 2 maps, 2 textures\nTexture names that stop GL engines: 1\n"
                              "Next: mipscan -w glfix.ini b.pak sub/-dash.bsp\n...",
         ""},
        {"-d as the folder to scan; -w writes, then says how to check and apply",
         {"-d", "sub/..", "-w", "out.ini"},
         1,
         stops + std::string(folder_report) +
             "Configuration \"out.ini\" written: 2 renames in 2 maps of 2 files\n"
             "Next: mipscan -c out.ini -d sub/..\n"
             "      checks every line; then mipshift -c out.ini -d sub/.. -t shows each rename without writing,\n"
             "      and mipshift -c out.ini -d sub/.. applies them\n",
         ""},
        {"-c with --json -: the check's document in place of the report",
         {"-c", "out.ini", "--json", "-", "-d", "sub/.."},
         0,
         "{\n  \"format\": \"mipscan check\",\n  \"version\": 1,\n  \"result\": {\n    \"outcome\": \"clean\",\n...",
         ""},
        {"-c with --json - and -l: one standard output for two",
         {"-c", "out.ini", "-l", "--json", "-"},
         2,
         "",
         "Error: --json - takes standard output, which the list of -l needs: give --json a file" + bad},
        {"-w into a missing folder fails before the scan",
         {"-w", "nowhere/out.ini", "a.bsp"},
         2,
         "",
         "Error: can not write the configuration file \"nowhere/out.ini\": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ScanRun run = run_scan(c.args);
        EXPECT_EQ(run.status, c.status);
        // A text that ends in "..." is compared as an exact beginning, line breaks included; the
        // others go through words on both sides. "Usage: mipscan..." has 17 characters, so the
        // first 14 of the output have to be "Usage: mipscan".
        const std::string ellipsis = "...";
        // The size test has to come first: many cases expect an empty text, and 0 - 3 would wrap
        // round to a huge position, for which compare throws.
        if (c.out.size() >= 3 && c.out.compare(c.out.size() - 3, 3, ellipsis) == 0)
            EXPECT_EQ(run.out.substr(0, c.out.size() - 3), c.out.substr(0, c.out.size() - 3));
        else
            EXPECT_EQ(words(run.out), words(c.out));
        EXPECT_EQ(words(run.err), words(c.err));
    }
    // Reads what the "-d sub/.." case left behind. The folder's archive came first and kept
    // "wall1", so a.bsp takes "wall2".
    EXPECT_NE(read_text("out.ini").find("\n[a.bsp]\na.bsp  wall1            wall2            ; 64x64\n"),
              std::string::npos)
        << read_text("out.ini");
    EXPECT_EQ(read_text("out.ini").find("[b.pak]"), std::string::npos) << "the archive keeps its names";
}

// The help has to be readable without scrolling, so a new option has to fit into the lines there
// are. The limits are checked on the text as printed.
TEST(ScanDriver, HelpFitsOneScreen)
{
    const ScanRun run = run_scan({"--help"});
    ASSERT_EQ(run.status, 0);
    std::size_t lines = 0;
    std::size_t start = 0;
    // Each pass takes one line from `start` up to its newline, so `end - start` is the width
    // without the newline, at most 79.
    for (std::size_t end = run.out.find('\n'); end != std::string::npos; end = run.out.find('\n', start)) {
        EXPECT_LT(end - start, 80u) << run.out.substr(start, end - start);
        ++lines;
        start = end + 1;
    }
    // `start` is one past the last newline found, which equals the size only if nothing follows
    // that newline.
    EXPECT_EQ(start, run.out.size()) << "the last line ends";
    EXPECT_LE(lines, 23u) << "a terminal of 24 lines shows it with the prompt below";
    // The two blanks before and the one after keep "-l" from being found inside a longer word, and
    // hold the options to a column of their own.
    for (const char* option : {"-l", "-s", "-v", "-q", "-w", "-c", "--html", "--palette", "--json", "-f", "-d"})
        EXPECT_NE(run.out.find(std::string("  ") + option + " "), std::string::npos) << option;
    EXPECT_NE(run.out.find("--version"), std::string::npos);
    // Every exit status, in one line.
    const std::size_t statuses = run.out.find("Exit: ");
    ASSERT_NE(statuses, std::string::npos);
    // Cuts out the one line that starts at "Exit: ", so that a digit elsewhere in the help can not
    // satisfy the check. The blanks round each status keep " 1 " from matching the start of 130.
    const std::string line = run.out.substr(statuses, run.out.find('\n', statuses) - statuses);
    for (const char* status : {" 0 ", " 1 ", " 2 ", " 130 "})
        EXPECT_NE(line.find(status), std::string::npos) << status;
    EXPECT_NE(run.out.find("man mipscan"), std::string::npos);
}

// A configuration is also the record from which renames are undone, so an old one may go only when
// -f is given and the scan met no error.
TEST(ScanDriver, WriteReplacesAFileOnlyWithDashFAndAfterACleanScan)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // a.bsp is named before b.bsp in the cases that write, so it keeps "wall1", and b.bsp supplies
    // the one rename in one map that `written` reports.
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    dir.write("hl.bsp", make_bsp({{"wall1", 16, 16}}, 30).data);
    const std::string written = "Configuration \"keep.ini\" written: 1 rename in 1 map of 1 file\n";
    struct Case {
        const char* why;
        std::vector<std::string> args;
        int status;
        // An empty part is found in any output, so those two cases say nothing about standard
        // output.
        std::string out_part;  // a part of standard output
        std::string err;
        bool replaced;  // keep.ini holds the new configuration
    };
    // What blocks the write is an error, not a warning: a missing file leaves keep.ini alone even
    // with -f, while a map of another game is skipped and the file is replaced. That map does not
    // raise the exit status either; the 1 comes from the clash between a.bsp and b.bsp.
    const Case cases[] = {
        {"an existing file, without -f: nothing is scanned",
         {"-w", "keep.ini", "a.bsp", "b.bsp"},
         2,
         "",
         "Error: the configuration file \"keep.ini\" exists; give -f to replace it\n",
         false},
        {"a typo in a file name: the old file stays",
         {"-f", "-w", "keep.ini", "a.bsp", "nosuch.bsp", "b.bsp"},
         2,
         "Incomplete: 1 error (see above); what could not be read was not compared. Fix it and scan again\n",
         "Error: \"nosuch.bsp\": no such file or folder\n"
         "Error: \"keep.ini\" not written: the scan reported errors (an existing file is left as it was)\n",
         false},
        {"-f replaces it after a clean scan", {"-w", "keep.ini", "-F", "a.bsp", "b.bsp"}, 1, written, "", true},
        {"a Half-Life map is left out with a warning, and -w is still written",
         {"-f", "-w", "keep.ini", "a.bsp", "hl.bsp", "b.bsp"},
         1,
         "Left out: 1 map of another game (see the warnings)\nTexture names that stop GL engines: 1\n" + written,
         "Warning: hl.bsp: not a Quake map (version 30); left out\n",
         true},
        {"-f without -w",
         {"-f", "a.bsp"},
         2,
         "",
         "Error: -f only goes with -w, --html or --json (mipscan -? shows the options)\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Written afresh for each case, since an earlier one may have replaced it.
        dir.write("keep.ini", std::string("; my only record\n"));
        const ScanRun run = run_scan(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(words(run.out).find(words(c.out_part)), std::string::npos) << run.out;
        EXPECT_EQ(words(run.err), words(c.err));
        // Checks both directions at once: the old text has to be there when `replaced` is false
        // and gone when it is true.
        EXPECT_EQ(read_text("keep.ini") == "; my only record\n", !c.replaced) << read_text("keep.ini");
    }
}

TEST(ScanDriver, StartDirectoryHoldsTheFilesNamedOnTheCommandLine)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("game/id1/maps/a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("game/id1/pak0.pak", make_pak({{"maps/b.bsp", make_bsp({{"wall1", 32, 32}}).data}}).data);
    // Files, folders and the default folder are found in the start
    // directory; -w stays where mipscan was started. The arguments' order
    // decides which map keeps the name; in a folder, its archive.
    const std::string pak_renamed = "\n[pak0.pak]\nmaps/b.bsp  wall1            wall2            ; 32x32\n";
    // Headings count from the start directory: "[maps/a.bsp]" and not "[game/id1/maps/a.bsp]".
    const std::string map_renamed = "\n[maps/a.bsp]\na.bsp  wall1            wall2            ; 64x64\n";
    struct Case {
        std::vector<std::string> args;
        std::string rows;
        std::string renamed;
    };
    // The first two cases name the map or its folder before the archive, so the map keeps "wall1"
    // and the archive's map is renamed. The third names nothing: the folder is scanned with its
    // archive first, and rows and rename both turn round.
    const Case cases[] = {
        {{"-d", "game/id1", "-w", "x.ini", "maps/a.bsp", "pak0.pak"},
         "  64x64  maps/a.bsp\n  32x32  pak0.pak(maps/b.bsp)\n",
         pak_renamed},
        {{"-d", "game/id1", "-w", "x.ini", "maps", "pak0.pak"},
         "  64x64  maps/a.bsp\n  32x32  pak0.pak(maps/b.bsp)\n",
         pak_renamed},
        {{"-w", "x.ini", "-d", "game/id1"}, "  32x32  pak0.pak(maps/b.bsp)\n  64x64  maps/a.bsp\n", map_renamed},
    };
    for (const Case& c : cases) {
        // Without this the second run would stop at the existing x.ini, since no case gives -f.
        // For the first case there is nothing to remove, which remove reports by its result and
        // not by an exception.
        std::filesystem::remove("x.ini");
        const ScanRun run = run_scan(c.args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("\"wall1\": 2 sizes\n" + c.rows), std::string::npos) << run.out;
        // Read from the folder the test runs in, which shows that -d does not move the output into
        // game/id1.
        EXPECT_NE(read_text("x.ini").find(c.renamed), std::string::npos) << read_text("x.ini");
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path())) << "the folder is restored";
    }
}

TEST(ScanDriver, TheReportGrowsWithTheNamesNotWithTheMaps)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // 150 maps share three clashing names: two sizes of "wall1", two
    // pictures of "door", two sizes of an animation; and a tool texture.
    for (int m = 0; m < 150; ++m) {
        // Even numbers give 64 and odd ones 32, so each size has 75 maps. "door" changes with
        // every third map instead (50 maps against 100) and "CLIP" with every fifth (30 against
        // 120), so the groups differ from name to name. Counting from 1000 gives the file names
        // equal length, and sorting by name then follows the numbers.
        const uint32_t size = m % 2 == 0 ? 64 : 32;
        dir.write("maps/m" + std::to_string(1000 + m) + ".bsp",
                  make_bsp({{"wall1", size, size},
                            {"door", 16, 16, false, "", static_cast<unsigned char>(m % 3 == 0 ? 0x11 : 0x12)},
                            {"+0lava", size, size},
                            {"+1lava", size, size},
                            {"CLIP", 16, 16, false, "", static_cast<unsigned char>(m % 5 == 0 ? 0x13 : 0x14)}})
                      .data);
    }
    const ScanRun quiet = run_scan({"-q", "maps"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "");
    const std::string& out = quiet.out;
    // Each row of 75 maps takes two lines of 80 columns.
    const auto lines = std::count(out.begin(), out.end(), '\n');
    // The bound does not depend on the 150 maps: printing even one name in full would take more
    // lines than this.
    EXPECT_LE(lines, 33) << out;
    for (const char* named : {"\"wall1\"", "\"door\"", "\"+0lava\" \"+1lava\"", "\"CLIP\""})
        EXPECT_NE(out.find(named), std::string::npos) << named << "\n" << out;
    // Three maps are named and the rest counted: 75 - 3 = 72. The even numbers hold the larger
    // size, hence m1000, m1002, m1004.
    EXPECT_NE(out.find("  64x64  75 maps: maps/m1000.bsp, maps/m1002.bsp, maps/m1004.bsp and 72 more\n"),
              std::string::npos)
        << out;
    // What stops the engine comes first.
    EXPECT_LT(out.find("\"wall1\""), out.find("\"door\""));
    EXPECT_NE(out.find("Harmless: 1 tool texture with other pictures, never drawn (\"CLIP\")\n"), std::string::npos);

    // -v lists every map.
    const ScanRun every = run_scan({"-v", "maps"});
    // Four names are listed for each of the 150 maps ("wall1", "door" and the two frames of the
    // animation), which makes at least 600 lines.
    EXPECT_GE(std::count(every.out.begin(), every.out.end(), '\n'), 150 * 4);
    // 148 is even, so this map holds the larger size. It is one of the 72 that the short report
    // only counts.
    EXPECT_NE(every.out.find("  64x64  maps/m1148.bsp\n"), std::string::npos);
}

TEST(ScanDriver, ACollectionsReportFitsOneScreen)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // 240 maps in five folders (tools/collection.h): eight names of two
    // sizes, 350 names of two pictures, 70 for each pair of neighbouring
    // folders.
    const Collection collection = clashing_collection();
    for (const CollectionMap& map : collection.maps)
        dir.write(map.path, map.data);
    // Kept as a list, since the second run below is the same command with "-v" put in front.
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), collection.folders.begin(), collection.folders.end());
    const std::vector<std::string>& stopping = collection.stopping;

    const ScanRun run = run_scan(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const std::string& out = run.out;
    // 358 names clash here, so a report with even one line for each could not pass. Names that
    // share the same folders have to be gathered into one row.
    EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 60) << out;
    for (const std::string& name : stopping)
        EXPECT_NE(out.find("\"" + name + "\""), std::string::npos) << name << "\n" << out;
    // Counted by names; the animation is one entry.
    EXPECT_NE(words(out).find(words("(more than one size): 8 (in 7 entries, the frames of an animation together)\n")),
              std::string::npos)
        << out;
    // A count of names, while the rows that follow stand for pairs of folders: five names are
    // shown and 65 counted for each pair, 70 in all.
    EXPECT_NE(out.find("Names shown with the wrong picture (one size, other pixels): 350\n"), std::string::npos);
    EXPECT_NE(words(out).find(words(
                  "  f0 | f1: 70 names: \"pic000\", \"pic005\", \"pic010\", \"pic015\", \"pic020\" and 65 more\n")),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  f0 | f4: 70 names: \"pic004\", "), std::string::npos) << out;
    EXPECT_NE(out.find("Texture names that stop GL engines: 8\nTexture names shown with the wrong picture: 350\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Next: mipscan -w glfix.ini"), std::string::npos);

    // -v: every name with every map.
    args.insert(args.begin(), "-v");
    const ScanRun every = run_scan(args);
    // pic349 is the last of the 350 names, and 349 leaves 4 when divided by 5, so its maps lie in
    // f0 and f4. The searches below start at its title, so a row of an earlier entry can not
    // satisfy them.
    const std::size_t last = every.out.find("\"pic349\" at 16x16: 2 pictures\n");
    ASSERT_NE(last, std::string::npos) << every.out.substr(0, 3000);
    EXPECT_NE(every.out.find("  f0/m121.bsp\n", last), std::string::npos);
    EXPECT_NE(every.out.find("  f4/m121.bsp\n", last), std::string::npos) << every.out.substr(0, 3000);
}

// The blocks of a report that -v gives, each entry's title line with its rows.
std::vector<std::string> report_blocks(const std::string& out)
{
    // Cuts at each blank line and keeps the newline that ends the last row, so a search for a
    // label with "\n" behind it works on that row too. "A\n r\n\nB\n" gives "A\n r\n" and "B\n". A
    // heading with a blank line after it becomes a block of its own, and empty output gives no
    // blocks.
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find("\n\n", at);
        blocks.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at + 1));
        at = end == std::string::npos ? out.size() : end + 2;
    }
    return blocks;
}

// Compares two outputs of the same scan in both directions: what an entry of the document says has
// to be in its block of -v, and the block may not have more rows than the document accounts for.
TEST(ScanDriver, JsonHoldsWhatTheFullReportSays)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // Two sizes of "wall1" and of an animation, two pictures of "door", a
    // tool texture, the engine's own "charset" at another size, and a map
    // that holds "door" twice, which the plan leaves.
    for (int m = 0; m < 6; ++m) {
        const uint32_t size = m % 2 == 0 ? 64 : 32;
        std::vector<TextureDef> textures = {
            {"wall1", size, size},
            {"door", 16, 16, false, "", static_cast<unsigned char>(m % 3 == 0 ? 0x11 : 0x12)},
            {"+0lava", size, size},
            {"+1lava", size, size},
            {"CLIP", 16, 16, false, "", static_cast<unsigned char>(m % 2 == 0 ? 0x13 : 0x14)}};
        // "DOOR" and "door" are one name to the scanner, so m5.bsp now holds that name twice. This
        // gives the plan one rename it has to leave, and the document its one warning.
        if (m == 5)
            textures.push_back({"DOOR", 16, 16, false, "", 0x15});
        dir.write("maps/m" + std::to_string(m) + ".bsp", make_bsp(textures).data);
    }
    dir.write("pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"charset", 64, 64}}).data}}).data);

    // Three runs over the same files: the full text with a plan, the document alone on standard
    // output, and the document in a file beside a plan. The third needs -f because the first has
    // already written fix.ini.
    const ScanRun every = run_scan({"-q", "-v", "-w", "fix.ini", "pak0.pak", "maps"});
    ASSERT_EQ(every.status, 1) << every.err;
    const ScanRun json = run_scan({"-q", "--json", "-", "pak0.pak", "maps"});
    ASSERT_EQ(json.status, 1) << json.err;
    // rfind with position 0 looks at the start alone, so a line printed before the document would
    // fail here.
    EXPECT_EQ(json.out.rfind("{", 0), 0U) << "the document is the whole of standard output";
    const ScanRun planned = run_scan({"-q", "-f", "-w", "fix.ini", "--json", "found.json", "pak0.pak", "maps"});
    ASSERT_EQ(planned.status, 1) << planned.err;
    EXPECT_NE(planned.out.find("JSON file \"found.json\" written\n"), std::string::npos);
    std::ifstream file("found.json");
    std::stringstream text;
    text << file.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str());
    // Asking for a configuration may add to the document but does not change how many entries it
    // has.
    EXPECT_EQ(nlohmann::json::parse(json.out)["entries"].size(), doc["entries"].size());

    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["result"]["exit_status"], 1);
    EXPECT_EQ(doc["result"]["outcome"], "clashes");
    EXPECT_EQ(doc["plan"]["configuration"], "fix.ini");
    // The six loose maps and the one inside pak0.pak.
    EXPECT_EQ(doc["totals"]["maps"], 7);
    EXPECT_EQ(doc["totals"]["names"]["stopping"], 4) << "wall1, the two frames and charset";
    // The two frames of the animation are two names but one entry, which makes 3 out of the 4
    // above.
    EXPECT_EQ(doc["totals"]["entries"]["stopping"], 3);
    EXPECT_NE(every.out.find("Texture names that stop GL engines: 4\n"), std::string::npos) << every.out;

    // Each entry of the document is a block of -v: its title names, and a
    // row for each of its maps with the map's label; the engine by its role.
    const std::vector<std::string> blocks = report_blocks(every.out);
    std::size_t harmful = 0;
    for (const nlohmann::json& entry : doc["entries"]) {
        // Builds the title as the report prints it, with a blank between the frames of an
        // animation: "+0lava" "+1lava", each in its quotes.
        std::string title;
        for (const nlohmann::json& name : entry["names"])
            title += (title.empty() ? "\"" : " \"") + name.get<std::string>() + "\"";
        // A harmless name has no block of its own in the report, just a mention in one line, so
        // the checks of rows below do not apply to it.
        if (entry["consequence"] == "harmless") {
            EXPECT_NE(every.out.find("never drawn (" + title + ")"), std::string::npos) << title;
            continue;
        }
        ++harmful;
        // The title has to open the block, and its closing quote is part of the comparison, so
        // "wall1" would not match a longer name that begins the same way.
        const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const std::string& b) {
            return b.rfind(title + (entry["animation"] ? ": frames" : ""), 0) == 0;
        });
        ASSERT_NE(block, blocks.end()) << title << "\n" << every.out;
        // The most rows the document can account for. A map adds one for each name of its entry,
        // since -v may give each frame of an animation a row.
        std::size_t rows = 0;
        for (const nlohmann::json& variant : entry["variants"]) {
            // A size that the engine itself brings has no map to name, so its row is looked up by
            // the engine's own words and counted once.
            if (variant.contains("engine")) {
                EXPECT_NE(block->find(variant["engine"].get<std::string>() + "\n"), std::string::npos) << *block;
                ++rows;
            }
            for (const nlohmann::json& map : variant["maps"]) {
                EXPECT_NE(block->find("  " + map["label"].get<std::string>() + "\n"), std::string::npos)
                    << map["label"] << "\n"
                    << *block;
                EXPECT_TRUE(map.contains("plan")) << map;
                rows += entry["names"].size();
            }
            for (const nlohmann::json& frame : variant["frames"]) {
                // A null stands for a frame that this variant does not have, so there is no size
                // to look for.
                if (frame.is_null())
                    continue;
                const std::string size =
                    std::to_string(frame["width"].get<int>()) + "x" + std::to_string(frame["height"].get<int>());
                EXPECT_NE(block->find(size), std::string::npos) << size << "\n" << *block;
                if (!frame["picture"].is_null()) {
                    // 16 hexadecimal digits, the full width of a 64-bit value.
                    EXPECT_EQ(frame["picture"].get<std::string>().size(), 16U) << frame;
                }
            }
        }
        // No row of -v that the document lacks (a title line, then rows).
        EXPECT_LE(std::size_t(std::count(block->begin(), block->end(), '\n')) - 1, rows) << *block;
    }
    // The three stopping entries and "door". "CLIP" was passed over as harmless. Without this
    // count an empty list of entries would pass the loop.
    EXPECT_EQ(harmful, 4U);
    // The plan: the map that holds "door" twice is left, with -w's warning.
    ASSERT_EQ(doc["warnings"].size(), 1U) << doc["warnings"];
    EXPECT_NE(words(every.err).find(words(doc["warnings"][0]["text"].get<std::string>())), std::string::npos)
        << every.err;
    // The map is named in a field of its own, so a reader of the document need not pick it out of
    // the warning's text.
    EXPECT_EQ(doc["warnings"][0]["map"], "maps/m5.bsp");
}

// Two limits on what a plan can do: a name the engine brings at a fixed size clashes with a single
// map, and a BSP2 map can be compared but not renamed.
TEST(ScanDriver, TheEnginesOwnNamesAndMapsMipshiftCanNotEdit)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("a.bsp", make_bsp({{"charset", 64, 64}, {"wall1", 64, 64}}).data);
    dir.write("big.bsp", make_bsp({{"wall1", 32, 32}, {"door", 8, 8}}, bsp2_version).data);
    dir.write("big2.bsp", make_bsp({{"door", 16, 16}}, bsp2_version).data);
    const ScanRun run = run_scan({"-w", "fix.ini", "a.bsp", "big.bsp", "big2.bsp"});
    EXPECT_EQ(run.status, 1);
    // Stops before the totals, so this checks the whole list of clashes. The engine's own 128x128
    // counts as one of the sizes of "charset", though just one map holds that name.
    EXPECT_EQ(run.out.substr(0, run.out.find("Scanned")),
              "Names that stop GL engines with \"cache mismatch\" (more than one size): 3\n\n"
              "\"charset\": 2 sizes\n"
              "  128x128  the engine's console font\n"
              "  64x64    a.bsp\n\n"
              "\"door\": 2 sizes\n"
              "  8x8    big.bsp\n"
              "  16x16  big2.bsp\n\n"
              "\"wall1\": 2 sizes\n"
              "  64x64  a.bsp\n"
              "  32x32  big.bsp\n\n");
    // The BSP2 map keeps its name, the map mipshift can edit is renamed; a
    // clash between two BSP2 maps can not be fixed, and is said so.
    EXPECT_EQ(words(run.err),
              words("Warning: big2.bsp: can not rename \"door\": mipshift can not rename textures in BSP2 maps\n"));
    // a.bsp gives up both of its names. Going by the order of arguments it would keep "wall1", but
    // big.bsp can not be renamed and so has to be the one that keeps it. "door" is the one left as
    // it is.
    EXPECT_NE(run.out.find("Configuration \"fix.ini\" written: 2 renames in 1 map of 1 file\n"
                           "Left as they are (see the warnings): 1\n"),
              std::string::npos)
        << run.out;
    // A new name is as long as the old one here: "charset" loses its last letter to a digit and
    // becomes "charse1".
    EXPECT_NE(read_text("fix.ini").find("\n[a.bsp]\n"
                                        "a.bsp  charset          charse1          ; 64x64\n"
                                        "a.bsp  wall1            wall2            ; 64x64\n"),
              std::string::npos)
        << read_text("fix.ini");
}

// An output that -f would replace is written beside the old file and moved
// over it: a folder that takes no file stops the run before the scan, as it
// does for a new file.
TEST(ScanDriver, AnOutputToReplaceInAReadOnlyFolderFailsBeforeTheScan)
{
    ScratchDir dir;
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    dir.write("ro/out.ini", std::string("; old\n"));
    dir.write("ro/page.html", std::string("<p>old</p>\n"));
    // Permission bits do not hold back root, so under root the runs below would write into the
    // folder. The files are handed over before the folder is closed to writing.
    ASSERT_TRUE(hand_to_ordinary_user(dir.path()));
    // 0555 lets the folder be entered and read but takes no new entry. The two old files are not
    // read-only themselves; what fails is making a new file beside them.
    ASSERT_EQ(chmod(dir.file("ro").c_str(), 0555), 0);
    const UserRun run = run_as_ordinary_user([&](std::string& out) {
        WorkingDirectory here(dir.path());
        int failed = 0;
        for (const char* option : {"-w", "--html"}) {
            // Wrapped in std::string because comparing two character pointers would compare
            // addresses and not the text.
            const std::string target = option == std::string("-w") ? "ro/out.ini" : "ro/page.html";
            const ScanRun scan = run_scan({"-f", option, target, "a.bsp", "b.bsp"});
            out += scan.out + scan.err;
            failed += scan.status == 2 ? 1 : 0;
        }
        // The result is the number of runs that ended with status 2, and not an exit status of the
        // scanner.
        return failed;
    });
    // Both runs failed. This 2 is the count returned above and matches the scanner's status for an
    // error by chance.
    EXPECT_EQ(run.status, 2) << run.out;
    // The two error lines are the whole output: a scan would have added its report and totals.
    EXPECT_EQ(run.out,
              "Error: can not write the configuration file \"ro/out.ini\": Permission denied\n"
              "Error: can not write the page \"ro/page.html\": Permission denied\n")
        << "nothing scanned";
    EXPECT_EQ(read_text(dir.file("ro/out.ini")), "; old\n");
}

namespace {

// Two different 8x8 pictures that share one PictureHash: the hash's lane
// round is undone for the second stripe, after the first lane's word was
// changed in the first.
std::pair<bytes, bytes> pictures_of_one_hash()
{
    constexpr uint64_t prime1 = 0x9E3779B185EBCA87ull;
    constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
    constexpr uint64_t lane0 = 0x60EA27EEADC0B5D6ull;  // the first lane's start
    // One step of the hash for one lane: add the word times `prime2`, rotate left by 31, multiply
    // by `prime1`. For a fixed lane each part can be undone, since both factors are odd. Sums and
    // products wrap modulo 2^64, which unsigned arithmetic guarantees.
    const auto round = [](uint64_t lane, uint64_t word) {
        const uint64_t x = lane + word * prime2;
        return ((x << 31) | (x >> 33)) * prime1;
    };
    // An odd number is its own inverse modulo 8, so the start is right in 3 bits. Each step
    // doubles that: 6, 12, 24, 48, 96. Five steps pass 64 bits, and the sixth changes nothing.
    uint64_t inverse = prime2;  // Newton's steps: prime2 * inverse = 1 modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - prime2 * inverse;
    // 64 bytes are the 8x8 pixels and two stripes of 32. A stripe holds one 8-byte word for each
    // of four lanes, so the words at 0 and 32 go to the first lane.
    bytes a(64);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<unsigned char>(i * 7 + 3);
    // Reads the lowest byte first: the loop runs from the last byte down, so the byte at `at` ends
    // in the lowest 8 bits. put_word has to use the same order, or the words put back would not be
    // the ones computed.
    const auto word_at = [](const bytes& b, std::size_t at) {
        uint64_t w = 0;
        for (int i = 7; i >= 0; --i)
            w = (w << 8) | b[at + std::size_t(i)];
        return w;
    };
    const auto put_word = [](bytes& b, std::size_t at, uint64_t w) {
        for (std::size_t i = 0; i < 8; ++i)
            b[at + i] = static_cast<unsigned char>(w >> (8 * i));
    };
    bytes b = a;
    const uint64_t first = word_at(a, 0);
    // Flips the lowest bit in each of the eight bytes, so the pictures really differ: byte 0 goes
    // from 3 to 2 and byte 1 from 10 to 11.
    const uint64_t changed = first ^ 0x0101010101010101ull;
    put_word(b, 0, changed);
    // The second stripe's word for lane 0 brings the lane back where a's is.
    const uint64_t second = word_at(a, 32);
    // The second step works on lane + word * prime2, so that sum has to be equal for both
    // pictures. The lanes now differ by round(first) - round(changed); multiplied by the inverse,
    // the difference becomes an addition to the word that cancels it. From there on the lane has
    // the same value for both, and the other three lanes saw equal words throughout.
    put_word(b, 32, second + (round(lane0, first) - round(lane0, changed)) * inverse);
    return {a, b};
}

// A shown text read back by the one escape rule: "\\" a backslash, "\xNN" a byte.
std::string decoded(const std::string& shown)
{
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The doubled backslash has to be tried first and taken as a pair. In "\\\\x01", as C++
        // writes it, the first two characters are one backslash and "x01" is plain text; read one
        // by one, the second backslash would start a false byte.
        if (shown[i] == '\\' && i + 1 < shown.size() && shown[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x') {
            // Takes two hexadecimal digits: "\\xe9" gives the byte 0xE9. The index moves on by 3
            // here and by 1 in the loop, past all four characters.
            bytes += char(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += shown[i];
        }
    }
    return bytes;
}

// The comment lines of a configuration, joined.
std::string comments_of(const std::string& config)
{
    // A line counts only if ";" is its first character. Rename lines also end in a comment with
    // the size, but they begin with a map name and stay out, which matters because they hold raw
    // bytes.
    std::string comments;
    std::istringstream lines(config);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == ';')
            comments += line + "\n";
    }
    return comments;
}

}  // namespace

TEST(ScanDriver, TwoPicturesMadeToShareAHashAreTwoPictures)
{
    const auto [a, b] = pictures_of_one_hash();
    ASSERT_NE(a, b);
    // Has to hold before the rest means anything. The fixture undoes the steps of picture_hash, so
    // a change to that hash calls for a change in pictures_of_one_hash too.
    ASSERT_EQ(picture_hash(a.data(), a.size()), picture_hash(b.data(), b.size())) << "the fixture collides";
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // a.bsp and c.bsp share one picture and b.bsp has the other, so the right answer is two
    // pictures, neither one nor three.
    dir.write("maps/a.bsp", make_bsp({{"wall1", 8, 8, false, "", 0, a}}).data);
    dir.write("maps/b.bsp", make_bsp({{"wall1", 8, 8, false, "", 0, b}}).data);
    dir.write("maps/c.bsp", make_bsp({{"wall1", 8, 8, false, "", 0, a}}).data);

    const ScanRun plain = run_scan({"-q", "maps"});
    // If the hash alone decided, the three maps would agree and the status would be 0.
    EXPECT_EQ(plain.status, 1) << plain.out;
    EXPECT_NE(plain.out.find("maps/b.bsp"), std::string::npos) << plain.out;
    // The JSON tells the pictures apart by number, the same in every run:
    // the first met keeps its hash.
    const ScanRun json = run_scan({"-q", "--json", "-", "maps"});
    ASSERT_EQ(json.status, 1) << json.err;
    // A second run has to give the same bytes, so nothing in the document may depend on addresses,
    // times or the order in which work finishes.
    EXPECT_EQ(run_scan({"-q", "--json", "-", "maps"}).out, json.out);
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    std::vector<std::string> pictures;
    for (const nlohmann::json& entry : doc["entries"]) {
        for (const nlohmann::json& variant : entry["variants"]) {
            for (const nlohmann::json& frame : variant["frames"])
                pictures.push_back(frame["picture"].get<std::string>());
        }
    }
    // One entry with two variants of one frame each. The two maps that share a picture are in one
    // variant.
    ASSERT_EQ(pictures.size(), 2U) << doc;
    EXPECT_NE(pictures[0], pictures[1]);
    // Sixteen digits and the closing zero. The leading zeros of "%016llx" keep a small value at
    // full width, as the document writes it.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(picture_hash(a.data(), a.size())));
    // Either position will do: the test fixes that one of the pictures goes by its plain hash, not
    // which variant comes first.
    EXPECT_TRUE(pictures[0] == hash || pictures[1] == hash) << doc;
    // The page draws each picture.
    const ScanRun page = run_scan({"-q", "-l", "--html", "page.html", "maps"});
    ASSERT_EQ(page.status, 1) << page.err;
    std::ifstream file("page.html");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find(".p1{background-image"), std::string::npos) << "two pictures in the style";
}

// First checks printable on its own, then gives the scanner names with such bytes and looks for
// the same spelling in the report, the warnings, the page, the JSON and the comments of the
// configuration.
TEST(ScanDriver, EveryOutputShowsANamesBytesByOneRule)
{
    // Every byte value shows as ASCII that decodes back to it.
    std::string every_byte;
    for (int b = 0; b < 256; ++b)
        every_byte += char(b);
    const std::string shown = printable(every_byte);
    // The test for ASCII alone would also pass if bytes were dropped; decoding back to the same
    // 256 bytes rules that out.
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }));
    EXPECT_EQ(decoded(shown), every_byte);
    // Hexadecimal digits come out in lower case, the plain "x" stays as it is, and the backslash
    // is doubled so that it can not be taken for the start of an escape.
    EXPECT_EQ(printable("caf\xE9\x01x\\"), "caf\\xe9\\x01x\\\\");

    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // In C++ a "\x" escape takes in as many hexadecimal digits as follow. The letter after it ends
    // it here because "x" is no such digit; a name that went on with "a" to "f" would have to be
    // split into two literals.
    const std::string odd = "caf\xE9\x01x";  // a control byte: no configuration line can hold it
    const std::string accented = "caf\xE9";
    const std::string slashed = "a\\b";
    dir.write("a.bsp", make_bsp({{odd, 64, 64}, {accented, 64, 64}, {slashed, 64, 64}}).data);
    dir.write("b.bsp", make_bsp({{odd, 32, 32}, {accented, 32, 32}, {slashed, 32, 32}}).data);
    // Ten bytes are too few for a map's header, so this becomes a damaged map whose name has an
    // odd byte. It brings the name into the warnings and the configuration's comments.
    dir.write("c.pak", make_pak({{"maps/\xE9vil.bsp", bytes(10, 29)}}).data);
    const ScanRun run = run_scan({"-v", "-w", "fix.ini", "--html", "page.html", "--json", "found.json", "."});
    ASSERT_EQ(run.status, 1) << run.err;
    const std::string config = read_text("fix.ini");
    const nlohmann::json doc = nlohmann::json::parse(read_text("found.json"));
    // Collected from the parsed document, because JSON doubles backslashes by its own rule. The
    // raw text would show two layers of escapes and could not be compared with the other outputs.
    std::string json_strings;
    for (const nlohmann::json& entry : doc["entries"]) {
        for (const nlohmann::json& name : entry["names"])
            json_strings += name.get<std::string>() + "\n";
    }
    for (const nlohmann::json& warning : doc["warnings"])
        json_strings += warning["text"].get<std::string>() + "\n";
    for (const nlohmann::json& damaged : doc["damaged"])
        json_strings += damaged["label"].get<std::string>() + "\n";

    struct Case {
        const char* output;
        std::string text;
        std::vector<std::string> shows;
    };
    const std::string odd_shown = "caf\\xe9\\x01x";
    const std::string damaged_shown = "c.pak(maps/\\xe9vil.bsp)";
    // For the configuration only its comments are checked here; its rename lines are meant to hold
    // raw bytes and would fail the test for them below.
    const Case cases[] = {
        {"the report", run.out, {"\"" + odd_shown + "\": 2 sizes", "\"caf\\xe9\": 2 sizes", "\"a\\\\b\": 2 sizes"}},
        {"the warnings",
         run.err,
         {"b.bsp: can not rename \"" + odd_shown + "\"", damaged_shown + ": couldn't read the bsp header"}},
        {"the page", read_text("page.html"), {odd_shown, "caf\\xe9", "a\\\\b"}},
        {"the JSON", json_strings, {odd_shown + "\n", "caf\\xe9\n", "a\\\\b\n", damaged_shown + "\n"}},
        {"the comments of -w", comments_of(config), {damaged_shown + ": couldn't read the bsp header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        for (const std::string& part : c.shows)
            EXPECT_NE(c.text.find(part), std::string::npos) << part << "\n" << c.text;
        EXPECT_EQ(c.text.find('\xE9'), std::string::npos) << "a raw byte";
        EXPECT_EQ(c.text.find('\x01'), std::string::npos) << "a raw byte";
    }
    // The rename lines keep the raw bytes that mipshift compares.
    EXPECT_NE(config.find("\nb.bsp  " + accented + " "), std::string::npos) << config;
    // The backslash is single here and doubled in the outputs above. A line with the shown form
    // would name a texture that no map holds.
    EXPECT_NE(config.find("\nb.bsp  " + slashed + " "), std::string::npos) << config;
}

TEST(ScanDriver, NamesCountAsTheEngineTellsThemApart)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // The empty name at two sizes; "black" at 16x16 with two pictures and
    // at 64x64; an animation whose "+0button" has two sizes and whose
    // "+1button" has one size and two pictures.
    dir.write(
        "a.bsp",
        make_bsp(
            {{"", 16, 16}, {"black", 16, 16, false, "", 1}, {"+0button", 16, 16}, {"+1button", 16, 16, false, "", 1}})
            .data);
    dir.write(
        "b.bsp",
        make_bsp(
            {{"", 32, 32}, {"black", 16, 16, false, "", 2}, {"+0button", 32, 32}, {"+1button", 16, 16, false, "", 2}})
            .data);
    dir.write("c.bsp", make_bsp({{"black", 64, 64}}).data);
    const ScanRun run = run_scan({"--json", "found.json", "."});
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("\"black\": 2 sizes\n"), std::string::npos) << run.out;
    // Two names have more than one size, "black" and "+0button". "+1button" has one size and is
    // counted apart, as a frame that goes along with its animation. The two pictures of "black" at
    // 16x16 do not make it a second entry.
    EXPECT_NE(
        words(run.out).find(words("(more than one size): 2 (in 2 entries, the frames of an animation together, with 1 "
                                  "more frame of its animation)\n")),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Texture names that stop GL engines: 2 (and 1 more frame of its animation)\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("\"\""), std::string::npos) << "the empty name never clashes\n" << run.out;
    const nlohmann::json doc = nlohmann::json::parse(read_text("found.json"));
    // "black" and the animation. The empty name has two sizes as well and makes no entry.
    EXPECT_EQ(doc["entries"].size(), 2U) << doc.dump(1);
    EXPECT_EQ(doc["totals"]["names"]["stopping"], 2);
    EXPECT_EQ(doc["totals"]["frames_along"], 1);
    for (const nlohmann::json& entry : doc["entries"])
        EXPECT_NE(entry["names"][0], "") << "no variant of the empty name";

    // The empty name alone: nothing clashes, and -c finds no clash either.
    ScratchDir empty;
    WorkingDirectory there(empty.path());
    empty.write("a.bsp", make_bsp({{"", 16, 16}, {"wall1", 64, 64}}).data);
    empty.write("b.bsp", make_bsp({{"", 32, 32}, {"wall1", 16, 16}}).data);
    // Without this line "wall1" would clash at 64x64 and 16x16. b.bsp still holds the old name, so
    // the result below is for the maps as they will be once the rename is made.
    empty.write("fix.ini", std::string("[b.bsp]\nb.bsp wall1 wall2\n"));
    const ScanRun alone = run_scan({"a.bsp", "b.bsp", "-c", "fix.ini"});
    EXPECT_EQ(alone.status, 0) << alone.out << alone.err;
    EXPECT_NE(alone.out.find("no clashing texture names"), std::string::npos) << alone.out;
}

TEST(ScanDriver, AMapWhosePictureCanNotBeReadKeepsItsRow)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    const BspImage plain = make_bsp({{"wall1", 64, 64}, {"door", 32, 32}});
    bytes damaged = plain.data;
    // Changes nothing but where the first picture starts: 40 + 2 * 4096 = 8232 bytes into the
    // texture. Width and height stay readable, so the map is still known to hold "wall1" at 64x64.
    put_le32(damaged, plain.header_offsets[0] + 24, 40 + 2 * 64 * 64);  // the picture ends past the lump
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64, false, "", 1}}).data);
    dir.write("b.bsp", make_bsp({{"wall1", 64, 64, false, "", 2}}).data);
    dir.write("c.bsp", damaged);
    for (const char* option : {"-q", "-v"}) {
        SCOPED_TRACE(option);
        const ScanRun run = run_scan({option, "."});
        EXPECT_EQ(run.status, 1);
        // Two pictures, not three: the unread one is not taken for a different picture, and it is
        // not taken for an equal one either, so it gets a row that says so.
        EXPECT_NE(run.out.find("\"wall1\" at 64x64: 2 pictures\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("  picture unread  c.bsp\n"), std::string::npos) << run.out;
    }
}

TEST(ScanDriver, ADamagedMapIsLeftOutAndThePlanCoversTheRest)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    // Two kinds of damage: a map too short for its header, and an archive that does not begin like
    // one.
    dir.write("c.bsp", bytes(10, 29));
    dir.write("d.pak", std::string("JUNK and more junk"));
    const ScanRun run = run_scan({"-w", "fix.ini", "--json", "found.json", "."});
    EXPECT_EQ(run.status, 1);
    // The archive comes first although "c" sorts before "d": a folder's archives are read before
    // its loose maps. The `damaged` list in the JSON has the same order, which is why c.bsp is
    // entry 1 there.
    EXPECT_EQ(run.err,
              "Warning: d.pak: not a pak file; damaged archive left out\n"
              "Warning: c.bsp: couldn't read the bsp header; damaged map left out\n");
    EXPECT_NE(run.out.find("Left out: 1 damaged map and 1 damaged archive (see the warnings)\n"), std::string::npos)
        << run.out;
    // Damage does not hold back the plan as an error would. The files that could be read are
    // compared, and the gap is noted in the report, the configuration and the JSON.
    EXPECT_NE(run.out.find("Configuration \"fix.ini\" written: 1 rename"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Next: mipscan -c fix.ini"), std::string::npos) << run.out;
    const std::string config = read_text("fix.ini");
    EXPECT_NE(config.find("; Left out, damaged (not compared, nothing renamed in them):\n"
                          ";   d.pak: not a pak file\n"
                          ";   c.bsp: couldn't read the bsp header\n"),
              std::string::npos)
        << config;
    const nlohmann::json doc = nlohmann::json::parse(read_text("found.json"));
    EXPECT_EQ(doc["totals"]["damaged"], 2);
    EXPECT_EQ(doc["totals"]["errors"], 0);
    EXPECT_EQ(doc["damaged"][1]["label"], "c.bsp");
    EXPECT_EQ(doc["damaged"][1]["why"], "couldn't read the bsp header");

    // -c with the damaged files alongside: the lines are fine, the check is not whole.
    const ScanRun check = run_scan({"-c", "fix.ini", "."});
    // The lines of fix.ini have no problem, but with two files unread the answer can not cover
    // everything, so the status is 1 and not 0.
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_NE(words(check.out).find(words("no problems (2 damaged files left out)\n")), std::string::npos) << check.out;

    // Nothing clashes among the rest: never an all-clear, still status 1.
    const ScanRun rest = run_scan({"a.bsp", "c.bsp"});
    EXPECT_EQ(rest.status, 1);
    EXPECT_NE(rest.out.find("No clashing texture names among the maps read\n"), std::string::npos) << rest.out;
    // A folder that can not be listed stays an error.
    const ScanRun missing = run_scan({"a.bsp", "nosuch"});
    // A name that leads nowhere gives 2, where a damaged file gives 1.
    EXPECT_EQ(missing.status, 2);
}

// Follows the suggested file name through several runs in one folder. The suggestion depends on
// which glfix files are there, so each step adds one and the order of the steps matters.
TEST(ScanDriver, TheNextStepNeverReplacesAConfiguration)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    const ScanRun first = run_scan({"a.bsp", "b.bsp"});
    EXPECT_NE(first.out.find("Next: mipscan -w glfix.ini a.bsp b.bsp\n"), std::string::npos) << first.out;
    // Its being there is what counts; the text is not a configuration with any renames.
    dir.write("glfix.ini", std::string("; the renames of last week\n"));
    const ScanRun second = run_scan({"a.bsp", "b.bsp"});
    EXPECT_NE(second.out.find("Next: mipscan -w glfix2.ini a.bsp b.bsp\n"
                              "      writes the renames that remove these clashes, for mipshift to apply\n"
                              "      (glfix.ini is there already: keep it, since mipshift -c glfix.ini -u\n"
                              "      undoes the renames it made)\n"),
              std::string::npos)
        << second.out;
    dir.write("glfix2.ini", std::string("; more\n"));
    const ScanRun third = run_scan({"a.bsp", "b.bsp", "--html", "page.html"});
    // The first free number is taken: glfix.ini and glfix2.ini exist, so glfix3.ini is next. The
    // page has to name the same file as the console.
    EXPECT_NE(third.out.find("Next: mipscan -w glfix3.ini"), std::string::npos) << third.out;
    EXPECT_NE(third.out.find("(glfix.ini to glfix2.ini are there already"), std::string::npos) << third.out;
    EXPECT_NE(read_text("page.html").find("<code>mipscan -w glfix3.ini</code>"), std::string::npos);

    // No rename can help: a map that holds the name twice in two cases.
    dir.write("c.bsp", make_bsp({{"wall1", 32, 32}, {"WALL1", 16, 16}}).data);
    const ScanRun none = run_scan({"a.bsp", "c.bsp", "--html", "none.html"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out.find("mipscan -w"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find("No rename can remove these clashes"), std::string::npos) << none.out;
    EXPECT_EQ(read_text("none.html").find("mipscan -w"), std::string::npos);

    // Every line applied already: nothing is left for mipshift to apply.
    dir.write("fix.ini", std::string("[b.bsp]\nb.bsp wall1 wall2\n"));
    // Puts b.bsp into the state after the rename: the old name is gone and the new one is there.
    // The check has to take the line as done and not as one whose texture is missing.
    dir.write("b.bsp", make_bsp({{"wall2", 32, 32}}).data);
    const ScanRun applied = run_scan({"-c", "fix.ini", "a.bsp", "b.bsp"});
    EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
    EXPECT_EQ(applied.out.find("applies them"), std::string::npos) << applied.out;
    EXPECT_NE(applied.out.find("Every rename is applied already: nothing is left for mipshift to do\n"),
              std::string::npos)
        << applied.out;
}

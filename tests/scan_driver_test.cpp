// Whole scanner runs in-process: the command line, what reaches each stream,
// and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "scan/scan_driver.h"
#include "support/console_capture.h"
#include "support/scratch.h"

namespace {

struct ScanRun {
    int status;
    std::string out;
    std::string err;
};

ScanRun run_scan(std::vector<std::string> args)
{
    ConsoleCapture capture;
    args.insert(args.begin(), "mipscan");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int status = mipscan_main(static_cast<int>(args.size()), argv.data());
    return {status, capture.out(), capture.err()};
}

const char* const report =
    "Clash: \"wall1\" has 2 sizes\n"
    "  64x64       a.bsp\n"
    "  32x32       b.pak(maps/b.bsp)\n"
    "\n"
    "Scanned 2 files: 2 maps, 3 textures\n"
    "Clashing texture names: 1\n";

// The same with the whole folder: sub/-dash.bsp agrees with a.bsp.
const char* const folder_report =
    "Clash: \"wall1\" has 2 sizes\n"
    "  64x64       a.bsp\n"
    "  64x64       sub/-dash.bsp\n"
    "  32x32       b.pak(maps/b.bsp)\n"
    "\n"
    "Scanned 3 files: 3 maps, 4 textures\n"
    "Clashing texture names: 1\n";

}  // namespace

TEST(ScanDriver, CommandLinesStreamsAndExitStatus)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}, {"door", 16, 8}}).data);
    dir.write("b.pak", make_pak({{"maps/b.bsp", make_bsp({{"wall1", 32, 32}}).data}}).data);
    dir.write("sub/-dash.bsp", make_bsp({{"wall1", 64, 64}}).data);

    struct Case {
        const char* why;
        std::vector<std::string> args;
        int status;
        std::string out;  // expected standard output; a trailing "..." matches the start only
        std::string err;
    };
    const std::string bad = " (mipscan -? shows the options)\n";
    const Case cases[] = {
        {"help", {"-?"}, 0, "NAME\n    mipscan - find clashing texture names...", ""},
        {"help in capitals, after other options", {"-l", "-HELP"}, 0, "NAME\n...", ""},
        {"an unknown option", {"-x", "a.bsp"}, 2, "", "Error: unknown option \"-x\"" + bad},
        {"-w without a value", {"a.bsp", "-w"}, 2, "", "Error: option -w needs a value" + bad},
        {"-w followed by an option", {"-W", "-l"}, 2, "", "Error: option -W needs a value" + bad},
        {"-w naming a map file",
         {"-w", "maps.PAK"},
         2,
         "",
         "Error: the configuration file \"maps.PAK\" would overwrite a map file\n"},
        {"-d naming no folder", {"-d", "a.bsp"}, 2, "", "Error: start directory \"a.bsp\" is not a folder\n"},
        {"no files: the current folder, one clash", {}, 1, folder_report, ""},
        {"one file: no clash", {"a.bsp"}, 0, "Scanned 1 files: 1 maps, 2 textures\nNo clashing texture names\n", ""},
        {"-l lists first",
         {"-L", "a.bsp"},
         0,
         "a.bsp: 2 textures\n  wall1            64x64\n  door             16x8\n\n"
         "Scanned 1 files: 1 maps, 2 textures\nNo clashing texture names\n",
         ""},
        {"an error outweighs a clash",
         {"missing.bsp", "a.bsp", "b.pak"},
         2,
         report,
         "Error: \"missing.bsp\": no such file or folder\n"},
        {"after --, a name with a dash is a file",
         {"b.pak", "--", "sub/-dash.bsp"},
         1,
         "Clash: \"wall1\" has 2 sizes\n  32x32       b.pak(maps/b.bsp)\n  64x64       sub/-dash.bsp\n\n"
         "Scanned 2 files: 2 maps, 2 textures\nClashing texture names: 1\n",
         ""},
        {"-d as the folder to scan; -w writes",
         {"-d", "sub/..", "-w", "out.ini"},
         1,
         std::string(folder_report) + "Configuration \"out.ini\" written: 1 renames in 1 maps of 1 files\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ScanRun run = run_scan(c.args);
        EXPECT_EQ(run.status, c.status);
        const std::string ellipsis = "...";
        if (c.out.size() >= 3 && c.out.compare(c.out.size() - 3, 3, ellipsis) == 0)
            EXPECT_EQ(run.out.substr(0, c.out.size() - 3), c.out.substr(0, c.out.size() - 3));
        else
            EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_NE(read_text("out.ini").find("\n[b.pak]\nmaps/b.bsp  wall1            wall2            ; 32x32\n"),
              std::string::npos);
}

TEST(ScanDriver, WriteReplacesAFileOnlyWithDashFAndAfterACleanScan)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    const std::string written = "Configuration \"keep.ini\" written: 1 renames in 1 maps of 1 files\n";
    struct Case {
        const char* why;
        std::vector<std::string> args;
        int status;
        std::string out_end;  // the end of standard output
        std::string err;
        bool replaced;  // keep.ini holds the new configuration
    };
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
         "Clashing texture names: 1\n",
         "Error: \"nosuch.bsp\": no such file or folder\n"
         "Error: \"keep.ini\" not written: the scan reported errors (an existing file is left as it was)\n",
         false},
        {"-f replaces it after a clean scan", {"-w", "keep.ini", "-F", "a.bsp", "b.bsp"}, 1, written, "", true},
        {"-f without -w",
         {"-f", "a.bsp"},
         2,
         "",
         "Error: -f only goes with -w (mipscan -? shows the options)\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        dir.write("keep.ini", std::string("; my only record\n"));
        const ScanRun run = run_scan(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_GE(run.out.size(), c.out_end.size());
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), c.out_end.size())), c.out_end);
        EXPECT_EQ(run.err, c.err);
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
    // directory; -w stays where mipscan was started.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-d", "game/id1", "-w", "x.ini", "maps/a.bsp", "pak0.pak"},
          std::vector<std::string>{"-d", "game/id1", "-w", "x.ini", "maps", "pak0.pak"},
          std::vector<std::string>{"-w", "x.ini", "-d", "game/id1"}}) {
        std::filesystem::remove("x.ini");
        const ScanRun run = run_scan(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Clash: \"wall1\" has 2 sizes\n  64x64       maps/a.bsp\n"
                               "  32x32       pak0.pak(maps/b.bsp)\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(read_text("x.ini").find("\n[pak0.pak]\nmaps/b.bsp  wall1            wall2            ; 32x32\n"),
                  std::string::npos)
            << read_text("x.ini");
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path())) << "the folder is restored";
    }
}

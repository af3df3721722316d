// The scanner and the renamer together, as a user runs them: scan, write the
// configuration, rename, scan again; on generated maps and on real ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file_promise.h"
#include "mapbuilder.h"
#include "support/console_capture.h"
#include "support/process_runner.h"
#include "support/real_maps.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

RunResult mipscan(const std::vector<std::string>& args, const std::string& cwd)
{
    return run_program(MIPSCAN_BINARY, args, cwd, "", StdoutKind::pipe);
}

RunResult mipshift(const std::vector<std::string>& args, const std::string& cwd)
{
    return run_program(MIPSHIFT_BINARY, args, cwd, "", StdoutKind::pipe);
}

// Every byte that differs lies inside a texture name field; returns how many
// fields changed.
int changed_name_fields(const bytes& before, const bytes& after)
{
    const std::vector<int64_t> fields = file_promise::positions(file_promise::name_fields(before));
    EXPECT_EQ(file_promise::first_violation(before, after, fields), "");
    return static_cast<int>(file_promise::changed_fields(before, after).size());
}

// The README's walk-through: scans (clashes found), writes the
// configuration, checks it, renames in test mode (nothing changes), renames,
// scans again (no clash of either kind), then undoes the renames; checks
// each step. `start` is given to every run, `scan_args` are relative to the
// start directory, `files` to `root`.
void round_trip(const std::string& root, const std::vector<std::string>& scan_args,
                const std::vector<std::string>& start, const std::vector<std::string>& files, int min_renamed)
{
    std::map<std::string, bytes> before;
    for (const std::string& f : files)
        before[f] = read_bytes(root + "/" + f);
    const auto with_start = [&](std::vector<std::string> args, bool scanned) {
        args.insert(args.begin(), start.begin(), start.end());
        if (scanned)
            args.insert(args.end(), scan_args.begin(), scan_args.end());
        return args;
    };

    RunResult run = mipscan(with_start({}, true), root);
    ASSERT_EQ(run.status, 1) << run.out << run.err;
    fs::remove(root + "/out.ini");
    run = mipscan(with_start({"-w", "out.ini"}, true), root);
    ASSERT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("Left as they are"), std::string::npos) << run.out;

    // The check plays the configuration on the maps: every line does what it
    // says, and no clash is left among the maps scanned.
    run = mipscan(with_start({"-c", "out.ini"}, true), root);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("no clashing texture names\nChecked \"out.ini\": "), std::string::npos) << run.out;

    const std::vector<std::string> shift = with_start({"-c", "out.ini", "-y"}, false);
    std::vector<std::string> test_shift = shift;
    test_shift.push_back("-t");
    run = mipshift(test_shift, root);
    ASSERT_EQ(run.status, 0) << run.out;
    for (const std::string& f : files)
        EXPECT_TRUE(read_bytes(root + "/" + f) == before[f]) << f << " changed in test mode";

    run = mipshift(shift, root);
    ASSERT_EQ(run.status, 0) << run.out << read_text(root + "/out.ini");
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
    int renamed = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        renamed += changed_name_fields(before[f], read_bytes(root + "/" + f));
    }
    EXPECT_GE(renamed, min_renamed);

    run = mipscan(with_start({}, true), root);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("No clashing texture names"), std::string::npos) << run.out;

    // Checked again, the applied configuration reassures; in the undo
    // direction each clash it brings back counts once, at its line.
    run = mipscan(with_start({"-c", "out.ini"}, true), root);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(" already applied, no problems\n"), std::string::npos) << run.out;
    run = mipscan(with_start({"-c", "out.ini", "-u"}, true), root);
    EXPECT_EQ(run.status, 1) << run.out;
    std::size_t line_findings = 0;
    for (std::size_t at = run.out.find("\nLine "); at != std::string::npos; at = run.out.find("\nLine ", at + 1))
        ++line_findings;
    line_findings += run.out.compare(0, 5, "Line ") == 0 ? 1 : 0;
    EXPECT_NE(run.out.find(", " + std::to_string(line_findings) + " problem"), std::string::npos) << run.out;

    // The new names are new everywhere, so the same configuration undoes it all.
    std::vector<std::string> undo = shift;
    undo.push_back("-u");
    run = mipshift(undo, root);
    ASSERT_EQ(run.status, 0) << run.out;
    for (const std::string& f : files)
        EXPECT_TRUE(read_bytes(root + "/" + f) == before[f]) << f << " differs after the undo";
}

}  // namespace

TEST(ScanEndToEnd, RoundTripOverTwoArchivesAndALooseMap)
{
    ScratchDir dir;
    const bytes e1m1 = make_bsp({{"wall1", 64, 64},
                                 {"+0lava", 64, 64},
                                 {"+1lava", 64, 64},
                                 {"sky4", 64, 32},
                                 {"*04water", 64, 64},
                                 {"{grate", 32, 32}})
                           .data;
    const bytes e1m2 = make_bsp({{"wall1", 32, 32},
                                 {"", 0, 0, true},
                                 {"WALL2", 32, 32},
                                 {"+0lava", 32, 32},
                                 {"+1lava", 64, 64},
                                 {"+alava", 64, 64}})
                           .data;
    dir.write("quake/id1/pak0.pak",
              make_pak({{"maps/e1m1.bsp", e1m1}, {"progs/player.mdl", bytes(100, 7)}, {"maps/e1m2.bsp", e1m2}}).data);
    dir.write("quake/mod/pak0.pak",
              make_pak({{"maps/m1.bsp", make_bsp({{"sky4", 128, 64}, {"*04water", 32, 32}, {"wall1", 16, 16}}).data},
                        {"maps/M2.bsp", make_bsp({{"{grate", 16, 16}, {"wall1", 32, 32}}).data}})
                  .data);
    dir.write("quake/mod/maps/loose.bsp",
              make_bsp({{"wall1", 64, 64}, {"sky4", 128, 64}, {"{grate", 16, 16}, {"+1lava", 16, 16}}).data);

    RunResult run = mipscan({"quake/id1", "quake/mod"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // The frames of one animation are one entry.
    EXPECT_NE(words(run.out).find(
                  words("\"+0lava\" \"+1lava\": frames of one animation\n"
                        "  +0lava 64x64  quake/id1/pak0.pak(maps/e1m1.bsp)\n"
                        "  +0lava 32x32  quake/id1/pak0.pak(maps/e1m2.bsp)\n"
                        "  +1lava 64x64  2 maps: quake/id1/pak0.pak(maps/e1m1.bsp), quake/id1/pak0.pak(maps/e1m2.bsp)\n"
                        "  +1lava 16x16  quake/mod/maps/loose.bsp\n")),
              std::string::npos)
        << run.out;
    // sky4 has two sizes, but the engine never caches a sky by name; the
    // animation counts its two names.
    EXPECT_NE(run.out.find("Scanned 3 files: 5 maps, 20 textures\nTexture names that stop GL engines: 5\n"),
              std::string::npos)
        << run.out;

    // The files and folders on the command line and the configuration's
    // paths are relative to the start directory that both programs are given.
    round_trip(dir.path(), {"id1", "mod"}, {"-d", "quake"},
               {"quake/id1/pak0.pak", "quake/mod/pak0.pak", "quake/mod/maps/loose.bsp"}, 10);
    EXPECT_NE(read_text(dir.file("out.ini"))
                  .find("\n[id1/pak0.pak]\n"
                        "maps/e1m2.bsp  wall1            wall3            ; 32x32\n"
                        "maps/e1m2.bsp  +0lava           +0lav1           ; 32x32\n"
                        "maps/e1m2.bsp  +1lava           +1lav1           ; 64x64\n"
                        "maps/e1m2.bsp  +alava           +alav1           ; 64x64\n"),
              std::string::npos)
        << read_text(dir.file("out.ini"));
}

TEST(ScanEndToEnd, PictureClashFoundWrittenAppliedAndGone)
{
    ScratchDir dir;
    // One name and one size, three pictures: the engine would show the first
    // one everywhere. Each other picture gets a name of its own; the frames
    // of an animation with another picture move together.
    dir.write("id1/pak0.pak",
              make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}, {"+0slip", 32, 32}, {"+1slip", 32, 32}}).data},
                        {"maps/e1m2.bsp", make_bsp({{"wall1", 64, 64, false, "", 0x21}, {"door"}}).data}})
                  .data);
    dir.write("mod/maps/m1.bsp", make_bsp({{"wall1", 64, 64, false, "", 0x22},
                                           {"+0slip", 32, 32},
                                           {"+1slip", 32, 32, false, "", 0x23},
                                           {"wall1x", 64, 64}})
                                     .data);
    dir.write("mod/maps/m2.bsp", make_bsp({{"wall1", 64, 64}, {"sky1", 64, 64, false, "", 0x24}}).data);
    dir.write("mod/maps/m3.bsp", make_bsp({{"sky1", 64, 64, false, "", 0x25}}).data);

    RunResult run = mipscan({"id1", "mod"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "Names shown with the wrong picture (one size, other pixels): 2\n"
              "\n"
              "\"+1slip\": frames of one animation\n"
              "  +1slip 32x32 picture 1  id1/pak0.pak(maps/e1m1.bsp)\n"
              "  +1slip 32x32 picture 2  mod/maps/m1.bsp\n"
              "\n"
              "\"wall1\" at 64x64: 3 pictures\n"
              "  picture 1  2 maps: id1/pak0.pak(maps/e1m1.bsp), mod/maps/m2.bsp\n"
              "  picture 2  id1/pak0.pak(maps/e1m2.bsp)\n"
              "  picture 3  mod/maps/m1.bsp\n"
              "\n"
              "Note: the fix renames textures inside the archive: id1/pak0.pak. Other players\n"
              "  keep their own copies of an archive and servers may check its contents, so\n"
              "  name the game's archives first (mipscan id1 mymaps): the maps named after\n"
              "  them then take the new names. A clash between two maps of one archive can\n"
              "  only be fixed inside it.\n"
              "\n"
              "Scanned 4 files: 5 maps, 12 textures\n"
              "Texture names shown with the wrong picture: 2\n"
              "Next: mipscan -w glfix.ini id1 mod\n"
              "      writes the renames that remove these clashes, for mipshift to apply\n");
    run = mipscan({"-s", "id1", "mod"}, dir.path());
    EXPECT_EQ(run.status, 0) << "-s compares sizes only\n" << run.out;

    round_trip(dir.path(), {"id1", "mod"}, {}, {"id1/pak0.pak", "mod/maps/m1.bsp", "mod/maps/m2.bsp"}, 4);
    EXPECT_EQ(read_text(dir.file("out.ini")).substr(read_text(dir.file("out.ini")).find("\n[")),
              "\n[id1/pak0.pak]\n"
              "maps/e1m2.bsp  wall1            wall2            ; 64x64\n"
              "\n[mod/maps/m1.bsp]\n"
              "m1.bsp  wall1            wall3            ; 64x64\n"
              "m1.bsp  +0slip           +0sli1           ; 32x32\n"
              "m1.bsp  +1slip           +1sli1           ; 32x32\n");
}

TEST(ScanEndToEnd, CheckOpensNothingForWriting)
{
    if (run_program("strace", {"-V"}, ".", "", StdoutKind::pipe).status != 0)
        GTEST_SKIP() << "strace is not installed";
    ScratchDir dir;
    dir.write("pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}}).data}}).data);
    dir.write("e1m2.bsp", make_bsp({{"wall1", 32, 32}}).data);
    dir.write("check.ini", std::string("[pak0.pak]\nmaps/e1m1.bsp wall1 wall2\n[e1m2.bsp]\ne1m2.bsp wall1 wall3\n"));
    const RunResult run =
        run_program("strace",
                    // A build with AddressSanitizer runs without its leak check, which cannot work under a tracer.
                    {"-f", "-e", "trace=open,openat,creat", "-o", "trace.txt", "-E", "ASAN_OPTIONS=detect_leaks=0",
                     MIPSCAN_BINARY, "-c", "check.ini", "."},
                    dir.path(), "", StdoutKind::pipe);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string trace = read_text(dir.file("trace.txt"));
    for (const char* target : {"\"pak0.pak\"", "\"e1m2.bsp\"", "\"./pak0.pak\"", "\"./e1m2.bsp\""}) {
        for (std::size_t at = trace.find(target); at != std::string::npos; at = trace.find(target, at + 1)) {
            const std::string call = trace.substr(at, trace.find('\n', at) - at);
            EXPECT_NE(call.find("O_RDONLY"), std::string::npos) << call;
        }
    }
    EXPECT_NE(trace.find("\"pak0.pak\", O_RDONLY"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("O_WRONLY"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("O_RDWR"), std::string::npos) << trace;
}
TEST(ScanEndToEnd, RoundTripOnRealMaps)
{
    const fs::path real = REALMAPS_DIR;
    if (!real_maps_present(real.string(), {"test.pak", "slowjam_start.bsp", "room.bsp", "ewt_q1_cube.bsp",
                                           "ewt_q1_detail_fence2.bsp", "bsptool_mp_lobby.bsp"}))
        GTEST_SKIP() << "no real maps at " << real;

    ScratchDir dir;
    std::vector<std::string> files;
    for (const char* name : {"test.pak", "slowjam_start.bsp", "room.bsp", "ewt_q1_cube.bsp", "ewt_q1_detail_fence2.bsp",
                             "bsptool_mp_lobby.bsp"}) {
        // In id1 the engine loads an archive only as pak0.pak, pak1.pak, ...
        const std::string stored = std::string("id1/") + (std::string(name) == "test.pak" ? "pak0.pak" : name);
        dir.write(stored, read_bytes((real / name).string()));
        files.push_back(stored);
    }
    // The real maps agree on every size, but two of them hold the tool
    // texture "skip" with other pixels: never drawn, so nothing to fix.
    RunResult run = mipscan({"id1"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out,
              "Harmless: 1 tool texture with other pictures, never drawn (\"skip\")\n\n"
              "Scanned 6 files: 7 maps, 136 textures\n"
              "No clashing texture names that matter\n");
    run = mipscan({"-w", "none.ini", "id1"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_text(dir.file("none.ini")).find("\n["), std::string::npos) << read_text(dir.file("none.ini"));

    // A map of the user's own, named first so that it keeps its names, uses
    // names of the real maps with other sizes: the real maps are renamed.
    dir.write("mine.bsp", make_bsp({{"sky1", 256, 128},
                                    {"+0slip", 32, 32},
                                    {"orangestuff8", 16, 16},
                                    {"{trigger", 16, 16},
                                    {"*slime0", 128, 128},
                                    {"wall_a", 64, 64},
                                    {"128_grey_3", 8, 8},
                                    {"+0planet", 64, 64}})
                              .data);
    run = mipscan({"mine.bsp", "id1"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    round_trip(dir.path(), {"mine.bsp", "id1"}, {}, files, 14);
}

TEST(ScanEndToEnd, AGameFoldersArchivesKeepTheirNames)
{
    // The player's map in id1/maps sorts before id1/pak0.pak by path; the
    // game's archive still comes first and keeps its names.
    ScratchDir dir;
    dir.write("g/id1/pak0.pak",
              make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}, {"door", 32, 32}}).data}}).data);
    dir.write("g/id1/maps/mymap.bsp", make_bsp({{"wall1", 32, 32}, {"door", 16, 16}}).data);
    const RunResult run = mipscan({"-w", "fix.ini", "id1"}, dir.file("g"));
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("Note:"), std::string::npos) << run.out;
    // The report is the same bytes on a terminal as in a pipe.
    const RunResult piped = mipscan({"id1"}, dir.file("g"));
    const RunResult shown = run_program(MIPSCAN_BINARY, {"id1"}, dir.file("g"), "", StdoutKind::terminal);
    EXPECT_EQ(shown.out, piped.out);
    EXPECT_EQ(shown.status, piped.status);
    const std::string config = read_text(dir.file("g/fix.ini"));
    EXPECT_EQ(config.substr(config.find("\n[")),
              "\n[id1/maps/mymap.bsp]\n"
              "mymap.bsp  door             doo1             ; 16x16\n"
              "mymap.bsp  wall1            wall2            ; 32x32\n");
}

TEST(ScanEndToEnd, AbsolutePathsAreWrittenAsGiven)
{
    // Run from a parent folder with absolute paths; mipshift, run elsewhere,
    // still finds every target.
    ScratchDir dir;
    const std::string demo = dir.file("u/demo");
    dir.write("u/demo/pak0.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}}).data}}).data);
    dir.write("u/demo/maps/custom.bsp", make_bsp({{"wall1", 32, 32}}).data);
    fs::create_directories(dir.file("elsewhere"));
    const std::string config = dir.file("u/abs.ini");
    RunResult run = mipscan({"-w", config, demo + "/maps", demo + "/pak0.pak"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(read_text(config).find("\n[" + demo + "/pak0.pak]\nmaps/e1m1.bsp  wall1"), std::string::npos)
        << read_text(config);
    run = mipshift({"-c", config, "-y"}, dir.file("elsewhere"));
    EXPECT_EQ(run.status, 0) << run.out;
    run = mipscan({demo + "/maps", demo + "/pak0.pak"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("No clashing texture names\n"), std::string::npos) << run.out;
}

TEST(ScanEndToEnd, ALostReportIsAnError)
{
    ScratchDir dir;
    dir.write("a.bsp", make_bsp({{"wall1", 64, 64}}).data);
    dir.write("x.ini", std::string("[a.bsp]\na.bsp wall1 wall2\n"));
    struct Case {
        const char* why;
        std::vector<std::string> args;
        RunSetup setup;
        std::string err;
    };
    RunSetup full;
    full.stdout_to_full = true;
    RunSetup closed;
    closed.close_stdout = true;
    const Case cases[] = {
        {"a listing to a full disk",
         {"-l", "."},
         full,
         "Error: could not write to standard output; the results are lost\n"},
        {"a check with standard output closed",
         {"-c", "x.ini"},
         closed,
         "Error: could not write to standard output (it was closed); the results are lost\n"},
        {"a check's document to a full disk",
         {"-c", "x.ini", "--json", "-"},
         full,
         "Error: could not write to standard output; the results are lost\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RunResult run = run_program(MIPSCAN_BINARY, c.args, dir.path(), "", StdoutKind::pipe, c.setup);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(ScanEndToEnd, AReaderThatQuitsEndsTheRunQuietly)
{
    // A listing far longer than the pipe holds, read as `| head -1` reads it.
    std::vector<TextureDef> textures;
    for (int i = 0; i < 400; ++i)
        textures.push_back({"wall" + std::to_string(i), 16, 16});
    ScratchDir dir;
    dir.write("a.bsp", make_bsp(textures).data);
    dir.write("b.bsp", make_bsp({{"wall1", 32, 32}}).data);
    RunSetup quits;
    quits.stdout_reader_quits = true;
    const RunResult run =
        run_program(MIPSCAN_BINARY, {"-l", "a.bsp", "b.bsp"}, dir.path(), "", StdoutKind::pipe, quits);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1) << "the scan's own result: a clash";
    EXPECT_EQ(run.out.find("Scanned 2 files"), std::string::npos) << "the reader did not quit before the end";
}

TEST(ScanEndToEnd, NewNamesAvoidReplacementTexturesAndRenamesSayWhichToCopy)
{
    // A game folder with a texture pack: replacement files loose, in the
    // archive, under textures/bmodels/ and under textures/<map>/, a "#" file
    // for a "*" texture and a "_glow" file. The archive's map keeps its
    // names; the loose map's clashing names get new ones.
    ScratchDir dir;
    const bytes tga(18, 0);
    dir.write("quake/id1/pak0.pak",
              make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}, {"door", 16, 16}, {"*water", 64, 64}}).data},
                        {"textures/wall3.tga", tga},
                        {"textures/door.tga", tga}})
                  .data);
    dir.write("quake/id1/maps/e1m2.bsp", make_bsp({{"wall1", 32, 32}, {"door", 8, 8}, {"*water", 32, 32}}).data);
    for (const char* file :
         {"textures/wall1.tga", "textures/wall2.tga", "textures/bmodels/WALL4.png", "textures/e1m2/wall5.tga",
          "textures/e1m1/wall6.tga", "textures/#water.tga", "textures/#wate1.tga", "textures/doo1_glow.tga"})
        dir.write(std::string("quake/id1/") + file, tga);
    const std::string root = dir.file("quake");

    RunResult run = mipscan({"-w", "fix.ini", "--json", "found.json", "--html", "found.html", "id1"}, root);
    ASSERT_EQ(run.status, 1) << run.out << run.err;
    // wall2 to wall5 and *wate1 stand for replacements of e1m2 (doo1 by its
    // glow); e1m1's own wall6 is free for e1m2. Each rename of a name with
    // a replacement says which file to copy, and as what.
    const char* const lost[] = {
        "renaming \"*water\" to \"*wate2\" leaves its replacement texture id1/textures/#water.tga behind; a copy "
        "of it as id1/textures/#wate2.tga keeps it",
        "renaming \"door\" to \"doo2\" leaves its replacement texture id1/pak0.pak(textures/door.tga) behind; a "
        "copy of it as id1/textures/doo2.tga keeps it",
        "renaming \"wall1\" to \"wall6\" leaves its replacement texture id1/textures/wall1.tga behind; a copy of "
        "it as id1/textures/wall6.tga keeps it",
    };
    std::string warnings;
    std::string comments = "\n[id1/maps/e1m2.bsp]\n";
    const char* const lines[] = {"e1m2.bsp  *water           *wate2           ; 32x32\n",
                                 "e1m2.bsp  door             doo2             ; 8x8\n",
                                 "e1m2.bsp  wall1            wall6            ; 32x32\n"};
    for (std::size_t i = 0; i < 3; ++i) {
        warnings += std::string("Warning: id1/maps/e1m2.bsp: ") + lost[i] + "\n";
        comments += std::string(lines[i]) + ";   " + lost[i] + "\n";
    }
    // One line for the game folder, with the command that makes the copies; -v lists them.
    EXPECT_EQ(run.err,
              "Warning: id1: the renames leave 3 replacement textures behind (-v lists them);\n"
              "after mipshift, this copies them under their new names:\n"
              "  mipscan --copy-replacements fix.ini id1\n");
    EXPECT_NE(run.out.find("Configuration \"fix.ini\" written: 3 renames in 1 map of 1 file\n"
                           "Replacement textures to copy under their new names: 3; after mipshift, run\n"
                           "  mipscan --copy-replacements fix.ini id1\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(words(mipscan({"-v", "id1"}, root).err), words(warnings));
    const std::string config = read_text(root + "/fix.ini");
    EXPECT_EQ(config.substr(config.find("\n[")), comments);
    const std::string page = read_text(root + "/found.html");
    EXPECT_NE(page.find("<span class=\"wrong\">Replacement texture left behind:</span> "
                        "<code>id1/pak0.pak(textures/door.tga)</code> &rarr; <code>id1/textures/doo2.tga</code>"),
              std::string::npos)
        << page;
    // The renamed map's plan in the JSON carries its replacements (compared without white space).
    std::string json;
    for (const char c : read_text(root + "/found.json")) {
        if (c != ' ' && c != '\n')
            json += c;
    }
    EXPECT_NE(json.find("\"new_names\":[\"doo2\"],\"replacements\":[{\"file\":\"id1/pak0.pak\",\"member\":"
                        "\"textures/door.tga\",\"copy\":\"id1/textures/doo2.tga\"}]"),
              std::string::npos)
        << json;

    // -c passes the plan and warns of the same copies, at their lines.
    run = mipscan({"-c", "fix.ini", "id1"}, root);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::string at_lines;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t line =
            1 + std::size_t(std::count(config.begin(), config.begin() + std::ptrdiff_t(config.find(lines[i])), '\n'));
        at_lines += std::string("Warning: id1/maps/e1m2.bsp: ") + lost[i] + " (line " + std::to_string(line) + ")\n";
    }
    EXPECT_EQ(words(run.err), words(at_lines));
    // A new name of another replacement is a problem: wall5 is e1m2's own,
    // doo1 has a glow; neither is a copy of the old name's file.
    dir.write("quake/bad.ini", "[id1/maps/e1m2.bsp]\ne1m2.bsp wall1 wall5\ne1m2.bsp door doo1\n");
    run = mipscan({"-c", "bad.ini", "id1"}, root);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(words(run.out).find(
                  words("Line 2: the engines that load replacement textures would draw "
                        "id1/textures/e1m2/wall5.tga for \"wall1\" in id1/maps/e1m2.bsp: choose another new name\n"
                        "Line 3: the engines that load replacement textures would draw "
                        "id1/textures/doo1_glow.tga for \"door\" in id1/maps/e1m2.bsp: choose another new name\n")),
              std::string::npos)
        << run.out;
    run = mipshift({"-c", "fix.ini", "-y"}, root);
    ASSERT_EQ(run.status, 0) << run.out;
    // The copies that keep the replacements are names of the renamed map
    // alone: with them the scan finds nothing to clash and nothing to say.
    for (const char* copy : {"#wate2.tga", "wall6.tga", "doo2.tga"})
        dir.write(std::string("quake/id1/textures/") + copy, tga);
    run = mipscan({"id1"}, root);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("No clashing texture names\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    // The undo gives each map the names, and so the replacements, it had
    // (and its clashes: status 1).
    run = mipscan({"-c", "fix.ini", "-u", "id1"}, root);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("replacement textures would draw"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

// The scanner and the renamer together, as a user runs them: scan, write the
// configuration, rename, scan again; on generated maps and on real ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file_promise.h"
#include "mapbuilder.h"
#include "support/process_runner.h"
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

// Scans, writes the configuration, renames with it, scans again, then undoes
// the renames; checks each step. `files` are relative to `root`.
void round_trip(const std::string& root, const std::vector<std::string>& scan_args,
                const std::vector<std::string>& start, const std::vector<std::string>& files, int min_renamed)
{
    std::map<std::string, bytes> before;
    for (const std::string& f : files)
        before[f] = read_bytes(root + "/" + f);

    std::vector<std::string> args = start;
    args.insert(args.end(), {"-w", "out.ini"});
    args.insert(args.end(), scan_args.begin(), scan_args.end());
    RunResult run = mipscan(args, root);
    ASSERT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Clash: "), std::string::npos);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("Left as they are"), std::string::npos) << run.out;

    std::vector<std::string> shift = {"-c", "out.ini", "-y"};
    if (!start.empty())
        shift.insert(shift.end(), start.begin(), start.end());
    run = mipshift(shift, root);
    ASSERT_EQ(run.status, 0) << run.out << read_text(root + "/out.ini");
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;

    int renamed = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        renamed += changed_name_fields(before[f], read_bytes(root + "/" + f));
    }
    EXPECT_GE(renamed, min_renamed);

    run = mipscan(scan_args, root);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("No clashing texture names\n"), std::string::npos) << run.out;

    // The new names are new everywhere, so the same configuration undoes it all.
    shift.push_back("-u");
    run = mipshift(shift, root);
    ASSERT_EQ(run.status, 0) << run.out;
    for (const std::string& f : files)
        EXPECT_TRUE(read_bytes(root + "/" + f) == before[f]) << f << " differs after the undo";
}

}  // namespace

TEST(ScanEndToEnd, RoundTripOverTwoArchivesAndALooseMap)
{
    ScratchDir dir;
    const bytes e1m1 = make_bsp({{"wall1", 64, 64}, {"+0lava", 64, 64}, {"+1lava", 64, 64}, {"sky4", 64, 32},
                                 {"*04water", 64, 64}, {"{grate", 32, 32}})
                           .data;
    const bytes e1m2 = make_bsp({{"wall1", 32, 32}, {"", 0, 0, true}, {"WALL2", 32, 32}, {"+0lava", 32, 32},
                                 {"+1lava", 64, 64}, {"+alava", 64, 64}})
                           .data;
    dir.write("quake/id1/pak0.pak", make_pak({{"maps/e1m1.bsp", e1m1},
                                              {"progs/player.mdl", bytes(100, 7)},
                                              {"maps/e1m2.bsp", e1m2}}).data);
    dir.write("quake/mod/pak0.pak",
              make_pak({{"maps/m1.bsp", make_bsp({{"sky4", 128, 64}, {"*04water", 32, 32}, {"wall1", 16, 16}}).data},
                        {"maps/M2.bsp", make_bsp({{"{grate", 16, 16}, {"wall1", 32, 32}}).data}})
                  .data);
    dir.write("quake/mod/maps/loose.bsp",
              make_bsp({{"wall1", 64, 64}, {"sky4", 128, 64}, {"{grate", 16, 16}, {"+1lava", 16, 16}}).data);

    RunResult run = mipscan({"quake/id1", "quake/mod"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Clash: \"+0lava\" has 2 sizes\n"
                           "  64x64       quake/id1/pak0.pak(maps/e1m1.bsp)\n"
                           "  32x32       quake/id1/pak0.pak(maps/e1m2.bsp)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Scanned 3 files: 5 maps, 20 textures\nClashing texture names: 6\n"), std::string::npos)
        << run.out;

    // The configuration's paths are relative to the start directory that
    // both programs are given.
    round_trip(dir.path(), {"quake/id1", "quake/mod"}, {"-d", "quake"},
               {"quake/id1/pak0.pak", "quake/mod/pak0.pak", "quake/mod/maps/loose.bsp"}, 12);
    EXPECT_NE(read_text(dir.file("out.ini")).find("\n[id1/pak0.pak]\n"
                                                  "maps/e1m2.bsp  wall1            wall3            ; 32x32\n"
                                                  "maps/e1m2.bsp  +0lava           +0lav1           ; 32x32\n"
                                                  "maps/e1m2.bsp  +1lava           +1lav1           ; 64x64\n"
                                                  "maps/e1m2.bsp  +alava           +alav1           ; 64x64\n"),
              std::string::npos)
        << read_text(dir.file("out.ini"));
}

TEST(ScanEndToEnd, RoundTripOnRealMaps)
{
    const fs::path real = REALMAPS_DIR;
    if (!fs::exists(real / "test.pak") || !fs::exists(real / "slowjam_start.bsp"))
        GTEST_SKIP() << "no real maps at " << real;

    ScratchDir dir;
    std::vector<std::string> files;
    for (const char* name : {"test.pak", "slowjam_start.bsp", "room.bsp", "ewt_q1_cube.bsp",
                             "ewt_q1_detail_fence2.bsp", "bsptool_mp_lobby.bsp"}) {
        dir.write(std::string("id1/") + name, read_bytes((real / name).string()));
        files.push_back(std::string("id1/") + name);
    }
    RunResult run = mipscan({"id1"}, dir.path());
    EXPECT_EQ(run.status, 0) << "the real maps agree among themselves\n" << run.out << run.err;

    // A map of the user's own, named first so that it keeps its names, uses
    // names of the real maps with other sizes: the real maps are renamed.
    dir.write("mine.bsp", make_bsp({{"sky1", 256, 128}, {"+0slip", 32, 32}, {"orangestuff8", 16, 16},
                                    {"{trigger", 16, 16}, {"*slime0", 128, 128}, {"wall_a", 64, 64},
                                    {"128_grey_3", 8, 8}, {"+0planet", 64, 64}})
                               .data);
    run = mipscan({"mine.bsp", "id1"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    round_trip(dir.path(), {"mine.bsp", "id1"}, {}, files, 14);
}

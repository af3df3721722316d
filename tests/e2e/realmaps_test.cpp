// Renames real textures in real maps that this project did not make. Skipped
// where the folder of real maps is not there.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/expected.h"
#include "e2e/scenario.h"
#include "file_promise.h"
#include "support/process_runner.h"
#include "support/real_maps.h"

namespace fs = std::filesystem;

namespace {

// Returns the file position of the first field whose name matches exactly, case included. A
// missing name marks the test as failed but doesn't end it: the caller gets -1 in its list of
// positions and runs on.
int64_t field_of(const std::vector<file_promise::NameField>& fields, const std::string& name)
{
    for (const file_promise::NameField& f : fields) {
        if (f.name == name)
            return f.pos;
    }
    // ADD_FAILURE can be used here because it doesn't return; the fatal ASSERT macros need a
    // function that returns void.
    ADD_FAILURE() << "no texture " << name;
    return -1;
}

}  // namespace

TEST(RealMaps, RenameAndUndoInRealFiles)
{
    const fs::path real = REALMAPS_DIR;
    if (!real_maps_present(real.string(), {"test.pak", "slowjam_start.bsp", "bsptool_mp_lobby.bsp"}))
        GTEST_SKIP() << "no real maps at " << real;

    ScratchDir dir;
    // The three originals stay in memory as the reference for both runs; the program only gets the
    // copies in the scratch folder.
    const bytes pak = read_bytes((real / "test.pak").string());
    const bytes start = read_bytes((real / "slowjam_start.bsp").string());
    const bytes lobby = read_bytes((real / "bsptool_mp_lobby.bsp").string());
    dir.write("id1/pak0.pak", pak);
    dir.write("id1/maps/start.bsp", start);
    dir.write("id1/maps/lobby.bsp", lobby);
    // The configuration lies beside id1, while its targets are named relative to id1. Its
    // spellings differ from the stored ones on purpose: cube.bsp for Cube.bsp, a backslash in a
    // path, and LOBBY.BSP in capitals.
    dir.write("glfix.ini", std::string("; real maps\n"
                                       "[pak0.pak]\n"
                                       "maps/room.bsp  wall_a        wall_z\n"
                                       "maps/cube.bsp  orangestuff8  orange8   ; stored as maps/Cube.bsp\n"
                                       "[maps/start.bsp]\n"
                                       "start.bsp  +0slip    +0slp\n"
                                       "start.bsp  tech08_1  t08_1\n"
                                       "[maps\\lobby.bsp]\n"
                                       "LOBBY.BSP  128_grey_3  grey3\n"));

    // Where the renamed fields are: maps/room.bsp is at 12, maps/Cube.bsp at 7840.
    const std::vector<int64_t> pak_fields = {field_of(file_promise::bsp_fields(pak, 12), "wall_a"),
                                             field_of(file_promise::bsp_fields(pak, 7840), "orangestuff8")};
    // Positions are taken from the bytes before the run, since the old names can no longer be
    // looked up once they are replaced.
    const auto start_names = file_promise::bsp_fields(start, 0);
    const std::vector<int64_t> start_fields = {field_of(start_names, "+0slip"), field_of(start_names, "tech08_1")};
    const std::vector<int64_t> lobby_fields = {field_of(file_promise::bsp_fields(lobby, 0), "128_grey_3")};

    RunResult run = run_mipshift({"-d", "id1", "-y"}, dir.path(), "", StdoutKind::pipe);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string walk =
        "*** Processing \"pak0.pak\"\n"
        "Found map \"maps/room.bsp\" (3 textures)\n- Renaming \"wall_a\" to \"wall_z\"\n"
        "Found map \"maps/Cube.bsp\" (2 textures)\n- Renaming \"orangestuff8\" to \"orange8\"\n\n"
        "*** Processing \"maps/start.bsp\"\n(" +
        std::to_string(start_names.size()) +
        " textures)\n"
        "- Renaming \"+0slip\" to \"+0slp\"\n- Renaming \"tech08_1\" to \"t08_1\"\n\n"
        "*** Processing \"maps\\lobby.bsp\"\n(1 textures)\n- Renaming \"128_grey_3\" to \"grey3\"\n\n";
    // Three targets, four maps (two in the archive, two loose), five textures found and five
    // renamed. Searching for the text leaves the banner and settings before it unchecked.
    EXPECT_NE(run.out.find(walk + expected::summary(3, 4, 5, 5) + expected::finished), std::string::npos) << run.out;

    const bytes pak_after = read_bytes(dir.file("id1/pak0.pak"));
    EXPECT_EQ(file_promise::first_violation(pak, pak_after, pak_fields), "");
    EXPECT_EQ(file_promise::first_violation(start, read_bytes(dir.file("id1/maps/start.bsp")), start_fields), "");
    EXPECT_EQ(file_promise::first_violation(lobby, read_bytes(dir.file("id1/maps/lobby.bsp")), lobby_fields), "");
    // wall_a was the last of the three textures in maps/room.bsp, so index 2 must now hold its new
    // name.
    EXPECT_EQ(file_promise::bsp_fields(pak_after, 12)[2].name, "wall_z");

    // The same configuration is read backwards by -u, so wall_z is looked for and wall_a put back.
    run = run_mipshift({"-d", "id1", "-u", "-y"}, dir.path(), "", StdoutKind::terminal);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.err, "");
    // Whole files are compared here, which also covers the bytes left over where a shorter name
    // such as orange8 had replaced orangestuff8.
    EXPECT_EQ(read_bytes(dir.file("id1/pak0.pak")), pak);
    EXPECT_EQ(read_bytes(dir.file("id1/maps/start.bsp")), start);
    EXPECT_EQ(read_bytes(dir.file("id1/maps/lobby.bsp")), lobby);
}

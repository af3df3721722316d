// Whole runs of the real program, as a user would start it.
#include <gtest/gtest.h>

#include "e2e/expected.h"
#include "e2e/scenario.h"
#include "mapbuilder.h"
#include "support/process_runner.h"

using namespace expected;

namespace {

// These constants are built from one another, and within one source file they are initialized from
// top to bottom. The maps must therefore stay above the archive, and the archive above the offsets
// taken from it.
const BspImage e1m1 = make_bsp({{"wall1", 64, 64}, {"metal1_2", 32, 32}, {"sky4", 64, 32}});
// The nameless first entry has no header: the expected output counts 2 textures for this map, not
// 3, and header_offsets[0] belongs to wall1.
const BspImage e1m2 = make_bsp({{"", 0, 0, true}, {"wall1", 32, 32}, {"floor1"}});
// The model between the two maps is a member that is no map. It takes index 1 in member_offsets,
// so e1m2 is at index 2.
const PakArchive pak =
    make_pak({{"maps/e1m1.bsp", e1m1.data}, {"progs/player.mdl", bytes(100, 7)}, {"maps/e1m2.bsp", e1m2.data}});
// A header offset counts from the start of its map, so the member's offset is added to get a
// position in the whole archive.
const int64_t e1m1_wall1 = pak.member_offsets[0] + e1m1.header_offsets[0];
const int64_t e1m1_metal = pak.member_offsets[0] + e1m1.header_offsets[1];
// Index 2 skips the model, and index 0 is wall1 because the nameless entry adds no header offset.
const int64_t e1m2_wall1 = pak.member_offsets[2] + e1m2.header_offsets[0];

// A loose map starts at byte 0 of its file, so its header offsets are used as they are.
const BspImage custom = make_bsp({{"sky1", 64, 32}, {"metal1_2", 16, 16}});

// Gives a map of one texture whose version number the caller picks; with 30 the run is expected to
// stop with "unknown BSP version".
bytes bsp_version(int32_t version)
{
    return make_bsp({{"wall1"}}, version).data;
}

// Spoils only the directory length of the archive. An entry is 64 bytes long, so 63 leaves room
// for none and the run finishes with no map found, whereas -64 is reported as an error with status
// 2.
bytes pak_with_dirlen(int32_t dirlen)
{
    // Works on a copy, as the other scenarios and the undo test share the same archive.
    bytes data = pak.data;
    // The header of a PAK file holds four magic bytes, the directory's offset at 4 and its length
    // at 8, both little-endian.
    put_le32(data, 8, dirlen);
    return data;
}

// Whole runs; each is checked with standard output on a pipe and on a terminal.
std::vector<Scenario> scenarios()
{
    // Ends without the blank line that closes a target, so that each scenario can add its own
    // rename lines first.
    const std::string walk_e1m1 = "*** Processing \"pak0.pak\"\nFound map \"maps/e1m1.bsp\" (3 textures)\n";
    // Each entry gives title, files, configuration, arguments, standard input, the output on a
    // pipe, the output on a terminal and the exit status. A last list follows where the run
    // changes files, with their new bytes. The terminal text has neither the walk nor the summary.
    // The numbers in summary() are targets processed, maps found, textures found and textures
    // renamed: a test run gives 1, 1, 1, 0, and one archive on two path lines counts twice, giving
    // 2, 2, 1, 1. Where the answer is typed, the last three characters of settings(), "Y" and two
    // line ends, are cut, since the terminal output lacks that Y.
    return {
        {"a test run of one rename in an archive",
         {{"pak0.pak", pak.data}},
         "[pak0.pak]\nmaps/e1m1.bsp wall1 wallx\n",
         {"-t", "-y"},
         "",
         banner + settings(false, true) + walk_e1m1 + "- Renaming \"wall1\" to \"wallx\"\n\n" + summary(1, 1, 1, 0) +
             finished,
         banner + settings(false, true) + "- Renaming \"wall1\" to \"wallx\"\n" + finished,
         0},
        {"a normal run, answered on standard input, member named in other case",
         {{"pak0.pak", pak.data}},
         "[pak0.pak]\nMAPS/E1M1.BSP wall1 wallx\nmaps/e1m1.BSP metal1_2 met12\n",
         {},
         "y\n",
         banner + settings(false, false) + walk_e1m1 + "- Renaming \"wall1\" to \"wallx\"\n" +
             "- Renaming \"metal1_2\" to \"met12\"\n\n" + summary(1, 1, 2, 2) + finished,
         banner + settings(false, false).substr(0, settings(false, false).size() - 3) + "\n" +
             "- Renaming \"wall1\" to \"wallx\"\n- Renaming \"metal1_2\" to \"met12\"\n" + finished,
         0,
         {{"pak0.pak", with_name(with_name(pak.data, e1m1_wall1, "wallx", 5), e1m1_metal, "met12", 8)}}},
        {"answered N: nothing is read or written",
         {{"pak0.pak", pak.data}},
         "[pak0.pak]\nmaps/e1m1.bsp wall1 wallx\n",
         {},
         "x\nn\n",
         banner + "The following settings will be used:\n------------------------------------\n"
                  "Configuration file: \"glfix.ini\"\n\nDo you wish to proceed? [Y/N] N\n",
         banner + "The following settings will be used:\n------------------------------------\n"
                  "Configuration file: \"glfix.ini\"\n\nDo you wish to proceed? [Y/N] ",
         0},
        {"a member that the archive lacks",
         {{"pak0.pak", pak.data}},
         "[pak0.pak]\nmaps/e9m9.bsp wall1 wallx\n",
         {"-y"},
         "",
         banner + settings(false, false) + "*** Processing \"pak0.pak\"\n\n" + summary(1, 0, 0, 0) + finished,
         banner + settings(false, false) + finished,
         0},
        {"the same archive on two path lines: the second pass finds nothing to rename",
         {{"pak0.pak", pak.data}},
         "[pak0.pak]\nmaps/e1m2.bsp wall1 wallb\n[pak0.pak]\nmaps/e1m2.bsp wall1 wallb\n",
         {"-y"},
         "",
         banner + settings(false, false) + "*** Processing \"pak0.pak\"\nFound map \"maps/e1m2.bsp\" (2 textures)\n" +
             "- Renaming \"wall1\" to \"wallb\"\n\n" +
             "*** Processing \"pak0.pak\"\nFound map \"maps/e1m2.bsp\" (2 textures)\n\n" + summary(2, 2, 1, 1) +
             finished,
         banner + settings(false, false) + "- Renaming \"wall1\" to \"wallb\"\n" + finished,
         0,
         {{"pak0.pak", with_name(pak.data, e1m2_wall1, "wallb", 5)}}},
        {"a missing target is skipped, the next one is processed",
         {{"maps/custom.bsp", custom.data}},
         "[gone.pak]\nmaps/e1m1.bsp wall1 wallx\n[maps/custom.bsp]\ncustom.bsp sky1 sky9\n",
         {"-y"},
         "",
         banner + settings(false, false) + "Warning on line 1: file \"gone.pak\" not found\n\n" +
             "*** Skipping \"gone.pak\": file not found or unsupported file format\n\n" +
             "*** Processing \"maps/custom.bsp\"\n(2 textures)\n- Renaming \"sky1\" to \"sky9\"\n\n" +
             summary(1, 1, 1, 1) + finished,
         banner + settings(false, false) + "Warning on line 1: file \"gone.pak\" not found\n\n" +
             "- Renaming \"sky1\" to \"sky9\"\n" + finished,
         0,
         {{"maps/custom.bsp", with_name(custom.data, custom.header_offsets[0], "sky9", 4)}}},
        {"an error in the first of three archives: the others are neither opened nor mentioned",
         {{"a.pak", make_pak({{"maps/e1m1.bsp", bsp_version(30)}}).data}, {"b.pak", pak.data}, {"c.pak", pak.data}},
         "[a.pak]\nmaps/e1m1.bsp wall1 wallx\n[b.pak]\nmaps/e1m1.bsp wall1 wallx\n[c.pak]\nmaps/e1m1.bsp wall1 wallx\n",
         {"-y"},
         "",
         banner + settings(false, false) + "*** Processing \"a.pak\"\nFound map \"maps/e1m1.bsp\" \n" +
             "- Error: unknown BSP version\n\n" + summary(1, 0, 0, 0),
         banner + settings(false, false) + "Error: unknown BSP version\n",
         2},
        {"a negative directory length",
         {{"pak0.pak", pak_with_dirlen(-64)}},
         "[pak0.pak]\nmaps/e1m1.bsp wall1 wallx\n",
         {"-y"},
         "",
         banner + settings(false, false) + "*** Processing \"pak0.pak\"\n" +
             "Error: couldn't allocate memory for directory structure\n\n" + summary(1, 0, 0, 0),
         banner + settings(false, false) + "Error: couldn't allocate memory for directory structure\n",
         2},
        {"a directory too short for one entry",
         {{"pak0.pak", pak_with_dirlen(63)}},
         "[pak0.pak]\nmaps/e1m1.bsp wall1 wallx\n",
         {"-y"},
         "",
         banner + settings(false, false) + "*** Processing \"pak0.pak\"\n\n" + summary(1, 0, 0, 0) + finished,
         banner + settings(false, false) + finished,
         0},
        {"a target that is a directory is refused and skipped",
         {{"maps.pak/readme", bytes{'x'}}},
         "[maps.pak]\nmaps/e1m1.bsp wall1 wallx\n",
         {"-y"},
         "",
         banner + settings(false, false) +
             "Warning on line 1: can not access file \"maps.pak\"- write protected or a directory?\n\n" +
             "*** Skipping \"maps.pak\": file not found or unsupported file format\n\n" + summary(0, 0, 0, 0) +
             finished,
         banner + settings(false, false) +
             "Warning on line 1: can not access file \"maps.pak\"- write protected or a directory?\n\n" + finished,
         0},
        {"maps found but no texture: the hint about -u",
         {{"pak0.pak", pak.data}},
         "[pak0.pak]\nmaps/e1m1.bsp wallx wall1\n",
         {"-y"},
         "",
         banner + settings(false, false) + walk_e1m1 + "\n" + summary(1, 1, 0, 0) + undo_hint + finished,
         banner + settings(false, false) + finished,
         0},
        {"in undo mode the hint is not given",
         {{"pak0.pak", pak.data}},
         "[pak0.pak]\nmaps/e1m1.bsp wall1 wallx\n",
         {"-u", "-y"},
         "",
         banner + settings(true, false) + walk_e1m1 + "\n" + summary(1, 1, 0, 0) + finished,
         banner + settings(true, false) + finished,
         0},
        {"an empty configuration finishes with nothing counted",
         {},
         "; nothing to do\n\n",
         {"-y"},
         "",
         banner + settings(false, false) + summary(0, 0, 0, 0) + finished,
         banner + settings(false, false) + finished,
         0},
        {"a start directory that does not exist",
         {},
         "[pak0.pak]\n",
         {"-d", "nowhere", "-y"},
         "",
         banner + "The following settings will be used:\n------------------------------------\n"
                  "Start directory: \"nowhere\"\nConfiguration file: \"glfix.ini\"\n"
                  "\nDo you wish to proceed? [Y/N] Y\n\n"
                  "Error: couldn't find start directory \"nowhere\"\n",
         banner + "The following settings will be used:\n------------------------------------\n"
                  "Start directory: \"nowhere\"\nConfiguration file: \"glfix.ini\"\n"
                  "\nDo you wish to proceed? [Y/N] Y\n\n"
                  "Error: couldn't find start directory \"nowhere\"\n",
         2},
    };
}

}  // namespace

// Takes the first of the two expected outputs, the one with the walk and the summary.
TEST(EndToEnd, ScenariosRedirected)
{
    // The loop keeps the returned vector alive until it ends, so the references into it stay
    // valid.
    for (const Scenario& s : scenarios())
        check_scenario(s, StdoutKind::pipe);
}

TEST(EndToEnd, ScenariosOnATerminal)
{
    // An empty reason means that a terminal can be had; otherwise the test is skipped with the
    // reason, not failed.
    if (const std::string why = terminal_unavailable(); !why.empty())
        GTEST_SKIP() << why;
    for (const Scenario& s : scenarios())
        check_scenario(s, StdoutKind::terminal);
}

// A normal run and then an undo run with the same configuration give back the
// original bytes, in an archive and in a loose map.
TEST(EndToEnd, UndoRestoresTheOriginalBytes)
{
    // Both rounds of the loop share this folder. The terminal round starts from what the pipe
    // round's undo left, so a failed undo there shows up in the second round too.
    ScratchDir dir;
    dir.write("pak0.pak", pak.data);
    dir.write("maps/custom.bsp", custom.data);
    // All three new names are shorter than the old ones, down to one letter for eight, so the undo
    // has to write past the end of the name it finds.
    dir.write("glfix.ini", std::string("[pak0.pak]\nmaps/e1m1.bsp metal1_2 met12\nmaps/e1m2.bsp wall1 w1\n"
                                       "[maps\\custom.bsp]\ncustom.bsp metal1_2 m\n"));
    for (StdoutKind kind : {StdoutKind::pipe, StdoutKind::terminal}) {
        // With -y the question is answered in advance, so empty standard input is enough.
        RunResult run = run_mipshift({"-y"}, dir.path(), "", kind);
        EXPECT_EQ(run.status, 0) << run.out;
        // Also where the terminal's bytes cannot be compared: a console gets no echo.
        if (kind == StdoutKind::terminal) {
            EXPECT_EQ(run.err, "");
        }
        // Without this check, a first run that changed nothing would let the comparison after the
        // undo pass.
        EXPECT_NE(read_bytes(dir.file("pak0.pak")), pak.data);
        // The loose map is compared byte for byte. Index 1 is metal1_2, and the 8 is the length of
        // that old name, not of the new "m".
        EXPECT_EQ(read_bytes(dir.file("maps/custom.bsp")), with_name(custom.data, custom.header_offsets[1], "m", 8));
        // The configuration isn't rewritten: -u swaps the roles of its two names, so met12 is
        // searched for and metal1_2 written.
        run = run_mipshift({"-u", "-y"}, dir.path(), "", kind);
        EXPECT_EQ(run.status, 0) << run.out;
        // The archive must match in full, so the model and the directory are covered along with
        // the two maps.
        EXPECT_EQ(read_bytes(dir.file("pak0.pak")), pak.data);
        EXPECT_EQ(read_bytes(dir.file("maps/custom.bsp")), custom.data);
    }
}

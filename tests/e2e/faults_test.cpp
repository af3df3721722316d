// The real programs under faults from outside: target files that change
// between the reader's probe and the walk, console streams that are closed or
// full, standard input closed, a full disk for mipscan's configuration, and
// configuration files or targets that are not what they claim to be. Whatever happens, the map files hold exactly
// what a run may write and the program ends with a status.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/expected.h"
#include "e2e/scenario.h"
#include "file_promise.h"
#include "mapbuilder.h"
#include "support/ordinary_user.h"
#include "support/process_runner.h"
#include "support/scratch.h"

using namespace expected;
namespace fs = std::filesystem;

namespace {

const BspImage e1m1 = make_bsp({{"wall1", 64, 64}, {"metal1_2", 32, 32}});
const PakArchive pak = make_pak({{"maps/e1m1.bsp", e1m1.data}, {"progs/player.mdl", bytes(100, 7)}});
const bytes pak_renamed = with_name(pak.data, pak.member_offsets[0] + e1m1.header_offsets[0], "wallx", 5);
const BspImage custom = make_bsp({{"sky1", 64, 32}, {"metal1_2"}});
const bytes custom_renamed = with_name(custom.data, custom.header_offsets[0], "sky9", 4);

const std::string two_targets = "[pak0.pak]\nmaps/e1m1.bsp wall1 wallx\n[custom.bsp]\ncustom.bsp sky1 sky9\n";

bytes truncated(bytes data, std::size_t size)
{
    data.resize(size);
    return data;
}

// A FIFO in place of the configuration file. The program reads the lines
// written so far, probes their targets, and then waits for more: the test
// changes a target in that moment and ends the file, and the walk follows.
class ConfigPipe {
public:
    ConfigPipe(const std::string& path, const std::string& lines)
    {
        if (mkfifo(path.c_str(), 0600) != 0)
            return;
        // Open for reading and writing: the program's open of the FIFO then
        // never blocks, and the lines wait in the pipe until it reads them.
        fd_ = open(path.c_str(), O_RDWR);
        if (fd_ >= 0 && write(fd_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
            end();
    }
    ~ConfigPipe() { end(); }
    ConfigPipe(const ConfigPipe&) = delete;
    ConfigPipe& operator=(const ConfigPipe&) = delete;

    bool ready() const { return fd_ >= 0; }

    // The program reads the end of the configuration file.
    void end()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace

// A target replaced, cut short, deleted or locked after the reader probed it:
// the walk opens it again and only ever meets what is there now. A target
// that another process holds locked is refused like a read-only one.
TEST(Faults, TargetChangedBetweenProbeAndWalk)
{
    if (!native_run())
        GTEST_SKIP() << "a FIFO configuration needs the program started natively";
    const PakArchive moved = make_pak({{"progs/player.mdl", bytes(300, 7)}, {"maps/e1m1.bsp", e1m1.data}});
    const bytes pak_cut = truncated(pak.data, pak.data.size() - 10);
    const bytes custom_cut = truncated(custom.data, static_cast<std::size_t>(custom.header_offsets[1] + 8));
    const std::string pak_walk =
        "*** Processing \"pak0.pak\"\nFound map \"maps/e1m1.bsp\" (2 textures)\n"
        "- Renaming \"wall1\" to \"wallx\"\n\n";
    const std::string custom_walk = "*** Processing \"custom.bsp\"\n(2 textures)\n- Renaming \"sky1\" to \"sky9\"\n\n";
    const std::string gone_skipped = "*** Skipping \"gone.pak\": file not found or unsupported file format\n\n";
    const std::string refused = "Warning: can not access file - write protected or a directory?\n";
    const std::string mismatch = "Error: mismatch of extension and fileformat (something has changed during run)\n";
    struct Case {
        const char* why;
        std::function<void(const ScratchDir&)> change;
        std::string walk;  // standard output after the reader's warning
        int status;
        bool pak_is_file;  // pak0.pak is still a file (not gone, not a folder)
        bytes pak_after;
        bytes custom_after;
        bool ordinary_user;  // run as an ordinary user: root may write to read-only files
    };
    int held = -1;  // a descriptor on which this process holds a lock until the run ends
    const Case cases[] = {
        {"the archive deleted",
         [](const ScratchDir& d) { fs::remove(d.file("pak0.pak")); },
         "*** Processing \"pak0.pak\"\nWarning: file not found\n" + custom_walk + gone_skipped + summary(1, 1, 1, 1) +
             finished,
         0,
         false,
         {},
         custom_renamed,
         false},
        {"the archive replaced by a directory",
         [](const ScratchDir& d) {
             fs::remove(d.file("pak0.pak"));
             fs::create_directory(d.file("pak0.pak"));
         },
         "*** Processing \"pak0.pak\"\n" + refused + custom_walk + gone_skipped + summary(1, 1, 1, 1) + finished,
         0,
         false,
         {},
         custom_renamed,
         false},
        {"the archive made read-only",
         [](const ScratchDir& d) { fs::permissions(d.file("pak0.pak"), fs::perms::owner_read); },
         "*** Processing \"pak0.pak\"\n" + refused + custom_walk + gone_skipped + summary(1, 1, 1, 1) + finished, 0,
         true, pak.data, custom_renamed, true},
        {"the archive locked by another process",
         [&](const ScratchDir& d) {
             held = open(d.file("pak0.pak").c_str(), O_RDWR);
             ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
         },
         "*** Processing \"pak0.pak\"\n" + refused + custom_walk + gone_skipped + summary(1, 1, 1, 1) + finished, 0,
         true, pak.data, custom_renamed, false},
        {"the archive cut to two bytes", [](const ScratchDir& d) { d.write("pak0.pak", truncated(pak.data, 2)); },
         "*** Processing \"pak0.pak\"\nError: couldn't read fileformat header\n" + mismatch + "\n" +
             summary(1, 0, 0, 0),
         2, true, truncated(pak.data, 2), custom.data, false},
        {"the archive cut inside its directory", [&](const ScratchDir& d) { d.write("pak0.pak", pak_cut); },
         "*** Processing \"pak0.pak\"\nError: couldn't read pack directory\n\n" + summary(1, 0, 0, 0), 2, true, pak_cut,
         custom.data, false},
        {"the archive replaced by a single map", [](const ScratchDir& d) { d.write("pak0.pak", e1m1.data); },
         "*** Processing \"pak0.pak\"\n" + mismatch + "\n" + summary(1, 0, 0, 0), 2, true, e1m1.data, custom.data,
         false},
        {"the archive replaced by another that holds the map elsewhere",
         [&](const ScratchDir& d) { d.write("pak0.pak", moved.data); },
         pak_walk + custom_walk + gone_skipped + summary(2, 2, 2, 2) + finished, 0, true,
         with_name(moved.data, moved.member_offsets[1] + e1m1.header_offsets[0], "wallx", 5), custom_renamed, false},
        {"the single map cut inside its texture headers",
         [&](const ScratchDir& d) { d.write("custom.bsp", custom_cut); },
         pak_walk + "*** Processing \"custom.bsp\"\n\n- Error: couldn't read number of textures\n\n" +
             summary(2, 2, 1, 1),
         2, true, pak_renamed, custom_cut, false},
        {"the single map deleted",
         [](const ScratchDir& d) { fs::remove(d.file("custom.bsp")); },
         pak_walk + "*** Processing \"custom.bsp\"\nWarning: file not found\n" + gone_skipped + summary(1, 1, 1, 1) +
             finished,
         0,
         true,
         pak_renamed,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("pak0.pak", pak.data);
        dir.write("custom.bsp", custom.data);
        // gone.pak is missing: its warning tells that both targets have been probed.
        ConfigPipe config(dir.file("glfix.ini"), two_targets + "[gone.pak]\n");
        ASSERT_TRUE(config.ready());
        RunSetup setup;
        setup.ordinary_user = c.ordinary_user;
        if (c.ordinary_user) {
            ASSERT_TRUE(hand_to_ordinary_user(dir.path()));
        }
        setup.when_output = "Warning on line 5: file \"gone.pak\" not found\n";
        setup.action = [&] {
            c.change(dir);
            config.end();
        };
        const RunResult run = run_program(mipshift_binary(), {"-y"}, dir.path(), "", StdoutKind::pipe, setup);
        if (held >= 0)
            close(held);
        held = -1;

        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, banner + settings(false, false) + setup.when_output + "\n" + c.walk);
        EXPECT_EQ(fs::is_regular_file(dir.file("pak0.pak")), c.pak_is_file);
        if (c.pak_is_file) {
            EXPECT_TRUE(read_bytes(dir.file("pak0.pak")) == c.pak_after);
        }
        if (!c.custom_after.empty()) {
            EXPECT_TRUE(read_bytes(dir.file("custom.bsp")) == c.custom_after);
        }
    }
}

// Standard streams closed or full when the program starts: console writes
// fail or go nowhere, and the files hold exactly what a run with a working
// console leaves. With standard input closed the question is answered N.
TEST(Faults, ConsoleStreamsClosedOrFull)
{
    if (!native_run())
        GTEST_SKIP() << "the streams of a launched program are the launcher's";
    const std::string question = banner +
                                 "The following settings will be used:\n"
                                 "------------------------------------\nConfiguration file: \"glfix.ini\"\n"
                                 "\nDo you wish to proceed? [Y/N] ";
    const std::string echoed = banner + settings(false, false) + "- Renaming \"wall1\" to \"wallx\"\n" +
                               "- Renaming \"sky1\" to \"sky9\"\n" + finished;
    struct Case {
        const char* why;
        RunSetup setup;
        std::vector<std::string> args;
        std::string input;
        std::string out;
        std::string err;
        bool renamed;
    };
    const auto setup = [](bool no_in, bool no_out, bool full, bool no_err) {
        RunSetup s;
        s.close_stdin = no_in;
        s.close_stdout = no_out;
        s.stdout_to_full = full;
        s.close_stderr = no_err;
        return s;
    };
    const Case cases[] = {
        {"standard output closed", setup(false, true, false, false), {"-y"}, "", "", echoed, true},
        {"standard output on a full device", setup(false, false, true, false), {"-y"}, "", "", echoed, true},
        {"standard output and error stream closed", setup(false, true, false, true), {"-y"}, "", "", "", true},
        {"every standard stream closed", setup(true, true, false, true), {"-y"}, "", "", "", true},
        {"standard input and error stream closed",
         setup(true, false, false, true),
         {"-y"},
         "",
         banner + settings(false, false) +
             "*** Processing \"pak0.pak\"\nFound map \"maps/e1m1.bsp\" (2 textures)\n"
             "- Renaming \"wall1\" to \"wallx\"\n\n*** Processing \"custom.bsp\"\n(2 textures)\n"
             "- Renaming \"sky1\" to \"sky9\"\n\n" +
             summary(2, 2, 2, 2) + finished,
         "",
         true},
        // The configuration holds a "y" (in sky1): it must never be taken for the answer.
        {"standard input closed: the answer is N",
         setup(true, false, false, false),
         {},
         "",
         question + "N\n",
         question,
         false},
        {"standard input and output closed: the answer is N",
         setup(true, true, false, false),
         {},
         "",
         "",
         question,
         false},
        {"standard input at its end at once: the answer is N",
         setup(false, false, false, false),
         {},
         "",
         question + "N\n",
         question,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("pak0.pak", pak.data);
        dir.write("custom.bsp", custom.data);
        dir.write("glfix.ini", two_targets);
        const RunResult run = run_program(mipshift_binary(), c.args, dir.path(), c.input, StdoutKind::pipe, c.setup);

        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(read_bytes(dir.file("pak0.pak")) == (c.renamed ? pak_renamed : pak.data));
        EXPECT_TRUE(read_bytes(dir.file("custom.bsp")) == (c.renamed ? custom_renamed : custom.data));
    }
}

// mipshift -t is run for its report: one that standard output could not
// take ends the run with an error, where a real run's renames (echoed on the
// error stream) end as they did.
TEST(Faults, ALostReportOfATestRunIsAnError)
{
    if (!native_run())
        GTEST_SKIP() << "the streams of a launched program are the launcher's";
    RunSetup full;
    full.stdout_to_full = true;
    RunSetup closed;
    closed.close_stdout = true;
    struct Case {
        const char* why;
        RunSetup setup;
        std::string error;
    };
    const Case cases[] = {
        {"standard output on a full device", full,
         "Error: couldn't write the report to standard output: No space left on device\n"},
        {"standard output closed", closed, "Error: couldn't write the report to standard output: it was closed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("pak0.pak", pak.data);
        dir.write("custom.bsp", custom.data);
        dir.write("glfix.ini", two_targets);
        const RunResult run = run_program(mipshift_binary(), {"-t", "-y"}, dir.path(), "", StdoutKind::pipe, c.setup);

        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 2);
        ASSERT_GE(run.err.size(), c.error.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - c.error.size()), c.error);
        EXPECT_TRUE(read_bytes(dir.file("pak0.pak")) == pak.data);
        EXPECT_TRUE(read_bytes(dir.file("custom.bsp")) == custom.data);
    }
}

// Configuration files and targets that are not what they claim to be: the
// run ends with a message and a status, and no target file changes.
TEST(Faults, ConfigurationAndTargetsOfTheWrongKind)
{
    if (!native_run())
        GTEST_SKIP() << "checked natively";
    bytes garbage(600);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>((i * 151 + 7) % 256);
    struct Case {
        const char* why;
        std::function<void(const ScratchDir&)> make;
        std::vector<std::string> args;
        std::string out_tail;  // the end of standard output
        int status;
    };
    const Case cases[] = {
        {"the configuration file is a directory",
         [](const ScratchDir& d) { fs::create_directories(d.file("glfix.ini/sub")); },
         {"-y"},
         "Error: could not open configuration file \"glfix.ini\"\n\n",
         2},
        {"the configuration file is empty",
         [](const ScratchDir& d) { d.write("glfix.ini", std::string()); },
         {"-y"},
         summary(0, 0, 0, 0) + finished,
         0},
        {"the configuration file is binary garbage",
         [&](const ScratchDir& d) { d.write("glfix.ini", garbage); },
         {"-y"},
         "Error on line 1: map and textures defined before any path\n",
         2},
        {"the configuration file is a map archive",
         [](const ScratchDir&) {},
         {"-y", "-c", "pak0.pak"},
         "Error on line 1: map and textures defined before any path\n",
         2},
        {"a single map target that is a directory",
         [](const ScratchDir& d) {
             fs::create_directories(d.file("maps/e1m9.bsp"));
             d.write("glfix.ini", std::string("[maps/e1m9.bsp]\ne1m9.bsp wall1 wallx\n"));
         },
         {"-y"},
         "Warning on line 1: can not access file \"maps/e1m9.bsp\"- write protected or a directory?\n\n"
         "*** Skipping \"maps/e1m9.bsp\": file not found or unsupported file format\n\n" +
             summary(0, 0, 0, 0) + finished,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("pak0.pak", pak.data);
        c.make(dir);
        const RunResult run = run_program(mipshift_binary(), c.args, dir.path(), "", StdoutKind::pipe);

        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, c.status);
        ASSERT_GE(run.out.size(), c.out_tail.size()) << run.out;
        EXPECT_EQ(run.out.substr(run.out.size() - c.out_tail.size()), c.out_tail);
        EXPECT_TRUE(read_bytes(dir.file("pak0.pak")) == pak.data);
    }
}

// Damaged files whose texture headers lie on a directory (the map's textures
// or the archive's members) or across one another: a rename there would
// change what leads to the names, or another texture's size, and no undo
// could read back what it wrote. The map is refused and left as it is.
TEST(Faults, OverlappingTextureHeadersAreRefused)
{
    if (!native_run())
        GTEST_SKIP() << "checked natively";
    const BspImage map = make_bsp({{"wall1"}, {"sky1"}});
    const int64_t wall1 = map.header_offsets[0];
    bytes on_offsets = map.data;  // the first offset points at the lump's own count
    put_le32(on_offsets, map.texture_lump + 4, 0);
    bytes across = map.data;  // a second header whose name is the first one's width, "back"
    put_le32(across, wall1 + 16, 'b' | 'a' << 8 | 'c' << 16 | 'k' << 24);
    put_le32(across, wall1 + 20, 0);
    put_le32(across, map.texture_lump + 8, static_cast<int32_t>(wall1 + 16 - map.texture_lump));
    // The archive's directory entry written over the member's first texture
    // header, whose name then reads as the member's name.
    PakArchive on_directory = make_pak({{"maps/e1m1.bsp", map.data}});
    const int64_t header = on_directory.member_offsets[0] + wall1;
    std::copy(on_directory.data.begin() + on_directory.directory, on_directory.data.end(),
              on_directory.data.begin() + header);
    put_le32(on_directory.data, 4, static_cast<int32_t>(header));
    // A second member whose data starts inside the first one.
    PakArchive sharing = make_pak({{"maps/a.bsp", map.data}, {"maps/b.bsp", map.data}});
    put_le32(sharing.data, sharing.directory + 64 + 56, static_cast<int32_t>(sharing.member_offsets[0] + 4));
    // Two entries of two names over the very same bytes.
    PakArchive same_bytes = make_pak({{"maps/a.bsp", map.data}, {"maps/b.bsp", map.data}});
    put_le32(same_bytes.data, same_bytes.directory + 64 + 56, static_cast<int32_t>(same_bytes.member_offsets[0]));
    // A member that is not a map, whose bytes hold the map's first texture header.
    PakArchive sound = make_pak({{"sound/s.wav", bytes(8, 1)}, {"maps/m.bsp", map.data}});
    put_le32(sound.data, sound.directory + 56, static_cast<int32_t>(sound.member_offsets[1] + wall1 + 8));
    struct Case {
        const char* why;
        const char* name;
        bytes damaged;
        std::string config;
        std::string error;  // standard output of the walk, after the processing line
    };
    const std::string refused = "\n- Error: couldn't read texture headers\n\n";
    const Case cases[] = {
        {"a header on the texture count", "m.bsp", on_offsets, "m.bsp sky1 s\n", refused},
        {"a header across another one's width", "m.bsp", across, "m.bsp back b\n", refused},
        {"a header on the archive's directory", "m.pak", on_directory.data, "maps/e1m1.bsp maps/e1m1.bsp x\n",
         "Found map \"maps/e1m1.bsp\" " + refused},
        {"a header inside another listed member", "m.pak", sharing.data, "maps/a.bsp wall1 w\nmaps/b.bsp sky1 s\n",
         "Found map \"maps/a.bsp\" \n- Error: couldn't read texture headers\nFound map \"maps/b.bsp\" "},
        {"a header inside a member the configuration does not name", "m.pak",
         make_pak_with_member_inside_another().data, "maps/b.bsp wall1 w\n", "Found map \"maps/b.bsp\" " + refused},
        {"a header of a member over another's very bytes", "m.pak", same_bytes.data, "maps/b.bsp sky1 s\n",
         "Found map \"maps/b.bsp\" " + refused},
        {"a header inside a member that is not a map", "m.pak", sound.data, "maps/m.bsp wall1 w\n",
         "Found map \"maps/m.bsp\" " + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write(c.name, c.damaged);
        dir.write("glfix.ini", "[" + std::string(c.name) + "]\n" + c.config);
        const RunResult run = run_program(mipshift_binary(), {"-y"}, dir.path(), "", StdoutKind::pipe);

        EXPECT_EQ(run.status, 2);
        const std::string walk = "*** Processing \"" + std::string(c.name) + "\"\n" + c.error;
        EXPECT_NE(run.out.find(walk), std::string::npos) << run.out;
        EXPECT_TRUE(read_bytes(dir.file(c.name)) == c.damaged);
    }
}

// A damaged length of up to 2 GiB in a small archive: the program must not
// need that much memory to find out that the data is not there.
TEST(Faults, DamagedLengthsNeedNoMemory)
{
    if (!native_run() || built_with_address_sanitizer())
        GTEST_SKIP() << "a limit on the address space needs the program natively and without ASan";
    bytes long_directory = pak.data;
    put_le32(long_directory, 8, 0x7fffffc0);
    // A member that claims 2 GiB, with a texture count that fills them.
    const BspImage map = make_bsp({{"wall1"}});
    bytes many_textures = map.data;
    put_le32(many_textures, 8 + 8 * 2, 0x7fff0000);
    put_le32(many_textures, map.texture_lump, 0x1fff0000);
    PakArchive claims = make_pak({{"maps/e1m1.bsp", many_textures}});
    put_le32(claims.data, claims.directory + 60, 0x7fffff00);
    struct Case {
        const char* why;
        bytes archive;
        std::string error;
    };
    const Case cases[] = {
        {"directory length", long_directory, "Error: couldn't read pack directory\n"},
        {"texture count", claims.data, "Found map \"maps/e1m1.bsp\" \n- Error: couldn't read texture offsets\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("pak0.pak", c.archive);
        dir.write("glfix.ini", std::string("[pak0.pak]\nmaps/e1m1.bsp wall1 wallx\n"));
        RunSetup setup;
        setup.memory_limit = 256LL << 20;
        const RunResult run = run_program(mipshift_binary(), {"-y"}, dir.path(), "", StdoutKind::pipe, setup);

        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.out.find(c.error), std::string::npos) << run.out;
        EXPECT_TRUE(read_bytes(dir.file("pak0.pak")) == c.archive);
    }
}

namespace {

RunResult mipscan(const std::vector<std::string>& args, const std::string& cwd, const RunSetup& setup = {})
{
    return run_program(MIPSCAN_BINARY, args, cwd, "", StdoutKind::pipe, setup);
}

RunSetup closed_streams(bool in, bool out, bool err)
{
    RunSetup setup;
    setup.close_stdin = in;
    setup.close_stdout = out;
    setup.close_stderr = err;
    return setup;
}

}  // namespace

// Either program started with standard streams closed: a file it opens may
// get descriptor 0, 1 or 2, and nothing the program says may end up in a
// file it writes. mipscan's warning about a path that no configuration line
// can hold must not become the first line of the configuration it writes;
// mipshift's echoed renames must not land in a map.
TEST(Faults, ClosedStandardStreamsNeverReachTheFilesWritten)
{
    if (!native_run())
        GTEST_SKIP() << "the streams of a launched program are the launcher's";
    const BspImage first = make_bsp({{"wall1", 64, 64}, {"metal1_2", 32, 32}});
    const BspImage second = make_bsp({{"wall1", 32, 32}, {"metal1_2", 16, 64}});
    const PakArchive archive = make_pak({{"maps/e1m1.bsp", first.data}, {"maps/e1m2.bsp", second.data}});
    const bytes loose = make_bsp({{"wall1", 16, 16}, {"sky1"}}).data;
    const bytes archive_renamed =
        with_name(archive.data, archive.member_offsets[1] + second.header_offsets[0], "wall2", 5);
    const std::string config = "[pak0.pak]\nmaps/e1m2.bsp wall1 wall2\n";
    struct Stream {
        const char* why;
        RunSetup setup;
    };
    const Stream streams[] = {
        {"error stream closed", closed_streams(false, false, true)},
        {"standard output closed", closed_streams(false, true, false)},
        {"standard output and error stream closed", closed_streams(false, true, true)},
        {"every standard stream closed", closed_streams(true, true, true)},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.why);
        ScratchDir dir;
        dir.write("pak0.pak", archive.data);
        dir.write("a;b/x.bsp", loose);
        dir.write("glfix.ini", config);
        {
            SCOPED_TRACE("mipscan -w");
            const RunResult scan = mipscan({"-w", "out.ini", "pak0.pak", "a;b/x.bsp"}, dir.path(), s.setup);
            // The file is written; a report that reached nobody is still an error.
            EXPECT_EQ(scan.status, s.setup.close_stdout ? 2 : 1) << scan.err;
            const std::string written = read_text(dir.file("out.ini"));
            EXPECT_EQ(written.find("Warning"), std::string::npos) << written;
            EXPECT_NE(written.find("\n[pak0.pak]\nmaps/e1m2.bsp  "), std::string::npos) << written;
            const RunResult check =
                run_program(mipshift_binary(), {"-t", "-y", "-c", "out.ini"}, dir.path(), "", StdoutKind::pipe);
            EXPECT_EQ(check.status, 0) << "mipshift refuses the written configuration:\n" << check.out;
            EXPECT_TRUE(read_bytes(dir.file("pak0.pak")) == archive.data);
            EXPECT_TRUE(read_bytes(dir.file("a;b/x.bsp")) == loose);
        }
        {
            SCOPED_TRACE("mipshift -y");
            const RunResult run = run_program(mipshift_binary(), {"-y"}, dir.path(), "", StdoutKind::pipe, s.setup);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(file_promise::first_violation(archive_renamed, read_bytes(dir.file("pak0.pak")), {}), "");
            EXPECT_TRUE(read_bytes(dir.file("a;b/x.bsp")) == loose);
        }
    }
}

// mipscan -w on a full disk: the configuration cannot be written, and the
// run says so and ends with status 2, not as a scan that found clashes.
TEST(Faults, ScanConfigurationOnAFullDisk)
{
    if (!native_run())
        GTEST_SKIP() << "limits and devices are the program's only when it runs natively";
    const PakArchive archive = make_pak(
        {{"maps/e1m1.bsp", make_bsp({{"wall1", 64, 64}}).data}, {"maps/e1m2.bsp", make_bsp({{"wall1", 32, 32}}).data}});
    struct Case {
        const char* why;
        std::string target;
        long long file_size_limit;
    };
    const Case cases[] = {
        {"a file-size limit of 0 bytes", "out.ini", 0},
        {"a device on which every write fails", "/dev/full", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("pak0.pak", archive.data);
        RunSetup setup;
        setup.file_size_limit = c.file_size_limit;
        const RunResult scan = mipscan({"-w", c.target, "pak0.pak"}, dir.path(), setup);

        EXPECT_EQ(scan.status, 2) << scan.out << scan.err;
        EXPECT_NE(scan.err.find("Error"), std::string::npos) << scan.err;
        EXPECT_NE(scan.err.find(c.target), std::string::npos) << scan.err;
        EXPECT_TRUE(read_bytes(dir.file("pak0.pak")) == archive.data);
    }
}

// Opening targets: what is missing, what is refused (a directory, a FIFO, a
// device, a file locked by another run) and what is an error; and how the
// reader's probe and the walk report each.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "mapbuilder.h"
#include "mapfiles/binfile.h"
#include "mapfiles/pak_walk.h"
#include "mapfiles/target_probe.h"
#include "renamelist/cfgfile.h"
#include "renamelist/cfgreader.h"
#include "run/runstate.h"
#include "support/console_capture.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// A folder holding a target of every kind, made the working directory.
class TargetKinds : public ::testing::Test {
protected:
    // here_ makes the new folder current, so the tests can use short names such as "x.pak", and
    // the expected messages need not contain the random folder name.
    TargetKinds() : here_(dir_.path())
    {
        dir_.write("x.pak", make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1"}}).data}}).data);
        fs::create_directory(dir_.file("folder.pak"));
        // Nothing holds the other end of this FIFO, so an open that waits for a partner would hang
        // the test.
        mkfifo(dir_.file("fifo.pak").c_str(), 0600);
        // A link stands for the device because making a device node takes special rights; opening
        // the link reaches /dev/null itself.
        fs::create_symlink("/dev/null", dir_.file("device.pak"));
        // The link names itself, so resolving it fails with ELOOP, an error that is neither
        // "missing" nor "refused".
        fs::create_symlink("loop.pak", dir_.file("loop.pak"));
    }

    // Must be declared before here_: members are built in this order and destroyed in reverse, so
    // the old working directory is back before the folder is removed.
    ScratchDir dir_;
    WorkingDirectory here_;
};

// A path with one map that renames wall1 to wallx.
pathentry* make_path(const char* full)
{
    // The entry, its map and its texture are allocated here; the caller gives the whole list to
    // freemen().
    pathentry* path = new pathentry;
    std::strcpy(path->full, full);
    path->type = type_pak;
    path->maps = new mapentry;
    std::strcpy(path->maps->name, "maps/e1m1.bsp");
    path->maps->textures = new texentry;
    std::strcpy(path->maps->textures->oldname, "wall1");
    std::strcpy(path->maps->textures->newname, "wallx");
    // The length of "wall1" without its closing NUL; it has to change along with oldname.
    path->maps->textures->orgnamelength = 5;
    return path;
}

}  // namespace

// Neither a FIFO nor a device is ever opened for writing: they are refused
// after a look that opens them for reading without waiting.
TEST_F(TargetKinds, OpenOutcomes)
{
    struct Case {
        const char* why;
        const char* path;
        open_failure failure;
        // The expected errno, compared only where failure is open_failure::other.
        int error;
    };
    // "x.pak/x.pak" uses a regular file as a folder. The system reports that differently from a
    // missing name, yet it has to come out as not_found too.
    const Case cases[] = {
        {"a regular file", "x.pak", open_failure::none, 0},
        {"missing", "gone.pak", open_failure::not_found, 0},
        {"a missing folder", "nowhere/x.pak", open_failure::not_found, 0},
        {"a file taken for a folder", "x.pak/x.pak", open_failure::not_found, 0},
        {"a directory", "folder.pak", open_failure::refused, 0},
        {"a FIFO", "fifo.pak", open_failure::refused, 0},
        {"a device", "device.pak", open_failure::refused, 0},
        {"a symbolic link to itself", "loop.pak", open_failure::other, ELOOP},
    };
    for (const Case& c : cases) {
        for (bool writing : {true, false}) {
            SCOPED_TRACE(std::string(c.why) + (writing ? ", for writing" : ", for reading"));
            OpenStatus status;
            // The handle closes at the end of each turn, so a lock taken for writing does not
            // reach the next one.
            const unique_file data = writing ? open_target(c.path, status) : open_for_reading(c.path, status);
            EXPECT_EQ(data != nullptr, c.failure == open_failure::none);
            EXPECT_EQ(status.failure, c.failure);
            if (c.failure == open_failure::other) {
                EXPECT_EQ(status.error, c.error);
            }
        }
    }
}

// A target open for renaming is locked: another open for writing is refused
// until it is closed; reading it is still allowed.
TEST_F(TargetKinds, OpenTargetIsLocked)
{
    OpenStatus status;
    unique_file held = open_target("x.pak", status);
    ASSERT_TRUE(held);
    // The lock works between two opens of the same process, which lets one test play both runs.
    EXPECT_FALSE(open_target("x.pak", status));
    EXPECT_EQ(status.failure, open_failure::refused);
    EXPECT_TRUE(open_for_reading("x.pak", status));
    // Closing the file gives up the lock. The open below then succeeds, which shows that the
    // refusal came from the lock and not from the file.
    held.reset();
    EXPECT_TRUE(open_target("x.pak", status));
}

// The probe that both programs share: each outcome, opened either way. A
// file that another run holds is refused to a writer only.
TEST_F(TargetKinds, ProbeOutcomes)
{
    dir_.write("map.bsp", make_bsp({{"wall1"}}).data);
    // The length is given because a plain literal would end at the NUL. Two bytes are fewer than
    // the four of a signature.
    dir_.write("short.bsp", std::string("\x1d\0", 2));
    dir_.write("pak.bsp", std::string("PACK1234"));
    // The same bytes as pak.bsp under another ending: the result is unknown_type, so the name
    // picks the type, not the content.
    dir_.write("notes.txt", std::string("PACK1234"));
    struct Case {
        const char* why;
        const char* path;
        // The two columns agree in every row below; writing and reading part only over a locked
        // file, which is checked after the loop.
        probe_result writing;
        probe_result reading;
        // Follows the name once the file is open: short.bsp and pak.bsp stay type_bsp although
        // their content is no usable map.
        int type;
        open_failure failure;
    };
    const Case cases[] = {
        {"an archive", "x.pak", probe_result::usable, probe_result::usable, type_pak, open_failure::none},
        {"a map", "map.bsp", probe_result::usable, probe_result::usable, type_bsp, open_failure::none},
        {"missing", "gone.bsp", probe_result::not_opened, probe_result::not_opened, type_unusable,
         open_failure::not_found},
        {"a directory", "folder.pak", probe_result::not_opened, probe_result::not_opened, type_unusable,
         open_failure::refused},
        {"an open that fails", "loop.pak", probe_result::not_opened, probe_result::not_opened, type_unusable,
         open_failure::other},
        {"neither .bsp nor .pak", "notes.txt", probe_result::unknown_type, probe_result::unknown_type, type_unusable,
         open_failure::none},
        {"too short for a signature", "short.bsp", probe_result::short_file, probe_result::short_file, type_bsp,
         open_failure::none},
        {"an archive named as a map", "pak.bsp", probe_result::wrong_signature, probe_result::wrong_signature, type_bsp,
         open_failure::none},
    };
    for (const Case& c : cases) {
        for (const target_access access : {target_access::writing, target_access::reading}) {
            SCOPED_TRACE(std::string(c.why) + (access == target_access::writing ? ", for writing" : ", for reading"));
            const TargetProbe probe = probe_target_file(c.path, access);
            EXPECT_EQ(probe.result, access == target_access::writing ? c.writing : c.reading);
            EXPECT_EQ(probe.type, c.type);
            EXPECT_EQ(probe.open.failure, c.failure);
            // The stream depends on the open alone. notes.txt, short.bsp and pak.bsp are rejected
            // for their name or content, yet their probes still carry an open stream.
            EXPECT_EQ(probe.stream != nullptr, c.failure == open_failure::none);
            // A file that ends too early is not a read error, so short.bsp gives 0 here as well.
            EXPECT_EQ(probe.read_error, 0);
        }
    }
    // The probe owns the stream and with it the lock, so x.pak stays refused to other writers
    // until writer.stream is reset.
    TargetProbe writer = probe_target_file("x.pak", target_access::writing);
    ASSERT_EQ(writer.result, probe_result::usable);
    EXPECT_EQ(probe_target_file("x.pak", target_access::writing).open.failure, open_failure::refused);
    EXPECT_EQ(probe_target_file("x.pak", target_access::reading).result, probe_result::usable);
    writer.stream.reset();
    EXPECT_EQ(probe_target_file("x.pak", target_access::writing).result, probe_result::usable);
}

// Writes a configuration for each case, runs read_cfgfile() on it and compares the console text
// and flag_error. A refused target is a warning that leaves flag_error at 0; a failed open is an
// error that sets it to 2.
TEST_F(TargetKinds, ProbeReportsEachKind)
{
    // Asked of the system at run time, since the wording differs between C libraries.
    const std::string loop_reason = std::strerror(ELOOP);
    struct Case {
        const char* why;
        std::string config;
        std::string out;
        int error;
    };
    const Case cases[] = {
        {"locked by another run", "[x.pak]\n",
         "Warning on line 1: can not access file \"x.pak\"- write protected or a directory?\n\n", 0},
        {"a FIFO", "[fifo.pak]\n",
         "Warning on line 1: can not access file \"fifo.pak\"- write protected or a directory?\n\n", 0},
        {"an open that fails: reading stops", "[loop.pak]\n[gone.pak]\n",
         "Error on line 1: couldn't open file \"loop.pak\": " + loop_reason + "\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        dir_.write("test.cfg", c.config);
        OpenStatus status;
        // x.pak is held in every case, though only the first one names it; the handle has to
        // outlive read_cfgfile() for the lock to count.
        const unique_file held = open_target("x.pak", status);
        ConsoleCapture capture;
        // read_cfgfile() takes no argument and reads from this global stream, so it has to be
        // opened first.
        cfg = std::fopen("test.cfg", "rb");
        freemen(read_cfgfile());
        EXPECT_EQ(capture.out(), c.out);
        EXPECT_EQ(capture.err(), c.out);
        EXPECT_EQ(flag_error, c.error);
    }
}

// A signature that cannot be read (not a file that is too short): an error
// with the system's reason. /proc/self/mem is a regular file whose first
// bytes can never be read.
TEST_F(TargetKinds, ProbeReportsAFailedSignatureRead)
{
    // The link supplies the .pak ending that the probe needs to take the file for an archive.
    fs::create_symlink("/proc/self/mem", dir_.file("mem.pak"));
    OpenStatus status;
    unique_file mem = open_target("mem.pak", status);
    unsigned char sig[4];
    // A trial read finds out whether this system behaves as the test needs; if the open or the
    // failing read does not happen, the test is skipped.
    const Transfer read = mem ? read_at_position(mem.get(), 0, sig, sizeof sig) : Transfer{};
    const int error = read.error;
    if (!mem || read.done != 0 || error == 0)
        GTEST_SKIP() << "no /proc/self/mem that opens and fails to read here";
    // The trial handle holds the lock. Left open, it would make read_cfgfile() report a refused
    // file instead of a failed read.
    mem.reset();
    dir_.write("test.cfg", std::string("[mem.pak]\n[x.pak]\n"));
    ConsoleCapture capture;
    cfg = std::fopen("test.cfg", "rb");
    pathentry* list = read_cfgfile();
    const std::string message =
        "Error on line 1: couldn't read file \"mem.pak\": " + std::string(std::strerror(error)) + "\n";
    EXPECT_EQ(capture.out(), message);
    EXPECT_EQ(flag_error, 2);
    freemen(list);
}

// Gives process_list() a list made by hand, so the walk meets the bad target itself, without a
// configuration read before it.
TEST_F(TargetKinds, WalkReportsEachKind)
{
    const std::string loop_reason = std::strerror(ELOOP);
    struct Case {
        const char* why;
        const char* path;
        // A warning goes to standard output alone, while an error appears on both streams, with an
        // extra blank line on standard output.
        std::string out;  // after the processing line
        std::string err;
        int error;
    };
    const Case cases[] = {
        {"locked by another run", "x.pak", "Warning: can not access file - write protected or a directory?\n", "", 0},
        {"a device", "device.pak", "Warning: can not access file - write protected or a directory?\n", "", 0},
        {"an open that fails", "loop.pak", "Error: couldn't open file \"loop.pak\": " + loop_reason + "\n\n",
         "Error: couldn't open file \"loop.pak\": " + loop_reason + "\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        OpenStatus status;
        const unique_file held = open_target("x.pak", status);
        // Reading works in spite of the lock, which is refused to writers only.
        const bytes before = read_bytes("x.pak");
        ConsoleCapture capture(1);
        pathentry* list = make_path(c.path);
        process_list(list);
        EXPECT_EQ(capture.out(), "*** Processing \"" + std::string(c.path) + "\"\n" + c.out);
        EXPECT_EQ(capture.err(), c.err);
        EXPECT_EQ(flag_error, c.error);
        // The map is not counted as found, since its archive could not be opened.
        EXPECT_EQ(list->found, 0);
        // x.pak does contain maps/e1m1.bsp with wall1, so a walk that got past the lock would have
        // something to rename and would change these bytes.
        EXPECT_TRUE(read_bytes("x.pak") == before);
        freemen(list);
    }
}

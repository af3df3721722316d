// What a rename writes and when it counts: one 16-byte write per renamed
// name; a write that fails (also half-way) leaves the old name; a written
// target is flushed to the device and closed with a check before the run
// may count its renames.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mapbuilder.h"
#include "mapfiles/pak_walk.h"
#include "run/runstate.h"
#include "support/console_capture.h"
#include "support/file_call_faults.h"
#include "support/scratch.h"

namespace {

const BspImage map = make_bsp({{"wall1"}, {"metal1_2", 16, 16, false, "XYZ"}, {"sky1"}});

// A single BSP target with the renames metal1_2 -> met12 and sky1 -> sky9.
pathentry* make_target(const char* full)
{
    pathentry* path = new pathentry;
    std::strcpy(path->full, full);
    path->type = type_bsp;
    path->maps = new mapentry;
    std::strcpy(path->maps->name, full);
    texentry** tail = &path->maps->textures;
    for (auto [oldname, newname] : {std::pair{"metal1_2", "met12"}, std::pair{"sky1", "sky9"}}) {
        texentry* tex = new texentry;
        std::strcpy(tex->oldname, oldname);
        std::strcpy(tex->newname, newname);
        tex->orgnamelength = static_cast<int>(std::strlen(oldname));
        *tail = tex;
        tail = &tex->next;
    }
    return path;
}

std::vector<int> changed_flags(const pathentry* path)
{
    std::vector<int> flags;
    for (const texentry* tex = path->maps->textures; tex; tex = tex->next)
        flags.push_back(tex->changed);
    return flags;
}

struct WalkResult {
    std::string out;
    std::string err;
    int error = 0;
    std::vector<int> changed;
    bytes after;
};

// Walks the one target under the faults already set up.
WalkResult walk(int test_mode = 0)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("m.bsp", map.data);
    WalkResult run;
    ConsoleCapture capture(1);
    flag_test = test_mode;
    pathentry* list = make_target("m.bsp");
    process_list(list);
    run.out = capture.out();
    run.err = capture.err();
    run.error = flag_error;
    run.changed = changed_flags(list);
    run.after = read_bytes("m.bsp");
    freemen(list);
    return run;
}

const std::string renaming_metal = "- Renaming \"metal1_2\" to \"met12\"\n";
const std::string renaming_sky = "- Renaming \"sky1\" to \"sky9\"\n";

}  // namespace

TEST(NameWrite, EachRenameIsOneWriteOfItsNameField)
{
    FileCallFaults faults;
    const WalkResult run = walk();
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.changed, (std::vector<int>{1, 1}));
    const std::vector<std::pair<long long, std::size_t>> writes = {{map.header_offsets[1], 16},
                                                                   {map.header_offsets[2], 16}};
    EXPECT_EQ(faults->writes, writes);
    EXPECT_EQ(faults->syncs, 1);
}

// Whatever part of the new name reached the file, the old one is written
// back before the error is reported, so an undo always finds one of the two.
TEST(NameWrite, FailedWriteLeavesTheOldName)
{
    struct Case {
        const char* why;
        std::size_t chunk;
        int fail_write;
        std::size_t write_calls;  // including the writing back
    };
    const Case cases[] = {
        {"the write fails at once", SIZE_MAX, 1, 2},
        {"the write stops after 6 of 16 bytes", 6, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FileCallFaults faults;
        faults->chunk = c.chunk;
        faults->fail_write = c.fail_write;
        const WalkResult run = walk();
        EXPECT_EQ(run.out, "*** Processing \"m.bsp\"\n(3 textures)\n" + renaming_metal +
                               "- Error: couldn't write texture header\n\n");
        EXPECT_EQ(run.err, renaming_metal + "Error: couldn't write texture header\n");
        EXPECT_EQ(run.error, 2);
        EXPECT_EQ(run.changed, (std::vector<int>{0, 0}));
        EXPECT_EQ(faults->writes.size(), c.write_calls);
        EXPECT_TRUE(run.after == map.data);
        // Nothing counts as written: no flush.
        EXPECT_EQ(faults->syncs, 0);
    }
}

TEST(NameWrite, WrittenTargetIsSavedWithACheck)
{
    const std::string walked = "*** Processing \"m.bsp\"\n(3 textures)\n" + renaming_metal + renaming_sky;
    struct Case {
        const char* why;
        int sync_error;
        int close_error;
        std::string out;
        std::string err;
        int error;
    };
    const std::string eio = std::strerror(EIO);
    const Case cases[] = {
        {"flushed and closed", 0, 0, walked + "\n", renaming_metal + renaming_sky, 0},
        {"the flush fails", EIO, 0, walked + "Error: couldn't save file \"m.bsp\": " + eio + "\n\n",
         renaming_metal + renaming_sky + "Error: couldn't save file \"m.bsp\": " + eio + "\n", 2},
        {"the close fails", 0, EIO, walked + "Error: couldn't save file \"m.bsp\": " + eio + "\n\n",
         renaming_metal + renaming_sky + "Error: couldn't save file \"m.bsp\": " + eio + "\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FileCallFaults faults;
        faults->sync_error = c.sync_error;
        faults->close_error = c.close_error;
        const WalkResult run = walk();
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(faults->syncs, 1);
    }
}

TEST(NameWrite, NothingWrittenNothingSaved)
{
    FileCallFaults faults;
    faults->sync_error = EIO;
    faults->close_error = EIO;
    const WalkResult run = walk(1);
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(faults->syncs, 0);
    EXPECT_TRUE(faults->writes.empty());
    EXPECT_TRUE(run.after == map.data);
}

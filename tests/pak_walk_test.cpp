// The file walk on hand-made rename lists: open failures, archive errors and
// where the walk stops.
#include <gtest/gtest.h>

#include <cstring>

#include "mapbuilder.h"
#include "mapfiles/pak_walk.h"
#include "run/runstate.h"
#include "support/console_capture.h"
#include "support/scratch.h"

namespace {

// A path of the given type with one map that renames wall1 to wallx.
pathentry* make_path(const char* full, int type, const char* map_name = "maps/e1m1.bsp")
{
    // These are raw allocations linked into one list; a test hands its head to freemen after the
    // last look at the entries.
    pathentry* path = new pathentry;
    std::strcpy(path->full, full);
    path->type = type;
    path->maps = new mapentry;
    std::strcpy(path->maps->name, map_name);
    path->maps->textures = new texentry;
    std::strcpy(path->maps->textures->oldname, "wall1");
    std::strcpy(path->maps->textures->newname, "wallx");
    // The length of "wall1", set by hand; it has to change together with oldname.
    path->maps->textures->orgnamelength = 5;
    return path;
}

bytes good_pak()
{
    // The single texture bears the name that make_path renames, so a walk over this archive has
    // exactly one rename to do.
    return make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1"}}).data}}).data;
}

}  // namespace

// Each case puts something else at x.pak and walks a list of one entry. A missing file or a folder
// is a warning: it leaves flag_error at 0 and found at 0. Once the file could be opened, found is
// 1 even though an error follows. Warnings show up in out alone, errors in both streams, with an
// extra blank line in out.
TEST(PakWalk, OpenFailuresAndArchiveErrors)
{
    struct Case {
        const char* why;
        bytes content;      // written as x.pak unless empty
        bool as_directory;  // x.pak is a folder
        const char* out;    // after the processing line
        const char* err;
        int error;
        int found;
    };
    // The signature and two more bytes: enough to be taken for an archive, too few for the rest of
    // the header.
    bytes pack_only = {'P', 'A', 'C', 'K', 0, 0};
    bytes dir_past_end = good_pak();
    // Bytes 4 to 7 of a pack header hold the offset of the directory. With 1073741824 there, far
    // behind the end of this small file, signature and header still read well and only the
    // directory fails.
    put_le32(dir_past_end, 4, 1 << 30);
    const Case cases[] = {
        {"missing now", {}, false, "Warning: file not found\n", "", 0, 0},
        {"a directory now", {}, true, "Warning: can not access file - write protected or a directory?\n", "", 0, 0},
        {"no longer an archive",
         {'B', 'S', 'P', '!'},
         false,
         "Error: mismatch of extension and fileformat (something has changed during run)\n\n",
         "Error: mismatch of extension and fileformat (something has changed during run)\n",
         2,
         1},
        {"shorter than a signature",
         {'P', 'A'},
         false,
         "Error: couldn't read fileformat header\n"
         "Error: mismatch of extension and fileformat (something has changed during run)\n\n",
         "Error: couldn't read fileformat header\n"
         "Error: mismatch of extension and fileformat (something has changed during run)\n",
         2,
         1},
        {"header cut short", pack_only, false, "Error: couldn't read pack header\n\n",
         "Error: couldn't read pack header\n", 2, 1},
        {"directory past the end", dir_past_end, false, "Error: couldn't read pack directory\n\n",
         "Error: couldn't read pack directory\n", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        WorkingDirectory cwd(dir.path());
        // A file written below x.pak makes x.pak itself a folder. When the content is empty and no
        // folder is wanted, nothing is written, which is the missing file of the first case.
        if (c.as_directory)
            dir.write("x.pak/inside", bytes{1});
        else if (!c.content.empty())
            dir.write("x.pak", c.content);
        ConsoleCapture console(1);
        pathentry* list = make_path("x.pak", type_pak);
        process_list(list);
        EXPECT_EQ(console.out(), std::string("*** Processing \"x.pak\"\n") + c.out);
        EXPECT_EQ(console.err(), c.err);
        EXPECT_EQ(flag_error, c.error);
        EXPECT_EQ(list->found, c.found);
        freemen(list);
    }
}

// The list holds a missing file, an unusable entry, a good archive, a broken one and the good one
// again. The first two do not keep the third from being renamed; the error in the fourth ends the
// walk, so the output has no section for the fifth.
TEST(PakWalk, GoesOnAfterWarningsAndStopsAfterAnError)
{
    ScratchDir dir;
    WorkingDirectory cwd(dir.path());
    dir.write("good.pak", good_pak());
    dir.write("bad.pak", bytes{'P', 'A', 'C', 'K'});
    ConsoleCapture console(0);
    pathentry* list = make_path("gone.pak", type_pak);
    list->next = make_path("skipped.pak", type_unusable);
    // The list spells the map in upper case while the archive has it in lower case. The names
    // still match, and the output shows the archive's spelling.
    list->next->next = make_path("good.pak", type_pak, "MAPS/E1M1.BSP");
    list->next->next->next = make_path("bad.pak", type_pak);
    list->next->next->next->next = make_path("good.pak", type_pak);
    process_list(list);
    EXPECT_EQ(console.out(),
              "*** Processing \"gone.pak\"\nWarning: file not found\n"
              "*** Skipping \"skipped.pak\": file not found or unsupported file format\n\n"
              "*** Processing \"good.pak\"\nFound map \"maps/e1m1.bsp\" (1 textures)\n"
              "- Renaming \"wall1\" to \"wallx\"\n\n"
              "*** Processing \"bad.pak\"\nError: couldn't read pack header\n\n");
    // The capture was made with 0 here, not 1 as in the other tests, and the pack header error is
    // then in out only.
    EXPECT_EQ(console.err(), "");
    EXPECT_EQ(flag_error, 2);
    // The rename done before the error stays marked as changed. The last entry names the same good
    // archive, so found would be 1 had the walk opened it.
    EXPECT_EQ(list->next->next->maps->textures->changed, 1);
    EXPECT_EQ(list->next->next->next->next->found, 0);
    freemen(list);
}

// Every directory entry of a listed name is handed over, also after an error
// in an earlier member of the same archive.
TEST(PakWalk, EveryMatchingMemberIsProcessed)
{
    ScratchDir dir;
    WorkingDirectory cwd(dir.path());
    const bytes map = make_bsp({{"wall1"}, {"sky1"}}).data;
    // The first member carries BSP version 30, which is refused; the two after it are readable
    // maps and differ only in the case of their names.
    dir.write(
        "x.pak",
        make_pak({{"maps/e1m1.bsp", make_bsp({{"wall1"}}, 30).data}, {"maps/e1m1.bsp", map}, {"maps/E1M1.bsp", map}})
            .data);
    ConsoleCapture console(1);
    pathentry* list = make_path("x.pak", type_pak);
    process_list(list);
    // After the error the later members are still announced, but without a texture count or a
    // rename line.
    EXPECT_EQ(console.out(),
              "*** Processing \"x.pak\"\n"
              "Found map \"maps/e1m1.bsp\" \n- Error: unknown BSP version\n"
              "Found map \"maps/e1m1.bsp\" Found map \"maps/E1M1.bsp\" \n");
    EXPECT_EQ(console.err(), "Error: unknown BSP version\n");
    EXPECT_EQ(list->maps->found, 1);
    // Both later maps contain wall1, yet the texture counts as not found, since their textures are
    // no longer looked at after the error.
    EXPECT_EQ(list->maps->textures->found, 0);
    freemen(list);
}

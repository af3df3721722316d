// The page's pictures read back after the scan: a picture that several maps
// share, under one name or several, is read from one map only, so a map
// whose pictures all stand in other maps is never opened again; one whose
// own picture is needed and can no longer be read is reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "scan/print/picture_book.h"
#include "scan/read/map_reader.h"
#include "scan/read/palette.h"
#include "support/console_capture.h"
#include "support/scratch.h"

TEST(PictureBook, ASharedPictureIsReadFromTheFirstMapThatShowsIt)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    dir.write("a.bsp", make_bsp({{"wall1", 16, 16, false, "", 0x11}, {"door", 16, 16, false, "", 0x22}}).data);
    // b's pictures are a's: one under another name, one under the same.
    dir.write("b.bsp", make_bsp({{"brick", 16, 16, false, "", 0x11}, {"door", 16, 16, false, "", 0x22}}).data);
    // c's are its own: other pixels, and a's pixels drawn as a fence.
    dir.write("c.bsp", make_bsp({{"wall1", 16, 16, false, "", 0x33}, {"{grate", 16, 16, false, "", 0x11}}).data);
    ScanData scan;
    MapReader reader(scan, true);
    for (const char* file : {"a.bsp", "b.bsp", "c.bsp"})
        ASSERT_TRUE(reader.read_map_file(file));
    ASSERT_EQ(scan.maps.size(), 3u);
    const Palette palette = grey_palette();

    // Once the scan is done, b goes: the page needs nothing of it.
    std::remove("b.bsp");
    {
        ConsoleCapture capture;
        PictureBook book(scan, palette);
        for (std::size_t map = 0; map < 3; ++map) {
            for (std::size_t slot = 0; slot < 2; ++slot)
                book.want(map, slot);
        }
        EXPECT_EQ(book.read_all(), 0);
        EXPECT_EQ(capture.err(), "");
        EXPECT_EQ(book.count(), 4u) << "a's two pictures, c's two";
        EXPECT_GE(book.picture(0, 0), 0);
        EXPECT_EQ(book.picture(1, 0), book.picture(0, 0));
        EXPECT_EQ(book.picture(1, 1), book.picture(0, 1));
        EXPECT_NE(book.picture(2, 0), book.picture(0, 0));
        EXPECT_NE(book.picture(2, 1), book.picture(0, 0)) << "a fence is drawn otherwise";
        EXPECT_GE(book.picture(2, 1), 0);
    }
    // c's own pictures are needed: its loss is told, and they are missing.
    std::remove("c.bsp");
    ConsoleCapture capture;
    PictureBook book(scan, palette);
    for (std::size_t map = 0; map < 3; ++map)
        book.want(map, 0);
    EXPECT_EQ(book.read_all(), 1);
    EXPECT_EQ(words(capture.err()),
              words("Error: c.bsp: can no longer be read; its pictures would be missing from the page\n"));
    EXPECT_EQ(book.picture(1, 0), book.picture(0, 0));
    EXPECT_EQ(book.picture(2, 0), -1);
}

// A picture changed between the scan and the page (same size, other pixels)
// is not drawn as if the scan had compared it: the map is told, and its
// pictures are missing.
TEST(PictureBook, APictureChangedSinceTheScanIsNotDrawn)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    const BspImage scanned = make_bsp({{"wall1", 16, 16, false, "", 0x11}});
    dir.write("a.bsp", scanned.data);
    ScanData scan;
    MapReader reader(scan, true);
    ASSERT_TRUE(reader.read_map_file("a.bsp"));
    dir.write("a.bsp", make_bsp({{"wall1", 16, 16, false, "", 0x12}}).data);
    ConsoleCapture capture;
    const Palette palette = grey_palette();
    PictureBook book(scan, palette);
    book.want(0, 0);
    EXPECT_EQ(book.read_all(), 1);
    EXPECT_EQ(words(capture.err()),
              words("Error: a.bsp: changed since the scan; its pictures would be missing from the page\n"));
    EXPECT_EQ(book.picture(0, 0), -1);
}

/*
 * Checks how names and leading bytes are sorted into file types, how a path is split, how records
 * are decoded and how a range is tested against a size. The name check and the content check share
 * their numbers: 1 for a map, 2 for an archive, 0 for neither. Records are decoded from images
 * built in memory and compared with the builder's own offsets, so a field read from the wrong
 * place shows up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mapbuilder.h"
#include "mapfiles/filetype.h"
#include "mapfiles/formats.h"
#include "mapfiles/le.h"
#include "renamelist/renamelist.h"
#include "run/runstate.h"
#include "support/console_capture.h"
#include "support/scratch.h"

TEST(Formats, ChkExtension)
{
    struct Case {
        const char* name;
        int type;
    };
    // A dot counts in the last path part alone, after either kind of slash, and the extension must
    // match whole in any mix of case: "a.paks" and "maps.d/e1m1" are 0.
    const Case cases[] = {
        {"PAK0.PAK", 2}, {"e1m1.Bsp", 1}, {"maps.d/e1m1", 0}, {"readme", 0},           {"e1m1.bsp.old", 0},
        {"a.b\\c", 0},   {".pak", 2},     {"x.pa", 0},        {"dir.x/maps/a.bsp", 1}, {"a.paks", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chk_extension(c.name), c.type);
    }
}

TEST(Formats, GetFilename)
{
    struct Case {
        const char* full;
        const char* file;
    };
    const Case cases[] = {
        {"a/b\\c.bsp", "c.bsp"},
        {"a\\b/c.bsp", "c.bsp"},
        {"c.bsp", "c.bsp"},
        {"dir/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        pathentry path;
        std::strcpy(path.full, c.full);
        EXPECT_STREQ(get_filename(&path), c.file);
        // The result points into path.full and is no copy; for "dir/" it is the closing NUL, hence
        // <= at the end.
        EXPECT_TRUE(get_filename(&path) >= path.full && get_filename(&path) <= path.full + std::strlen(path.full));
    }
}

TEST(Formats, ChkFileformat)
{
    struct Case {
        const char* why;
        bytes content;
        int type;
        int expected;
        const char* message;
    };
    // Four bytes, just the version, must be enough to tell a map.
    bytes bsp29(4), bsp30(4);
    put_le32(bsp29, 0, 29);
    put_le32(bsp30, 0, 30);
    const Case cases[] = {
        {"three bytes", {'P', 'A', 'C'}, 2, 0, "Error: couldn't read fileformat header\n"},
        {"bsp 29", bsp29, 1, 1, ""},
        {"bsp 30", bsp30, 1, 0, ""},
        {"bsp asked as pak", bsp29, 2, 0, ""},
        {"PACK", {'P', 'A', 'C', 'K', 0}, 2, 2, ""},
        {"pack lower case", {'p', 'a', 'c', 'k'}, 2, 0, ""},
        {"unknown type", {'P', 'A', 'C', 'K'}, 0, 0, ""},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ConsoleCapture console(1);
        const std::string file = dir.write("probe", c.content);
        std::FILE* data = std::fopen(file.c_str(), "rb");
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(chk_fileformat(data, c.type), c.expected);
        EXPECT_EQ(std::ftell(data), 0L) << "a positioned read leaves the stream where it is";
        std::fclose(data);
        EXPECT_EQ(console.out(), c.message);
        EXPECT_EQ(console.err(), c.message);
        // Even the short file, which prints an error on both streams, leaves the flag at 0.
        EXPECT_EQ(flag_error, 0);
    }
}

TEST(Formats, RecordsRoundTripAsLittleEndian)
{
    const BspImage image = make_bsp({{"wall1", 64, 32}});
    const dheader_t header = decode_dheader(image.data.data());
    EXPECT_EQ(header.version, 29);
    EXPECT_EQ(header.lumps[2].fileofs, image.texture_lump);
    for (int lump = 0; lump < header_lumps; ++lump) {
        // After the 4-byte version come pairs of offset and length, 8 bytes each: lump 2 has its
        // offset at byte 20 and its length at byte 24.
        EXPECT_EQ(header.lumps[lump].fileofs, get_le32(image.data, 4 + 8 * lump)) << lump;
        EXPECT_EQ(header.lumps[lump].filelen, get_le32(image.data, 8 + 8 * lump)) << lump;
    }

    const miptex_t tex = decode_miptex(image.data.data() + image.header_offsets[0]);
    EXPECT_STREQ(tex.name, "wall1");
    EXPECT_EQ(tex.width, 64u);
    EXPECT_EQ(tex.height, 32u);
    // 16 name bytes, width, height and four offsets make 40, so the first picture follows its
    // header directly.
    EXPECT_EQ(tex.offsets[0], 40u);

    const PakArchive pak = make_pak({{"maps/e1m1.bsp", image.data}});
    const packheader_t ph = decode_packheader(pak.data.data());
    EXPECT_EQ(0, std::memcmp(ph.id, "PACK", 4));
    EXPECT_EQ(ph.dirofs, pak.directory);
    EXPECT_EQ(ph.dirlen, 64);
    const packfile_t entry = decode_packfile(pak.data.data() + ph.dirofs);
    EXPECT_STREQ(entry.name, "maps/e1m1.bsp");
    EXPECT_EQ(entry.filepos, 12);
    EXPECT_EQ(entry.filelen, static_cast<int32_t>(image.data.size()));
}

TEST(Formats, FitsNeverOverflows)
{
    EXPECT_TRUE(fits(0, 10, 10));
    EXPECT_TRUE(fits(10, 0, 10));
    EXPECT_FALSE(fits(10, 1, 10));
    EXPECT_FALSE(fits(-1, 1, 10));
    EXPECT_FALSE(fits(1, -1, 10));
    // Adding the two would overflow; wrapped, the sum is -2 and would pass as less than 10. The
    // check must do without that sum.
    EXPECT_FALSE(fits(INT64_MAX, INT64_MAX, 10));
    EXPECT_FALSE(fits(5, INT64_MAX, 10));
}

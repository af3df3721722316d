// The scanner's model of the engine's texture cache: which textures it takes
// for one another (exact name; size; the full-size picture), the sky rule,
// damaged pictures, and the reading and hashing of pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "mapfiles/binfile.h"
#include "scan/clash/clash_finder.h"
#include "scan/model/picture_check.h"
#include "scan/model/scan_console.h"
#include "scan/read/map_reader.h"
#include "scan/read/picture_hash.h"
#include "scan/read/picture_reader.h"
#include "support/console_capture.h"
#include "support/scratch.h"

namespace {

// One line per clash: "name: WxH maps... [pictures: maps... | maps...] | ...".
std::string describe(const ScanData& data)
{
    std::string text;
    for (const Clash& clash : find_clashes(data)) {
        text += clash.name + ":";
        for (const SizeGroup& size : clash.sizes) {
            text += " " + size_text(size.width, size.height);
            for (std::size_t i : size.maps)
                text += " " + map_label(data.maps[i]);
            if (!size.pictures.empty()) {
                text += " [pictures:";
                for (const PictureGroup& picture : size.pictures) {
                    for (std::size_t i : picture.maps)
                        text += " " + map_label(data.maps[i]);
                    text += " /";
                }
                text += "]";
            }
            text += " |";
        }
        text += "\n";
    }
    return text;
}

// Scans the loose maps a.bsp, b.bsp, ... in that order; the errors reported in `errors`.
ScanData scan_maps(const std::vector<bytes>& maps, bool pictures = true, int* errors = nullptr)
{
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    ScanData data;
    MapReader reader(data, pictures);
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const std::string name = std::string(1, char('a' + i)) + ".bsp";
        dir.write(name, maps[i]);
        reader.read_map_file(name);
    }
    if (errors)
        *errors = reader.errors();
    return data;
}

// `map` with the first mip offset of texture `from` moved: its picture is
// read from where the full-size picture of texture `to` lies.
bytes with_picture_of(const BspImage& map, std::size_t from, std::size_t to)
{
    bytes data = map.data;
    const int64_t to_picture = map.header_offsets[to] + get_le32(data, map.header_offsets[to] + 24);
    put_le32(data, map.header_offsets[from] + 24, int32_t(to_picture - map.header_offsets[from]));
    return data;
}

}  // namespace

TEST(ScanEngine, SkyNamesInLowerCaseNeverClash)
{
    ConsoleCapture capture;
    // The engine's sky test is case-sensitive: only a lower-case "sky" start
    // keeps a texture out of the cache.
    const ScanData data = scan_maps(
        {make_bsp({{"sky1", 256, 128}, {"Sky1", 64, 64}, {"SKY2", 32, 32}, {"skyline", 16, 16, false, "", 1}}).data,
         make_bsp(
             {{"sky1", 128, 64}, {"Sky1", 32, 32}, {"SKY2", 32, 32, false, "", 7}, {"skyline", 16, 16, false, "", 2}})
             .data});
    EXPECT_EQ(describe(data),
              "SKY2: 32x32 a.bsp b.bsp [pictures: a.bsp / b.bsp /] |\n"
              "Sky1: 64x64 a.bsp | 32x32 b.bsp |\n");
    EXPECT_EQ(data.maps[0].textures.size(), 4u) << "sky textures are still read and listed";
    EXPECT_EQ(capture.err(), "");
}

TEST(ScanEngine, PicturesDecideBetweenTexturesOfOneSize)
{
    const BspImage plain = make_bsp({{"wall1", 64, 64}, {"door", 32, 32}});
    const BspImage other = make_bsp({{"wall1", 64, 64, false, "", 0x11}, {"door", 32, 32}});
    // The same full-size picture, but other pixels in the smaller mip levels:
    // the engine reads mip level 0 only.
    bytes other_mips = plain.data;
    other_mips[std::size_t(plain.header_offsets[0] + 40 + 64 * 64 + 5)] ^= 0xFF;
    // The picture lies where the first mip offset says, not after the header:
    // this wall1 shows the picture of "pad", which is the other wall1's.
    const bytes borrowed = with_picture_of(make_bsp({{"wall1", 64, 64}, {"pad", 64, 64, false, "", 0x11}}), 0, 1);

    struct Case {
        const char* why;
        std::vector<bytes> maps;
        const char* clashes;
        const char* sizes_only;  // the same scan with -s
    };
    const Case cases[] = {
        {"the same picture in every map", {plain.data, plain.data, other_mips}, "", ""},
        {"one other picture: grouped by picture, in the order first met",
         {plain.data, other.data, plain.data},
         "wall1: 64x64 a.bsp b.bsp c.bsp [pictures: a.bsp c.bsp / b.bsp /] |\n",
         ""},
        {"the picture at the first mip offset", {other.data, borrowed}, "", ""},
        {"pictures and sizes at once",
         {make_bsp({{"wall1", 32, 32}}).data, plain.data, other.data},
         "wall1: 32x32 a.bsp | 64x64 b.bsp c.bsp [pictures: b.bsp / c.bsp /] |\n",
         "wall1: 32x32 a.bsp | 64x64 b.bsp c.bsp |\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ConsoleCapture capture;
        EXPECT_EQ(describe(scan_maps(c.maps)), c.clashes);
        EXPECT_EQ(describe(scan_maps(c.maps, false)), c.sizes_only);
        EXPECT_EQ(capture.err(), "");
    }
}

TEST(ScanEngine, PictureOutsideTheLumpIsLeftOut)
{
    const BspImage plain = make_bsp({{"wall1", 64, 64}, {"door", 32, 32}});
    const BspImage other = make_bsp({{"wall1", 64, 64, false, "", 0x11}, {"door", 32, 32}});
    // The door's header is the last thing in the lump; wall1's picture moved
    // by its size ends past the lump's end.
    bytes damaged = plain.data;
    put_le32(damaged, plain.header_offsets[0] + 24, 40 + 2 * 64 * 64);
    bytes wrapped = plain.data;
    put_le32(wrapped, plain.header_offsets[0] + 24, -8);  // 4 GiB - 8 as an unsigned offset
    ConsoleCapture capture;
    int errors = -1;
    EXPECT_EQ(describe(scan_maps({damaged, other.data, wrapped}, true, &errors)), "");
    EXPECT_EQ(
        words(capture.err()),
        words("Warning: a.bsp: the picture of \"wall1\" (64x64) does not lie inside the texture lump; left out of "
              "the picture comparison\n"
              "Warning: c.bsp: the picture of \"wall1\" (64x64) does not lie inside the texture lump; left out of "
              "the picture comparison\n"));
    EXPECT_EQ(errors, 0) << "the map is still read";
    // Its size still counts.
    EXPECT_EQ(describe(scan_maps({damaged, make_bsp({{"wall1", 16, 16}}).data})),
              "wall1: 64x64 a.bsp | 16x16 b.bsp |\n");
}

TEST(ScanEngine, PictureHashAndDigestAreTheSameHoweverTheBytesArrive)
{
    // Each 8-byte word read whole must give what a byte at a time gave: a
    // picture's hash is shown (JSON) and must not change.
    std::vector<unsigned char> data(3000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 13);
    const std::pair<std::size_t, uint64_t> known[] = {{0, 0x3fdf455f9dcf1e62ull},
                                                      {7, 0x7afdb8ae2adcda65ull},
                                                      {33, 0x92c76f52f271ccdbull},
                                                      {1000, 0xb53c440b0214901full},
                                                      {2999, 0x0ab36df678f555f5ull}};
    for (const auto& [len, hash] : known)
        EXPECT_EQ(picture_hash(data.data() + 1, len), hash) << len << " bytes from an odd address";
    const PictureCheckKey key(1);
    const auto digest = [&](const unsigned char* picture, std::size_t len) {
        PictureCheck check(key);
        check.add(picture, len);
        return check.finish();
    };
    for (const std::size_t len : {0u, 1u, 7u, 31u, 32u, 33u, 64u, 999u, 1000u, 1024u, 1025u, 3000u}) {
        SCOPED_TRACE(len);
        const uint64_t whole = picture_hash(data.data(), len);
        const uint64_t whole_digest = digest(data.data(), len);
        for (const std::size_t piece : {1u, 3u, 8u, 31u, 32u, 100u, 1023u}) {
            PictureHash hash;
            PictureCheck check(key);
            for (std::size_t at = 0; at < len; at += piece) {
                hash.add(data.data() + at, std::min(piece, len - at));
                check.add(data.data() + at, std::min(piece, len - at));
            }
            EXPECT_EQ(hash.finish(), whole) << "pieces of " << piece;
            EXPECT_EQ(check.finish(), whole_digest) << "pieces of " << piece;
            // Both in one pass: whole blocks at once only where both stand at a block's start.
            PictureHash one_pass;
            PictureCheck one_pass_check(key);
            for (std::size_t at = 0; at < len; at += piece)
                one_pass.add_checked(data.data() + at, std::min(piece, len - at), one_pass_check);
            EXPECT_EQ(one_pass.finish(), whole) << "one pass, pieces of " << piece;
            EXPECT_EQ(one_pass_check.finish(), whole_digest) << "one pass, pieces of " << piece;
        }
        PictureHash one_pass;
        PictureCheck one_pass_check(key);
        one_pass.add_checked(data.data(), len, one_pass_check);
        EXPECT_EQ(one_pass.finish(), whole) << "one pass";
        EXPECT_EQ(one_pass_check.finish(), whole_digest) << "one pass";
        if (len > 0) {
            std::vector<unsigned char> changed(data.begin(), data.begin() + long(len));
            changed[len / 2] ^= 1;
            EXPECT_NE(picture_hash(changed.data(), len), whole) << "one bit differs";
            EXPECT_NE(digest(changed.data(), len), whole_digest) << "one bit differs";
            EXPECT_NE(PictureCheck(PictureCheckKey(2)).finish(), whole_digest) << "another key";
        }
    }
    // Digests under the key of seed 1, fixed: a faster way to compute them must give the same.
    const std::pair<std::size_t, uint64_t> known_digests[] = {{1, 0x1a85b8dc314394baull},
                                                              {1024, 0x0d1f47b9a06c5106ull},
                                                              {1025, 0x1c0ad452bb8d393cull},
                                                              {3000, 0x0e4a493f0ca37408ull}};
    for (const auto& [len, value] : known_digests)
        EXPECT_EQ(digest(data.data(), len), value) << len << " bytes";
    EXPECT_NE(picture_hash(data.data(), 32), picture_hash(data.data(), 33)) << "the length counts";
    const std::vector<unsigned char> zeros(2048, 0);
    EXPECT_NE(digest(zeros.data(), 1024), digest(zeros.data(), 1025)) << "the length counts";
}

TEST(ScanEngine, PicturesAreReadThroughTheWindowWholeAndInOrder)
{
    // Pictures larger than the window, close together, far apart, overlapping
    // and empty, all in one file.
    std::vector<unsigned char> file(600 * 1024);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    ScratchDir dir;
    const std::string path = dir.write("pictures.bin", bytes(file.begin(), file.end()));
    std::vector<PictureSpan> spans = {{500 * 1024, 100, 0, 0},  {10, 200 * 1024, 1, 0}, {100, 40, 2, 0},
                                      {250 * 1024, 0, 3, 0},    {300, 64 * 1024, 4, 0}, {599 * 1024, 1024, 5, 0},
                                      {64 * 1024 - 3, 6, 6, 0}, {300, 64 * 1024, 7, 0}};
    const std::vector<PictureSpan> asked = spans;
    bool refused = false;
    const unique_file data = open_for_reading(path.c_str(), refused);
    ASSERT_TRUE(data);
    PictureWindow window;
    const PictureCheckKey key(1);
    ASSERT_TRUE(hash_pictures(data.get(), spans, window, key));
    ASSERT_EQ(spans.size(), asked.size());
    for (const PictureSpan& span : spans) {
        SCOPED_TRACE(span.owner);
        const PictureSpan& want = asked[span.owner];
        EXPECT_EQ(span.pos, want.pos);
        EXPECT_EQ(span.hash, picture_hash(file.data() + want.pos, std::size_t(want.len)));
        PictureCheck check(key);
        check.add(file.data() + want.pos, std::size_t(want.len));
        EXPECT_EQ(span.check, check.finish());
    }
    std::vector<PictureSpan> past_end = {{599 * 1024, 2048, 0, 0}};
    EXPECT_FALSE(hash_pictures(data.get(), past_end, window, key)) << "a file shorter than its directory says";
}

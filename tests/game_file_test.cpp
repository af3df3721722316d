// mipscan's reader of a map takes its distinct texture headers one at a
// time, keeping less of each than the renamer's table: both reads must say
// the same of every map, a damaged one too, as the renamer's checks decide it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "mapbuilder.h"
#include "mapfiles/game_file.h"
#include "mapfiles/image_overlap.h"
#include "mapfiles/renamer_rules.h"
#include "mapfiles/texdir.h"
#include "support/scratch.h"

namespace {

// What mipshift's renamer reads of the map at `member`, whatever its
// version: its table of texture headers (read_texture_table) and whether it
// would rename in it (headers_verdict). The reference the scan's reader is
// held to.
struct RenamerRead {
    texdir_result result = texdir_ok;
    TextureTable table;
    bool apart = false;
};

RenamerRead renamer_read(GameFile& file, int32_t member)
{
    RenamerRead read;
    int32_t bspofs = 0;
    int32_t bsplen = 0;
    std::vector<KeptRange> kept;
    if (member != no_member) {
        const packfile_t entry = file.member(member);
        bspofs = entry.filepos;
        bsplen = entry.filelen;
        kept = kept_for_member(entry, file.header(), file.members());
    }
    dheader_t header;
    read.result = read_any_bsp_image_header(file.data(), bspofs, header);
    if (read.result == texdir_ok)
        read.result = read_texture_table(file.data(), bspofs, bsplen, header, read.table);
    if (read.result == texdir_ok)
        read.apart = headers_verdict(read.table, bspofs, header, kept) == texdir_ok;
    return read;
}

// Every header handed over, and whether there was room for them.
class CollectedHeaders : public TextureHeaderSink {
public:
    explicit CollectedHeaders(bool room) : room_(room) {}
    bool expect(int32_t distinct) override
    {
        expected = distinct;
        return room_;
    }
    void take(const TextureSlot& slot) override { slots.push_back(slot); }

    int32_t expected = -1;
    std::vector<TextureSlot> slots;

private:
    bool room_;
};

}  // namespace

TEST(GameFile, HeadersOneAtATimeSayWhatTheTableSays)
{
    // Four offsets: wall1, an absent one, sky1, and door.
    const BspImage image = make_bsp({{"wall1", 16, 16}, {"gone", 16, 16, true}, {"sky1", 8, 8}, {"door", 0, 0}});
    const int64_t lump = image.texture_lump;
    const auto offset_of = [&](int slot) { return lump + 4 + 4 * slot; };
    const int32_t wall = int32_t(image.header_offsets[0] - lump);
    const int32_t lump_len = get_le32(image.data, 8 + 8 * 2);

    struct Case {
        const char* why;
        std::function<void(bytes&)> damage;
        bool room;
        texdir_result result;
        bool apart;
        int32_t distinct;  // headers handed over
        map_family family = map_family::quake;
    };
    const Case cases[] = {
        {"as made", [](bytes&) {}, true, texdir_ok, true, 3},
        {"two offsets of one header", [&](bytes& d) { put_le32(d, offset_of(3), wall); }, true, texdir_ok, true, 2},
        {"headers sharing bytes", [&](bytes& d) { put_le32(d, offset_of(3), wall + 20); }, true, texdir_ok, false, 3},
        {"a header over the offsets", [&](bytes& d) { put_le32(d, offset_of(0), 8); }, true, texdir_ok, false, 3},
        {"a header past the lump", [&](bytes& d) { put_le32(d, offset_of(2), lump_len); }, true, texdir_texture_headers,
         true, 3},
        {"a count beyond the lump", [&](bytes& d) { put_le32(d, lump, lump_len); }, true, texdir_texture_count, true,
         3},
        {"another game's map", [](bytes& d) { put_le32(d, 0, 30); }, true, texdir_bsp_version, true, 3,
         map_family::other},
        {"a BSP2 map", [](bytes& d) { std::memcpy(d.data(), "BSP2", 4); }, true, texdir_ok, true, 3, map_family::bsp2},
        {"no room for the headers", [](bytes&) {}, false, texdir_headers_memory, true, 3},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        bytes data = image.data;
        c.damage(data);
        const std::string path = dir.write("map.bsp", data);
        GameFile file;
        ASSERT_EQ(file.open(path), game_file_ok);
        const RenamerRead renamer = renamer_read(file, no_member);
        MapTextures streamed;
        CollectedHeaders sink(c.room);
        TextureOrder order;
        EXPECT_EQ(read_map(file, no_member, streamed, sink, order), c.result);
        EXPECT_EQ(streamed.family, c.family);
        // This reference reads another game's map as any other; the scan stops at its version.
        if (c.room && c.family != map_family::other) {
            EXPECT_EQ(renamer.result, c.result);
        }
        if (c.result == texdir_bsp_version || c.result == texdir_texture_count) {
            EXPECT_EQ(sink.expected, -1) << "stopped before the headers";
            continue;
        }
        EXPECT_EQ(sink.expected, c.distinct);
        if (c.result != texdir_ok)
            continue;
        EXPECT_EQ(streamed.headers_apart, c.apart);
        EXPECT_EQ(renamer.apart, c.apart);
        EXPECT_EQ(streamed.absent, renamer.table.absent);
        // Each texture of the table is the header its number names.
        ASSERT_EQ(order.present, renamer.table.used);
        ASSERT_EQ(sink.slots.size(), std::size_t(c.distinct));
        for (int32_t i = 0; i < order.present; ++i) {
            const TextureSlot& slot = sink.slots[order.header[i]];
            EXPECT_EQ(slot.pos, renamer.table.slots[i].pos);
            EXPECT_EQ(std::memcmp(slot.tex.name, renamer.table.slots[i].tex.name, 16), 0);
            EXPECT_EQ(slot.tex.width, renamer.table.slots[i].tex.width);
            EXPECT_EQ(slot.tex.offsets[0], renamer.table.slots[i].tex.offsets[0]);
        }
        for (std::size_t i = 1; i < sink.slots.size(); ++i)
            EXPECT_LT(sink.slots[i - 1].pos, sink.slots[i].pos) << "each header once, in offset order";
    }
}

TEST(GameFile, ALumpReadWholeSaysWhatALumpReadInPartsSays)
{
    // The scan reads a lump whole when it fits its room: every map, a
    // damaged one too, must read as the parts read it.
    const BspImage image = make_bsp({{"wall1", 16, 16}, {"gone", 16, 16, true}, {"sky1", 8, 8}, {"door", 0, 0}});
    const int64_t lump = image.texture_lump;
    const auto offset_of = [&](int slot) { return lump + 4 + 4 * slot; };
    const int32_t wall = int32_t(image.header_offsets[0] - lump);
    const int32_t lump_len = get_le32(image.data, 8 + 8 * 2);
    const std::function<void(bytes&)> damages[] = {
        [](bytes&) {},
        [&](bytes& d) { put_le32(d, offset_of(3), wall); },
        [&](bytes& d) { put_le32(d, offset_of(3), wall + 20); },
        [&](bytes& d) { put_le32(d, offset_of(2), lump_len); },
        [&](bytes& d) { put_le32(d, offset_of(2), -8); },
        [&](bytes& d) { put_le32(d, lump, lump_len); },  // a count of more offsets than the lump holds: in parts
        [&](bytes& d) { put_le32(d, 8 + 8 * 2, lump_len + 1); },        // the lump past the map's end
        [&](bytes& d) { d.resize(std::size_t(lump + lump_len - 1)); },  // the file cut inside the lump
        [&](bytes& d) { put_le32(d, 8 + 8 * 2, 2); },                   // a lump too short for its count
    };
    ScratchDir dir;
    for (std::size_t c = 0; c < std::size(damages); ++c) {
        SCOPED_TRACE(c);
        bytes data = image.data;
        damages[c](data);
        GameFile file;
        ASSERT_EQ(file.open(dir.write("map.bsp", data)), game_file_ok);
        MapTextures parts;
        CollectedHeaders parts_sink(true);
        TextureOrder parts_order;
        const texdir_result parts_result = read_map(file, no_member, parts, parts_sink, parts_order);
        MapTextures whole;
        CollectedHeaders whole_sink(true);
        TextureOrder whole_order;
        LumpBuffer room;
        EXPECT_EQ(read_map(file, no_member, whole, whole_sink, whole_order, &room), parts_result);
        EXPECT_EQ(whole.lump_bytes != nullptr, c < 5 || c == 8)
            << "held only when it lies inside the map and the file, and is not mostly offsets";
        if (parts_result != texdir_ok)
            continue;
        EXPECT_EQ(whole.headers_apart, parts.headers_apart);
        EXPECT_EQ(whole.absent, parts.absent);
        ASSERT_EQ(whole_order.present, parts_order.present);
        for (int32_t i = 0; i < parts_order.present; ++i)
            EXPECT_EQ(whole_order.header[i], parts_order.header[i]);
        ASSERT_EQ(whole_sink.slots.size(), parts_sink.slots.size());
        for (std::size_t i = 0; i < parts_sink.slots.size(); ++i) {
            EXPECT_EQ(whole_sink.slots[i].pos, parts_sink.slots[i].pos);
            EXPECT_EQ(std::memcmp(&whole_sink.slots[i].tex.name, &parts_sink.slots[i].tex.name, 16), 0);
            EXPECT_EQ(whole_sink.slots[i].tex.offsets[0], parts_sink.slots[i].tex.offsets[0]);
        }
    }
}

TEST(GameFile, AMemberInsideAnotherIsRefusedReadEitherWay)
{
    // maps/b.bsp lies inside the bytes of maps/a.bsp: b's headers share bytes
    // with another member of the archive, whichever way they are read.
    const PakArchive pak = make_pak_with_member_inside_another();
    ScratchDir dir;
    GameFile file;
    ASSERT_EQ(file.open(dir.write("b.pak", pak.data)), game_file_ok);
    for (const int32_t member : {0, 1}) {
        SCOPED_TRACE(member);
        const RenamerRead renamer = renamer_read(file, member);
        ASSERT_EQ(renamer.result, texdir_ok);
        MapTextures streamed;
        CollectedHeaders sink(true);
        TextureOrder order;
        ASSERT_EQ(read_map(file, member, streamed, sink, order), texdir_ok);
        EXPECT_EQ(streamed.headers_apart, member == 0);
        EXPECT_EQ(renamer.apart, member == 0);
        ASSERT_EQ(sink.slots.size(), 1u);
        EXPECT_EQ(sink.slots[0].pos, renamer.table.slots[0].pos);
    }
}

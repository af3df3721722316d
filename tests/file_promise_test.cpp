// The check that every other test trusts to tell a kept promise from a
// broken one: it must see each kind of breach, and read any damaged file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "file_promise.h"
#include "mapbuilder.h"

namespace {

// The absent slot gets no entry in header_offsets, so index 1 is metal1_2 and not the gap. Its
// "XY" lies behind the name's NUL: a reader of the name never sees it, a comparison of the whole
// field does.
const BspImage map = make_bsp({{"wall1"}, {"", 16, 16, true}, {"metal1_2", 16, 16, false, "XY"}});
const PakArchive pak = make_pak({{"progs/player.mdl", bytes(100, 7)}, {"maps/e1m1.bsp", map.data}});
// A header offset counts from the start of its map; adding this gives the position in the archive.
const int64_t member = pak.member_offsets[1];

}  // namespace

TEST(FilePromise, FindsTheNameFieldsOfMapsAndArchives)
{
    const std::vector<file_promise::NameField> own = file_promise::name_fields(map.data);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].pos, map.header_offsets[0]);
    EXPECT_EQ(own[0].name, "wall1");
    EXPECT_EQ(own[1].name, "metal1_2");
    const std::vector<file_promise::NameField> in_pak = file_promise::name_fields(pak.data);
    ASSERT_EQ(in_pak.size(), 2u);
    EXPECT_EQ(in_pak[1].pos, member + map.header_offsets[1]);

    // Damaged records: whatever they claim, the reading stays inside the file.
    bytes far_directory = pak.data;
    // Byte 4 holds the directory's offset. With two entries of 64 bytes, 0x7ffffff0 + 128 passes
    // the 32-bit maximum, so an end worked out in 32 bits could turn negative and seem to fit.
    put_le32(far_directory, 4, 0x7ffffff0);
    bytes huge_count = map.data;
    put_le32(huge_count, map.texture_lump, 0x7fffffff);
    bytes offsets_outside = map.data;
    put_le32(offsets_outside, map.texture_lump + 4, -0x7fffffff);
    for (const bytes& damaged : {bytes(), bytes(3, 'P'), bytes{'P', 'A', 'C', 'K'}, far_directory, huge_count,
                                 offsets_outside, bytes(map.data.begin(), map.data.begin() + 130)}) {
        // A texture header takes 40 bytes: a field counts as inside the file with its whole
        // header, not just its 16 name bytes.
        for (const file_promise::NameField& field : file_promise::name_fields(damaged))
            EXPECT_LE(field.pos + 40, static_cast<int64_t>(damaged.size()));
    }
    // Slot 0, wall1's, has the bad offset; metal1_2 must still be found, so one bad slot does not
    // end the reading.
    EXPECT_EQ(file_promise::name_fields(offsets_outside).size(), 1u);
}

TEST(FilePromise, SeesEveryKindOfBreach)
{
    const int64_t field = member + map.header_offsets[1];  // metal1_2, "XY" after its NUL
    const bytes renamed = file_promise::with_name(pak.data, field, "met12", 8);
    bytes torn = renamed;  // a write cut after 6 bytes: "met12\0" over "metal1_2"
    // Bytes 6 to 15 go back to the old ones: the field then holds "met12", NUL, "_2", NUL, "XY",
    // which reads as the new name yet is not the old field.
    std::copy(pak.data.begin() + field + 6, pak.data.begin() + field + 16, torn.begin() + field + 6);
    bytes width_changed = renamed;
    width_changed[static_cast<size_t>(field + 16)] ^= 1;
    bytes directory_changed = renamed;
    // Byte 60 of the first 64-byte entry is the low byte of the member's length, so 100 becomes
    // 101.
    directory_changed[static_cast<size_t>(pak.directory + 60)] ^= 1;
    bytes longer = renamed;
    longer.push_back(0);
    struct Case {
        const char* why;
        bytes after;
        std::function<std::string(const bytes&)> check;
        std::string breach;  // a part of the description, "" when kept
    };
    const std::vector<int64_t> all = file_promise::positions(file_promise::name_fields(pak.data));
    const auto only_fields = [&](const bytes& after) { return file_promise::first_violation(pak.data, after, all); };
    // Stricter than only_fields: a field must be wholly as before or wholly as in a listed
    // outcome. The same torn bytes thus pass there and fail here.
    const auto no_tear = [&](const bytes& after) { return file_promise::torn_or_stray(pak.data, after, {renamed}); };
    const auto reported = [&](const bytes& after) {
        return file_promise::first_violation(pak.data, after, all, file_promise::named_in({"wall1", "w1"}));
    };
    const Case cases[] = {
        {"nothing changed", pak.data, no_tear, ""},
        {"a whole rename", renamed, no_tear, ""},
        {"a whole rename, any field allowed", renamed, only_fields, ""},
        {"a rename whose bytes keep the old tail", torn, only_fields, ""},
        {"a torn name", torn, no_tear, "torn name: the name field at " + std::to_string(field)},
        {"the texture's width", width_changed, only_fields, "outside every name field"},
        {"the archive's directory", directory_changed, no_tear, "byte " + std::to_string(pak.directory + 60)},
        {"the length", longer, only_fields, "the length changed from"},
        {"a rename that no report names", renamed, reported, "neither name is one that a report names"},
        {"a rename not among the allowed fields", renamed,
         [&](const bytes& after) { return file_promise::first_violation(pak.data, after, {all[0]}); },
         "outside every name field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string found = c.check(c.after);
        if (c.breach.empty()) {
            EXPECT_EQ(found, "");
        } else {
            EXPECT_NE(found.find(c.breach), std::string::npos) << found;
        }
    }
    // A torn field counts as changed, once and by its start, though several of its bytes differ.
    EXPECT_EQ(file_promise::changed_fields(pak.data, torn), std::vector<int64_t>{field});
}

/*
 * Builds an index over a linked list of map records and checks that a lookup by name gives back
 * the very record of the list, or null. MapList owns the records and chains them through raw next
 * pointers, so the pointers a test compares are valid only while its list lives. One test looks up
 * a thousand generated names in upper case; the other feeds lookups from fixed-width name fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "renamelist/mapindex.h"

namespace {

// A list of maps with the given names, in order.
struct MapList {
    std::vector<std::unique_ptr<mapentry>> records;
    mapentry* head = nullptr;

    explicit MapList(const std::vector<std::string>& names)
    {
        // link is the pointer to fill next: first head, then the next of the record just added.
        // Growing the vector moves only the unique_ptrs, so the linked addresses stay good.
        mapentry** link = &head;
        for (const std::string& name : names) {
            records.push_back(std::make_unique<mapentry>());
            std::memcpy(records.back()->name, name.data(), name.size());
            *link = records.back().get();
            link = &records.back()->next;
        }
    }
};

std::string member_name(int i)
{
    // Counting from 1000 gives all thousand names the same 14 characters, maps/m1000.bsp to
    // maps/m1999.bsp.
    return "maps/m" + std::to_string(1000 + i) + ".bsp";
}

TEST(MapIndex, FindsEveryMapOfALongListInAnyCase)
{
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(member_name(i));
    const MapList list(names);
    mapindex index;
    ASSERT_TRUE(mapindex_build(index, list.head));
    for (int i = 0; i < 1000; ++i) {
        std::string upper = member_name(i);
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(mapindex_find(index, upper.c_str(), upper.size()), list.records[size_t(i)].get()) << upper;
    }
    EXPECT_EQ(mapindex_find(index, "maps/m2000.bsp", 14), nullptr);
    // Width 13 cuts a listed name to its prefix, which must not match.
    EXPECT_EQ(mapindex_find(index, "maps/m1000.bs", 13), nullptr);
}

TEST(MapIndex, ReadsNamesAsFixedFields)
{
    const std::string full(56, 'n');  // fills a directory name field without a NUL
    // The third name starts with the same 56 characters as the second, so a full field must find
    // the second and not the longer one.
    const MapList list({"maps/e1m1.bsp", full, std::string(57, 'n')});
    mapindex index;
    ASSERT_TRUE(mapindex_build(index, list.head));

    struct Case {
        const char* why;
        std::string field;
        std::size_t width;
        const mapentry* expected;
    };
    // The explicit length 18 keeps the NUL and the junk in the string; built from the literal
    // alone, it would end at the NUL.
    const std::vector<Case> cases = {
        {"bytes after the NUL do not count", std::string("maps/E1M1.BSP\0junk", 18), 56, list.records[0].get()},
        {"a field without a NUL ends at its width", full + "nnnn", 56, list.records[1].get()},
        {"a map that is not listed", "maps/e1m2.bsp", 13, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(mapindex_find(index, c.field.data(), c.width), c.expected);
    }
    EXPECT_EQ(mapindex_find(mapindex(), "maps/e1m1.bsp", 13), nullptr);
}

}  // namespace

// The overlap index of an archive's members against the plain definition:
// every member whose bytes share one with a map's image, but the entries of
// the map's own name that start where it starts. The renamer refuses a header
// that touches any kept range, so what must agree is the set of bytes the
// ranges cover.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/names.h"
#include "mapfiles/image_overlap.h"

namespace {

// Test layouts are lists of these plain entries, and each list takes two paths that must agree.
// directory_of packs it into raw directory bytes for build_overlap_index, with entry_of forming
// the query, while overlapping_by_definition compares the entries directly. Positions are 64-bit
// here, so sums of start and length don't overflow as 32-bit ones might.
struct Entry {
    std::string name;
    int64_t start = 0;
    int64_t length = 0;
};

// Packs one record per entry: the name cut or NUL-padded to name_size, then start and length as
// four bytes each, lowest byte first.
std::vector<unsigned char> directory_of(const std::vector<Entry>& entries)
{
    std::vector<unsigned char> directory;
    for (const Entry& entry : entries) {
        std::string name = entry.name;
        name.resize(packfile_t::name_size, '\0');
        directory.insert(directory.end(), name.begin(), name.end());
        for (const int64_t value : {entry.start, entry.length}) {
            // Going through int32_t keeps a negative value's two's complement pattern: -50 becomes
            // 0xFFFFFFCE, stored as CE FF FF FF.
            const auto field = static_cast<uint32_t>(static_cast<int32_t>(value));
            for (int shift = 0; shift < 32; shift += 8)
                directory.push_back(static_cast<unsigned char>(field >> shift));
        }
    }
    return directory;
}

packfile_t entry_of(const Entry& entry)
{
    packfile_t result;
    // The copy has no bounds check, so a test name must fit in result.name; directory_of would cut
    // a longer one instead.
    std::copy(entry.name.begin(), entry.name.end(), result.name);
    result.filepos = static_cast<int32_t>(entry.start);
    result.filelen = static_cast<int32_t>(entry.length);
    return result;
}

// Every other member sharing a byte with the image of `own`, compared one by one.
std::vector<KeptRange> overlapping_by_definition(const std::vector<Entry>& entries, const Entry& own)
{
    // The image being asked about is at least 124 bytes long: a length of 20 at 100 still ends at
    // 224, so a member at 223 overlaps and one at 224 does not.
    const int64_t own_end = own.start + std::max<int64_t>(124, own.length);
    std::vector<KeptRange> kept;
    for (const Entry& other : entries) {
        const int64_t length = std::max<int64_t>(0, other.length);
        // This also skips `own` itself, and repeats of it that differ only in length or letter
        // case.
        if (other.start == own.start && ascii_lowered(other.name) == ascii_lowered(own.name))
            continue;
        // Both ranges are half-open, so touching ends share nothing. An empty member strictly
        // inside the image passes this test, but its zero-length range covers no byte and leaves
        // the comparison unaffected.
        if (other.start < own_end && own.start < other.start + length)
            kept.push_back({other.start, length});
    }
    return kept;
}

bool covers(const std::vector<KeptRange>& ranges, int64_t pos)
{
    for (const KeptRange& range : ranges) {
        if (range.start <= pos && pos < range.start + range.length)
            return true;
    }
    return false;
}

// The index gives each member of `entries` ranges covering the same bytes as
// the definition, and no start twice.
void expect_same_bytes(const std::vector<Entry>& entries, int64_t low, int64_t high)
{
    const std::vector<unsigned char> directory = directory_of(entries);
    const OverlapIndex index = build_overlap_index(directory.data(), static_cast<int32_t>(entries.size()));
    // Each entry takes a turn as the map, even a .wav, so it is measured with the 124-byte minimum
    // as `own` but by its own length as `other`.
    for (const Entry& own : entries) {
        SCOPED_TRACE(own.name + " at " + std::to_string(own.start) + ", length " + std::to_string(own.length));
        std::vector<KeptRange> found;
        add_overlapping(index, entry_of(own), found);
        const std::vector<KeptRange> expected = overlapping_by_definition(entries, own);
        // Comparing byte by byte lets the index merge, split or reorder ranges. Bytes outside low
        // to high go unchecked, so the window must span the whole layout.
        for (int64_t pos = low; pos < high; ++pos)
            ASSERT_EQ(covers(found, pos), covers(expected, pos)) << "byte " << pos;
        for (size_t i = 0; i < found.size(); ++i) {
            for (size_t j = i + 1; j < found.size(); ++j)
                EXPECT_FALSE(found[i].start == found[j].start) << "a start returned twice: " << found[i].start;
        }
    }
}

}  // namespace

TEST(ImageOverlap, LayoutsOfDamagedArchives)
{
    struct Case {
        const char* why;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"members side by side share nothing", {{"a.bsp", 0, 124}, {"b.bsp", 124, 124}, {"c.bsp", 300, 130}}},
        {"members inside a long one",
         {{"a.bsp", 0, 500}, {"b.bsp", 100, 124}, {"c.bsp", 300, 124}, {"d.bsp", 700, 124}}},
        {"members staggered across each other",
         {{"a.bsp", 0, 200}, {"b.bsp", 100, 200}, {"c.bsp", 150, 200}, {"d.bsp", 320, 124}}},
        {"entries of one name at one start are one map, whatever their lengths",
         {{"a.bsp", 100, 124}, {"A.BSP", 100, 300}, {"a.bsp", 100, 124}, {"b.bsp", 50, 124}, {"c.bsp", 390, 124}}},
        {"entries of two names over the same bytes are two members",
         {{"a.bsp", 100, 300}, {"b.bsp", 100, 300}, {"b.bsp", 100, 20}, {"c.bsp", 100, 150}}},
        {"members that are not maps count by their own bytes, an empty one by none",
         {{"m.bsp", 100, 300}, {"s.wav", 10, 91}, {"e.cfg", 200, 0}, {"t.lmp", 399, 1}, {"u.lmp", 400, 5}}},
        {"a short map's image is its header", {{"m.bsp", 100, 20}, {"n.wav", 223, 5}, {"o.wav", 224, 5}}},
        {"a long member far before reaches past short ones",
         {{"a.bsp", 0, 1000}, {"b.bsp", 10, 124}, {"c.bsp", 200, 124}, {"d.bsp", 900, 124}}},
        {"negative positions and lengths of a damaged directory",
         {{"a.bsp", -50, 124}, {"b.bsp", 0, 124}, {"c.bsp", -200, 124}, {"d.wav", 10, -40}}},
        {"a single member", {{"a.bsp", 12, 124}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The layouts above reach from -200 to 1024, within this window.
        expect_same_bytes(c.entries, -250, 1200);
    }
}

TEST(ImageOverlap, RandomLayoutsAgreeWithTheDefinition)
{
    // The fixed seed repeats the same layouts on every run with a given standard library.
    std::mt19937 random(16);
    std::uniform_int_distribution<int> count(1, 40);
    std::uniform_int_distribution<int64_t> start(0, 60);
    std::uniform_int_distribution<int64_t> length(-5, 250);
    // The first two names differ only in case, so at a shared start they count as one map.
    const char* const names[] = {"maps/a.bsp", "MAPS/A.BSP", "maps/b.bsp", "sound/c.wav"};
    std::uniform_int_distribution<int> name(0, 3);
    for (int layout = 0; layout < 300; ++layout) {
        std::vector<Entry> entries(size_t(count(random)));
        // Starts on a coarse grid, so that many members share one.
        for (Entry& entry : entries)
            entry = {names[name(random)], 10 * start(random), length(random)};
        SCOPED_TRACE("layout " + std::to_string(layout));
        // The last start is 600 and the greatest length 250, so no range passes 850.
        expect_same_bytes(entries, 0, 860);
        // A failed ASSERT_EQ leaves only expect_same_bytes, so the loop has to stop itself here.
        if (HasFatalFailure())
            return;
    }
}

TEST(ImageOverlap, EmptyIndexFindsNothing)
{
    std::vector<KeptRange> found;
    add_overlapping(build_overlap_index(nullptr, 0), entry_of({"a.bsp", 0, 124}), found);
    EXPECT_TRUE(found.empty());
}

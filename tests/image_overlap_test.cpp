// The overlap index of listed archive members against the plain definition:
// the images that share a byte with a member and do not start where it starts.
// The renamer refuses a header that touches any kept range, so what must
// agree is the set of bytes the ranges cover.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mapfiles/image_overlap.h"

namespace {

// Every other image sharing a byte with `own`, compared one by one.
std::vector<KeptRange> overlapping_by_definition(const std::vector<KeptRange>& images, const KeptRange& own)
{
    std::vector<KeptRange> kept;
    for (const KeptRange& other : images) {
        if (other.start != own.start && other.start < own.start + own.length && own.start < other.start + other.length)
            kept.push_back(other);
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

// The index gives each member of `images` ranges covering the same bytes as
// the definition, and no range twice.
void expect_same_bytes(const std::vector<KeptRange>& images, int64_t low, int64_t high)
{
    const OverlapIndex index = build_overlap_index(images);
    for (const KeptRange& own : images) {
        SCOPED_TRACE("member at " + std::to_string(own.start) + ", length " + std::to_string(own.length));
        std::vector<KeptRange> found;
        add_overlapping(index, own, found);
        const std::vector<KeptRange> expected = overlapping_by_definition(images, own);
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
        std::vector<KeptRange> images;
    };
    const Case cases[] = {
        {"members side by side share nothing", {{0, 124}, {124, 124}, {300, 130}}},
        {"members inside a long one", {{0, 500}, {100, 124}, {300, 124}, {700, 124}}},
        {"members staggered across each other", {{0, 200}, {100, 200}, {150, 200}, {320, 124}}},
        {"entries naming the same data are one image, whatever their lengths",
         {{100, 124}, {100, 300}, {100, 124}, {50, 124}, {390, 124}}},
        {"a long member far before reaches past short ones", {{0, 1000}, {10, 124}, {200, 124}, {900, 124}}},
        {"negative positions of a damaged directory", {{-50, 124}, {0, 124}, {-200, 124}}},
        {"a single member", {{12, 124}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expect_same_bytes(c.images, -250, 1200);
    }
}

TEST(ImageOverlap, RandomLayoutsAgreeWithTheDefinition)
{
    std::mt19937 random(16);
    std::uniform_int_distribution<int> count(1, 40);
    std::uniform_int_distribution<int64_t> start(0, 600);
    std::uniform_int_distribution<int64_t> length(1, 250);
    for (int layout = 0; layout < 300; ++layout) {
        std::vector<KeptRange> images(size_t(count(random)));
        for (KeptRange& image : images)
            image = {start(random), length(random)};
        SCOPED_TRACE("layout " + std::to_string(layout));
        expect_same_bytes(images, 0, 860);
        if (HasFatalFailure())
            return;
    }
}

TEST(ImageOverlap, EmptyIndexFindsNothing)
{
    std::vector<KeptRange> found;
    add_overlapping(build_overlap_index({}), {0, 124}, found);
    EXPECT_TRUE(found.empty());
}

#include <gtest/gtest.h>

#include "renamelist/renamelist.h"

// Run under AddressSanitizer: a record freed twice or never freed fails the run.
TEST(RenameList, FreemenReleasesOddTrees)
{
    freemen(nullptr);

    pathentry* first = new pathentry;  // a path without maps
    pathentry* second = new pathentry;
    first->next = second;
    second->maps = new mapentry;  // a map without textures, then one with two
    second->maps->next = new mapentry;
    second->maps->next->textures = new texentry;
    second->maps->next->textures->next = new texentry;
    second->next = new pathentry;
    second->next->maps = new mapentry;  // a single map with one texture
    second->next->maps->textures = new texentry;
    freemen(first);
}

TEST(RenameList, NewRecordsStartCleared)
{
    pathentry path;
    mapentry map;
    texentry tex;
    EXPECT_EQ(path.type, 0);
    EXPECT_EQ(path.found, 0);
    EXPECT_EQ(path.file, nullptr);
    EXPECT_EQ(map.found, 0);
    EXPECT_EQ(tex.found + tex.changed + tex.orgnamelength, 0);
}

#include <gtest/gtest.h>

#include "renamelist/renamelist.h"

#if defined(__SANITIZE_ADDRESS__)
#define MIPSHIFT_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIPSHIFT_LEAK_CHECK 1
#endif
#endif

#ifdef MIPSHIFT_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

// freemen() on trees of every shape: a path without maps, a map without
// textures, several of each. Every record must be released exactly once:
// AddressSanitizer stops the run on a record released twice, and the leak
// check here finds one left behind. Without the sanitizer nothing would see a
// record not released, so the test exists only in the sanitizer build
// (build-asan, which `make test` runs) rather than passing or skipping unseen.
#ifdef MIPSHIFT_LEAK_CHECK
TEST(RenameList, FreemenReleasesEveryRecord)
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

    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "records left behind (see the leak report above)";
}
#endif

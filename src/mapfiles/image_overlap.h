// The images of the listed members of an archive, sorted by position, so that
// the images sharing bytes with one member are found by binary search and a
// walk over a max-end tree, not by comparing every member with every other.
// Building costs n log n; a look-up costs log n per image it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapfiles/formats.h"

// A run of bytes of a file: an image, or what leads to one.
struct KeptRange {
    int64_t start = 0;
    int64_t length = 0;
};

struct OverlapIndex {
    // One range per distinct start, the longest of those starting there, in
    // the order of their starts. Every shorter range of that start lies
    // inside it, so both cover the same bytes.
    std::vector<KeptRange> ranges;
    // A complete binary tree over `ranges` (leaves from `leaves` on): each
    // node holds the furthest end below it.
    std::vector<int64_t> reach;
    std::size_t leaves = 0;
};

// Indexes `images`. Their lengths are not negative: an image is at least a
// BSP header long.
OverlapIndex build_overlap_index(std::vector<KeptRange> images);

// Appends to `kept` the indexed images that share at least one byte with
// `own` and do not start where it starts (entries naming the same data are
// one image). Together they cover exactly the bytes that every such image
// of the index covers.
void add_overlapping(const OverlapIndex& index, const KeptRange& own, std::vector<KeptRange>& kept);

// The bytes that the renamer reads of an archive member's map: at least its
// BSP header, at most what its directory entry gives.
KeptRange member_image_range(const packfile_t& entry);

// What a rename in `member` must leave as it is: the archive's header and
// directory, and every other listed member whose map shares bytes with this
// one (in a damaged archive), so that a rename in one map never changes what
// leads to the names of another. Entries naming the very same data are one map.
std::vector<KeptRange> kept_for_member(const packfile_t& member, const packheader_t& header,
                                       const OverlapIndex& listed);

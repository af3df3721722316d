// The members of an archive's directory, sorted by position, so that the
// members sharing bytes with one map are found by binary search and a walk
// over a max-end tree, not by comparing every member with every other.
// Building costs n log n; a look-up costs log n per range it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapfiles/formats.h"

// A run of bytes of a file: an image, or what leads to one.
struct KeptRange {
    int64_t start = 0;
    int64_t length = 0;
};

// A start where members of more than one name begin (in any case): which
// of them is the longest, and how far the longest of the other names reaches.
struct SharedStart {
    int64_t start = 0;
    std::string longest_name;  // lower-cased
    int64_t other_length = 0;
};

struct OverlapIndex {
    // One range per distinct start, the longest of the members starting
    // there, in the order of their starts. Every shorter range of that start
    // lies inside it, so both cover the same bytes.
    std::vector<KeptRange> ranges;
    // The starts of `ranges` where members of another name begin too, in
    // the same order (rare: a damaged or crafted archive).
    std::vector<SharedStart> shared;
    // A complete binary tree over `ranges` (leaves from `leaves` on): each
    // node holds the furthest end below it.
    std::vector<int64_t> reach;
    std::size_t leaves = 0;
};

// Indexes every member of the directory `directory` of `entries` entries,
// whatever its name: a rename in one map must change no byte of any other
// member, be it a map, a sound or a picture.
OverlapIndex build_overlap_index(const unsigned char* directory, int32_t entries);

// Appends to `kept` ranges that cover exactly the bytes of the indexed
// members sharing at least one byte with `own`'s image, leaving out the
// members that start where it starts under its own name (any case): those
// entries name the same map, which its renames are meant for.
void add_overlapping(const OverlapIndex& index, const packfile_t& own, std::vector<KeptRange>& kept);

// What a rename in `member` must leave as it is: the archive's header and
// directory, and every other member of the directory that shares bytes with
// this map (in a damaged archive), so that a rename in one map never changes
// another member's data.
std::vector<KeptRange> kept_for_member(const packfile_t& member, const packheader_t& header,
                                       const OverlapIndex& members);

#include "mapfiles/image_overlap.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

int64_t end_of(const KeptRange& range)
{
    return range.start + range.length;
}

// Appends the ranges of leaves [first, last) below `node` that end after
// `pos`; a subtree that reaches no further is skipped whole.
void add_reaching(const OverlapIndex& index, std::size_t node, std::size_t first, std::size_t last, std::size_t limit,
                  int64_t pos, std::vector<KeptRange>& kept)
{
    if (first >= limit || index.reach[node] <= pos)
        return;
    if (last - first == 1) {
        kept.push_back(index.ranges[first]);
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    add_reaching(index, 2 * node, first, middle, limit, pos, kept);
    add_reaching(index, 2 * node + 1, middle, last, limit, pos, kept);
}

}  // namespace

OverlapIndex build_overlap_index(std::vector<KeptRange> images)
{
    OverlapIndex index;
    index.ranges = std::move(images);
    // By start, the longest first, so that the first of each start stays.
    std::sort(index.ranges.begin(), index.ranges.end(), [](const KeptRange& a, const KeptRange& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    const auto same_start = [](const KeptRange& a, const KeptRange& b) { return a.start == b.start; };
    index.ranges.erase(std::unique(index.ranges.begin(), index.ranges.end(), same_start), index.ranges.end());

    index.leaves = 1;
    while (index.leaves < index.ranges.size())
        index.leaves *= 2;
    index.reach.assign(2 * index.leaves, std::numeric_limits<int64_t>::min());
    for (std::size_t i = 0; i < index.ranges.size(); ++i)
        index.reach[index.leaves + i] = end_of(index.ranges[i]);
    for (std::size_t node = index.leaves - 1; node > 0; --node)
        index.reach[node] = std::max(index.reach[2 * node], index.reach[2 * node + 1]);
    return index;
}

void add_overlapping(const OverlapIndex& index, const KeptRange& own, std::vector<KeptRange>& kept)
{
    if (index.ranges.empty())
        return;
    const auto starts_before = [](const KeptRange& range, int64_t pos) { return range.start < pos; };
    const auto begin = index.ranges.begin();
    const std::size_t at_own =
        std::size_t(std::lower_bound(begin, index.ranges.end(), own.start, starts_before) - begin);
    const std::size_t past_own =
        std::size_t(std::lower_bound(begin, index.ranges.end(), end_of(own), starts_before) - begin);
    // Images that start before this one share its bytes when they reach past its start.
    add_reaching(index, 1, 0, index.leaves, std::min(at_own, past_own), own.start, kept);
    // Images that start inside this one share its bytes; one that starts
    // where it starts is the same image.
    for (std::size_t i = at_own; i < past_own; ++i) {
        if (index.ranges[i].start != own.start)
            kept.push_back(index.ranges[i]);
    }
}

KeptRange member_image_range(const packfile_t& entry)
{
    return {entry.filepos, std::max<int64_t>(dheader_t::size, entry.filelen)};
}

std::vector<KeptRange> kept_for_member(const packfile_t& member, const packheader_t& header, const OverlapIndex& listed)
{
    std::vector<KeptRange> kept = {{0, packheader_t::size}, {header.dirofs, header.dirlen}};
    add_overlapping(listed, member_image_range(member), kept);
    return kept;
}

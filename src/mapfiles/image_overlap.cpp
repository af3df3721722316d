#include "mapfiles/image_overlap.h"

#include <algorithm>
#include <limits>

#include "base/names.h"
#include "mapfiles/pakdir.h"

namespace {

int64_t end_of(const KeptRange& range)
{
    return range.start + range.length;
}

std::string folded_name(const packfile_t& entry)
{
    return ascii_lowered(std::string(entry.name, field_length(entry.name, packfile_t::name_size)));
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

// The members that start at `start` where `own` starts, less those of its
// own name: the longest of them, or nothing.
void add_same_start(const OverlapIndex& index, const KeptRange& longest, const std::string& own_name,
                    std::vector<KeptRange>& kept)
{
    const auto before = [](const SharedStart& shared, int64_t pos) { return shared.start < pos; };
    const auto shared = std::lower_bound(index.shared.begin(), index.shared.end(), longest.start, before);
    // Members of one name only: they are all the map itself.
    if (shared == index.shared.end() || shared->start != longest.start)
        return;
    if (shared->longest_name != own_name)
        kept.push_back(longest);
    else if (shared->other_length > 0)
        kept.push_back({longest.start, shared->other_length});
}

// The bytes a directory entry gives its member (none for a negative length).
KeptRange member_bytes(const packfile_t& entry)
{
    return {entry.filepos, std::max<int64_t>(0, entry.filelen)};
}

// The bytes that the renamer reads of an archive member's map: at least its
// BSP header, at most what its directory entry gives.
KeptRange member_image_range(const packfile_t& entry)
{
    return {entry.filepos, std::max<int64_t>(dheader_t::size, entry.filelen)};
}

}  // namespace

OverlapIndex build_overlap_index(const unsigned char* directory, int32_t entries)
{
    OverlapIndex index;
    struct Member {
        KeptRange bytes;
        int32_t entry;
    };
    std::vector<Member> members;
    members.reserve(std::size_t(std::max<int32_t>(entries, 0)));
    // An empty member holds no byte that a rename could change, but its name
    // still tells whether a map starting there is another one.
    for (int32_t i = 0; i < entries; ++i)
        members.push_back({member_bytes(pack_entry(directory, i)), i});
    // By start, the longest first, so that the first of each start stands for it.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.bytes.start != b.bytes.start ? a.bytes.start < b.bytes.start : a.bytes.length > b.bytes.length;
    });
    for (std::size_t first = 0; first < members.size();) {
        const KeptRange longest = members[first].bytes;
        std::size_t past = first + 1;
        while (past < members.size() && members[past].bytes.start == longest.start)
            ++past;
        index.ranges.push_back(longest);
        if (past - first > 1) {
            const std::string longest_name = folded_name(pack_entry(directory, members[first].entry));
            for (std::size_t i = first + 1; i < past; ++i) {
                // The longest of another name: the rest lies inside it.
                if (folded_name(pack_entry(directory, members[i].entry)) != longest_name) {
                    index.shared.push_back({longest.start, longest_name, members[i].bytes.length});
                    break;
                }
            }
        }
        first = past;
    }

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

void add_overlapping(const OverlapIndex& index, const packfile_t& own_entry, std::vector<KeptRange>& kept)
{
    if (index.ranges.empty())
        return;
    const KeptRange own = member_image_range(own_entry);
    const auto starts_before = [](const KeptRange& range, int64_t pos) { return range.start < pos; };
    const auto begin = index.ranges.begin();
    const std::size_t at_own =
        std::size_t(std::lower_bound(begin, index.ranges.end(), own.start, starts_before) - begin);
    const std::size_t past_own =
        std::size_t(std::lower_bound(begin, index.ranges.end(), end_of(own), starts_before) - begin);
    // Members that start before this map share its bytes when they reach past its start.
    add_reaching(index, 1, 0, index.leaves, std::min(at_own, past_own), own.start, kept);
    // Members that start inside this map share its bytes.
    for (std::size_t i = at_own; i < past_own; ++i) {
        if (index.ranges[i].start != own.start)
            kept.push_back(index.ranges[i]);
        else
            add_same_start(index, index.ranges[i], folded_name(own_entry), kept);
    }
}

std::vector<KeptRange> kept_for_member(const packfile_t& member, const packheader_t& header,
                                       const OverlapIndex& members)
{
    std::vector<KeptRange> kept = {{0, packheader_t::size}, {header.dirofs, header.dirlen}};
    add_overlapping(members, member, kept);
    return kept;
}

#include "mapfiles/renamer_rules.h"

#include <algorithm>

#include "base/file_io.h"

namespace {

bool overlaps(int64_t pos, int64_t length, const KeptRange& range)
{
    return pos < range.start + range.length && range.start < pos + length;
}

// The bytes of `ranges` as disjoint ranges in the order of their starts;
// empty ranges left out.
std::vector<KeptRange> merged_ranges(std::vector<KeptRange> ranges)
{
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(), [](const KeptRange& range) { return range.length <= 0; }),
                 ranges.end());
    std::sort(ranges.begin(), ranges.end(), [](const KeptRange& a, const KeptRange& b) { return a.start < b.start; });
    std::vector<KeptRange> merged;
    for (const KeptRange& range : ranges) {
        if (!merged.empty() && range.start <= merged.back().start + merged.back().length) {
            KeptRange& last = merged.back();
            last.length = std::max(last.length, range.start + range.length - last.start);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

}  // namespace

const char* map_error_text(texdir_result result)
{
    switch (result) {
    case texdir_bsp_header:
        return "couldn't read bsp header";
    case texdir_bsp_version:
        return "unknown BSP version";
    case texdir_texture_count:
        return "couldn't read number of textures";
    case texdir_offsets_memory:
        return "couldn't allocate memory for texture offsets";
    case texdir_texture_offsets:
        return "couldn't read texture offsets";
    case texdir_headers_memory:
        return "couldn't allocate memory for texture headers";
    case texdir_ok:
    case texdir_texture_headers:
        break;
    }
    return "couldn't read texture headers";
}

SignatureRead read_signature(std::FILE* data, int type)
{
    SignatureRead read;
    unsigned char signature[4];
    // A read that met the end of the file has transferred less than the
    // signature, as has one that failed.
    const Transfer done = read_at_position(data, 0, signature, sizeof signature);
    if (done.done != sizeof signature) {
        read.error = done.error;
        read.result = done.error != 0 ? signature_check::read_failed : signature_check::short_file;
        return read;
    }
    read.result = signature_type(signature, type) == type ? signature_check::matches : signature_check::differs;
    return read;
}

texdir_result headers_verdict(const TextureTable& table, int32_t bspofs, const dheader_t& header,
                              const std::vector<KeptRange>& kept)
{
    const int64_t lump_start = int64_t(bspofs) + header.lumps[lump_textures].fileofs;
    // Each slot was read at lump_start + its offset in the lump, which the
    // directory gave as a 32-bit value.
    std::vector<int32_t> dataofs;
    dataofs.reserve(std::size_t(table.used));
    for (int32_t i = 0; i < table.used; ++i)
        dataofs.push_back(int32_t(table.slots[i].pos - lump_start));
    std::sort(dataofs.begin(), dataofs.end());
    return headers_verdict(dataofs.data(), dataofs.size(), int64_t(table.used) + table.absent, bspofs, header, kept);
}

texdir_result headers_verdict(const int32_t* sorted, std::size_t n, int64_t count, int32_t bspofs,
                              const dheader_t& header, const std::vector<KeptRange>& kept)
{
    const int64_t lump_start = int64_t(bspofs) + header.lumps[lump_textures].fileofs;
    const int64_t first_free = std::max(int64_t(bspofs) + dheader_t::size, lump_start + 4 * (count + 1));
    // A crafted directory can keep a range for each of a million members:
    // merged once, each header is looked up rather than compared with all.
    const std::vector<KeptRange> merged = merged_ranges(kept);
    for (std::size_t i = 0; i < n; ++i) {
        const int64_t pos = lump_start + sorted[i];
        if (pos < first_free)
            return texdir_texture_headers;
        // The first merged range that ends after the header's start is the only one it can touch.
        const auto touched =
            std::upper_bound(merged.begin(), merged.end(), pos,
                             [](int64_t at, const KeptRange& range) { return at < range.start + range.length; });
        if (touched != merged.end() && overlaps(pos, miptex_t::size, *touched))
            return texdir_texture_headers;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const int64_t gap = int64_t(sorted[i]) - sorted[i - 1];
        if (gap != 0 && gap < miptex_t::size)
            return texdir_texture_headers;
    }
    return texdir_ok;
}

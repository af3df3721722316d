#include "mapfiles/texdir.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mapfiles/binfile.h"
#include "mapfiles/le.h"

namespace {

// The texture lump of the image.
struct TextureLump {
    int64_t start = 0;    // absolute position: image start + fileofs
    int32_t fileofs = 0;  // offset inside the image
    int32_t length = 0;
};

// Length of the image that starts at `bspofs`. A single BSP file (start 0,
// length 0) is the whole file. An archive member keeps the length its
// directory gives, also 0 or less, so a broken member can never reach into
// the rest of the archive. -1 when the file's size cannot be told.
int64_t image_length(std::FILE* data, int32_t bspofs, int32_t bsplen, int* error)
{
    if (bspofs == 0 && bsplen == 0)
        return file_size(data, error);
    return bsplen;
}

// Reads the texture count. A negative or oversized count in a damaged map is
// refused here, so the tables below are never larger than the lump that fills them.
texdir_result read_texture_count(std::FILE* data, const TextureLump& lump, int64_t image_len, int32_t& count,
                                 int* error)
{
    unsigned char raw[4];
    if (!fits(lump.fileofs, lump.length, image_len) || !read_at(data, lump.start, raw, sizeof raw, error))
        return texdir_texture_count;
    count = read_le32(raw);
    if (count < 0 || 4 * (int64_t(count) + 1) > lump.length)
        return texdir_texture_count;
    return texdir_ok;
}

// Reads the `count` offsets that follow the count into `offsets` (4 * count
// bytes); the count itself is not read again.
texdir_result read_texture_offsets(std::FILE* data, const TextureLump& lump, int32_t count,
                                   std::unique_ptr<unsigned char[]>& offsets, int* error)
{
    const int64_t start = lump.start + 4;
    const std::size_t block_size = 4 * std::size_t(count);
    // Offsets that would run past the end of the file cannot be read; they
    // are refused before any memory is reserved, so a damaged count of up to
    // half a billion in a small archive member costs nothing.
    if (!fits(start, int64_t(block_size), file_size(data, error)))
        return texdir_texture_offsets;
    offsets.reset(new (std::nothrow) unsigned char[block_size]);
    if (!offsets)
        return texdir_offsets_memory;
    if (!read_at(data, start, offsets.get(), block_size, error))
        return texdir_texture_offsets;
    return texdir_ok;
}

// The number of present textures among `count` offsets.
int32_t present_textures(const unsigned char* offsets, int32_t count)
{
    int32_t present = 0;
    for (int32_t i = 0; i < count; ++i)
        present += read_le32(offsets + 4 * int64_t(i)) == miptex_absent ? 0 : 1;
    return present;
}

// Reads the texture directory: the count, the offsets, then the header of
// every present texture, each handed to `take` in lump order once `expect`
// has room for as many (else texdir_headers_memory), counting the absent ones
// (offset -1) in `absent`. A header that does not lie wholly inside the lump
// is a failed read. A template, so that the renamer's table is filled without
// a virtual call. A failed system call's errno value goes to `*error` (read_at).
template <typename Expect, typename Take>
texdir_result read_directory(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header, Expect expect,
                             Take take, int32_t& absent, int* error)
{
    const lump_t& entry = header.lumps[lump_textures];
    const TextureLump lump = {int64_t(bspofs) + entry.fileofs, entry.fileofs, entry.filelen};

    int32_t count = 0;
    texdir_result result = read_texture_count(data, lump, image_length(data, bspofs, bsplen, error), count, error);
    if (result != texdir_ok)
        return result;
    std::unique_ptr<unsigned char[]> offsets;
    result = read_texture_offsets(data, lump, count, offsets, error);
    if (result != texdir_ok)
        return result;
    if (!expect(present_textures(offsets.get(), count)))
        return texdir_headers_memory;
    absent = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dataofs = read_le32(offsets.get() + 4 * int64_t(i));
        if (dataofs == miptex_absent) {
            ++absent;
            continue;
        }
        const int64_t pos = lump.start + dataofs;
        unsigned char raw[miptex_t::size];
        if (!fits(dataofs, miptex_t::size, lump.length) || !read_at(data, pos, raw, sizeof raw, error))
            return texdir_texture_headers;
        TextureSlot slot;
        slot.tex = decode_miptex(raw);
        slot.pos = pos;
        take(slot);
    }
    return texdir_ok;
}

}  // namespace

texdir_result read_any_bsp_image_header(std::FILE* data, int32_t bspofs, dheader_t& header, int* error)
{
    unsigned char raw[dheader_t::size];
    if (!read_at(data, bspofs, raw, sizeof raw, error))
        return texdir_bsp_header;
    header = decode_dheader(raw);
    return texdir_ok;
}

texdir_result read_bsp_image_header(std::FILE* data, int32_t bspofs, dheader_t& header)
{
    const texdir_result result = read_any_bsp_image_header(data, bspofs, header);
    if (result != texdir_ok)
        return result;
    return header.version == bsp_version ? texdir_ok : texdir_bsp_version;
}

namespace {

// The texture lump, read through the file or, where it lies inside the lump
// that is held already, copied from there.
struct LumpSource {
    std::FILE* data;
    TextureLump lump;
    const unsigned char* lump_bytes;  // the whole lump, or null
    int* error;

    bool read(int64_t pos, void* buffer, std::size_t len) const
    {
        if (lump_bytes && pos >= lump.start && fits(pos - lump.start, int64_t(len), lump.length)) {
            std::memcpy(buffer, lump_bytes + (pos - lump.start), len);
            return true;
        }
        return read_at(data, pos, buffer, len, error);
    }
};

// The offsets that follow the count: `count` of them at `start` in the file,
// or at `held` when the lump is held.
struct OffsetBlock {
    std::FILE* data;
    int64_t start;
    int32_t count;
    const unsigned char* held;
    int* error;

    [[nodiscard]] std::size_t size() const { return 4 * std::size_t(count); }
};

// The texture count, with read_texture_count's checks.
texdir_result read_lump_count(const LumpSource& source, int64_t image_len, int32_t& count)
{
    unsigned char raw_count[4];
    if (!fits(source.lump.fileofs, source.lump.length, image_len) ||
        !source.read(source.lump.start, raw_count, sizeof raw_count))
        return texdir_texture_count;
    count = read_le32(raw_count);
    if (count < 0 || 4 * (int64_t(count) + 1) > source.lump.length)
        return texdir_texture_count;
    return texdir_ok;
}

// Puts the block's present offsets, in lump order, at the front of
// `offsets`, which has room for every offset when the block is not held (it
// is read there first); their number, or -1 when the block can't be read.
int32_t gather_present_offsets(const OffsetBlock& block, uint32_t* offsets)
{
    const unsigned char* raw = block.held;
    if (!raw) {
        if (!read_at(block.data, block.start, offsets, block.size(), block.error))
            return -1;
        raw = reinterpret_cast<const unsigned char*>(offsets);
    }
    int32_t present = 0;
    for (int32_t i = 0; i < block.count; ++i) {
        const int32_t dataofs = read_le32(raw + 4 * int64_t(i));
        if (dataofs != miptex_absent)
            offsets[present++] = uint32_t(dataofs);
    }
    return present;
}

// Reads the present offsets into the order's own storage. A held lump's block
// is read where it lies, and the order has room for the present offsets only
// (a lump of millions of absent ones costs no more than itself); a block read
// from the file is read into the order.
texdir_result read_present_offsets(const OffsetBlock& block, TextureOrder& order, int32_t& present)
{
    const int32_t room = block.held ? present_textures(block.held, block.count) : block.count;
    try {
        order.header.resize(std::size_t(room));
    } catch (const std::bad_alloc&) {
        return texdir_offsets_memory;
    }
    present = gather_present_offsets(block, order.header.data());
    return present < 0 ? texdir_texture_offsets : texdir_ok;
}

// Sorts the present offsets to keep the distinct ones, then reads them again
// to give each the number of its header: no copy of the block is ever made.
texdir_result number_distinct_headers(const OffsetBlock& block, TextureOrder& order, int32_t present)
{
    uint32_t* const offsets = order.header.data();
    const auto signed_less = [](uint32_t a, uint32_t b) { return int32_t(a) < int32_t(b); };
    std::sort(offsets, offsets + present, signed_less);
    const int32_t distinct = int32_t(std::unique(offsets, offsets + present) - offsets);
    order.distinct.reset(new (std::nothrow) int32_t[std::size_t(distinct)]);
    if (!order.distinct)
        return texdir_headers_memory;
    for (int32_t i = 0; i < distinct; ++i)
        order.distinct[i] = int32_t(offsets[i]);
    order.distinct_count = distinct;
    if (gather_present_offsets(block, offsets) != present)
        return texdir_texture_offsets;
    const int32_t* const first = order.distinct.get();
    for (int32_t i = 0; i < present; ++i)
        offsets[i] = uint32_t(std::lower_bound(first, first + distinct, int32_t(offsets[i])) - first);
    order.present = present;
    return texdir_ok;
}

// Leaves the order the size of its present offsets. A block read from the
// file left room for its absent offsets too: a block mostly absent gives that
// room back (a copy of the present ones).
texdir_result fit_order(const OffsetBlock& block, TextureOrder& order)
{
    const std::size_t present = std::size_t(order.present);
    if (!block.held && present < order.header.size() / 2) {
        try {
            std::vector<uint32_t>(order.header.begin(), order.header.begin() + order.present).swap(order.header);
        } catch (const std::bad_alloc&) {
            return texdir_offsets_memory;
        }
    }
    order.header.resize(present);
    return texdir_ok;
}

// Hands each distinct header to `sink`, in the order of its offset.
texdir_result read_distinct_headers(const LumpSource& source, const TextureOrder& order, TextureHeaderSink& sink)
{
    if (!sink.expect(order.distinct_count))
        return texdir_headers_memory;
    for (int32_t i = 0; i < order.distinct_count; ++i) {
        const int32_t dataofs = order.distinct[i];
        const int64_t pos = source.lump.start + dataofs;
        unsigned char raw[miptex_t::size];
        if (!fits(dataofs, miptex_t::size, source.lump.length) || !source.read(pos, raw, sizeof raw))
            return texdir_texture_headers;
        TextureSlot slot;
        slot.tex = decode_miptex(raw);
        slot.pos = pos;
        sink.take(slot);
    }
    return texdir_ok;
}

}  // namespace

texdir_result read_texture_headers(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header,
                                   TextureHeaderSink& sink, TextureOrder& order, int32_t& absent,
                                   const unsigned char* lump_bytes, int* error)
{
    const lump_t& entry = header.lumps[lump_textures];
    const LumpSource source = {
        data, {int64_t(bspofs) + entry.fileofs, entry.fileofs, entry.filelen}, lump_bytes, error};
    order = TextureOrder{};
    int32_t count = 0;
    texdir_result result = read_lump_count(source, image_length(data, bspofs, bsplen, error), count);
    if (result != texdir_ok)
        return result;
    const OffsetBlock block = {data, source.lump.start + 4, count, lump_bytes ? lump_bytes + 4 : nullptr, error};
    if (!fits(block.start, int64_t(block.size()), file_size(data, error)))
        return texdir_texture_offsets;
    int32_t present = 0;
    result = read_present_offsets(block, order, present);
    if (result != texdir_ok)
        return result;
    absent = count - present;
    result = number_distinct_headers(block, order, present);
    if (result == texdir_ok)
        result = fit_order(block, order);
    if (result != texdir_ok)
        return result;
    return read_distinct_headers(source, order, sink);
}

texdir_result read_texture_table(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header,
                                 TextureTable& table)
{
    const auto expect = [&](int32_t present) {
        table.used = 0;
        table.absent = 0;
        table.slots.reset(new (std::nothrow) TextureSlot[std::size_t(present)]);
        return bool(table.slots);
    };
    const auto take = [&](const TextureSlot& slot) { table.slots[table.used++] = slot; };
    return read_directory(data, bspofs, bsplen, header, expect, take, table.absent, nullptr);
}

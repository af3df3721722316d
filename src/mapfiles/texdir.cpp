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

// NOLINTNEXTLINE(readability-function-cognitive-complexity): its steps in the order they happen
texdir_result read_texture_headers(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header,
                                   TextureHeaderSink& sink, TextureOrder& order, int32_t& absent,
                                   const unsigned char* lump_bytes, int* error)
{
    const lump_t& entry = header.lumps[lump_textures];
    const TextureLump lump = {int64_t(bspofs) + entry.fileofs, entry.fileofs, entry.filelen};
    // A read inside the lump that is held already is a copy.
    const auto fetch = [&](int64_t pos, void* buffer, std::size_t len) {
        if (lump_bytes && pos >= lump.start && fits(pos - lump.start, int64_t(len), lump.length)) {
            std::memcpy(buffer, lump_bytes + (pos - lump.start), len);
            return true;
        }
        return read_at(data, pos, buffer, len, error);
    };

    order = TextureOrder{};
    int32_t count = 0;
    unsigned char raw_count[4];
    if (!fits(lump.fileofs, lump.length, image_length(data, bspofs, bsplen, error)) ||
        !fetch(lump.start, raw_count, sizeof raw_count))
        return texdir_texture_count;
    count = read_le32(raw_count);
    if (count < 0 || 4 * (int64_t(count) + 1) > lump.length)
        return texdir_texture_count;
    // The offsets are read into the order's own storage and decoded there,
    // the present ones first; they are sorted there to find the distinct
    // ones, then read again (from the held lump, or the file) to give each
    // the number of its header. So no copy of the block is ever made: 4
    // bytes per offset and 4 per distinct header, whatever the lump holds.
    const int64_t start = lump.start + 4;
    const std::size_t block_size = 4 * std::size_t(count);
    if (!fits(start, int64_t(block_size), file_size(data, error)))
        return texdir_texture_offsets;
    // A held lump's block is read where it lies, and the order has room for
    // the present offsets only (a lump of millions of absent ones costs no
    // more than itself); a block read from the file is read into the order.
    const unsigned char* const held = lump_bytes ? lump_bytes + 4 : nullptr;
    int32_t room = count;
    if (held) {
        room = 0;
        for (int32_t i = 0; i < count; ++i)
            room += read_le32(held + 4 * int64_t(i)) == miptex_absent ? 0 : 1;
    }
    try {
        order.header.resize(std::size_t(room));
    } catch (const std::bad_alloc&) {
        return texdir_offsets_memory;
    }
    uint32_t* const offsets = order.header.data();
    const auto present_offsets = [&]() {
        const unsigned char* raw = held;
        if (!raw) {
            if (!read_at(data, start, offsets, block_size, error))
                return -1;
            raw = reinterpret_cast<const unsigned char*>(offsets);
        }
        int32_t present = 0;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t dataofs = read_le32(raw + 4 * int64_t(i));
            if (dataofs != miptex_absent)
                offsets[present++] = uint32_t(dataofs);
        }
        return present;
    };
    const int32_t present = present_offsets();
    if (present < 0)
        return texdir_texture_offsets;
    absent = count - present;
    const auto signed_less = [](uint32_t a, uint32_t b) { return int32_t(a) < int32_t(b); };
    std::sort(offsets, offsets + present, signed_less);
    const int32_t distinct = int32_t(std::unique(offsets, offsets + present) - offsets);
    order.distinct.reset(new (std::nothrow) int32_t[std::size_t(distinct)]);
    if (!order.distinct)
        return texdir_headers_memory;
    for (int32_t i = 0; i < distinct; ++i)
        order.distinct[i] = int32_t(offsets[i]);
    order.distinct_count = distinct;
    if (present_offsets() != present)
        return texdir_texture_offsets;
    const int32_t* const first = order.distinct.get();
    for (int32_t i = 0; i < present; ++i)
        offsets[i] = uint32_t(std::lower_bound(first, first + distinct, int32_t(offsets[i])) - first);
    order.present = present;
    // A block read from the file left room for its absent offsets too: a
    // block mostly absent gives that room back (a copy of the present ones).
    if (!held && std::size_t(present) < order.header.size() / 2) {
        try {
            std::vector<uint32_t>(order.header.begin(), order.header.begin() + present).swap(order.header);
        } catch (const std::bad_alloc&) {
            return texdir_offsets_memory;
        }
    }
    order.header.resize(std::size_t(present));
    if (!sink.expect(distinct))
        return texdir_headers_memory;
    for (int32_t i = 0; i < distinct; ++i) {
        const int32_t dataofs = order.distinct[i];
        const int64_t pos = lump.start + dataofs;
        unsigned char raw[miptex_t::size];
        if (!fits(dataofs, miptex_t::size, lump.length) || !fetch(pos, raw, sizeof raw))
            return texdir_texture_headers;
        TextureSlot slot;
        slot.tex = decode_miptex(raw);
        slot.pos = pos;
        sink.take(slot);
    }
    return texdir_ok;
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

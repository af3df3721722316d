#include "mapfiles/texdir.h"

#include <algorithm>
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
int64_t image_length(std::FILE* data, int32_t bspofs, int32_t bsplen)
{
    if (bspofs == 0 && bsplen == 0)
        return file_size(data);
    return bsplen;
}

// Reads the texture count. A negative or oversized count in a damaged map is
// refused here, so the tables below are never larger than the lump that fills them.
texdir_result read_texture_count(std::FILE* data, const TextureLump& lump, int64_t image_len, int32_t& count)
{
    unsigned char raw[4];
    if (!fits(lump.fileofs, lump.length, image_len) || !read_at(data, lump.start, raw, sizeof raw))
        return texdir_texture_count;
    count = read_le32(raw);
    if (count < 0 || 4 * (int64_t(count) + 1) > lump.length)
        return texdir_texture_count;
    return texdir_ok;
}

// Reads the `count` offsets that follow the count into `offsets` (4 * count
// bytes); the count itself is not read again.
texdir_result read_texture_offsets(std::FILE* data, const TextureLump& lump, int32_t count,
                                   std::unique_ptr<unsigned char[]>& offsets)
{
    const int64_t start = lump.start + 4;
    const std::size_t block_size = 4 * std::size_t(count);
    // Offsets that would run past the end of the file cannot be read; they
    // are refused before any memory is reserved, so a damaged count of up to
    // half a billion in a small archive member costs nothing.
    if (!fits(start, int64_t(block_size), file_size(data)))
        return texdir_texture_offsets;
    offsets.reset(new (std::nothrow) unsigned char[block_size]);
    if (!offsets)
        return texdir_offsets_memory;
    if (!read_at(data, start, offsets.get(), block_size))
        return texdir_texture_offsets;
    return texdir_ok;
}

// Reads the header of every present texture into the table, in lump order,
// and counts the absent ones (offset -1). A header that does not lie wholly
// inside the lump is a failed read.
texdir_result read_texture_headers(std::FILE* data, const TextureLump& lump, const unsigned char* offsets,
                                   int32_t count, TextureTable& table)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dataofs = read_le32(offsets + 4 * int64_t(i));
        if (dataofs == miptex_absent) {
            ++table.absent;
            continue;
        }
        const int64_t pos = lump.start + dataofs;
        unsigned char raw[miptex_t::size];
        if (!fits(dataofs, miptex_t::size, lump.length) || !read_at(data, pos, raw, sizeof raw))
            return texdir_texture_headers;
        TextureSlot& slot = table.slots[table.used++];
        slot.tex = decode_miptex(raw);
        slot.pos = pos;
    }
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

bool overlaps(int64_t pos, int64_t length, const KeptRange& range)
{
    return pos < range.start + range.length && range.start < pos + length;
}

}  // namespace

texdir_result read_any_bsp_image_header(std::FILE* data, int32_t bspofs, dheader_t& header)
{
    unsigned char raw[dheader_t::size];
    if (!read_at(data, bspofs, raw, sizeof raw))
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

texdir_result read_texture_table(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header,
                                 TextureTable& table)
{
    const lump_t& entry = header.lumps[lump_textures];
    const TextureLump lump = {int64_t(bspofs) + entry.fileofs, entry.fileofs, entry.filelen};

    int32_t count = 0;
    texdir_result result = read_texture_count(data, lump, image_length(data, bspofs, bsplen), count);
    if (result != texdir_ok)
        return result;
    std::unique_ptr<unsigned char[]> offsets;
    result = read_texture_offsets(data, lump, count, offsets);
    if (result != texdir_ok)
        return result;
    table.used = 0;
    table.absent = 0;
    table.slots.reset(new (std::nothrow) TextureSlot[std::size_t(present_textures(offsets.get(), count))]);
    if (!table.slots)
        return texdir_headers_memory;
    return read_texture_headers(data, lump, offsets.get(), count, table);
}

bool headers_stand_apart(const TextureTable& table, int32_t bspofs, const dheader_t& header,
                         const std::vector<KeptRange>& kept)
{
    const int64_t lump_start = int64_t(bspofs) + header.lumps[lump_textures].fileofs;
    const int64_t count = int64_t(table.used) + table.absent;
    const int64_t first_free = std::max(int64_t(bspofs) + dheader_t::size, lump_start + 4 * (count + 1));
    std::vector<int64_t> positions;
    positions.reserve(std::size_t(table.used));
    for (int32_t i = 0; i < table.used; ++i) {
        if (table.slots[i].pos < first_free)
            return false;
        for (const KeptRange& range : kept) {
            if (overlaps(table.slots[i].pos, miptex_t::size, range))
                return false;
        }
        positions.push_back(table.slots[i].pos);
    }
    std::sort(positions.begin(), positions.end());
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const int64_t gap = positions[i] - positions[i - 1];
        if (gap != 0 && gap < miptex_t::size)
            return false;
    }
    return true;
}

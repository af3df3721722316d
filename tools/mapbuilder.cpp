/*
 * Builds each image in one growing byte vector, where positions are known only once the bytes
 * before them are in place. Offsets are therefore written late: make_bsp and make_pak reserve
 * zeroed header fields, append the content, then patch the fields through put_le32. The texture
 * lump is assembled in its own buffer with offsets counted from its own start, and make_bsp
 * rebases them when it reports header positions in the whole image.
 */
#include "mapbuilder.h"

#include <algorithm>
#include <cstring>

namespace {

// 4 bytes of version plus 15 lump entries of 8 bytes (offset, length): 4 + 15 * 8 = 124.
constexpr int header_size = 124;
constexpr int lump_count = 15;
constexpr int texture_lump_index = 2;
// 16 bytes of name, two 4-byte dimensions and four 4-byte mip offsets.
constexpr int miptex_size = 40;

void append_le32(bytes& data, int32_t value)
{
    // Going through unsigned keeps the shifts well defined for negative values; -1 comes out as
    // four 0xFF bytes.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<unsigned char>(v >> shift));
}

void append_name_field(bytes& data, const std::string& name, const std::string& after_nul, size_t width)
{
    size_t start = data.size();
    data.resize(start + width, 0);
    std::memcpy(data.data() + start, name.data(), std::min(name.size(), width));
    // A name that fills the field puts the tail past the width, so nothing of after_nul is
    // written.
    size_t tail = name.size() + 1;
    for (size_t i = 0; i < after_nul.size() && tail + i < width; ++i)
        data[start + tail + i] = static_cast<unsigned char>(after_nul[i]);
}

// A texture header followed by its four mip levels of pixels.
void append_miptex(bytes& lump, const TextureDef& tex)
{
    const int64_t base = static_cast<int64_t>(lump.size());
    append_name_field(lump, tex.name, tex.after_nul, 16);
    append_le32(lump, static_cast<int32_t>(tex.width));
    append_le32(lump, static_cast<int32_t>(tex.height));
    int64_t mip_ofs = miptex_size;
    // Widened before multiplying, since the product of two 32-bit sizes can wrap.
    uint64_t pixels = uint64_t(tex.width) * tex.height;
    for (int level = 0; level < 4; ++level) {
        append_le32(lump, static_cast<int32_t>(mip_ofs));
        // Each level has a quarter of the previous one's pixels, rounded down. For 16x16 the sizes
        // are 256, 64, 16 and 4, giving offsets 40, 296, 360 and 376 and a total of 380.
        mip_ofs += static_cast<int64_t>(pixels >> (2 * level));
    }
    const size_t first_mip = lump.size();
    lump.resize(static_cast<size_t>(base + mip_ofs), tex.fill);
    // Only the full-size level takes the picture; one of any other length is ignored and the fill
    // stays.
    if (tex.picture.size() == pixels)
        std::copy(tex.picture.begin(), tex.picture.end(), lump.begin() + static_cast<std::ptrdiff_t>(first_mip));
}

}  // namespace

// Overwrites four bytes that must already exist; the vector is not grown.
void put_le32(bytes& data, int64_t offset, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        data[static_cast<size_t>(offset + i)] = static_cast<unsigned char>(v >> (8 * i));
}

int32_t get_le32(const bytes& data, int64_t offset)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(data[static_cast<size_t>(offset + i)]) << (8 * i);
    return static_cast<int32_t>(v);
}

BspImage make_bsp(const std::vector<TextureDef>& textures, int32_t version)
{
    // Texture lump: count, offsets, then each present header with its pixels.
    bytes lump;
    append_le32(lump, static_cast<int32_t>(textures.size()));
    // The whole offset table is reserved first, so headers land behind it: with three textures the
    // first starts at 16.
    lump.resize(4 + 4 * textures.size(), 0);
    std::vector<int64_t> in_lump;
    for (size_t i = 0; i < textures.size(); ++i) {
        if (textures[i].absent) {
            // An absent texture keeps its table slot but gets no entry in header_offsets, whose
            // indexes then differ from the texture indexes.
            put_le32(lump, static_cast<int64_t>(4 + 4 * i), -1);
            continue;
        }
        const int64_t ofs = static_cast<int64_t>(lump.size());
        put_le32(lump, static_cast<int64_t>(4 + 4 * i), static_cast<int32_t>(ofs));
        in_lump.push_back(ofs);
        append_miptex(lump, textures[i]);
    }

    BspImage image;
    image.data.resize(header_size, 0);
    put_le32(image.data, 0, version);
    // Lumps 0 and 1: a little filler ahead of the texture lump.
    for (int i = 0; i < texture_lump_index; ++i) {
        // The fillers start at 124 and 136, which puts the texture lump at 148.
        const int64_t ofs = static_cast<int64_t>(image.data.size());
        image.data.insert(image.data.end(), 12, static_cast<unsigned char>(0xA0 + i));
        put_le32(image.data, 4 + 8 * i, static_cast<int32_t>(ofs));
        put_le32(image.data, 8 + 8 * i, 12);
    }
    image.texture_lump = static_cast<int64_t>(image.data.size());
    put_le32(image.data, 4 + 8 * texture_lump_index, static_cast<int32_t>(image.texture_lump));
    put_le32(image.data, 8 + 8 * texture_lump_index, static_cast<int32_t>(lump.size()));
    image.data.insert(image.data.end(), lump.begin(), lump.end());
    for (int64_t ofs : in_lump)
        image.header_offsets.push_back(image.texture_lump + ofs);
    // The remaining lumps: empty, at the end of the image.
    for (int i = texture_lump_index + 1; i < lump_count; ++i) {
        put_le32(image.data, 4 + 8 * i, static_cast<int32_t>(image.data.size()));
        put_le32(image.data, 8 + 8 * i, 0);
    }
    return image;
}

PakArchive make_pak(const std::vector<PakMember>& members)
{
    PakArchive pak;
    pak.data = {'P', 'A', 'C', 'K'};
    // Leaves room for the directory offset and length, patched in at the end.
    pak.data.resize(12, 0);
    for (const PakMember& member : members) {
        pak.member_offsets.push_back(static_cast<int64_t>(pak.data.size()));
        pak.data.insert(pak.data.end(), member.data.begin(), member.data.end());
    }
    pak.directory = static_cast<int64_t>(pak.data.size());
    for (size_t i = 0; i < members.size(); ++i) {
        append_name_field(pak.data, members[i].name, "", 56);
        append_le32(pak.data, static_cast<int32_t>(pak.member_offsets[i]));
        append_le32(pak.data, static_cast<int32_t>(members[i].data.size()));
    }
    put_le32(pak.data, 4, static_cast<int32_t>(pak.directory));
    // The directory length is in bytes, 64 per entry (56 + 4 + 4).
    put_le32(pak.data, 8, static_cast<int32_t>(64 * members.size()));
    return pak;
}

PakArchive make_pak_with_member_inside_another()
{
    const auto wall = [](uint32_t size) {
        TextureDef one;
        one.name = "wall1";
        one.width = size;
        one.height = size;
        return std::vector<TextureDef>{one};
    };
    const BspImage first = make_bsp(wall(64));
    const BspImage inner = make_bsp(wall(32));
    bytes outer = first.data;
    outer.insert(outer.end(), inner.data.begin(), inner.data.end());
    PakArchive pak = make_pak({{"maps/a.bsp", outer}, {"maps/b.bsp", inner.data}});
    // The second directory entry's filepos, after its 56-byte name.
    constexpr int64_t entry_size = 64;
    // Points maps/b.bsp at the copy appended to maps/a.bsp: 12 + 5636 = 5648. Its listed size
    // still fits, as both copies are identical. member_offsets[1] keeps the position of the
    // separate copy.
    put_le32(pak.data, pak.directory + entry_size + 56, int32_t(pak.member_offsets[0] + int64_t(first.data.size())));
    return pak;
}

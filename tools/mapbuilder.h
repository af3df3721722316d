// Builds BSP images and PAK archives in memory: sample data for the demo,
// fixtures for the tests and seeds for the fuzzers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

struct TextureDef {
    std::string name;  // up to 16 bytes; 16 leaves the field without a NUL
    uint32_t width = 16;
    uint32_t height = 16;
    bool absent = false;        // an offset of -1 instead of a header
    std::string after_nul;      // bytes put into the name field after the name's NUL
    unsigned char fill = 0x55;  // the value of every pixel of every mip level
    bytes picture;              // the full-size picture (width x height indexes); empty: `fill`
};

struct BspImage {
    bytes data;
    int64_t texture_lump = 0;             // offset of the texture lump in `data`
    std::vector<int64_t> header_offsets;  // offset of each present texture header in `data`
};

// A version-29 BSP image with the given textures in its texture lump. Other
// lumps hold a little filler so that the texture lump is not at a fixed place.
BspImage make_bsp(const std::vector<TextureDef>& textures, int32_t version = 29);

struct PakMember {
    std::string name;  // up to 56 bytes; 56 leaves the field without a NUL
    bytes data;
};

struct PakArchive {
    bytes data;
    std::vector<int64_t> member_offsets;  // filepos of each member
    int64_t directory = 0;                // dirofs
};

// A PAK archive holding the members in order, with its directory at the end.
PakArchive make_pak(const std::vector<PakMember>& members);

// A damaged archive: maps/a.bsp (wall1 64x64) with maps/b.bsp (wall1 32x32)
// lying inside its bytes, each listed in the directory.
PakArchive make_pak_with_member_inside_another();

// Little-endian patching for corruptions.
void put_le32(bytes& data, int64_t offset, int32_t value);
int32_t get_le32(const bytes& data, int64_t offset);

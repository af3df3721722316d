// Reading the texture directory of one BSP image: its header, the texture
// lump's count and offsets, and the 40-byte header of every present texture.
// Shared by the renamer and the clash scanner; nothing is printed here, each
// caller words the failures its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "mapfiles/formats.h"

// Where reading stopped; every value but texdir_ok is a failure of that step.
enum texdir_result {
    texdir_ok = 0,
    texdir_bsp_header,       // the 124-byte header could not be read
    texdir_bsp_version,      // the version is not 29
    texdir_texture_count,    // count unreadable, negative, or lump/offsets outside their bounds
    texdir_offsets_memory,   // no room for the offset block
    texdir_texture_offsets,  // the offset block could not be read
    texdir_headers_memory,   // no room for the header table
    texdir_texture_headers,  // a texture header could not be read or lies outside the lump
};

// A present texture: its header as read, and the absolute position it was
// read from, which is the only place it may ever be written back to.
struct TextureSlot {
    miptex_t tex;
    int64_t pos = 0;
};

// One slot per present texture: an absent one (offset -1) is only counted,
// so a lump of millions of absent offsets costs no more than its offsets.
struct TextureTable {
    std::unique_ptr<TextureSlot[]> slots;
    int32_t used = 0;    // present textures, in lump order
    int32_t absent = 0;  // offsets of -1
};

// Reads the BSP header of the image that starts at `bspofs` and accepts
// version 29 only.
texdir_result read_bsp_image_header(std::FILE* data, int32_t bspofs, dheader_t& header);

// The same header with any version, for a reader that tells the map families
// apart itself; texdir_bsp_header when it can not be read. A failed system
// call's errno value goes to `*error` when given (read_at's rule).
texdir_result read_any_bsp_image_header(std::FILE* data, int32_t bspofs, dheader_t& header, int* error = nullptr);

// Takes the distinct present texture headers of a directory one at a time,
// for a reader that keeps less of each than a TextureSlot.
class TextureHeaderSink {
public:
    TextureHeaderSink() = default;
    TextureHeaderSink(const TextureHeaderSink&) = delete;
    TextureHeaderSink& operator=(const TextureHeaderSink&) = delete;
    TextureHeaderSink(TextureHeaderSink&&) = delete;
    TextureHeaderSink& operator=(TextureHeaderSink&&) = delete;
    virtual ~TextureHeaderSink() = default;
    // Before the first header: the number of distinct headers that follow.
    // False when there is no room for them (texdir_headers_memory).
    virtual bool expect(int32_t distinct) = 0;
    virtual void take(const TextureSlot& slot) = 0;
};

// The present textures of a directory in lump order, each as the number of
// its header among those the sink took: offsets that name one header (a
// damaged or hostile lump may hold millions at one offset) share it. A
// vector, so that a reader can turn it into what it keeps per texture in
// place, with no second block of that size.
struct TextureOrder {
    std::vector<uint32_t> header;
    int32_t present = 0;
    // The distinct offsets in the lump of the headers, ascending: header i was read at distinct[i].
    std::unique_ptr<int32_t[]> distinct;
    int32_t distinct_count = 0;
};

// Reads the texture directory of an image whose header was accepted, with
// every check of read_texture_table, handing each distinct present header to
// `sink` once, in the order of its offset (so a header that many offsets
// name is read once), and counting the absent offsets in `absent`. What it
// holds beyond the sink is 4 bytes per offset and 4 per distinct header (the
// offsets are sorted in place, then read a second time to number them). On
// failure the sink holds what was read before it. `lump_bytes`, when given,
// holds the whole texture lump as the file holds it: what lies inside it is
// taken from there, not read again. A failed system call's errno value goes
// to `*error` when given (read_at's rule).
texdir_result read_texture_headers(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header,
                                   TextureHeaderSink& sink, TextureOrder& order, int32_t& absent,
                                   const unsigned char* lump_bytes = nullptr, int* error = nullptr);

// Reads the texture directory of an image whose header was accepted into
// `table`. The image is `bsplen` bytes long, or the whole file for a single
// BSP file (start 0, length 0). The texture lump must lie inside the image,
// the count with its offsets inside the lump, and every present header inside
// the lump, so no slot can ever point outside the lump. On failure `table`
// holds what was read before it.
texdir_result read_texture_table(std::FILE* data, int32_t bspofs, int32_t bsplen, const dheader_t& header,
                                 TextureTable& table);

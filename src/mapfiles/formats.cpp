/*
 * Decodes raw record bytes into structs and classifies files by name or signature. Integers are
 * read at fixed byte offsets, so struct padding plays no part. No decoder checks a length: the
 * caller must supply the record's full `size` bytes.
 */
#include "mapfiles/formats.h"

#include <cstring>

#include "base/names.h"
#include "mapfiles/le.h"

dheader_t decode_dheader(const unsigned char* bytes)
{
    dheader_t header;
    header.version = read_le32(bytes);
    // Entries are 8 bytes each after the 4-byte version: lump 2 has its offset at byte 20 and its
    // length at 24.
    for (int i = 0; i < header_lumps; ++i) {
        header.lumps[i].fileofs = read_le32(bytes + 4 + 8 * i);
        header.lumps[i].filelen = read_le32(bytes + 8 + 8 * i);
    }
    return header;
}

miptex_t decode_miptex(const unsigned char* bytes)
{
    miptex_t tex;
    // All 16 bytes are copied and no NUL is added, so readers of the name must bound its length.
    std::memcpy(tex.name, bytes, miptex_t::name_size);
    tex.width = read_le32u(bytes + 16);
    tex.height = read_le32u(bytes + 20);
    for (int i = 0; i < 4; ++i)
        tex.offsets[i] = read_le32u(bytes + 24 + 4 * i);
    return tex;
}

packheader_t decode_packheader(const unsigned char* bytes)
{
    packheader_t header;
    std::memcpy(header.id, bytes, 4);
    header.dirofs = read_le32(bytes + 4);
    header.dirlen = read_le32(bytes + 8);
    return header;
}

packfile_t decode_packfile(const unsigned char* bytes)
{
    packfile_t entry;
    std::memcpy(entry.name, bytes, packfile_t::name_size);
    entry.filepos = read_le32(bytes + 56);
    entry.filelen = read_le32(bytes + 60);
    return entry;
}

int chk_extension(const char* filename)
{
    const char* dot = std::strrchr(filename, '.');
    // A dot in a folder name is no extension: "a.pak/readme" gives ".pak/readme", which holds a
    // separator.
    if (!dot || std::strpbrk(dot, "/\\"))
        return type_unusable;
    if (names_equal(dot, ".pak"))
        return type_pak;
    if (names_equal(dot, ".bsp"))
        return type_bsp;
    return type_unusable;
}

int signature_type(const unsigned char* sig, int type)
{
    if (type == type_bsp && read_le32(sig) == bsp_version)
        return type_bsp;
    if (type == type_pak && std::memcmp(sig, "PACK", 4) == 0)
        return type_pak;
    return type_unusable;
}

const char* get_filename(const char* full)
{
    const char* name = full;
    for (const char* p = full; *p; ++p) {
        // A path that ends in a separator yields an empty name; the result points into `full`.
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

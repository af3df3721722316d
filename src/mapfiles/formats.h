// The on-disk records of BSP maps (version 29) and PAK archives, decoded and
// encoded field by field as little-endian integers, and the classification of
// target files by extension, signature and file name.
#pragma once

#include <cstdint>

constexpr int32_t bsp_version = 29;
// The larger-limit maps keep version 29's header and texture lump but carry a
// magic in place of the version: "BSP2", and the older "2PSB".
constexpr int32_t bsp2_version = int32_t('B' | 'S' << 8 | 'P' << 16 | '2' << 24);
constexpr int32_t bsp2psb_version = int32_t('2' | 'P' << 8 | 'S' << 16 | 'B' << 24);
constexpr int header_lumps = 15;
constexpr int lump_textures = 2;

struct lump_t {
    int32_t fileofs = 0;
    int32_t filelen = 0;
};

struct dheader_t {
    static constexpr int size = 4 + header_lumps * 8;  // 124 bytes
    int32_t version = 0;
    lump_t lumps[header_lumps];
};

// The texture lump starts with the count of its offsets; the offsets follow it.
constexpr int32_t miptex_absent = -1;  // dataofs value of a texture that is not there

struct miptex_s {
    static constexpr int size = 40;
    static constexpr int name_size = 16;
    char name[name_size] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offsets[4] = {};
};
using miptex_t = miptex_s;

struct packheader_t {
    static constexpr int size = 12;
    char id[4] = {};
    int32_t dirofs = 0;
    int32_t dirlen = 0;
};

struct packfile_t {
    static constexpr int size = 64;
    static constexpr int name_size = 56;
    char name[name_size] = {};
    int32_t filepos = 0;
    int32_t filelen = 0;
};

dheader_t decode_dheader(const unsigned char* bytes);
miptex_t decode_miptex(const unsigned char* bytes);
packheader_t decode_packheader(const unsigned char* bytes);
packfile_t decode_packfile(const unsigned char* bytes);

// File types.
constexpr int type_unusable = 0;
constexpr int type_bsp = 1;
constexpr int type_pak = 2;

// File type from the extension: 2 for ".pak", 1 for ".bsp" (any case), else 0.
int chk_extension(const char* filename);

// `type` when the first four bytes of a file are its signature (29 for a BSP
// file, "PACK" for an archive), else 0.
int signature_type(const unsigned char* sig, int type);

// The file-name part of a path: the text after the last "/" or "\".
const char* get_filename(const char* full);

// Reads the full-size pictures of one map's textures and hashes them. The
// pictures lie close together in the texture lump, so neighbours are read in
// one pass through a window of fixed size: a map costs a few reads however
// many textures it has, and no picture is held in memory after its hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "scan/model/picture_check.h"

// One picture to hash: `len` bytes at the absolute position `pos`. A picture
// lies inside a texture lump, whose length is a 32-bit value.
struct PictureSpan {
    int64_t pos = 0;
    uint32_t len = 0;
    uint32_t owner = 0;  // the caller's number for it
    uint64_t hash = 0;   // set by hash_pictures
    uint64_t check = 0;  // set by hash_pictures: the digest under its key
};

// The reading window, kept from one map to the next.
class PictureWindow {
public:
    static constexpr std::size_t size = 64 * 1024;
    unsigned char* data();

private:
    std::vector<unsigned char> bytes_;
};

// Sets the hash of every span, and its digest under `key`; the order of
// `spans` may change. False when a read failed: the file is shorter than its
// directories say, or the system failed (its errno value in `*error` when
// given, as read_at keeps it).
bool hash_pictures(std::FILE* data, std::vector<PictureSpan>& spans, PictureWindow& window, const PictureCheckKey& key,
                   int* error = nullptr);

// The same for spans that lie in `bytes`, which holds the file's bytes from
// `start` on: nothing is read.
void hash_held_pictures(const unsigned char* bytes, int64_t start, std::vector<PictureSpan>& spans,
                        const PictureCheckKey& key);

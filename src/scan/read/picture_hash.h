// A 64-bit hash of a texture's picture, fed in pieces of any length as the
// bytes arrive from the file; the same bytes give the same hash however they
// were cut. Pictures are compared by it: two different pictures give one
// hash only by chance (about 1 in 2^64 per pair).
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/model/picture_check.h"

class PictureHash {
public:
    void add(const unsigned char* data, std::size_t len);
    // add() here and check.add() of the same bytes, in one pass over them
    // where both stand at the start of a block: the two hashes' work
    // overlaps in the processor.
    void add_checked(const unsigned char* data, std::size_t len, PictureCheck& check);
    [[nodiscard]] uint64_t finish() const;

private:
    void take_stripe(const unsigned char* stripe);

    static constexpr std::size_t stripe_size = 32;  // four lanes of eight bytes
    uint64_t lanes_[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0ull, 0x61C8864E7A143579ull};
    unsigned char pending_[stripe_size] = {};
    std::size_t pending_len_ = 0;
    uint64_t total_ = 0;
};

// The hash of `len` bytes at once.
uint64_t picture_hash(const unsigned char* data, std::size_t len);

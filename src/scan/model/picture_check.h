// A second digest of a picture, keyed by a secret drawn for each run. The
// picture hash can be inverted, so a file can hold two pictures made to share
// it; a file can not be made for a key drawn after it was written, so two
// pictures with one hash are told apart by this digest. Two different
// pictures of one length give one digest with a chance of about 2^-55 per
// pair, whatever their bytes: the blocks of 1 KiB are hashed with two
// independent keys (NH, which multiplies pairs of key-offset words), and
// their results and the length form a polynomial at a secret point modulo
// 2^61 - 1. Used only for equality: nothing shown depends on the key.
#pragma once

#include <cstddef>
#include <cstdint>

class PictureCheckKey {
public:
    static constexpr std::size_t block_size = 1024;
    static constexpr std::size_t block_words = block_size / 4;
    // A key from the system's source of randomness.
    PictureCheckKey();
    // A key made from `seed`, for tests.
    explicit PictureCheckKey(uint64_t seed);

    uint32_t words[2][block_words];
    uint64_t point;  // in [1, 2^61 - 2]
    uint64_t mix;    // for tables keyed by values that a file chooses

private:
    void fill(uint64_t seed);
};

class PictureCheck {
public:
    explicit PictureCheck(const PictureCheckKey& key) : key_(key) {}
    void add(const unsigned char* data, std::size_t len);
    [[nodiscard]] uint64_t finish() const;

    // For a caller that reads whole blocks in one pass with another hash:
    // true when the next byte starts a block, and the taking of one block
    // whose two NH sums (per key lane, the sum over its word pairs of
    // (m0 + k0) * (m1 + k1), factors and sum wrapping) it computed itself.
    [[nodiscard]] bool at_block_start() const { return pending_len_ == 0; }
    [[nodiscard]] const PictureCheckKey& key() const { return key_; }
    void take_sums(const uint64_t sums[2]);

private:
    void take_block(const unsigned char* block, uint64_t& acc) const;

    const PictureCheckKey& key_;
    unsigned char pending_[PictureCheckKey::block_size] = {};
    std::size_t pending_len_ = 0;
    uint64_t total_ = 0;
    uint64_t acc_ = 0;
};

/*
 * Computes the keyed digest of a picture that arrives in pieces of any length. Bytes are gathered
 * into blocks, nh_sums reduces each block to two 64-bit sums, and the 32-bit halves of these are
 * the coefficients of a polynomial evaluated step by step at the key's secret point. finish pads
 * the last partial block and adds the length. A caller with its own sums uses take_sums instead of
 * add, but only at a block start.
 */
#include "scan/model/picture_check.h"

#include <cstring>
#include <random>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint64_t prime61 = (uint64_t(1) << 61) - 1;

// x modulo 2^61 - 1, for any x.
uint64_t fold61(uint64_t x)
{
    // As 2^61 is 1 here, the top three bits are simply added to the rest. That gives at most
    // prime61 + 7, so one subtraction is enough: 2^61 + 5 becomes 5 + 1 = 6.
    x = (x & prime61) + (x >> 61);
    return x >= prime61 ? x - prime61 : x;
}

// a * b modulo 2^61 - 1 for a, b below 2^61, in 64-bit halves (2^61 is 1, 2^64 is 8).
uint64_t multiply61(uint64_t a, uint64_t b)
{
    const uint64_t a1 = a >> 32;
    const uint64_t a0 = a & 0xFFFFFFFFu;
    const uint64_t b1 = b >> 32;
    const uint64_t b0 = b & 0xFFFFFFFFu;
    const uint64_t high = a1 * b1;              // below 2^58
    const uint64_t middle = a1 * b0 + a0 * b1;  // below 2^62
    const uint64_t low = a0 * b0;
    // The middle part stands for middle * 2^32: its bits from 29 up reach 2^61 and come down as
    // they are, the lower 29 are shifted up. Three terms below 2^61 and one below 2^33 can not
    // overflow 64 bits.
    return fold61(fold61(low) + (high << 3) + (middle >> 29) + ((middle & ((uint64_t(1) << 29) - 1)) << 32));
}

uint64_t splitmix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

PictureCheckKey::PictureCheckKey()
{
    std::random_device source;
    fill(uint64_t(source()) << 32 ^ source());
}

PictureCheckKey::PictureCheckKey(uint64_t seed)
{
    fill(seed);
}

void PictureCheckKey::fill(uint64_t seed)
{
    // The order of the draws is part of the key: changing it gives another key for the same seed.
    for (auto& lane : words) {
        for (uint32_t& word : lane)
            word = uint32_t(splitmix(seed));
    }
    // From 1 to prime61 - 2. At point 0 each step would wipe out everything before it.
    point = 1 + splitmix(seed) % (prime61 - 2);
    mix = splitmix(seed);
}

namespace {

// The two NH sums of one block: per key lane, the sum over word pairs of
// (m0 + k0) * (m1 + k1), each factor taken modulo 2^32, the sum modulo 2^64.
#if defined(__SSE2__)
void nh_sums(const unsigned char* block, const PictureCheckKey& key, uint64_t sums[2])
{
    // Four words at a time: after the key is added, the odd words shifted
    // down meet the even ones in one 32x32->64 multiply per pair.
    __m128i acc[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    for (std::size_t i = 0; i < PictureCheckKey::block_words; i += 4) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 4 * i));
        for (int lane = 0; lane < 2; ++lane) {
            const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&key.words[lane][i]));
            const __m128i t = _mm_add_epi32(m, k);
            acc[lane] = _mm_add_epi64(acc[lane], _mm_mul_epu32(t, _mm_srli_epi64(t, 32)));
        }
    }
    for (int lane = 0; lane < 2; ++lane) {
        uint64_t halves[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), acc[lane]);
        // Each half summed every other word pair; wrapping addition makes the order of no matter.
        sums[lane] = halves[0] + halves[1];
    }
}
#else
uint32_t load32(const unsigned char* p)
{
    // Built byte by byte, so the result does not depend on the machine's byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void nh_sums(const unsigned char* block, const PictureCheckKey& key, uint64_t sums[2])
{
    sums[0] = sums[1] = 0;
    for (std::size_t i = 0; i < PictureCheckKey::block_words; i += 2) {
        const uint32_t m0 = load32(block + 4 * i);
        const uint32_t m1 = load32(block + 4 * i + 4);
        for (int lane = 0; lane < 2; ++lane)
            sums[lane] += uint64_t(uint32_t(m0 + key.words[lane][i])) * uint32_t(m1 + key.words[lane][i + 1]);
    }
}
#endif

}  // namespace

// The running value is a parameter so that finish can go on from a copy.
void PictureCheck::take_block(const unsigned char* block, uint64_t& acc) const
{
    uint64_t sums[2];
    nh_sums(block, key_, sums);
    for (const uint64_t sum : sums) {
        acc = fold61(multiply61(acc, key_.point) + (sum >> 32));
        acc = fold61(multiply61(acc, key_.point) + (sum & 0xFFFFFFFFu));
    }
}

// Must follow the same steps as take_block. Pending bytes are not looked at here, so calling it
// inside a block would put the blocks out of order.
void PictureCheck::take_sums(const uint64_t sums[2])
{
    total_ += PictureCheckKey::block_size;
    for (int lane = 0; lane < 2; ++lane) {
        acc_ = fold61(multiply61(acc_, key_.point) + (sums[lane] >> 32));
        acc_ = fold61(multiply61(acc_, key_.point) + (sums[lane] & 0xFFFFFFFFu));
    }
}

void PictureCheck::add(const unsigned char* data, std::size_t len)
{
    constexpr std::size_t block = PictureCheckKey::block_size;
    total_ += len;
    if (pending_len_ > 0) {
        // With 100 bytes pending and 1500 added, 924 complete the block and the other 576 become
        // pending. A full block is taken at once, so fewer than block_size bytes are ever left
        // waiting.
        const std::size_t take = len < block - pending_len_ ? len : block - pending_len_;
        std::memcpy(pending_ + pending_len_, data, take);
        pending_len_ += take;
        data += take;
        len -= take;
        if (pending_len_ < block)
            return;
        take_block(pending_, acc_);
        pending_len_ = 0;
    }
    for (; len >= block; data += block, len -= block)
        take_block(data, acc_);
    std::memcpy(pending_, data, len);
    pending_len_ = len;
}

uint64_t PictureCheck::finish() const
{
    // Works on a copy, so more bytes may be added afterwards.
    uint64_t acc = acc_;
    if (pending_len_ > 0) {
        unsigned char last[PictureCheckKey::block_size] = {};
        std::memcpy(last, pending_, pending_len_);
        take_block(last, acc);
    }
    // The length last: a picture and the same with zeros after it differ.
    return fold61(multiply61(acc, key_.point) + fold61(total_));
}

/*
 * Computes a 64-bit hash over bytes that arrive in pieces. Full 32-byte stripes go straight into
 * the four lanes, and a shorter rest waits in pending_ for the next call, so the cuts between
 * calls do not affect the result. Between calls pending_len_ stays below 32. finish() mixes lanes,
 * length and rest without changing the state.
 */
#include "scan/read/picture_hash.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Four independent lanes keep the multiplier busy; the rounds and the final
// mix follow the well-tried xxHash64 construction.
constexpr uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t prime3 = 0x165667B19E3779F9ull;
constexpr uint64_t prime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t prime5 = 0x27D4EB2F165667C5ull;

uint64_t rotl(uint64_t x, int r)
{
    // r must lie in 1 to 63: with 0 the right shift would be by 64, which is undefined.
    return (x << r) | (x >> (64 - r));
}

// The little-endian word at `p`, through one load where the machine is little-endian.
uint64_t load64(const unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
#else
    // Starting at p[7] leaves p[0] in the lowest byte, so both branches give the same word and the
    // hash does not depend on the machine.
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
#endif
}

uint64_t lane_round(uint64_t lane, uint64_t word)
{
    return rotl(lane + word * prime2, 31) * prime1;
}

uint64_t merge(uint64_t hash, uint64_t lane)
{
    return (hash ^ lane_round(0, lane)) * prime1 + prime4;
}

}  // namespace

void PictureHash::take_stripe(const unsigned char* stripe)
{
    // Lane i takes bytes 8i to 8i + 7. total_ is left alone here, so the callers count the bytes.
    for (int i = 0; i < 4; ++i)
        lanes_[i] = lane_round(lanes_[i], load64(stripe + 8 * i));
}

void PictureHash::add(const unsigned char* data, std::size_t len)
{
    total_ += len;
    if (pending_len_ > 0) {
        // With 20 bytes pending and 50 new ones, 12 complete the stripe, 32 go in directly and 6
        // are kept.
        const std::size_t take = len < stripe_size - pending_len_ ? len : stripe_size - pending_len_;
        std::memcpy(pending_ + pending_len_, data, take);
        pending_len_ += take;
        data += take;
        len -= take;
        // Without this return the copy at the end would overwrite the start of pending_.
        if (pending_len_ < stripe_size)
            return;
        take_stripe(pending_);
        pending_len_ = 0;
    }
    for (; len >= stripe_size; data += stripe_size, len -= stripe_size)
        take_stripe(data);
    std::memcpy(pending_, data, len);
    pending_len_ = len;
}

void PictureHash::add_checked(const unsigned char* data, std::size_t len, PictureCheck& check)
{
#if defined(__SSE2__)
    constexpr std::size_t block = PictureCheckKey::block_size;
    // The loop below bypasses pending_, so bytes waiting in either hash would be taken out of
    // order.
    if (pending_len_ == 0 && check.at_block_start()) {
        const PictureCheckKey& key = check.key();
        for (; len >= block; data += block, len -= block) {
            // Per 32 bytes: one stripe of the four lanes, and the NH pairs
            // of both key lanes four words at a time (see PictureCheck).
            __m128i acc[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
            for (std::size_t at = 0; at < block; at += stripe_size) {
                take_stripe(data + at);
                for (std::size_t half = 0; half < stripe_size; half += 16) {
                    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + half));
                    const std::size_t word = (at + half) / 4;
                    for (int lane = 0; lane < 2; ++lane) {
                        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&key.words[lane][word]));
                        const __m128i t = _mm_add_epi32(m, k);
                        // The multiply uses only the low 32 bits of each 64-bit half, and the
                        // shift brings the odd word down there: (m0 + k0) * (m1 + k1) beside (m2 +
                        // k2) * (m3 + k3), the sums wrapping at 32 bits.
                        acc[lane] = _mm_add_epi64(acc[lane], _mm_mul_epu32(t, _mm_srli_epi64(t, 32)));
                    }
                }
            }
            uint64_t sums[2];
            for (int lane = 0; lane < 2; ++lane) {
                uint64_t halves[2];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), acc[lane]);
                sums[lane] = halves[0] + halves[1];
            }
            total_ += block;
            check.take_sums(sums);
        }
    }
#endif
    // Takes what the block loop left, or everything when it did not run; add() counts these bytes
    // itself.
    add(data, len);
    check.add(data, len);
}

uint64_t PictureHash::finish() const
{
    uint64_t hash = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
    for (const uint64_t lane : lanes_)
        hash = merge(hash, lane);
    hash += total_;
    std::size_t at = 0;
    // A rest of 20 bytes goes in as two words of eight, then four single bytes.
    for (; at + 8 <= pending_len_; at += 8)
        hash = rotl(hash ^ lane_round(0, load64(pending_ + at)), 27) * prime1 + prime4;
    for (; at < pending_len_; ++at)
        hash = rotl(hash ^ (pending_[at] * prime5), 11) * prime1;
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

uint64_t picture_hash(const unsigned char* data, std::size_t len)
{
    PictureHash hash;
    hash.add(data, len);
    return hash.finish();
}

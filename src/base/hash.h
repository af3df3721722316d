// The 64-bit FNV-1a hash that the in-memory tables of both programs use: fast
// on the short keys they hold (names of at most 16 bytes, a few numbers).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t fnv_offset_basis = 0xCBF29CE484222325ull;  // the hash of no bytes
constexpr uint64_t fnv_prime = 0x100000001B3ull;

// `hash` continued by one byte.
constexpr uint64_t fnv_step(uint64_t hash, unsigned char byte)
{
    return (hash ^ byte) * fnv_prime;
}

// `hash` continued by `len` bytes.
inline uint64_t fnv_bytes(uint64_t hash, const void* data, std::size_t len)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < len; ++i)
        hash = fnv_step(hash, bytes[i]);
    return hash;
}

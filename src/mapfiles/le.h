// Little-endian field access and overflow-free range checks for the on-disk records.
#pragma once

#include <cstdint>

inline int32_t read_le32(const unsigned char* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

inline uint32_t read_le32u(const unsigned char* p)
{
    return static_cast<uint32_t>(read_le32(p));
}

inline void write_le32(unsigned char* p, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// True when [ofs, ofs + len) lies inside [0, size).
inline bool fits(int64_t ofs, int64_t len, int64_t size)
{
    return ofs >= 0 && len >= 0 && ofs <= size && len <= size - ofs;
}

// Big-endian fields of stored and transmitted formats: operations tables,
// remote requests, dictionary records. A 16-bit field read as a number is
// sign-extended; 24-bit fields are code-area offsets and are unsigned.
// These are the only accessors of such fields; every layout names its
// offsets and reads them through here.
#pragma once

#include <cstdint>

namespace quo {

inline int32_t get_be32(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) |
                                uint32_t(b[3]));
}

inline uint32_t get_ube32(const void* p) { return static_cast<uint32_t>(get_be32(p)); }

inline void put_be32(void* p, int32_t value)
{
    auto* b = static_cast<uint8_t*>(p);
    const auto v = static_cast<uint32_t>(value);
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}

inline int16_t get_be16(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<int16_t>((uint16_t(b[0]) << 8) | uint16_t(b[1]));
}

inline uint16_t get_ube16(const void* p) { return static_cast<uint16_t>(get_be16(p)); }

inline void put_be16(void* p, int value)
{
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(unsigned(value) >> 8);
    b[1] = uint8_t(value);
}

inline uint32_t get_be24(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | uint32_t(b[2]);
}

inline void put_be24(void* p, uint32_t value)
{
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(value >> 16);
    b[1] = uint8_t(value >> 8);
    b[2] = uint8_t(value);
}

}  // namespace quo

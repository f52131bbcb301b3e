// Reading and writing the fields of operations-table records. Every record
// of an operations table is addressed by its offset from the start of the
// code area; its fields are big-endian and are named in the layout headers
// beside this one (header.h, ops.h, records.h). These helpers take a record
// pointer and a named field offset, so that a field is always read as
// rec + field_name and never by a bare number.
#pragma once

#include "base/bytes.h"

#include <cstdint>

namespace quo {

// Bit 23 of a 24-bit operand marks an expression: the low 23 bits are then
// the offset of the operation chain that gives the value.
inline constexpr uint32_t operand_expr_bit = 0x800000;
inline constexpr uint32_t operand_value_mask = 0x7FFFFF;

inline uint8_t u8_at(const void* rec, int field) { return static_cast<const uint8_t*>(rec)[field]; }
inline uint16_t u16_at(const void* rec, int field) { return get_ube16(static_cast<const uint8_t*>(rec) + field); }
inline int16_t s16_at(const void* rec, int field) { return get_be16(static_cast<const uint8_t*>(rec) + field); }
inline uint32_t u24_at(const void* rec, int field) { return get_be24(static_cast<const uint8_t*>(rec) + field); }
inline uint32_t u32_at(const void* rec, int field) { return get_ube32(static_cast<const uint8_t*>(rec) + field); }

inline void set_u8(void* rec, int field, unsigned v) { static_cast<uint8_t*>(rec)[field] = uint8_t(v); }
inline void set_u16(void* rec, int field, int v) { put_be16(static_cast<uint8_t*>(rec) + field, v); }
inline void set_u24(void* rec, int field, uint32_t v) { put_be24(static_cast<uint8_t*>(rec) + field, v); }
inline void set_u32(void* rec, int field, uint32_t v) { put_be32(static_cast<uint8_t*>(rec) + field, int32_t(v)); }

}  // namespace quo

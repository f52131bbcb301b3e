// Type words: the 16-bit description of every field, record buffer and
// stack value (beside its kind letter). A type word with any bit of 0x7800
// set is numeric: bits 0-4 hold the decimals, bits 5-9 the integer digits,
// 0x0400 marks a signed type and one of the storage-kind bits says how the
// number is stored (base/values/storage.h converts them). Any other type
// word is a text length.
#pragma once

#include <cstdint>

namespace quo {

inline constexpr uint16_t tw_decimals_mask = 0x001F;
inline constexpr uint16_t tw_signed = 0x0400;
inline constexpr uint16_t tw_decimal = 0x0800;
inline constexpr uint16_t tw_text_digits = 0x1000;
inline constexpr uint16_t tw_integer = 0x2000;
inline constexpr uint16_t tw_float = 0x4000;
inline constexpr uint16_t tw_numeric = 0x7800;
// The type word of a number on the operations stack, whatever its stored form.
inline constexpr uint16_t tw_stack_number = 0x4000;

inline bool is_numeric_type(uint16_t tw) { return (tw & tw_numeric) != 0; }
inline int type_decimals(uint16_t tw) { return tw & tw_decimals_mask; }
inline int type_digits(uint16_t tw) { return (tw >> 5) & 0x1F; }
inline constexpr uint16_t make_type_word(uint16_t kind, int digits, int decimals, bool is_signed = false)
{
    return uint16_t(kind | (is_signed ? tw_signed : 0) | ((digits & 0x1F) << 5) | (decimals & 0x1F));
}

}  // namespace quo

// Numeric storage formats and the collation.
//
// Every field, record buffer and stack value is described by a type word
// (base/type_word.h) and a kind letter. A number is stored in one of four
// forms: integer (big-endian in records, native where a caller hands over
// native variables), text digits, float (always native) and decimal (the
// C-ISAM DECIMAL layout). These routines convert between a stored number
// and a double; the data layer, the executor and the built-in functions all
// go through them.
#pragma once

#include "base/helpers.h"
#include "base/type_word.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <cstdint>
#include <string>

namespace quo {

// Stored length in bytes of a value of the type word.
inline uint32_t type_length(uint16_t tw)
{
    if (!is_numeric_type(tw)) return tw;
    const int d = type_digits(tw) + type_decimals(tw);
    if (tw & tw_integer) return d <= 4 ? 2 : d <= 8 ? 4 : d <= 13 ? 6 : 8;
    if (tw & tw_text_digits) return uint32_t(d);
    if (tw & tw_float) return d <= 6 ? 4 : 8;
    return uint32_t((type_digits(tw) + 1) / 2 + (type_decimals(tw) + 1) / 2 + 1);
}

// Stored integers (type words with tw_integer): the whole number of
// type_length bytes, scaled by the decimals. These are the rules every
// load and store of such a field follows; the executor's fast forms call
// them directly.
inline constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                           1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                           1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};

// The raw big-endian integer of 2, 4, 6 or 8 bytes, and its writing (the
// low len bytes of raw), each one load or store and a byte swap. The
// handlers of the regions' large run loop write through the always
// inline form: GCC would otherwise call it there, which costs more than
// the work.
namespace detail {
template <uint32_t n>
inline uint64_t read_be(const uint8_t* p)
{
    uint64_t v = 0;
    std::memcpy(reinterpret_cast<uint8_t*>(&v) + (8 - n), p, n);
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}
template <uint32_t n>
inline void write_be(uint64_t raw, uint8_t* p)
{
    const uint64_t v = std::endian::native == std::endian::little ? __builtin_bswap64(raw) : raw;
    std::memcpy(p, reinterpret_cast<const uint8_t*>(&v) + (8 - n), n);
}
}  // namespace detail

inline uint64_t read_be_integer(const uint8_t* p, uint32_t len)
{
    switch (len) {
    case 2: return detail::read_be<2>(p);
    case 4: return detail::read_be<4>(p);
    case 6: return detail::read_be<6>(p);
    default: return detail::read_be<8>(p);
    }
}

[[gnu::always_inline]] inline void write_be_integer_inline(uint64_t raw, uint8_t* p, uint32_t len)
{
    switch (len) {
    case 2: return detail::write_be<2>(raw, p);
    case 4: return detail::write_be<4>(raw, p);
    case 6: return detail::write_be<6>(raw, p);
    default: return detail::write_be<8>(raw, p);
    }
}

inline void write_be_integer(uint64_t raw, uint8_t* p, uint32_t len) { write_be_integer_inline(raw, p, len); }

// The value of a raw stored integer: sign-extended by its length when the
// type is signed (stored_integer_whole), and divided by 10 to the decimals
// (a whole number is not divided by 1).
inline int64_t stored_integer_whole(uint64_t raw, uint32_t len, uint16_t tw)
{
    const bool is_signed = (tw & tw_signed) != 0;
    switch (len) {
    case 2: return is_signed ? int64_t(int16_t(raw)) : int64_t(uint16_t(raw));
    case 4: return is_signed ? int64_t(int32_t(raw)) : int64_t(uint32_t(raw));
    case 6: return (is_signed && (raw & 0x800000000000ULL)) ? int64_t(raw | 0xFFFF000000000000ULL) : int64_t(raw);
    default: return int64_t(raw);
    }
}

inline double stored_integer_value(uint64_t raw, uint32_t len, uint16_t tw)
{
    const int64_t v = stored_integer_whole(raw, len, tw);
    const int decimals = type_decimals(tw);
    return decimals ? double(v) / powers_of_ten[decimals] : double(v);
}

// The raw stored integer of a value: NaN stores 0, a negative value into
// an unsigned type its magnitude; the magnitude is scaled and rounded
// (round_magnitude), signed as the type allows and truncated to 64 bits
// (a magnitude of 2^64 or more becomes 0).
inline uint64_t stored_integer_of(double value, uint16_t tw)
{
    if (value != value) value = 0;
    if (value < 0 && !(tw & tw_signed)) value = -value;
    const double m = round_magnitude(std::fabs(value) * powers_of_ten[type_decimals(tw)]);
    if (!(m < 18446744073709551616.0)) return 0;
    const uint64_t u = uint64_t(m);
    return (value < 0 && (tw & tw_signed)) ? ~u + 1 : u;
}

// Stored number -> double. load_field_number and load_value_number read
// integers big-endian; load_native_number reads them in native order.
void load_field_number(const void* data, uint16_t tw, double* value);
void load_value_number(const void* data, uint16_t tw, double* value);
void load_native_number(const void* data, uint16_t tw, double* value);

// double -> stored number, writing exactly type_length(tw) bytes.
void store_field_number(double value, uint16_t tw, void* data);
void store_value_number(double value, uint16_t tw, void* data);
void store_native_number(double value, uint16_t tw, void* data);

// The largest and smallest value of a type (key ranges, SELECT bounds).
void set_high_value(void* data, uint16_t tw, char kind);
void set_low_value(void* data, uint16_t tw);

// Initial contents of an array of fields: blanks for kind A, '0' characters
// for Z, floating zeros for F, NUL bytes otherwise. 1 for A, Z and F.
int init_field(void* data, uint16_t tw, char kind, int occurs);

// Collation. The sort-order state is -1 until load_sortorder has run, 0
// when no collation is in force, else the number of used order entries.
struct collation_state {
    int16_t state = -1;
    uint8_t classes[256] = {};
    uint8_t weights[256] = {};
    uint8_t order[256] = {};
    std::string lib_dir;  // directory of the "sortorder" file; empty: the shared lib directory
};
collation_state& collation();
void reset_collation();
// Reads <lib dir>/sortorder once (state -1 only).
void load_sortorder();
// Texts compared through the collation (byte-wise when none is in force);
// a negative length means up to the terminating NUL.
int collate_compare(const char* a, int alen, const char* b, int blen);
// Two keys of n bytes: a text type through the collation when one is in
// force, anything else byte-wise.
int compare_keys(const void* a, const void* b, int n, uint16_t tw);

}  // namespace quo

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

#include "base/type_word.h"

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

// The ORDER BY keys' comparison and their leading part as a number.
#include "query/sort_keys.h"

#include <algorithm>
#include <cstring>

#include "base/values/stack.h"
#include "base/values/storage.h"

namespace quo {

int compare_sort_keys(const uint8_t* a, const uint8_t* b, const sort_key_columns& keys)
{
    for (const sort_key_column& k : keys.columns) {
        int r;
        if (is_numeric_type(k.type)) {
            double x, y;
            load_field_number(a, k.type, &x);
            load_field_number(b, k.type, &y);
            r = compare_numbers(x, y);
        } else {
            const char* x = reinterpret_cast<const char*>(a);
            const char* y = reinterpret_cast<const char*>(b);
            r = keys.collated ? collate_compare(x, k.size, y, k.size) : compare_text(x, k.size, y, k.size);
        }
        if (r)
            return k.descending ? -r : r;
        a += k.size;
        b += k.size;
    }
    return 0;
}

bool sort_keys_have_prefix(const sort_key_columns& keys)
{
    if (keys.columns.empty())
        return false;
    const sort_key_column& k = keys.columns.front();
    if (is_numeric_type(k.type))
        return (k.type & tw_integer) && type_decimals(k.type) <= 7;
    return !keys.collated;
}

// Texts: the first eight bytes, blanks from a NUL on (and past the end),
// in the order compare_text gives, which ends a text at its NUL and takes
// trailing blanks as no characters. It does not order a control character
// as a byte among the others, so a text with one there is not placed.
// Numbers stored as integers: their whole stored value, sign bit turned so
// that it orders as unsigned. Below 2^50 with at most 7 decimals two
// different values lie at least 10^-7 apart as doubles too, beyond the
// tolerance of compare_numbers, so equal numbers are equal values.
//
// Texts that share their first bytes compare as what follows them does,
// unless a NUL among those bytes ends them all (then they are all equal):
// the eight bytes are taken after the shared ones, up to the first NUL.
bool sort_key_prefix(const uint8_t* key, uint64_t* prefix, const sort_key_columns& keys, int head)
{
    const sort_key_column& k = keys.columns.front();
    uint64_t p = 0;
    if (is_numeric_type(k.type)) {
        const uint32_t length = type_length(k.type);
        const int64_t v = stored_integer_whole(read_be_integer(key, length), length, k.type);
        constexpr int64_t limit = int64_t(1) << 50;
        if (v >= limit || v <= -limit)
            return false;
        p = static_cast<uint64_t>(v) ^ (uint64_t(1) << 63);
    } else {
        int skip = std::clamp(head, 0, k.size);
        if (const void* nul = std::memchr(key, 0, size_t(skip)))
            skip = int(static_cast<const uint8_t*>(nul) - key);
        key += skip;
        const int n = std::min(k.size - skip, 8);
        int i = 0;
        for (; i < n && key[i] != 0; ++i) {
            if (key[i] < ' ')
                return false;
            p = p << 8 | key[i];
        }
        for (; i < 8; ++i)
            p = p << 8 | uint8_t(' ');
    }
    *prefix = k.descending ? ~p : p;
    return true;
}

}  // namespace quo

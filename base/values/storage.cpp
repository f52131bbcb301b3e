#include "base/values/storage.h"

#include "base/bytes.h"
#include "base/helpers.h"
#include "base/locale.h"
#include "base/values/stack.h"
#include "base/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace quo {

namespace {

// Digits read most significant first into a whole number: exact in 64 bits
// as long as they fit, so that the one rounding to a double comes at the
// end (adding digit by digit in a double loses the last digits of an
// 18-digit number).
struct digit_reader {
    uint64_t whole = 0;
    double wide = 0;  // once the digits no longer fit 64 bits
    bool too_wide = false;
    void add(unsigned digit, unsigned base)
    {
        if (!too_wide && whole <= (UINT64_MAX - digit) / base) {
            whole = whole * base + digit;
            return;
        }
        if (!too_wide) wide = double(whole);
        too_wide = true;
        wide = wide * base + digit;
    }
    double value() const { return too_wide ? wide : double(whole); }
};

// A stored integer of 2, 4, 6 or 8 bytes (the lengths of type_length),
// big-endian in records, least significant byte first in native variables.
uint64_t read_integer(const uint8_t* p, uint32_t len, bool big_endian)
{
    if (big_endian) return read_be_integer(p, len);
    uint64_t raw = 0;
    for (uint32_t i = len < 8 ? len : 8; i-- > 0;) raw = raw << 8 | p[i];
    return raw;
}

void write_integer(uint64_t raw, uint8_t* p, uint32_t len, bool big_endian)
{
    if (big_endian) return write_be_integer(raw, p, len);
    for (uint32_t i = 0; i < len && i < 8; ++i) p[i] = uint8_t(raw >> (8 * i));
}

void load_number(const uint8_t* p, uint16_t tw, double* value, bool big_endian)
{
    const uint32_t len = type_length(tw);
    if (tw & tw_integer) {
        *value = stored_integer_value(read_integer(p, len, big_endian), len, tw);
    } else if (tw & tw_text_digits) {
        // Most significant first, each digit in the low 4 bits; a leading
        // '-' or an over-punched last character (bits 0xC0) makes a signed
        // value negative.
        uint32_t i = 0;
        bool negative = false;
        if (len > 0 && p[0] == '-') {
            negative = (tw & tw_signed) != 0;
            i = 1;
        }
        digit_reader r;
        for (; i < len; ++i) r.add(p[i] & 0x0F, 10);
        if ((tw & tw_signed) && len > 0 && (p[len - 1] & 0xC0)) negative = true;
        const double v = r.value() / powers_of_ten[type_decimals(tw)];
        *value = negative ? -v : v;
    } else if (tw & tw_float) {
        if (len == 4) {
            float f;
            std::memcpy(&f, p, 4);
            *value = f;
        } else {
            std::memcpy(value, p, 8);
        }
    } else if (tw & tw_decimal) {
        // C-ISAM DECIMAL: byte 0 sign and base-100 exponent, then base-100
        // digits. A first byte of 0 is the empty (null) value and reads as 0.
        const uint32_t n = len - 1;
        if (p[0] == 0) {
            *value = 0;
            return;
        }
        const bool positive = (p[0] & 0x80) != 0;
        const int exponent = positive ? p[0] - 0xC0 : 63 - p[0];
        digit_reader r;
        for (uint32_t i = 1; i <= n; ++i) r.add(positive ? p[i] : 99 - p[i], 100);
        double v = r.value();
        const int shift = 2 * (int(n) - exponent);  // decimal places of the digits read
        if (shift > 0 && shift < int(std::size(powers_of_ten))) {
            v /= powers_of_ten[shift];
        } else {
            for (int k = int(n) - exponent; k > 0; --k) v /= 100;
        }
        *value = positive ? v : -v;
    } else {
        *value = 0;
    }
}

// 100 to the power k: exact from the table from 1 to 10^22, the last power
// of ten a double holds exactly; pow beyond (a negative k among them).
inline double hundred_to(int k) { return k >= 0 && k <= 11 ? powers_of_ten[2 * k] : std::pow(100.0, k); }

void store_number(double value, uint16_t tw, uint8_t* p, bool big_endian)
{
    const uint32_t len = type_length(tw);
    if (std::isnan(value)) value = 0;  // no stored form holds it
    if (value < 0 && !(tw & tw_signed)) value = -value;
    if (tw & tw_integer) {
        write_integer(stored_integer_of(value, tw), p, len, big_endian);
    } else if (tw & tw_text_digits) {
        const double m = round_magnitude(std::fabs(value) * powers_of_ten[type_decimals(tw)]);
        uint64_t raw = m < 18446744073709551616.0 ? uint64_t(m) : 0;
        for (uint32_t i = len; i-- > 0;) {
            p[i] = uint8_t('0' + raw % 10);
            raw /= 10;
        }
        // A negative value carries its sign in the zone of the last digit.
        if (value < 0 && len > 0) p[len - 1] = uint8_t(0xF0 | (p[len - 1] & 0x0F));
    } else if (tw & tw_float) {
        if (len == 4) {
            const float f = float(value);
            std::memcpy(p, &f, 4);
        } else {
            std::memcpy(p, &value, 8);
        }
    } else if (tw & tw_decimal) {
        const uint32_t n = len - 1;
        const double m = std::fabs(value);
        int e = 0;
        for (double t = m; t >= 1.0 && e < 40; t /= 10) ++e;
        int x = (e + 1) / 2;
        double big = 0;
        if (x <= int(n)) {
            big = round_magnitude(m * hundred_to(int(n) - x));
            if (big >= hundred_to(int(n))) {
                ++x;
                big = round_magnitude(m * hundred_to(int(n) - x));
            }
        }
        if (x > int(n)) {
            p[0] = 0xC0;
            std::memset(p + 1, 0, n);
            return;
        }
        const bool negative = value < 0;
        // Below 2^53 the whole number's base-100 digits are those of its
        // integer: floor(big / 100) of such a double is its exact quotient.
        uint32_t i = n;
        if (big < 9007199254740992.0) {
            for (uint64_t whole = uint64_t(big); i >= 1; --i) {
                const int digit = int(whole % 100);
                whole /= 100;
                p[i] = uint8_t(negative ? 99 - digit : digit);
            }
        }
        for (; i >= 1; --i) {
            const int digit = int(std::fmod(big, 100.0));
            big = std::floor(big / 100);
            p[i] = uint8_t(negative ? 99 - digit : digit);
        }
        p[0] = uint8_t(negative ? 63 - x : 0xC0 + x);
    }
}

collation_state the_collation;

}  // namespace

void load_field_number(const void* data, uint16_t tw, double* value)
{
    load_number(static_cast<const uint8_t*>(data), tw, value, true);
}
void load_value_number(const void* data, uint16_t tw, double* value) { load_field_number(data, tw, value); }
void load_native_number(const void* data, uint16_t tw, double* value)
{
    load_number(static_cast<const uint8_t*>(data), tw, value, false);
}

void store_field_number(double value, uint16_t tw, void* data)
{
    store_number(value, tw, static_cast<uint8_t*>(data), true);
}
void store_value_number(double value, uint16_t tw, void* data) { store_field_number(value, tw, data); }
void store_native_number(double value, uint16_t tw, void* data)
{
    store_number(value, tw, static_cast<uint8_t*>(data), false);
}

namespace {
double type_extreme(uint16_t tw)
{
    int n = type_digits(tw) + type_decimals(tw);
    if (n > 18) n = 18;
    if ((tw & tw_integer) && n <= 3) n = 4;
    return (std::pow(10.0, n) - 1) / powers_of_ten[type_decimals(tw)];
}
}  // namespace

void set_high_value(void* data, uint16_t tw, char kind)
{
    if (!is_numeric_type(tw)) {
        std::memset(data, 0xFF, tw);
        return;
    }
    double v;
    if (kind == 'D')
        v = 65535;
    else if (kind == 'J' || kind == 'L' || kind == 'T')
        v = 4294967295.0;
    else
        v = type_extreme(tw);
    store_value_number(v, tw, data);
}

void set_low_value(void* data, uint16_t tw)
{
    if (!is_numeric_type(tw)) {
        std::memset(data, 0, tw);
        return;
    }
    store_value_number((tw & tw_signed) ? -type_extreme(tw) : 0.0, tw, data);
}

int init_field(void* data, uint16_t tw, char kind, int occurs)
{
    const size_t size = size_t(type_length(tw)) * size_t(occurs < 1 ? 1 : occurs);
    switch (kind) {
    case 'A': std::memset(data, ' ', size); return 1;
    case 'Z': std::memset(data, '0', size); return 1;
    case 'F': std::memset(data, 0, size); return 1;  // IEEE zeros of 4 or 8 bytes are all-zero
    default: std::memset(data, 0, size); return 0;
    }
}

collation_state& collation() { return the_collation; }
void reset_collation() { the_collation = collation_state(); }

void load_sortorder()
{
    collation_state& c = the_collation;
    if (c.state != -1) return;
    c.state = 0;
    const std::string dir = c.lib_dir.empty() ? found_roots().shared_lib : c.lib_dir;
    if (dir.empty()) return;
    FILE* f = std::fopen((dir + "sortorder").c_str(), "rb");
    if (!f) return;
    uint8_t tables[768];
    const size_t got = std::fread(tables, 1, sizeof tables, f);
    std::fclose(f);
    if (got != sizeof tables) return;
    std::memcpy(c.classes, tables, 256);
    std::memcpy(c.weights, tables + 256, 256);
    std::memcpy(c.order, tables + 512, 256);
    c.classes[0] = c.weights[0] = c.order[0] = 0;
    bool identity = true;
    for (int i = 1; i < 256 && identity; ++i) identity = c.weights[i] == i;
    if (identity) return;
    int used = 256;
    while (used > 0 && c.order[used - 1] <= 32) c.order[--used] = 0;
    c.state = int16_t(used);
    if (locale().highest_char == '~' && used > 0) locale().highest_char = char(c.order[used - 1]);
}

int collate_compare(const char* a, int alen, const char* b, int blen)
{
    collation_state& c = the_collation;
    if (c.state == -1) load_sortorder();
    if (alen < 0) alen = int(std::strlen(a));
    if (blen < 0) blen = int(std::strlen(b));
    if (c.state == 0) return compare_text(a, alen, b, blen);
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    int tie = 0;
    while (alen > 0 && blen > 0 && *pa != 0) {
        if (c.classes[*pa] != c.classes[*pb]) break;
        if (tie == 0 && c.weights[*pa] != c.weights[*pb]) tie = c.weights[*pa] < c.weights[*pb] ? -1 : 1;
        ++pa, ++pb, --alen, --blen;
    }
    if (alen > 0 && *pa == 0) alen = 0;
    if (blen > 0 && *pb == 0) blen = 0;
    if (alen > 0 && blen > 0) return int(c.weights[*pa]) - int(c.weights[*pb]);
    const uint8_t blank = c.weights[' '];
    for (; alen > 0 && *pa; ++pa, --alen)
        if (c.weights[*pa] > blank) return 1;
    for (; blen > 0 && *pb; ++pb, --blen)
        if (c.weights[*pb] > blank) return -1;
    return tie;
}

int compare_keys(const void* a, const void* b, int n, uint16_t tw)
{
    if (!is_numeric_type(tw)) {
        if (the_collation.state == -1) load_sortorder();
        if (the_collation.state > 0)
            return collate_compare(static_cast<const char*>(a), n, static_cast<const char*>(b), n);
    }
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    for (int i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return int(pa[i]) - int(pb[i]);
    return 0;
}

}  // namespace quo

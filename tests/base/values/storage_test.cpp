/*
 * Pins the stored form of field values byte by byte: a type word names the storage kind, digits,
 * decimals and sign, type_length gives the bytes it takes, and the store and load functions turn a
 * double into those bytes and back. Two helpers do this round trip in a buffer sized by
 * type_length. Field numbers keep integers high byte first, native ones in the machine's order.
 * The last test writes sort order files and leaves the collation reset, as it is state shared with
 * other tests.
 */
#include "base/values/storage.h"

#include "base/helpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace quo;

namespace {

std::vector<uint8_t> stored(double v, uint16_t tw)
{
    std::vector<uint8_t> b(type_length(tw));
    store_field_number(v, tw, b.data());
    return b;
}

double loaded(const std::vector<uint8_t>& b, uint16_t tw)
{
    double v;
    load_field_number(b.data(), tw, &v);
    return v;
}

}  // namespace

TEST(Storage, TypeLengthsByStorageKind)
{
    // Integer storage follows the total of digits: 4 take 2 bytes, 8 take 4, 13 take 6 and 18 take
    // 8. A decimal has an exponent byte and a byte for two digits on either side of the point, so
    // 5 and 2 digits take 1 + 3 + 1 = 5. A bare 40 is the length of a text.
    struct row {
        uint16_t tw;
        uint32_t length;
    } rows[] = {
        {make_type_word(tw_integer, 4, 0), 2},  {make_type_word(tw_integer, 5, 3), 4},
        {make_type_word(tw_integer, 10, 3), 6}, {make_type_word(tw_integer, 14, 4), 8},
        {make_type_word(tw_text_digits, 5, 2), 7}, {make_type_word(tw_float, 3, 3), 4},
        {make_type_word(tw_float, 14, 4), 8},   {make_type_word(tw_decimal, 5, 2), 5},
        {make_type_word(tw_decimal, 3, 2), 4},  {40, 40},
    };
    for (const row& r : rows) EXPECT_EQ(type_length(r.tw), r.length) << std::hex << r.tw;
}

TEST(Storage, ConversionsKeepToTheTypesLengthWhateverItsBits)
{
    // A type word read from a table may carry several storage bits; the
    // stored form is the one type_length measures, so a store never writes
    // past that length, NaN included.
    for (uint16_t kinds = 0x0800; kinds <= 0x7800; kinds = uint16_t(kinds + 0x0800)) {
        for (int digits : {0, 2, 9, 20}) {
            // The loop runs through the 15 combinations of the four storage bits from 0x0800 to
            // 0x4000; the digits go in from bit 5 up and the decimals below them.
            const uint16_t tw = uint16_t(kinds | tw_signed | (digits << 5) | 2);
            const uint32_t length = type_length(tw);
            for (double v : {12.5, -3.0, 1e30, std::nan("")}) {
                // Eight spare bytes of 0xAB follow the field. The first of them still holding 0xAB
                // shows that neither store ran on past the length.
                std::vector<uint8_t> place(length + 8, 0xAB);
                store_field_number(v, tw, place.data());
                store_native_number(v, tw, place.data());
                EXPECT_EQ(place[length], 0xAB) << std::hex << tw << " " << v;
                double back = 0;
                load_field_number(place.data(), tw, &back);
            }
        }
    }
    // Text digits before float: 0x5040 is two text digits.
    std::vector<uint8_t> two(4, 0xAB);
    store_field_number(42, uint16_t(tw_text_digits | tw_float | (2 << 5)), two.data());
    EXPECT_EQ(std::string(two.begin(), two.begin() + 2), "42");
    EXPECT_EQ(two[2], 0xAB);
}

TEST(Storage, IntegersRoundAtTheSystemsThreshold)
{
    // -1.235 with two decimals is scaled to -123.5 and rounds away from zero to -124, which is
    // 0xFF84 in two bytes.
    const uint16_t s2d2 = make_type_word(tw_integer, 2, 2, true);
    const std::vector<uint8_t> b = stored(-1.235, s2d2);
    EXPECT_EQ(b, (std::vector<uint8_t>{0xFF, 0x84}));  // -124
    EXPECT_DOUBLE_EQ(loaded(b, s2d2), -1.24);

    const uint16_t i4 = make_type_word(tw_integer, 4, 0);
    // A fraction of 0.49999998 or more rounds up, anything less is cut.
    EXPECT_EQ(loaded(stored(2.49999999, i4), i4), 3);
    EXPECT_EQ(loaded(stored(2.49999998, i4), i4), 3);
    EXPECT_EQ(loaded(stored(2.4999999, i4), i4), 2);
    EXPECT_EQ(loaded(stored(2.4999997, i4), i4), 2);
    // An unsigned field keeps the magnitude; a short field its low bytes.
    EXPECT_EQ(loaded(stored(-7, i4), i4), 7);
    // 70000 is 0x11170; two bytes keep 0x1170.
    EXPECT_EQ(stored(70000, i4), (std::vector<uint8_t>{0x11, 0x70}));
    // Six-byte fields are sign-extended from their top bit when signed.
    const uint16_t s6 = make_type_word(tw_integer, 12, 0, true);
    EXPECT_EQ(loaded(stored(-123456789012.0, s6), s6), -123456789012.0);
    // Native order for values handed over in machine variables.
    uint8_t n[4];
    store_native_number(258, make_type_word(tw_integer, 6, 0), n);
    EXPECT_EQ(n[0], 2);
    double v;
    load_native_number(n, make_type_word(tw_integer, 6, 0), &v);
    EXPECT_EQ(v, 258);
}

TEST(Storage, IntegersOfEveryLengthInBothByteOrders)
{
    // The stored integer is the value without its point: -1.5 with 4 decimals is -15000, whose low
    // bytes are 0xC5 0x68 with 0xFF in front.
    const struct {
        uint16_t tw;
        double value;
        std::vector<uint8_t> big_endian;
    } rows[] = {
        {make_type_word(tw_integer, 4, 0), 4660, {0x12, 0x34}},
        {make_type_word(tw_integer, 8, 0), 305419896, {0x12, 0x34, 0x56, 0x78}},
        {make_type_word(tw_integer, 12, 0, true), -2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {make_type_word(tw_integer, 12, 0), 1108152157446.0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
        {make_type_word(tw_integer, 18, 0), 283686952306183.0, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}},
        {make_type_word(tw_integer, 14, 4, true), -1.5, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC5, 0x68}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(stored(r.value, r.tw), r.big_endian) << r.value;
        EXPECT_EQ(loaded(r.big_endian, r.tw), r.value) << r.value;
        std::vector<uint8_t> native(r.big_endian.size());
        store_native_number(r.value, r.tw, native.data());
        // Expects the native form to be the exact reverse, which holds on a little-endian machine.
        EXPECT_EQ(native, std::vector<uint8_t>(r.big_endian.rbegin(), r.big_endian.rend())) << r.value;
        double v = 0;
        load_native_number(native.data(), r.tw, &v);
        EXPECT_EQ(v, r.value);
    }
}

TEST(Storage, TextDigitsCarryTheirSignInTheLastDigit)
{
    const uint16_t s3 = make_type_word(tw_text_digits, 3, 0, true);
    EXPECT_EQ(loaded({'-', '1', '2'}, s3), -12);
    // 0xF5 is the digit '5', 0x35, with its two top bits set: the minus sign shares the last
    // digit's byte, so -15 fits three bytes. A '-' in front is accepted on loading too.
    EXPECT_EQ(loaded({'0', '1', 0xF5}, s3), -15);
    EXPECT_EQ(stored(-15, s3), (std::vector<uint8_t>{'0', '1', 0xF5}));
    EXPECT_EQ(loaded(stored(-15, s3), s3), -15);
    const uint16_t z52 = make_type_word(tw_text_digits, 5, 2);
    const std::vector<uint8_t> b = stored(123.456, z52);
    EXPECT_EQ(std::string(b.begin(), b.end()), "0012346");
}

TEST(Storage, DecimalsUseTheBase100Layout)
{
    const uint16_t d4 = make_type_word(tw_decimal, 3, 2, true);  // 4 bytes
    // 123.45 is the base-100 digits 1, 23, 45 with two of them before the point: 0xC0 + 2, then
    // the digits. A negative value has 63 - 2 = 0x3D and 99 less each digit, so 98, 76, 54.
    EXPECT_EQ(stored(123.45, d4), (std::vector<uint8_t>{0xC2, 1, 23, 45}));
    EXPECT_EQ(stored(-123.45, d4), (std::vector<uint8_t>{0x3D, 98, 76, 54}));
    EXPECT_DOUBLE_EQ(loaded(stored(-123.45, d4), d4), -123.45);
    // An exponent beyond the digit bytes cannot be held: 0 is stored.
    const uint16_t d3 = make_type_word(tw_decimal, 3, 0);  // 3 bytes
    EXPECT_EQ(stored(123456, d3), (std::vector<uint8_t>{0xC0, 0, 0}));
    // The empty (all-NUL) decimal reads as 0.
    EXPECT_EQ(loaded({0, 0, 0, 0}, d4), 0);
}

// The base-100 digits worked out digit by digit on doubles (pow, fmod and
// floor), the way they were first written, against the stored bytes: the
// same whatever the magnitude, below 2^53 and past it, for every length.
TEST(Storage, DecimalDigitsAreTheSameAsDigitByDigitOnDoubles)
{
    const auto digit_by_digit = [](double value, uint16_t tw) {
        const uint32_t n = type_length(tw) - 1;
        std::vector<uint8_t> p(n + 1, 0);
        const double m = std::fabs(value);
        int e = 0;
        // Counts the decimal digits before the point; half of that, rounded up, is the number of
        // base-100 digits there, so 123.45 has e 3 and x 2.
        for (double t = m; t >= 1.0 && e < 40; t /= 10) ++e;
        int x = (e + 1) / 2;
        double big = 0;
        if (x <= int(n)) {
            big = round_magnitude(m * std::pow(100.0, int(n) - x));
            // Rounding can carry into one more digit. With two digit bytes 99.995 scales to 9999.5
            // and rounds to 10000, which is 100 squared; it is scaled again with x 2 and rounds to
            // 100, digits 1 and 0.
            if (big >= std::pow(100.0, int(n))) big = round_magnitude(m * std::pow(100.0, int(n) - ++x));
        }
        if (x > int(n)) {
            p[0] = 0xC0;
            return p;
        }
        for (uint32_t i = n; i >= 1; --i) {
            const int digit = int(std::fmod(big, 100.0));
            big = std::floor(big / 100);
            p[i] = uint8_t(value < 0 ? 99 - digit : digit);
        }
        p[0] = uint8_t(value < 0 ? 63 - x : 0xC0 + x);
        return p;
    };
    uint64_t state = 88172645463325252ULL;  // xorshift: the same values every run
    const auto next = [&] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    for (int digits = 1; digits <= 30; digits += 3)
        for (int decimals = 0; decimals <= 6; decimals += 2) {
            const uint16_t tw = make_type_word(tw_decimal, digits, decimals, true);
            for (int k = 0; k < 400; ++k) {
                // Scales run from 1e-4 to 1e19, so the values fall on both sides of what the
                // shorter fields can hold.
                const double scale = std::pow(10.0, double(next() % 24) - 4);
                double v = double(next() % 100000000) / 1e4 * scale;
                if (k % 3 == 0) v = std::nearbyint(v * 100) / 100 + 0.005;  // halves of a cent
                if (k % 2) v = -v;
                EXPECT_EQ(stored(v, tw), digit_by_digit(v, tw)) << digits << "," << decimals << " " << v;
            }
            for (double v : {0.0, 1.0, 99.99, 100.0, 9999.995, 0.49999998, 4503599627370495.5, 9007199254740993.0,
                             1e17, 123456789012345678.0, -1e20})
                EXPECT_EQ(stored(v, tw), digit_by_digit(v, tw)) << digits << "," << decimals << " " << v;
        }
}

TEST(Storage, FloatsAreNativeSingleOrDouble)
{
    const uint16_t f4 = make_type_word(tw_float, 3, 2);
    EXPECT_FLOAT_EQ(float(loaded(stored(1.25, f4), f4)), 1.25f);
    const uint16_t f8 = make_type_word(tw_float, 14, 4);
    EXPECT_EQ(loaded(stored(1.0 / 3, f8), f8), 1.0 / 3);
}

TEST(Storage, HighAndLowValues)
{
    std::vector<uint8_t> b(8);
    const uint16_t i2 = make_type_word(tw_integer, 2, 0, true);
    // Two digits take two bytes, and the high value is the largest run of nines those bytes hold,
    // 9999, not 99. For 20 digits the limit is 18 nines.
    set_high_value(b.data(), i2, 'N');
    double v;
    load_field_number(b.data(), i2, &v);
    EXPECT_EQ(v, 9999);
    set_low_value(b.data(), i2);
    load_field_number(b.data(), i2, &v);
    EXPECT_EQ(v, -9999);
    const uint16_t i20 = make_type_word(tw_integer, 20, 0);
    set_high_value(b.data(), i20, 'N');
    load_field_number(b.data(), i20, &v);
    EXPECT_EQ(v, 999999999999999999.0);
    const uint16_t date = 0x2080;
    set_high_value(b.data(), date, 'D');
    load_field_number(b.data(), date, &v);
    EXPECT_EQ(v, 65535);
    char t[3];
    set_high_value(t, 3, 'A');
    EXPECT_EQ(uint8_t(t[2]), 0xFF);
}

TEST(Storage, InitFieldFillsByKind)
{
    char b[6];
    EXPECT_EQ(init_field(b, 3, 'A', 2), 1);
    EXPECT_EQ(std::string(b, 6), "      ");
    EXPECT_EQ(init_field(b, make_type_word(tw_text_digits, 3, 0), 'Z', 2), 1);
    EXPECT_EQ(std::string(b, 6), "000000");
    // The 6 bytes held '0' from the call before, so this call did write the NULs, though its count
    // is 0 and it returns 0.
    EXPECT_EQ(init_field(b, 6, 'S', 0), 0);
    EXPECT_EQ(std::string(b, 6), std::string(6, '\0'));
}

TEST(Storage, CollationFromTheSortOrderFile)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quo_sortorder_test";
    std::filesystem::create_directories(dir);
    // Three tables of 256 bytes. With folding, 'a' (97) gets class 65, that of 'A', and weight 66,
    // one above the 65 of 'A'.
    auto write_file = [&](size_t n, bool fold_case) {
        std::vector<uint8_t> t(768);
        for (int i = 0; i < 256; ++i) {
            const int lower = (i >= 'a' && i <= 'z') ? i - 32 : i;
            t[i] = uint8_t(fold_case ? lower : i);            // classes
            t[256 + i] = uint8_t(fold_case && lower != i ? i - 31 : i);  // weights: a just above A
            t[512 + i] = uint8_t(i);                           // order
        }
        FILE* f = std::fopen((dir / "sortorder").c_str(), "wb");
        std::fwrite(t.data(), 1, n, f);
        std::fclose(f);
    };

    // One byte less than the three tables need.
    write_file(767, true);
    reset_collation();
    collation().lib_dir = dir.string() + "/";
    load_sortorder();
    EXPECT_EQ(collation().state, 0);  // a short file leaves texts byte-wise
    EXPECT_LT(collate_compare("ABC", 3, "abc", 3), 0);

    write_file(768, true);
    reset_collation();
    collation().lib_dir = dir.string() + "/";
    load_sortorder();
    EXPECT_GT(collation().state, 0);
    EXPECT_EQ(collate_compare("abc ", 4, "abc", 3), 0);
    EXPECT_LT(collate_compare("ABC", 3, "abc", 3), 0);  // same class, first weight difference
    // The class decides before the weight: C is below D, whatever the case.
    EXPECT_LT(collate_compare("ABC", 3, "abd", 3), 0);
    EXPECT_EQ(compare_keys("abc", "abc", 3, 3), 0);
    reset_collation();
    std::filesystem::remove_all(dir);
}

/*
 * Checks small helpers for rounding, number text, bytes and strings against literal results. The
 * tests stand alone, except that case folding depends on the national settings, so the test that
 * turns on double-byte mode also resets them. Several helpers change the caller's buffer in place,
 * which is why their inputs are arrays rather than literals.
 */
#include "base/helpers.h"

#include "base/locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quo;

TEST(Helpers, Rounding)
{
    struct row {
        double value;
        int32_t rounded;
    };
    // Halves go away from zero, with a small tolerance: 2.49999998 is 2e-8 short of a half and
    // goes up, 2.4999999 is 1e-7 short and goes down. The limit applies before rounding, so
    // 2147483647.4 gives 0, as does NaN.
    const row rows[] = {
        {2.5, 3},           {-2.5, -3},       {2.4999, 2},     {2.49999998, 3},  // close enough to a half
        {2.4999999, 2},     {0.0, 0},         {-0.4, 0},       {1e-300, 0},
        {2147483647.0, 2147483647},           {-2147483647.0, -2147483647},
        {2147483647.4, 0},  {3e9, 0},         {-3e9, 0},       {NAN, 0},
    };
    for (const row& r : rows) EXPECT_EQ(round_to_long(r.value), r.rounded) << r.value;

    EXPECT_EQ(round_to_ulong(2.5), 3u);
    EXPECT_EQ(round_to_ulong(-2.5), 3u);  // the magnitude
    EXPECT_EQ(round_to_ulong(3e9), 3000000000u);
    EXPECT_EQ(round_to_ulong(4294967295.0), 4294967295u);
    EXPECT_EQ(round_to_ulong(4294967296.0), 0u);

    // The magnitude form keeps the rule beyond 32 bits.
    const struct {
        double magnitude;
        double rounded;
    } magnitudes[] = {
        {2.49999998, 3},         {2.4999999, 2},          {4294967296.5, 4294967297},
        {1e12 + 0.5, 1e12 + 1},  {1e12 + 0.4, 1e12},      {9007199254740991.0, 9007199254740991.0},
    };
    // 9007199254740991 is 2^53 - 1; adding 0.5 to it in a double would give 2^53, so such a value
    // has to pass unchanged.
    for (const auto& m : magnitudes) EXPECT_EQ(round_magnitude(m.magnitude), m.rounded) << m.magnitude;
}

TEST(Helpers, PowersOfTen)
{
    EXPECT_EQ(power_of_ten(0), 1.0);
    // The sign is ignored, so -3 gives 10 cubed.
    EXPECT_EQ(power_of_ten(-3), 1000.0);
    EXPECT_EQ(power_of_ten(8), 1e8);
    EXPECT_EQ(power_of_ten(12), 1e12);
    EXPECT_TRUE(std::isinf(power_of_ten(-2147483647 - 1)));  // stops once it overflows
}

TEST(Helpers, DecimalValue)
{
    struct row {
        const char* text;
        long value;
    };
    const row rows[] = {{"42", 42},   {"  -5x", -5}, {"+7", 7},        {"abc", 0}, {"", 0},
                        {"- 5", 0},   {"\t12 3", 12}, {"99999999999999999999999", LONG_MAX}};
    // Digits must follow the sign at once, so "- 5" is 0, and a value too large stops at LONG_MAX.
    for (const row& r : rows) EXPECT_EQ(decimal_value(r.text), r.value) << r.text;
}

TEST(Helpers, Comparisons)
{
    EXPECT_EQ(mem_compare("abc", "abc", 3), 0);
    EXPECT_LT(mem_compare("ab\x01", "ab\xff", 3), 0);  // bytes compare unsigned
    EXPECT_EQ(mem_compare("ab\0x", "ab\0y", 3), 0);
    EXPECT_EQ(str_ncompare("abc", "abd", 2), 0);
    EXPECT_EQ(str_ncompare("abc", "abd", 3), 'c' - 'd');
    EXPECT_EQ(str_ncompare("ab", "ab\0z", 4), 0);  // stops after the end of a
    // 0xE9 counts as 233, above 'e' at 101; as a signed char it would be negative.
    EXPECT_GT(str_ncompare("\xe9", "e", 1), 0);
}

TEST(Helpers, BufferOperations)
{
    char buf[8] = "abc";
    str_append_n(buf, "de", sizeof buf);
    EXPECT_STREQ(buf, "abcde");
    // The size is that of the whole buffer: five characters are in use, so three of the five new
    // ones fit.
    str_append_n(buf, "fghij", sizeof buf);
    EXPECT_EQ(std::string(buf, sizeof buf), "abcdefgh");  // full: no terminator
    char full[4] = {'w', 'x', 'y', 'z'};
    str_append_n(full, "q", sizeof full);
    EXPECT_EQ(std::string(full, 4), "wxyz");

    char bytes[6] = "hello";
    // The source comes first. Copying forward byte by byte would spread the first letter and give
    // "hhhho".
    mem_copy(bytes, bytes + 1, 3);  // overlapping copies are safe
    EXPECT_STREQ(bytes, "hhelo");
    mem_fill(bytes, '*', 2);
    EXPECT_STREQ(bytes, "**elo");
    mem_zero(bytes + 2, 3);
    EXPECT_EQ(std::memcmp(bytes, "**\0\0\0", 5), 0);
}

TEST(Helpers, TextOperations)
{
    char t[] = "name \t\r\n";
    trim_trailing(t);
    EXPECT_STREQ(t, "name");
    char blanks[] = "   ";
    trim_trailing(blanks);
    EXPECT_STREQ(blanks, "");
    EXPECT_EQ(trim_trailing(std::string_view(" a b \x7f")), " a b");

    EXPECT_STREQ(ulong_text(0), "0");
    EXPECT_STREQ(ulong_text(4294967295ul), "4294967295");
    EXPECT_STREQ(ulong_text_width(42, 5), "   42");
    // Text wider than the field is kept whole, not cut.
    EXPECT_STREQ(ulong_text_width(123456, 3), "123456");

    // The text ends at the width; the front keeps what was there, for the
    // caller to fill.
    char r[8] = "ab";
    right_justify(r, 5);
    EXPECT_STREQ(r + 3, "ab");
    EXPECT_EQ(std::string(r, 3), std::string("ab\0", 3));
    char longer[8] = "abcdef";
    right_justify(longer, 4);
    EXPECT_STREQ(longer, "abcdef");
}

TEST(Helpers, CaseFolding)
{
    char t[] = "Hello, World 9";
    EXPECT_TRUE(lower_text(t));
    EXPECT_STREQ(t, "hello, world 9");
    // The result tells whether anything changed.
    EXPECT_FALSE(lower_text(t));
    EXPECT_TRUE(upper_text(t));
    EXPECT_STREQ(t, "HELLO, WORLD 9");

    // In double-byte mode the byte after a lead byte is left alone, even
    // when it looks like a letter.
    char d[] = "a\x82" "bc";
    locale().double_byte = 'D';
    EXPECT_TRUE(upper_text(d));
    EXPECT_STREQ(d, "A\x82" "bC");
    // A lead byte at the very end has no partner; the terminator must not be skipped as one.
    char trailing[] = "\x82";
    EXPECT_FALSE(upper_text(trailing));
    reset_national_settings();
    char s[] = "a\x82" "bc";
    upper_text(s);
    EXPECT_STREQ(s, "A\x82" "BC");
}

TEST(Helpers, Copies)
{
    char* s = str_dup("text");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "text");
    std::free(s);
    auto* z = static_cast<unsigned char*>(alloc_zeroed(16));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(z[i], 0);
    std::free(z);
    const char data[3] = {1, 0, 2};
    auto* m = static_cast<char*>(mem_dup(data, 3));
    // The length is given, so the zero byte in the middle is copied too.
    EXPECT_EQ(std::memcmp(m, data, 3), 0);
    std::free(m);
}

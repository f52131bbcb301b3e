/*
 * Checks how picture texts are compiled, how numbers, dates, times and texts are laid out with and
 * without a picture, and how typed numbers are read. compile_picture leaves the expanded text,
 * width and type word in pictures().compiled; format_picture takes that text and type with a value
 * and returns the width it wrote. format_value and parse_number work with a type word of the same
 * build but no picture text. All of them lean on shared state (the locale, the national settings,
 * flags in pictures()), so settings have to be made before the call they are meant for.
 */
#include "base/pictures.h"

#include "base/calendar_fixture.h"
#include "base/fatal.h"
#include "base/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quo;
using quo::testing::CalendarTest;

namespace {

// One fixture serves every suite here; the aliases below only give the groups of tests their own
// names. Set-up runs the base class first and tear-down runs it last, so the picture state is
// reset while the calendar set-up still stands.
class PictureTest : public CalendarTest {
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        reset_picture_state();
    }
    void TearDown() override
    {
        reset_picture_state();
        // ValuesThatDoNotFit turns this check on; left on, it would make later tests show '?' for
        // negative values under unsigned pictures.
        fatal().zero_divide_check = 0;
        CalendarTest::TearDown();
    }

    // Compiles the picture and formats value through it with kind.
    static std::string shown(const char* pic, double value, char kind = 'N')
    {
        if (compile_picture(pic) < 0) return "<refused>";
        const picture p = pictures().compiled;
        char out[max_picture_width];
        const int n = format_picture(out, value, p.type, p.text, kind);
        EXPECT_EQ(n, p.width) << pic;
        return std::string(out, size_t(n));
    }

    // Formats without a picture: the type word tw alone gives the digits and decimals, and the
    // returned length says how much of out is the result.
    static std::string plain(double value, uint16_t tw, char kind = 'N')
    {
        char out[128];
        return std::string(out, size_t(format_value(out, value, tw, kind)));
    }
};

struct shown_case {
    const char* picture;
    double value;
    const char* expected;
};

// Every case starts from a reset state and compiles its own picture, so the order of a table does
// not matter. Locale and national settings are not touched here and carry through from the calling
// test.
void expect_shown(const shown_case* cases, size_t n, char kind = 'N')
{
    for (size_t i = 0; i < n; ++i) {
        reset_picture_state();
        char out[max_picture_width];
        // A failed ASSERT leaves only this helper, not the test that called it: the rest of the
        // table is skipped and the test goes on.
        ASSERT_GE(compile_picture(cases[i].picture), 0) << cases[i].picture;
        const picture& p = pictures().compiled;
        const int w = format_picture(out, cases[i].value, p.type, p.text, kind);
        EXPECT_EQ(std::string(out, size_t(w)), cases[i].expected) << cases[i].picture << " with " << cases[i].value;
    }
}

}  // namespace

using PictureCompiling = PictureTest;
using PictureFormatting = PictureTest;
using DatePictures = PictureTest;
using DefaultLayouts = PictureTest;
using NumberReading = PictureTest;

// The type word of a number packs its shape: the low five bits are the decimals, the next five the
// digits before the point, 0x0400 a sign. "zzz,zz9.99" gives 0x10C2: 0xC2 is 6 * 32 + 2, six
// digits and two decimals. The first of a run of floating signs is no digit, so "--99" counts
// three. For a text picture the type word is just the width. Dates carry 0x2080, and 0x2100 as
// soon as a time element is present.
TEST_F(PictureCompiling, ExpansionWidthAndTypeWord)
{
    const struct {
        const char* text;
        int result;
        const char* expanded;
        int width;
        uint16_t type;
    } cases[] = {
        {"zzz,zz9.99", 1, "zzz,zz9.99", 10, 0x10C2},
        {"999.99", 0, "999.99", 6, 0x1062},
        {"9(3)v99", 0, "999.99", 6, 0x1062},
        {"9(5)", 0, "99999", 5, 0x10A0},
        {"-999", 0, "-999", 4, 0x1460},       // a single leading sign keeps it plain
        {"--99", 1, "--99", 4, 0x1460},       // a floating sign: the first is its place
        {"s(3)9", 1, "---9", 4, 0x1460},
        {"zzz9-", 1, "zzz9-", 5, 0x1480},
        {"$$$$9.99", 1, "$$$$9.99", 8, 0x1082},
        {"$(3)9", 1, "$$$9", 4, 0x1060},
        {"\xA3\xA3""9", 1, "$$9", 3, 0x1040},   // 0xA3 counts as '$'
        {"(zzz9)", 1, "(zzz9)", 6, 0x1480},
        {"zzz9cr", 1, "zzz9c", 6, 0x1480},
        {"zzz9dr", 1, "zzz9d", 6, 0x1480},
        {"zz9t99", 1, "zz9t99", 6, 0x1062},
        {"***9", 1, "***9", 4, 0x1080},
        {"99b99%", 1, "99b99%", 6, 0x1080},
        {"x(10)", 0, "", 10, 10},
        {"xxx", 0, "", 3, 3},
        {"x(1024)", 0, "", 1023, 1023},
        {"dd/mm/yy", 1, "D/M/Y", 8, 0x2080},
        {"dd.mm.yyyy", 1, "D.M.y", 10, 0x2080},
        {"dd-mmm-yyyy", 1, "D-m-y", 11, 0x2080},
        {"hh:mm:ss", 1, "H:I:S", 8, 0x2100},
        {"hh:mm am", 1, "h:I P", 8, 0x2100},  // am/pm turns the clock to 12 hours
        {"mm/dd/yy hh:mm", 1, "M/D/Y H:I", 14, 0x2100},
        {"hh mm mm", 1, "H I M", 8, 0x2100},     // minutes once, then a month
    };
    for (const auto& c : cases) {
        reset_picture_state();
        EXPECT_EQ(compile_picture(c.text), c.result) << c.text;
        // The width cannot be taken from the length of the text: "dd/mm/yy" is kept as the five
        // characters "D/M/Y" but fills eight columns, "zzz9c" fills six because CR takes two, and
        // "x(10)" keeps no text at all.
        const picture& p = pictures().compiled;
        EXPECT_STREQ(p.text, c.expanded) << c.text;
        EXPECT_EQ(p.width, c.width) << c.text;
        EXPECT_EQ(p.type, c.type) << c.text;
    }
}

TEST_F(PictureCompiling, BadPicturesAreRefusedAndLeaveTheLastOne)
{
    ASSERT_EQ(compile_picture("zz9.99"), 1);
    // Letters are lower case only, and a date element must have a full length (yy or yyyy, never
    // three) and may come once; "mm/mmm/yy" fails because both forms name the month.
    const char* bad[] = {
        "",             // nothing to show
        "9(20)",        // more than 18 digits
        "9(10)v9(9)",
        "9(50)",        // does not fit the picture buffer
        "x(2000)",      // a text of more than 1024
        "99dd/mm",      // digits with a date
        "x9",           // text with digits
        "9(0)", "9(", "9()", "9(3", "9(a)",
        "9((3)", "9)", "z(9", "((9)", "9(3)(",
        "9.9.9", "9.9t9", "9v9.9",
        "y", "dd/mm/yyy", "dd/mm/yyyyy",
        "9c", "9d", "dd/mm/yy a", "hh:mm p",
        "dd/dd/yy", "mm/mmm/yy", "hh:mm:ss hh",
        "h:mm", "m/dd",
        "99q", "ZZ9", "9&",
    };
    for (const char* text : bad) EXPECT_EQ(compile_picture(text), -1) << '"' << text << '"';
    // A refused text must not disturb the compiled picture, so after the whole list the one from
    // the start is still in force.
    EXPECT_STREQ(pictures().compiled.text, "zz9.99");
}

// Leading zeros under z, '$', '-' or '*' are suppressed, and a comma in front of the first digit
// goes with them. A floating sign ends up right before the first digit shown: with "$$$$9.99", 5
// gives "   $5.00", and 1234.5 uses all four digit places and gives "$1234.50". The '%' is plain
// text and does not scale the value, so 50 is "50%".
TEST_F(PictureFormatting, DigitsZeroSuppressionAndFloatingSigns)
{
    const shown_case cases[] = {
        {"zzz,zz9.99", 12345.6, " 12,345.60"},
        {"zzz,zz9.99", 0, "      0.00"},
        {"zzz,zz9.99", 5.555, "      5.56"},
        {"zzz,zz9.99", 1234.565, "  1,234.57"},  // 123456.49999... still rounds up
        {"zzz,zz9.99", -12345.6, " 12,345.60"},  // an unsigned picture shows the magnitude
        {"999.99", 1.5, "001.50"},
        {"$$$$9.99", 5, "   $5.00"},
        {"$$$$9.99", 1234.5, "$1234.50"},
        {"$$,$$9.99", 1234.5, "$1,234.50"},
        {"$$,$$9.99", 5, "    $5.00"},
        {"---9", -5, "  -5"},
        {"---9", 5, "   5"},
        {"---9", -123, "-123"},
        {"-999", -5, "-005"},
        {"zzz9-", -5, "   5-"},
        {"zzz9-", 5, "   5 "},
        {"***9", 7, "***7"},
        {"***,**9.99", 1234.5, "**1,234.50"},
        {"zzz", 0, "   "},        // zero without a 9 is all blanks
        {"$$$", 0, "   "},
        {"***", 0, "   "},
        {"zz9", 0, "  0"},
        {"99/99/99", 311299, "31/12/99"},
        {"999b999", 123456, "123 456"},
        {"99%", 50, "50%"},
    };
    expect_shown(cases, std::size(cases));
}

// Brackets, CR, DR and a trailing '-' keep their columns when the value is positive and show
// blanks there, so columns of figures stay aligned. With t for the point, the point and the
// decimals are blanked when the rounded decimals are all zero: 12.001 rounds to 12.00 and shows as
// " 12   ".
TEST_F(PictureFormatting, NegativeFormsAndBlankedDecimals)
{
    const shown_case cases[] = {
        {"(zzz9)", -12, "(  12)"},
        {"(zzz9)", 12, "   12 "},
        {"zzz9cr", -3, "   3CR"},
        {"zzz9cr", 3, "   3  "},
        {"zzz9dr", -3, "   3DR"},
        {"$$$9.99cr", -1.5, "  $1.50CR"},
        {"zz9t99", 12, " 12   "},
        {"zz9t99", 12.5, " 12.50"},
        {"zz9t99", 12.001, " 12   "},
        {"zz9t99-", -12, " 12   -"},
    };
    expect_shown(cases, std::size(cases));
}

// A value too large for its picture falls back in steps within the same width: a plain rounded
// number, then E notation, then '?'. 1234567.891 has seven digits for six places but fits ten
// columns as 1234568; 123456 cannot fit four columns and becomes "1E+5"; 123 in two columns has no
// form left.
TEST_F(PictureFormatting, ValuesThatDoNotFit)
{
    const shown_case cases[] = {
        {"zzz,zz9.99", 1234567.891, "   1234568"},   // a plain number of the same width
        {"9999", 123456, "1E+5"},                   // no room for digits: E notation
        {"zzz,zz9.99", 1.5e12, "1.5000E+12"},
        {"zzz9-", -123456, "-1E+5"},
        {"99", 123, "??"},                          // not even that fits
        {"9(18)cr", 1e19, "  1.000000000000E+19"},  // at most 18 positions, right-aligned
    };
    expect_shown(cases, std::size(cases));

    // A value flagged as not showable, and a negative value for an unsigned
    // picture while a division by zero is fatal: '?' in every position.
    ASSERT_EQ(compile_picture("zzz9cr"), 1);
    picture p = pictures().compiled;
    char out[max_picture_width];
    // The overflow flag holds for one call: the first format shows '?' and clears it, the second
    // shows the value again.
    pictures().overflow = true;
    EXPECT_EQ(std::string(out, size_t(format_picture(out, 5, p.type, p.text, 'N'))), "??????");
    EXPECT_FALSE(pictures().overflow);
    EXPECT_EQ(std::string(out, size_t(format_picture(out, 5, p.type, p.text, 'N'))), "   5  ");

    // Without this check an unsigned picture shows the magnitude of a negative value; with it the
    // same value is refused.
    fatal().zero_divide_check = 1;
    ASSERT_EQ(compile_picture("zz9"), 1);
    // p is a copy, so it has to be taken again after each compile_picture.
    p = pictures().compiled;
    EXPECT_EQ(std::string(out, size_t(format_picture(out, -5, p.type, p.text, 'N'))), "???");
    EXPECT_EQ(std::string(out, size_t(format_picture(out, 5, p.type, p.text, 'N'))), "  5");
}

// picture_digits returns 0 for a value without a sign to show, 1 for a negative one and -1 when it
// does not fit. The digits come without a point and with leading zeros: 12.5 in three digits and
// two decimals is "01250". The 18-digit case ends in 680 because doubles of that size lie 16 apart
// and that is the nearest one.
TEST_F(PictureFormatting, DigitsOfTheWorkValue)
{
    char digits[max_number_digits + 1];
    const struct {
        double value;
        uint16_t type;
        int result;
        const char* digits;
    } cases[] = {
        {12.5, 0x1062, 0, "01250"},
        {-12.5, 0x1462, 1, "01250"},
        {-12.5, 0x1062, 0, "01250"},
        {2.49999999, 0x1020, 0, "3"},  // a fraction of 0.49999998 or more rounds up
        {2.4999999, 0x1020, 0, "2"},
        {9.995, 0x1022, -1, "000"},  // rounds to 10.00: one digit too many
        {123456789012345678.0, 0x1240, 0, "123456789012345680"},
    };
    for (const auto& c : cases) {
        // The value goes in through pictures().work_value, not as an argument, so it must be
        // stored before each call.
        pictures().work_value = c.value;
        EXPECT_EQ(picture_digits(c.type, digits), c.result) << c.value;
        // After a failure the contents of digits are not part of the check.
        if (c.result >= 0) {
            EXPECT_STREQ(digits, c.digits) << c.value;
        }
    }
    pictures().overflow = true;
    EXPECT_EQ(picture_digits(0x1062, digits), -1);
}

TEST_F(PictureFormatting, DecimalCommaGroupingAndCurrency)
{
    // QUODECPT=, as the locale set-up reads it: ',' the point, '.' the groups.
    platform::set_env("QUOLAN", "/nonexistent-quolan-root/");
    // init_locale takes these from the environment, so they are set before it and removed right
    // after, to keep them from later tests.
    platform::set_env("QUODECPT", ",");
    platform::set_env("QUOCURRENCY", "E");
    init_locale();
    platform::unset_env("QUODECPT");
    platform::unset_env("QUOCURRENCY");
    platform::unset_env("QUOLAN");
    reset_install_roots();
    ASSERT_EQ(locale().decimal_point, ',');

    // Pictures are still written with '.' for the point, ',' for the groups and '$' for the
    // currency; only the output takes the characters of the locale.
    const shown_case cases[] = {
        {"zzz,zz9.99", 12345.6, " 12.345,60"},
        {"zzz,zz9.99", 0, "      0,00"},
        {"$$,$$9.99", 1234.5, "E1.234,50"},
        {"zz9t99", 12.5, " 12,50"},
    };
    expect_shown(cases, std::size(cases));
}

// A date is a count of days, with 37041 for 1 June 2001. 0 means no date and blanks the whole
// width, separators included.
TEST_F(DatePictures, DatesUnderEachFormat)
{
    const double june_1_2001 = 37041;
    const shown_case day_first[] = {
        {"dd/mm/yy", june_1_2001, "01/06/01"},
        {"dd-mmm-yyyy", june_1_2001, "01-JUN-2001"},
        {"dd.mm.yyyy", june_1_2001, "01.06.2001"},
        {"mmm yyyy", june_1_2001, "JUN 2001"},
        {"bdd/mm/yy", june_1_2001, " 01/06/01"},
        {"dd/mm/yy", 0, "        "},  // no date
        {"dd/mm/yy", 65535, "06/06/79"},
    };
    expect_shown(day_first, std::size(day_first), 'D');
    expect_shown(day_first, std::size(day_first), 'N');  // a small number is a date

    // Format '2' exchanges the numeric day and month even though the picture puts the day first. A
    // month shown by name keeps its place.
    locale().date_format = '2';
    const shown_case month_first[] = {
        {"dd/mm/yy", june_1_2001, "06/01/01"},
        {"dd-mmm-yyyy", june_1_2001, "01-JUN-2001"},  // no M: nothing to swap
    };
    expect_shown(month_first, std::size(month_first), 'D');
}

TEST_F(DatePictures, TimesAndDateTimes)
{
    // Times are seconds since midnight, and unlike a date 0 is a real value, "00:00". Writing am
    // or pm in the picture only marks the place: the hour decides which is shown, and hours 0 and
    // 12 both read 12.
    const shown_case times[] = {
        {"hh:mm am", 13 * 3600 + 5 * 60, "01:05 PM"},
        {"hh:mm am", 30 * 60, "12:30 AM"},
        {"hh:mm pm", 12 * 3600, "12:00 PM"},
        {"hh:mm pm", 11 * 3600 + 59 * 60, "11:59 AM"},
        {"hh:mm:ss", 3661, "01:01:01"},
        {"hh:mm", 0, "00:00"},
    };
    expect_shown(times, std::size(times), 'T');
    expect_shown(times, std::size(times), 'N');  // a time element makes it a time

    // Date-times are seconds since 1 January 1970. The case in 2106 is day 49710 from there, which
    // is day 75277 in the count used for dates and too large for 16 bits. Values below 86400 count
    // as no date and blank all columns.
    const double june_21_2001_10h = 993117600;
    const shown_case date_times[] = {
        {"dd/mm/yyyy hh:mm", june_21_2001_10h, "21/06/2001 10:00"},
        {"mm/dd/yy hh:mm:ss", june_21_2001_10h + 5, "06/21/01 10:00:05"},
        {"dd/mm/yyyy", 4294944000.0, "07/02/2106"},  // past 2079: no wrap
        {"dd/mm/yy hh:mm", 3600, "              "},  // below one day: no date
    };
    expect_shown(date_times, std::size(date_times), 'J');
    expect_shown(date_times, std::size(date_times), 'N');

    // Kind J is GMT and shown in local time; kind L is local already.
    use_zone("AEST-10");
    // In this zone notation a negative offset lies east of Greenwich, so "AEST-10" is ten hours
    // ahead and 10:00 GMT shows as 20:00.
    const shown_case in_sydney[] = {{"dd/mm/yyyy hh:mm", june_21_2001_10h, "21/06/2001 20:00"}};
    expect_shown(in_sydney, 1, 'J');
    const shown_case local[] = {{"dd/mm/yyyy hh:mm", june_21_2001_10h, "21/06/2001 10:00"}};
    expect_shown(local, 1, 'L');
}

TEST_F(DatePictures, MonthNamesAndYearOffset)
{
    // The names are indexed from 0, so 5 is June. An mmm element has three columns: "juin" is cut
    // to "jui", while "Ju" moves the year one to the left and the total width is kept by a blank
    // at the end.
    national().month_names[5] = "Ju";
    national().custom_month_names = true;
    const shown_case short_name[] = {{"dd-mmm-yyyy", 37041, "01-Ju-2001 "}};  // the missing one at the end
    expect_shown(short_name, 1, 'D');
    national().month_names[5] = "juin";
    const shown_case long_name[] = {{"dd mmm yy", 37041, "01 jui 01"}};
    expect_shown(long_name, 1, 'D');

    reset_national_settings();
    // The offset is added before the year is cut to two digits: 2001 + 543 = 2544, so yy shows 44.
    national().year_offset = 543;
    const shown_case offset[] = {{"dd/mm/yyyy", 37041, "01/06/2544"}, {"dd/mm/yy", 37041, "01/06/44"}};
    expect_shown(offset, std::size(offset), 'D');
}

// Type word 0x4000 gives no digits, so the kind alone sets the layout and its width: 11 columns
// for a date, 20 for a date-time, 8 for a time. A time must be below 86400; one second past
// 23:59:59 shows '?' in every column.
TEST_F(DefaultLayouts, DatesTimesAndDateTimes)
{
    EXPECT_EQ(plain(37041, 0x4000, 'D'), "01-JUN-2001");
    EXPECT_EQ(plain(0, 0x4000, 'D'), std::string(11, ' '));
    EXPECT_EQ(plain(993117600, 0x4000, 'J'), "21-JUN-2001 10:00:00");
    EXPECT_EQ(plain(993117600, 0x4000, 'L'), "21-JUN-2001 10:00:00");
    EXPECT_EQ(plain(0, 0x4000, 'J'), std::string(20, ' '));
    EXPECT_EQ(plain(45000, 0x4000, 'T'), "12:30:00");
    EXPECT_EQ(plain(86400, 0x4000, 'T'), "????????");
    pictures().overflow = true;
    EXPECT_EQ(plain(45000, 0x4000, 'T'), "????????");
    EXPECT_EQ(plain(45000, 0x4000, 'T'), "12:30:00");

    use_zone("EST5");
    EXPECT_EQ(plain(993117600, 0x4000, 'J'), "21-JUN-2001 05:00:00");
    EXPECT_EQ(plain(993117600, 0x4000, 'L'), "21-JUN-2001 10:00:00");

    // The default date layout takes its separator and month names from the settings too, and a
    // short name again leaves its blank at the end.
    locale().date_separator = '/';
    national().month_names[1] = "Fe";
    national().custom_month_names = true;
    EXPECT_EQ(plain(36922, 0x4000, 'D'), "02/Fe/2001 ");
}

// The width follows from the type word: 0x4062 gives 3 + 1 + 2 = 6 columns, 0x0400 adds one for
// the sign and kind '1' one for the currency, so 0x4462 is eight wide with it. E notation needs at
// least four columns for a positive value, which is why 1234 in three columns ends as '?'.
TEST_F(DefaultLayouts, Numbers)
{
    const uint16_t str_type = 0x4648;  // signed, 18 digits, 8 decimals
    const struct {
        double value;
        uint16_t type;
        char kind;
        const char* expected;
    } cases[] = {
        {2, str_type, 'N', "                  2.00000000"},
        {-3.25, str_type, 'N', "                 -3.25000000"},
        {12.345, 0x4062, 'N', " 12.35"},
        {0, 0x4062, 'N', "  0.00"},
        {0.5, 0x4002, 'N', "0.50"},     // no integer digits: one all the same
        {5, 0x4000, 'N', "5"},
        {-5, 0x4462, '1', "  -$5.00"},
        {1234, 0x4462, '1', "1.234E+3"},
        {-5, 0x4062, 'N', "??????"},    // negative but unsigned
        {123456, 0x4080, 'N', "1E+5"},
        {99999, 0x4080, 'N', "1E+5"},   // rounding carries into the exponent
        {-12345678, 0x44C0, 'N', "-1.2E+7"},
        {1234, 0x4060, 'N', "???"},     // no room for E notation
        {HUGE_VAL, 0x4060, 'N', "???"},
        {1e20, 0x4640, 'N', "1.0000000000000E+20"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain(c.value, c.type, c.kind), c.expected) << c.value;
}

// The shortest text of a number (str and the values a program returns),
// and the default layout that fstr uses: every whole number a double holds
// keeps all its digits, and decimals are rounded by the system's rule, not
// read off the whole value scaled by 10^8.
TEST_F(DefaultLayouts, NumbersKeepTheirDigits)
{
    const auto shortest = [](double v) {
        char out[64];
        return std::string(out, size_t(format_shortest_number(out, v)));
    };
    // Whole numbers up to 2^53: the powers of two and of ten with their
    // neighbours, and a spread of others between them, both signs.
    constexpr uint64_t top = uint64_t(1) << 53;
    // The list starts with 0, from p - 1 at k = 0, and ends with one value above 2^53, which the
    // loop below skips because a double cannot hold it.
    std::vector<uint64_t> wholes;
    for (int k = 0; k <= 53; ++k) {
        const uint64_t p = uint64_t(1) << k;
        wholes.insert(wholes.end(), {p - 1, p, p + 1});
    }
    for (uint64_t p = 1; p <= top; p *= 10) wholes.insert(wholes.end(), {p - 1, p, p + 1});
    // The multiplication is meant to wrap in 64 bits; with a fixed start the spread is the same on
    // every run.
    for (uint64_t n = 12345, step = 0; step < 2000; ++step) wholes.push_back(n = (n * 6364136223846793005u + 1442695040888963407u) % top);
    for (uint64_t n : wholes) {
        if (n > top) continue;
        const std::string text = std::to_string(n);
        EXPECT_EQ(shortest(double(n)), text);
        // Negating 0 gives a negative zero, which must show as plain "0" without a sign.
        EXPECT_EQ(shortest(-double(n)), n ? "-" + text : "0");
        // 0x4240 is 18 digits without a sign, so the number is right-aligned in 18 columns.
        EXPECT_EQ(plain(double(n), 0x4240), std::string(18 - text.size(), ' ') + text);
    }

    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12345678901234, "12345678901234"},
        {123456789012, "123456789012"},
        {999999999999999872.0, "999999999999999872"},  // the largest 18-digit double
        // 999999999999999999 is no double: its nearest is 10^18, 19 digits.
        {999999999999999999.0, "1.0000000000000000000000E+18"},
        // One to eight decimals.
        {0.5, "0.5"}, {0.25, "0.25"}, {1.125, "1.125"}, {0.0625, "0.0625"}, {0.03125, "0.03125"},
        {12.015625, "12.015625"}, {0.1234567, "0.1234567"}, {0.12345678, "0.12345678"},
        {12345678.12345678, "12345678.12345678"}, {4503599627370495.5, "4503599627370495.5"},
        {-3.25, "-3.25"}, {-0.00000001, "-0.00000001"}, {-12345.12345678, "-12345.12345678"},
        // Next to the rounding boundaries of the eighth decimal.
        {0.000000005, "0.00000001"}, {0.0000000049, "0"}, {-0.0000000049, "0"},
        {0.123456785, "0.12345679"}, {0.99999999, "0.99999999"}, {0.999999995, "1"},
        {9.999999995, "10"}, {-9.999999995, "-10"}, {99999999.999999999, "100000000"},
        {1e20, "1.0000000000000000000000E+20"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortest(c.value), c.text) << c.value;

    // fstr's layouts: the digits and decimals asked for, rounded.
    EXPECT_EQ(plain(123456789012345678.0, 0x4240), "123456789012345680");  // its nearest double
    EXPECT_EQ(plain(12345678901234.5, 0x41C2), "12345678901234.50");
    // Rounding follows the decimal number as written, not its exact binary value: 2.675 is held
    // slightly below that figure, yet gives 2.68, and 1.005 likewise gives 1.01. Halves go away
    // from zero for both signs.
    EXPECT_EQ(plain(2.675, 0x4022), "2.68");
    EXPECT_EQ(plain(1.005, 0x4022), "1.01");
    EXPECT_EQ(plain(0.125, 0x4022), "0.13");
    EXPECT_EQ(plain(-0.125, 0x4422), "-0.13");
    EXPECT_EQ(plain(9.995, 0x4022), "1E+1");  // rounding carries past the integer digits
}

TEST_F(DefaultLayouts, FixedPointAndTexts)
{
    locale().decimal_point = ',';
    EXPECT_EQ(plain(1.5, 0x4022), "1,50");
    // fixed_point makes the next number use '.' whatever the locale says, and that one call clears
    // it again.
    pictures().fixed_point = true;
    EXPECT_EQ(plain(1.5, 0x4022), "1.50");
    EXPECT_FALSE(pictures().fixed_point);
    EXPECT_EQ(plain(1.5, 0x4022), "1,50");

    char out[16];
    // The length is given because the text holds a zero byte, which would end it early. That byte
    // shows as a blank and the control character as '?'; short texts are padded on the right and
    // long ones cut.
    const std::string_view text("ab\0c\x01", 5);
    EXPECT_EQ(std::string(out, size_t(format_value(out, text, 8, 'A'))), "ab c?   ");
    EXPECT_EQ(std::string(out, size_t(format_value(out, "abcdef", 3, 'S'))), "abc");
}

// The type word records the digits as typed, not as needed: "007" counts three digits and
// "1,234.50" keeps two decimals, 0x4082. The sign bit is set for negative input only, so "+12" has
// the type of "12". A sign may stand in front or behind but not both, and '$' only in front.
TEST_F(NumberReading, TypedNumbers)
{
    const struct {
        const char* text;
        int result;
        double value;
        uint16_t type;
    } cases[] = {
        {"1,234.50", 0, 1234.5, 0x4082},
        {"12", 0, 12, 0x4040},
        {"007", 0, 7, 0x4060},
        {"  12 345 ", 0, 12345, 0x40A0},
        {".5", 0, 0.5, 0x4001},
        {"-12", 0, -12, 0x4440},
        {"+12", 0, 12, 0x4040},
        {"12-", 0, -12, 0x4440},
        {"12CR", 0, -12, 0x4440},
        {"12 cr", 0, -12, 0x4440},
        {"$12.50", 0, 12.5, 0x4042},
        {"-$5", 0, -5, 0x4420},
        {"$-5", 0, -5, 0x4420},
        {"123456789012345678", 0, 123456789012345678.0, 0x4240},
        {"1234567890123456789", -1, 0, 0},  // more than 18 digits
        {"12-3", -1, 0, 0},
        {"-12-", -1, 0, 0},
        {"-12CR", -1, 0, 0},
        {"12--", -1, 0, 0},
        {"12DR", -1, 0, 0},
        {"12+", -1, 0, 0},
        {"1.2.3", -1, 0, 0},
        {"12$", -1, 0, 0},
        {"abc", -1, 0, 0},
        {"", -1, 0, 0},
        {" - ", -1, 0, 0},
    };
    for (const auto& c : cases) {
        // Both are cleared for each case, so a result left over from the one before cannot pass
        // for this one.
        uint16_t type = 0;
        double value = 0;
        EXPECT_EQ(parse_number(c.text, type, value), c.result) << '"' << c.text << '"';
        if (c.result != 0) continue;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
    }
}

TEST_F(NumberReading, DecimalCommaAndDebitPictures)
{
    // With both marks in the text the last one is the point, whichever the locale names, so
    // "1,234.5" and "1.234,5" are both 1234.5. A single mark is read as the point too, and a
    // repeated mark without the other is refused.
    locale().decimal_point = ',';
    locale().grouping_separator = '.';
    const struct {
        const char* text;
        int result;
        double value;
    } cases[] = {
        {"1,234.5", 0, 1234.5}, {"1.234,5", 0, 1234.5}, {"1,5", 0, 1.5},
        {"1.5", 0, 1.5},        {"1,2,3", -1, 0},       {"1.234.567", -1, 0},
    };
    for (const auto& c : cases) {
        uint16_t type = 0;
        double value = 0;
        EXPECT_EQ(parse_number(c.text, type, value), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }

    // After a picture written with dr, DR is the negative form and CR is not.
    reset_national_settings();
    // parse_number looks at the negative form of the picture compiled last, so the compile has to
    // come before it; in TypedNumbers "12DR" is refused and "12CR" accepted.
    ASSERT_EQ(compile_picture("zzz9dr"), 1);
    uint16_t type = 0;
    double value = 0;
    EXPECT_EQ(parse_number("12DR", type, value), 0);
    EXPECT_EQ(value, -12);
    EXPECT_EQ(parse_number("12CR", type, value), -1);

    // Unset separators fall back to '.' and ','.
    locale().decimal_point = 0;
    locale().grouping_separator = 0;
    EXPECT_EQ(parse_number("1,234.5", type, value), 0);
    EXPECT_DOUBLE_EQ(value, 1234.5);
    // The fallback is written back to the locale, so a call that only reads a number can change
    // this setting.
    EXPECT_EQ(locale().decimal_point, '.');
}

/*
 * Runs the calendar arithmetic, the date and time parsers and the zone offset over tables of
 * inputs and expected results. Day numbers count from 1 January 1900 in 16 bits, so they end on 6
 * June 2079, and 0 doubles as "no date". The fixture fixes clock, zone and settings, so a date
 * without month or year is completed from 15 March 2026. Date state outlives a call, so a test
 * that moves the clock or the year offset resets it before going on.
 */
#include "base/dates.h"

#include "base/calendar_fixture.h"

#include <gtest/gtest.h>

using namespace quo;
using quo::testing::CalendarTest;
using quo::testing::fixed_now;

namespace {

struct ymd {
    int day, month, year;
};

// Builds expected values from days_since_1900 rather than from date_to_day or parse_date, which
// are under test. The cast checks no range, so pass dates from 1 January 1900 to 6 June 2079.
day_number day_of(int day, int month, int year) { return day_number(days_since_1900(day, month, year)); }

struct parse_case {
    const char* text;
    int expected;
};

void expect_parses(const parse_case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(parse_date(cases[i].text), cases[i].expected) << '"' << cases[i].text << '"';
}

}  // namespace

using DayNumbers = CalendarTest;
using DateParsing = CalendarTest;
using TimeParsing = CalendarTest;

TEST_F(DayNumbers, FixedPointsOfTheCalendar)
{
    EXPECT_EQ(day_of_week(0), 1);  // 1 January 1900 was a Monday
    EXPECT_EQ(day_of_week(day_of(15, 3, 2026)), 0);
    // Pairs with days by index. 1 January 1970 is day 25567: 70 years of 365 days make 25550, and
    // 17 leap days fall from 1904 to 1968, as 1900 has none.
    const ymd points[] = {{1, 1, 1900}, {1, 1, 1970}, {31, 12, 1986}, {1, 1, 1987}, {29, 2, 2000}, {6, 6, 2079}};
    const int days[] = {0, 25567, 31775, 31776, 36583, 65535};
    for (size_t i = 0; i < std::size(points); ++i) {
        const auto [d, m, y] = points[i];
        EXPECT_EQ(date_to_day(d, m, y), days[i]) << d << '/' << m << '/' << y;
        const calendar_date split = day_to_date(day_number(days[i]));
        EXPECT_EQ(split.day, d);
        EXPECT_EQ(split.month, m);
        EXPECT_EQ(split.year, y);
        EXPECT_EQ(dates().split.year, y);  // kept for callers that read it after the call
    }
}

TEST_F(DayNumbers, EveryDaySplitsAndBuildsBackToItself)
{
    // Starts at 1 because day 0 also means no date. The counter is an int since a 16-bit one would
    // wrap after 65535 and the loop would not end.
    for (int d = 1; d <= 65535; ++d) {
        const calendar_date c = day_to_date(day_number(d));
        ASSERT_EQ(date_to_day(c.day, c.month, c.year), d);
        ASSERT_LE(c.day, days_in_month(c.month, c.year));
    }
}

TEST_F(DayNumbers, BuildingCarriesMonthsAndRefusesWhatSixteenBitsCannotHold)
{
    // Month 25 of 2000 is 24 months past January, so January 2002; month 0 is the December before.
    // A surplus day runs on: 31 February 2001 is three days past the 28th, 3 March.
    const struct {
        ymd in;
        day_number expected;
    } cases[] = {
        {{31, 2, 2001}, day_of(3, 3, 2001)},   // the day is not checked
        {{1, 13, 2000}, day_of(1, 1, 2001)},   // months carry into the year
        {{1, 25, 2000}, day_of(1, 1, 2002)},
        {{1, 0, 2001}, day_of(1, 12, 2000)},
        {{1, -12, 2001}, day_of(1, 12, 1999)},
        {{21, 6, 1}, day_of(21, 6, 2001)},     // two-digit year
        {{21, 6, 37}, day_of(21, 6, 1937)},
        {{31, 12, 1899}, 0},
        {{1, 1, 2080}, 0},
        {{6, 6, 2079}, 65535},
        {{7, 6, 2079}, 0},                     // past the last day: no date, not a wrapped one
        {{31, 12, 2079}, 0},
        {{0, 1, 1900}, 0},                     // the day before day 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(date_to_day(c.in.day, c.in.month, c.in.year), c.expected)
            << c.in.day << '/' << c.in.month << '/' << c.in.year;
}

TEST_F(DayNumbers, AddingMonths)
{
    // A day the target month lacks is cut to that month's last day. With keep_last, the last day
    // of a month stays the last: 28 February 2001 gives 31 March, without it 28 March.
    const struct {
        ymd from;
        int months;
        bool keep_last;
        ymd to;
    } cases[] = {
        {{31, 1, 2001}, 1, false, {28, 2, 2001}},
        {{31, 1, 2000}, 1, false, {29, 2, 2000}},
        {{28, 2, 2001}, 1, true, {31, 3, 2001}},
        {{28, 2, 2001}, 1, false, {28, 3, 2001}},
        {{29, 2, 2000}, 12, false, {28, 2, 2001}},
        {{15, 3, 2001}, -3, false, {15, 12, 2000}},
        {{31, 3, 2001}, -1, true, {28, 2, 2001}},
        {{30, 4, 2001}, 1, true, {31, 5, 2001}},
        {{30, 4, 2001}, 1, false, {30, 5, 2001}},
        {{15, 6, 2001}, -1224, false, {15, 6, 1899}},  // out of range both ways
        {{1, 6, 2079}, 1, false, {1, 7, 2079}},        // past 6 June 2079: no date
    };
    for (const auto& c : cases) {
        const day_number got = add_months(day_of(c.from.day, c.from.month, c.from.year), c.months, c.keep_last);
        EXPECT_EQ(got, date_to_day(c.to.day, c.to.month, c.to.year))
            << c.from.day << '/' << c.from.month << '/' << c.from.year << " + " << c.months;
    }
}

TEST_F(DayNumbers, MonthLengthsAndLeapYears)
{
    EXPECT_EQ(days_in_month(2, 2000), 29);
    EXPECT_EQ(days_in_month(2, 1900), 28);
    EXPECT_EQ(days_in_month(2, 2024), 29);
    EXPECT_EQ(days_in_month(2, 0), 29);   // two digits: 2000
    EXPECT_EQ(days_in_month(4, 2001), 30);
    EXPECT_EQ(days_in_month(13, 2001), 0);
    EXPECT_EQ(days_in_month(0, 2001), 0);
    EXPECT_EQ(is_leap_year(1900), 0);
    EXPECT_EQ(is_leap_year(2000), 1);
    // 2100 divides by 100 but not by 400, so it is no leap year; 4 is read as 2004, which is one.
    EXPECT_EQ(is_leap_year(2100), 0);
    EXPECT_EQ(is_leap_year(4), 1);
}

TEST_F(DayNumbers, TwoDigitYearsFollowTheCenturyWindow)
{
    // In 2026: up to ten years ahead stays in this century.
    const int cases[][2] = {{0, 2000}, {5, 2005}, {9, 2009}, {10, 2010}, {26, 2026}, {36, 2036}, {37, 1937}, {99, 1999},
                            {100, 100}, {1999, 1999}};
    // The window ends at 2026 + 10 = 2036, so 36 gives 2036 and 37 falls back to 1937. Numbers
    // from 100 up are taken as full years.
    for (const auto& c : cases) EXPECT_EQ(full_year(c[0]), c[1]) << c[0];
    EXPECT_EQ(century_base(false), 2000);

    // A year offset (here the Buddhist era, 2569 in 2026) puts every
    // two-digit year into the offset century; the parser takes the offset
    // off again.
    national().year_offset = 543;
    reset_date_state();
    EXPECT_EQ(century_base(true), 2500);
    EXPECT_EQ(century_base(false), 2000);
    EXPECT_EQ(full_year(69), 2569);
    EXPECT_EQ(full_year(5), 2505);
    EXPECT_EQ(is_leap_year(37), 0);  // no offset here: 1937
    // 69 becomes 2569 in the offset century, and 2569 - 543 is 2026.
    EXPECT_EQ(parse_date("21/6/69"), day_of(21, 6, 2026));
    EXPECT_EQ(parse_date("21/6/2569"), day_of(21, 6, 2026));
    EXPECT_EQ(parse_date("21/6"), day_of(21, 6, 2026));
}

TEST_F(DayNumbers, TheWindowMovesWithTheClock)
{
    platform::set_fixed_time(4102444800);  // 1 January 2100
    reset_date_state();
    // With the clock in 2100 the window reaches 2110, so 10 is in the new century and 11 goes back
    // to 1911.
    EXPECT_EQ(full_year(10), 2110);
    EXPECT_EQ(full_year(11), 1911);
    EXPECT_EQ(full_year(5), 2005);
}

// The code depends on where reading fails: an unknown name in the month's place after a day is
// date_bad_month, one at the start is date_malformed. 7 June 2079 is a real date but lies past day
// 65535, so it counts as a bad year.
TEST_F(DateParsing, DayFirst)
{
    // Today is 15 March 2026.
    const parse_case cases[] = {
        {"21/6/01", day_of(21, 6, 2001)},
        {"21-06-2001", day_of(21, 6, 2001)},
        {"21.6.2001", day_of(21, 6, 2001)},
        {" 21 6 2001 ", day_of(21, 6, 2001)},
        {"21 / 6 / 2001", day_of(21, 6, 2001)},
        {"21", day_of(21, 3, 2026)},
        {"21/6", day_of(21, 6, 2026)},
        {"21-JUN", day_of(21, 6, 2026)},
        {"21-JUN-2001", day_of(21, 6, 2001)},
        {"21 june 2001", day_of(21, 6, 2001)},
        {"JUN,21-2001", day_of(21, 6, 2001)},
        {"Jun 21", day_of(21, 6, 2026)},
        {"31/12/99", day_of(31, 12, 1999)},
        {"29/2/2000", day_of(29, 2, 2000)},
        {"6/6/2079", 65535},
        {"1/1/1900", 0},           // day 0 is also "no date"
        {"", 0},
        {"   ", 0},
        {"0", 0},
        {"JU/21", date_malformed},  // a month name needs three letters
        {"JUNE", date_malformed},   // a month name alone
        {"XYZ 21", date_malformed},
        {"21/6/2001 x", date_malformed},
        {"21#6", date_malformed},
        {"21-XYZ-2001", date_bad_month},
        {"31/2/2001", date_bad_day},
        {"29/2/2001", date_bad_day},
        {"0/6/2001", date_bad_day},
        {"1/13/2001", date_bad_month},
        {"1/0/2001", date_bad_month},
        {"1/1/1899", date_bad_year},
        {"7/6/2079", date_bad_year},
        {"1/7/2079", date_bad_year},
        {"1/1/2080", date_bad_year},
        {"1/1/150", date_bad_year},
        {"1/1/1234567890123456789", date_malformed},
    };
    expect_parses(cases, std::size(cases));
}

TEST_F(DateParsing, MonthFirst)
{
    // '2' selects month before day. The order is not guessed from the values, so 21/6/2001 means
    // month 21 and is refused.
    locale().date_format = '2';
    const parse_case cases[] = {
        {"6/21/01", day_of(21, 6, 2001)},
        {"06-21-2001", day_of(21, 6, 2001)},
        {"6/21", day_of(21, 6, 2026)},
        {"21", day_of(21, 3, 2026)},  // a lone number is the day
        {"JUN 21 2001", day_of(21, 6, 2001)},
        {"21-JUN-2001", day_of(21, 6, 2001)},
        {"21/6/2001", date_bad_month},
        {"2/30/2001", date_bad_day},
    };
    expect_parses(cases, std::size(cases));
}

TEST_F(DateParsing, YearFirst)
{
    // '3' selects the year first, but two numbers are still month and day, and a lone number is
    // the day. After a leading month name the day comes before the year.
    locale().date_format = '3';
    const parse_case cases[] = {
        {"01/06/21", day_of(21, 6, 2001)},
        {"2001-6-21", day_of(21, 6, 2001)},
        {"6/21", day_of(21, 6, 2026)},
        {"21", day_of(21, 3, 2026)},
        {"2001-JUN-21", day_of(21, 6, 2001)},
        {"21-JUN", day_of(21, 6, 2026)},
        {"JUN 21 2001", day_of(21, 6, 2001)},
        {"20010621", day_of(21, 6, 2001)},
        {"010621", day_of(21, 6, 2001)},
        {"2001/13/01", date_bad_month},
    };
    expect_parses(cases, std::size(cases));
}

TEST_F(DateParsing, PackedDates)
{
    // A run of digits is split by its length. The year takes the last two or four digits and the
    // month the two before it, which leaves one digit for the day in odd lengths: 1062001 is 1,
    // 06, 2001.
    const parse_case day_first[] = {
        {"311299", day_of(31, 12, 1999)},
        {"210601", day_of(21, 6, 2001)},
        {"010601", day_of(1, 6, 2001)},
        {"21062001", day_of(21, 6, 2001)},
        {"1062001", day_of(1, 6, 2001)},  // seven digits: one-digit day
        {"10601", day_of(1, 6, 2001)},
        {"9999", date_bad_day},           // four digits are still a day
        {"321299", date_bad_day},
        {"311399", date_bad_month},
    };
    expect_parses(day_first, std::size(day_first));

    locale().date_format = '2';
    const parse_case month_first[] = {
        {"062101", day_of(21, 6, 2001)},
        {"06212001", day_of(21, 6, 2001)},
        {"122599", day_of(25, 12, 1999)},
        {"132501", date_bad_month},
    };
    expect_parses(month_first, std::size(month_first));
}

TEST_F(DateParsing, SettingsOfTheLocale)
{
    locale().date_separator = '_';
    EXPECT_EQ(parse_date("21_6_2001"), day_of(21, 6, 2001));

    // Names from the settings first, then the English ones.
    auto& names = national().month_names;
    const char* german[] = {"Januar", "Februar", "März", "April", "Mai", "Juni",
                            "Juli", "August", "September", "Oktober", "November", "Dezember"};
    // The names are filled in before the flag that turns them on. Three letters are enough, so okt
    // finds Oktober, while oct is found among the English names.
    for (int i = 0; i < 12; ++i) names[i] = german[i];
    national().custom_month_names = true;
    EXPECT_EQ(parse_date("3 okt 2001"), day_of(3, 10, 2001));
    EXPECT_EQ(parse_date("3 oct 2001"), day_of(3, 10, 2001));
    EXPECT_EQ(parse_date("3 dezember 2001"), day_of(3, 12, 2001));
    EXPECT_EQ(parse_date("3 qqq 2001"), date_bad_month);

    size_t pos = 0;
    EXPECT_EQ(match_month_name("septemberxxxxxxxxxxxxxxxx-1", pos), -1);  // only the first 19 letters count
    EXPECT_EQ(pos, 25u);
    pos = 0;
    EXPECT_EQ(match_month_name("Jul-2001", pos), 7);
    EXPECT_EQ(pos, 3u);
    pos = 0;
    EXPECT_EQ(match_month_name("ju", pos), -1);
}

TEST_F(DateParsing, TheReferenceDateFillsWhatIsMissingUntilAParseSucceeds)
{
    // Supplies November 1995 for a text that gives only the day. A successful parse uses it up,
    // after which the same "21" is completed from the clock again.
    dates().reference_date = day_of(10, 11, 1995);
    EXPECT_EQ(parse_date("32"), date_bad_day);
    EXPECT_EQ(dates().reference_date, day_of(10, 11, 1995));  // kept after a failure
    EXPECT_EQ(parse_date("21"), day_of(21, 11, 1995));
    EXPECT_EQ(dates().reference_date, 0);
    EXPECT_EQ(parse_date("21"), day_of(21, 3, 2026));
}

TEST_F(DateParsing, ARestAfterTheDate)
{
    size_t rest = 0;
    EXPECT_EQ(parse_date_rest("21-06-2001 10:00", &rest), day_of(21, 6, 2001));
    EXPECT_EQ(rest, 11u);
    EXPECT_EQ(parse_date_rest("21-JUN 10:00", &rest), day_of(21, 6, 2026));
    EXPECT_EQ(rest, 7u);
    // With a rest only separator characters join the parts.
    EXPECT_EQ(parse_date_rest("21 06 2001 10:00", &rest), day_of(21, 3, 2026));
    // The blank after 21 ends the date, so "06 2001 10:00" is the rest, from position 3.
    EXPECT_EQ(rest, 3u);
}

TEST_F(TimeParsing, TimesOfDay)
{
    // Seconds since midnight: 1:05 PM is 13 * 3600 + 5 * 60 = 47100. 12 AM is hour 0, and 10:60
    // runs into the next hour, 36000 + 3600 = 39600. date_bad_day also reports times out of range,
    // such as 25 or 10:61.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"10", 36000},
        {"10:30", 37800},
        {"10.30.15", 37815},
        {"10;30,15", 37815},
        {" 23:59:59 ", 86399},
        {"12:30 PM", 45000},
        {"12:30pm", 45000},
        {"1:05 PM", 47100},
        {"11 PM", 82800},
        {"12 AM", 0},
        {"12:15 am", 900},
        {"1 AM", 3600},
        {"13 AM", date_malformed},
        {"13 PM", date_bad_day},
        {"10 P", date_malformed},
        {"10 PX", date_malformed},
        {"10 PM  ", 79200},
        {"10:30 x", date_malformed},
        {"24", 0},                  // midnight
        {"24:00", 0},
        {"24:01", date_bad_day},
        {"25", date_bad_day},
        {"10:60", 39600},           // 60 still counts
        {"10:61", date_bad_day},
        {"10:00:61", date_bad_day},
        {"99999999999", date_bad_day},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_time(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(TimeParsing, DateTimes)
{
    // Seconds since 1 January 1970, in 64 bits because 6 June 2079 passes the range of a signed
    // 32-bit number. Dates before 1970 are refused as a bad year. The hour 25 makes the whole text
    // malformed here, while parse_time alone reports date_bad_day.
    const struct {
        const char* text;
        int64_t expected;
    } cases[] = {
        {"", 0},
        {"21-06-2001 10:00", 993117600},
        {"21-06-2001", 993081600},
        {"1-1-1970", 0},
        {"2-1-1970 0:00:01", 86401},
        {"6-6-2079 23:59:59", int64_t(65535 - 25567) * 86400 + 86399},
        {"21 06 2001 10:00", date_malformed},  // blanks inside the date
        {"21-06-2001 10:00 x", date_malformed},
        {"21-06-2001 25:00", date_malformed},
        {"31-12-1969 23:00", date_bad_year},
        {"0 10:00", date_bad_year},            // a time without a date
        {"31-02-2001 10:00", date_bad_day},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_date_time(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(TimeParsing, ZoneOffsetAndLocalTime)
{
    EXPECT_EQ(zone_offset(), 0);
    EXPECT_EQ(local_time_secs(), datetime_secs(fixed_now));

    // POSIX zones count hours west of Greenwich as positive, the reverse of zone_offset: EST5 is
    // -18000 seconds and AEST-10 is +36000.
    use_zone("EST5");
    EXPECT_EQ(zone_offset(), -5 * 3600);
    use_zone("AEST-10");
    EXPECT_EQ(zone_offset(), 10 * 3600);
    EXPECT_EQ(local_time_secs(), datetime_secs(fixed_now + 36000));

    // Taken once: a later change of zone is not seen.
    platform::set_env("TZ", "UTC0");
    // use_zone is passed over here because it resets the date state, and the offset would then be
    // taken anew.
    tzset();
    EXPECT_EQ(zone_offset(), 10 * 3600);
}

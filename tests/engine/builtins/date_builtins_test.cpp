// The date and time built-ins through the dispatcher. The zone is fixed one
// hour east of GMT and the clock at a fixed second.
#include "builtins_fixture.h"

namespace quo::testing {
namespace {

using std::string;

// The enum is unscoped with int underneath, so these names go straight into the code member of a
// builtin_case row and into call. Each number must be the one the dispatcher's table has for that
// function.
enum code : int {
    c_add_month = 3, c_date_to_julian = 16, c_date_time = 17, c_date_from_date_time = 18, c_day = 19,
    c_day_name = 20, c_days_in_month = 21, c_dow = 24, c_gmt = 37, c_hour = 39, c_julian_to_date = 42,
    c_julian = 43, c_leap_year = 44, c_minute = 56, c_month = 58, c_month_name = 59, c_second = 76,
    c_system_time = 90, c_time_zone = 91, c_time_from_date_time = 92, c_tod = 93, c_today = 94,
    c_year = 100, c_time_elapsed = 185,
};

// The type word for julian, add_month and date_to_julian, which they give even when the answer is
// 0 for no date. The rows of date_from_date_time spell out 0x2080 instead, because expect_result
// compares type words exactly.
constexpr uint16_t tw_date = 0x4080;

// Arguments and expected days both come from date_to_day, so rows built on it check the function's
// own arithmetic but not where the count starts. The literal 25567 for 1 January 1970 in later
// tests pins that down: day 0 is 1 January 1900.
double day_of(int d, int m, int y) { return date_to_day(d, m, y); }
value J(double v) { return N(v, 0x2100, 'J'); }
value T(double v) { return N(v, 0x2100, 'T'); }

using DateBuiltins = BuiltinTest;

TEST_F(DateBuiltins, BuildingDates)
{
    // February 2001 has 28 days, so julian turns its day 31 into 3 March, while date_to_julian
    // refuses the same date as text and gives 0. The third argument of add_month matters on a
    // month's last day: 28 February goes to 31 March with 1 and to 28 March with 0. In the
    // 39-character row, 10 characters of date and 29 blanks put the junk just past what is read.
    check_cases({
        {"julian of 31 February carries into March", c_julian, {N(31), N(2), N(2001)}, D(day_of(3, 3, 2001), tw_date)},
        {"julian rounds its arguments", c_julian, {N(1.4), N(1.6), N(2001)}, D(day_of(1, 2, 2001), tw_date)},
        {"julian with year 2080", c_julian, {N(1), N(1), N(2080)}, D(0, tw_date)},
        {"add_month to a shorter month", c_add_month, {N(day_of(31, 1, 2001)), N(1), N(0)},
         D(day_of(28, 2, 2001), tw_date)},
        {"add_month keeping the last day", c_add_month, {N(day_of(28, 2, 2001)), N(1), N(1)},
         D(day_of(31, 3, 2001), tw_date)},
        {"add_month without the flag", c_add_month, {N(day_of(28, 2, 2001)), N(1), N(0)},
         D(day_of(28, 3, 2001), tw_date)},
        {"add_month backwards", c_add_month, {N(day_of(15, 1, 2001)), N(-2), N(0)}, D(day_of(15, 11, 2000), tw_date)},
        {"days_in_month of February 2000", c_days_in_month, {N(2), N(2000)}, N(29, 0x4040)},
        {"days_in_month of February 1900", c_days_in_month, {N(2), N(1900)}, N(28, 0x4040)},
        {"days_in_month of month 13", c_days_in_month, {N(13), N(2000)}, N(0, 0x4040)},
        {"date_to_julian", c_date_to_julian, {A("03-03-2001")}, D(day_of(3, 3, 2001), tw_date)},
        {"date_to_julian of no date", c_date_to_julian, {A("31-02-2001")}, D(0, tw_date)},
        {"date_to_julian reads 39 characters", c_date_to_julian, {A("03-03-2001" + string(29, ' ') + "junk")},
         D(day_of(3, 3, 2001), tw_date)},
        {"julian_to_date", c_julian_to_date, {N(day_of(3, 3, 2001))}, A("03-MAR-2001")},
        {"julian_to_date of no date", c_julian_to_date, {N(0)}, A(string(11, ' '))},
    });
}

TEST_F(DateBuiltins, DateTimesFitThirtyTwoBits)
{
    // A date-time is (day - 25567) * 86400 plus the seconds, kept in 32 bits. Day 75277 gives
    // 49710 * 86400 = 4294944000; adding 86399 makes 4295030399, which less 4294967296 leaves
    // 63103. A last argument of 1 takes the zone's 3600 seconds off when building and adds them
    // when splitting, so 86399 falls on day 25568 in local time. A date-time of 0 means none and
    // stays 0 even with the flag.
    check_cases({
        {"1 January 1970 is no date-time", c_date_time, {N(25567), N(500), N(0)}, J(0)},
        {"2 January 1970 at midnight", c_date_time, {N(25568), N(0), N(0)}, J(86400)},
        {"7 February 2106", c_date_time, {N(75277), N(0), N(0)}, J(4294944000.0)},
        {"the last second wraps", c_date_time, {N(75277), N(86399), N(0)}, J(63103)},
        {"the day after", c_date_time, {N(75278), N(0), N(0)}, J(0)},
        {"a time of a whole day", c_date_time, {N(25568), N(86400), N(0)}, J(0)},
        {"a local date and time", c_date_time, {N(25568), N(7200), N(1)}, J(86400 + 7200 - 3600)},
        {"date_from_date_time of 0 with the flag", c_date_from_date_time, {N(0), N(1)}, N(0, 0x2080, 'D')},
        {"date_from_date_time of 86399", c_date_from_date_time, {N(86399), N(0)}, N(25567, 0x2080, 'D')},
        {"date_from_date_time in local time", c_date_from_date_time, {N(86399), N(1)}, N(25568, 0x2080, 'D')},
        {"time_from_date_time of 90061", c_time_from_date_time, {N(90061), N(0)}, T(3661)},
        {"time_from_date_time in local time", c_time_from_date_time, {N(90061), N(1)}, T(3661 + 3600)},
        {"time_from_date_time of 0", c_time_from_date_time, {N(0), N(1)}, T(0)},
    });
}

TEST_F(DateBuiltins, PartsOfDaysAndSeconds)
{
    const double d = day_of(3, 3, 2001);  // a Saturday
    // The week counts from Sunday as 1, hence 7 for Saturday. The value 90061 is 25 hours, 1
    // minute and 1 second, and hour drops the whole day to give 1.
    check_cases({
        {"day", c_day, {D(d)}, N(3)},
        {"month", c_month, {D(d)}, N(3)},
        {"year", c_year, {D(d)}, N(2001)},
        {"dow of a Saturday", c_dow, {D(d)}, N(7)},
        {"dow of day 0, a Monday", c_dow, {D(0)}, N(2)},
        {"day_name", c_day_name, {D(d)}, A("Saturday")},
        {"month_name", c_month_name, {D(d)}, A("March")},
        {"leap_year of 2000", c_leap_year, {N(2000)}, N(1, 0x4020)},
        {"leap_year of 1900", c_leap_year, {N(1900)}, N(0, 0x4020)},
        {"hour", c_hour, {N(90061)}, N(1)},
        {"hour of -3600 keeps the sign", c_hour, {N(-3600)}, N(-1)},
        {"minute", c_minute, {N(3661)}, N(1)},
        {"second", c_second, {N(3661)}, N(1)},
        {"second of -61 keeps the sign", c_second, {N(-61)}, N(-1)},
    });
    // The name tables count from 0, so dow 7 reads slot 6 and month 3 reads slot 2. SetUp resets
    // the national settings, which keeps these names out of the next test.
    national().weekday_names[6] = "Samstag";
    national().month_names[2] = "Maerz";
    check_cases({
        {"day_name from the settings", c_day_name, {D(d)}, A("Samstag")},
        {"month_name from the settings", c_month_name, {D(d)}, A("Maerz")},
    });
}

TEST_F(DateBuiltins, TheClock)
{
    // Noon GMT on 1 January 1970 is 13:00 local time one hour east.
    platform::set_fixed_time(43200);
    // Local values are the clock plus the zone: 43200 + 3600 = 46800, still within day 25567. The
    // type words differ too, since gmt leaves the plain stack number and tod and system_time give
    // 0x4000.
    check_cases({
        {"today", c_today, {}, D(25567)},
        {"tod", c_tod, {}, N(46800, 0x4000, 'T')},
        {"system_time", c_system_time, {}, N(46800, 0x4000, 'J')},
        {"gmt", c_gmt, {}, N(43200)},
        {"time_zone is minus the offset", c_time_zone, {}, N(-3600)},
    });
    dates().zone = -36000;
    check_cases({{"ten hours west", c_time_zone, {}, N(36000)}});
}

TEST_F(DateBuiltins, TimeElapsedAnswersOncePerInterval)
{
    // The function's memory lies in the built-in state and not on the stack, so it lasts from one
    // call to the next although call empties the stack each time.
    auto elapsed = [&](double every, double seconds) {
        const ops_stack_entry e = call(c_time_elapsed, {N(every), N(seconds)});
        EXPECT_EQ(e.type_word, 0x2020);
        return int(e.value.number);
    };
    const time_t start = 1000000000;
    platform::set_fixed_time(start);
    EXPECT_EQ(elapsed(0, 5), 1) << "the first call";
    EXPECT_EQ(elapsed(0, 5), 0);
    platform::set_fixed_time(start + 5);
    EXPECT_EQ(elapsed(0, 5), 0) << "5 seconds are not more than 5";
    // The 0 at start + 5 must not have moved the recorded time. Had it done so, just 1 second
    // would have passed here and the answer would be 0.
    platform::set_fixed_time(start + 6);
    EXPECT_EQ(elapsed(0, 5), 1);
    EXPECT_EQ(elapsed(0, 5), 0);

    // Every third call reads the clock once a last time is recorded.
    reset_builtin_state();
    EXPECT_EQ(elapsed(3, 5), 1);
    platform::set_fixed_time(start + 100);
    // The clock is already 100 seconds on, so these zeros come from the call count and not from
    // the interval.
    EXPECT_EQ(elapsed(3, 5), 0);
    EXPECT_EQ(elapsed(3, 5), 0);
    EXPECT_EQ(elapsed(3, 5), 1) << "the third call after reads the clock";
    EXPECT_EQ(elapsed(3, 5), 0);

    // Seconds of 0 or less always answer 1 and clear the last time.
    EXPECT_EQ(elapsed(0, 0), 1);
    // A repeat within the same second would give 0 if the call before it had recorded a time.
    EXPECT_EQ(elapsed(0, 0), 1);
    EXPECT_EQ(builtins().elapsed_last, 0u);
    EXPECT_EQ(elapsed(3, 5), 1) << "after a clear the next call answers 1";
}

}  // namespace
}  // namespace quo::testing

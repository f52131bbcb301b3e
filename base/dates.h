// Calendar values: dates as day numbers, times of day as seconds since
// midnight, date-times as seconds since 1970; splitting and building dates,
// adding months, and reading what a user types into a date, time or
// date-time field. Dates run from 1 January 1900 (day 0) to 6 June 2079
// (day 65535, the last that 16 bits hold).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace quo {

// Days since 1 January 1900; 0 also means no date (an empty date field).
using day_number = uint16_t;
// Seconds since 1 January 1970 00:00: GMT for kind J, local time for kind L.
using datetime_secs = uint32_t;

constexpr day_number day_of_1970 = 25567;  // 1 January 1970
constexpr day_number last_day = 65535;     // 6 June 2079
constexpr int32_t secs_per_day = 86400;

// Results of the parsers below 1. An empty text gives 0 (no date).
enum date_error : int {
    date_malformed = -1,  // not a date (or time) at all
    date_bad_day = -2,    // day 0 or past the month's end; a time value out of range
    date_bad_month = -3,  // month outside 1-12, or a month name not known
    date_bad_year = -4,   // outside 1 January 1900 to 6 June 2079; a date-time before 1970
};

struct calendar_date {
    int day = 0;
    int month = 0;
    int year = 0;
};

// The dates module's state. The century window and the zone offset are
// taken once from the clock; a process running across New Year or a change
// of daylight saving keeps its first values.
struct date_state {
    calendar_date split;           // the last day_to_date
    day_number reference_date = 0; // a date typed without a year takes it from here; 0: today
    bool window_known = false;
    int this_year = 0;
    int this_century = 0;          // this year rounded down to a multiple of 100
    int offset_century = 0;        // this year plus the year offset, rounded down likewise
    bool zone_known = false;
    int32_t zone = 0;              // seconds from GMT to local time
};

date_state& dates();
// Forget the window, the zone, the split date and the reference date (for tests).
void reset_date_state();

// Splits d into day, month and year; the result is also kept in dates().split.
calendar_date day_to_date(day_number d);
// The day number of a calendar date. Months outside 1-12 carry into the year;
// years 0-99 go through the two-digit rule. 0 when the date lies outside
// 1 January 1900 to 6 June 2079. The day is not checked against the month,
// so 31 February is 3 March (or 2 March in a leap year).
day_number date_to_day(int day, int month, int year);
// The day n months (n may be negative) after d: the day of the month is kept
// when the target month has it, else that month's last day; with
// keep_last_day a month's last day stays a last day. 0 when out of range.
day_number add_months(day_number d, int n, bool keep_last_day);
// 0 Sunday to 6 Saturday (day 0 was a Monday).
int day_of_week(day_number d);
// Days of the month; 0 for a month outside 1-12.
int days_in_month(int month, int year);
// 1 for a leap year, else 0; a year below 100 goes through the two-digit rule.
int is_leap_year(int year);

// Days from 1 January 1900 to a calendar date, without any range check or
// two-digit rule (the month must be 1-12): for callers that count past 2079,
// as date-times do.
int64_t days_since_1900(int day, int month, int year);
// The calendar date of a count of days from 1 January 1900 that may lie past
// 2079 (date-times run to 2106); a negative count is taken as day 0.
calendar_date split_days(int64_t days);

// The two-digit year rule: with a year offset y is the offset century + y;
// without one 0-9 are 2000-2009 and 10-99 this century + y unless that lies
// more than ten years ahead, then 1900 + y. Other years are returned as they are.
int full_year(int year);
// This century, or with offset the century of this year plus the year offset.
int century_base(bool offset);

// The month (1-12) of the month name at pos, or -1; pos moves past the word.
// At least three letters, matched as a prefix of the settings' month names
// and then of the English names, ignoring case.
int match_month_name(std::string_view text, size_t& pos);

// A day number, 0 for an empty date, or a date_error.
int parse_date(std::string_view text);
// The same for a date that may be followed by more text: the parts of the
// date must then be joined by separator characters, not blanks alone, and
// *rest receives the position after the date and the blanks after it.
// With rest null, text after the date is an error.
int parse_date_rest(std::string_view text, size_t* rest);

// Seconds since midnight of h[:m[:s]] with an optional AM or PM (the parts
// separated by ':', ';', '.' or ','), 0 for an empty text, or a date_error.
int32_t parse_time(std::string_view text);
// Seconds from GMT to local time, taken once.
int32_t zone_offset();
// The current time as seconds since 1970 counted in local time.
datetime_secs local_time_secs();
// Seconds since 1970 of a date with an optional time after it, 0 for an
// empty text, or a date_error.
int64_t parse_date_time(std::string_view text);

// A time as the calendar text of the C library: the weekday, the month,
// the day in two places, hh:mm:ss and the year, "Fri Mar 15 10:30:00 2024"
// (24 characters), in local time.
std::string calendar_text(std::time_t t);

}  // namespace quo

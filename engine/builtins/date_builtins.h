// The built-in functions on dates (day numbers, kind D), times of day
// (seconds since midnight, kind T) and date-times (seconds since 1970,
// kind J when counted in GMT), and the throttle time_elapsed. Each is called
// by the dispatcher with its arguments on the operations stack, the last on
// top, and leaves its result in the first argument's entry (the functions
// without arguments push it).
#pragma once

namespace quo {

// Building, converting and taking apart.
void do_time_elapsed();        // every n-th call, seconds
void do_julian();              // day, month, year
void do_add_month();           // day number, months, keep-last-day flag
void do_days_in_month();       // month, year
void do_date_to_julian();      // date text
void do_julian_to_date();      // day number
void do_date_time();           // day number, time of day, local flag
void do_date_from_datetime();  // date-time, local flag
void do_time_from_datetime();  // date-time, local flag
void do_time_zone();

// Parts of a day number.
void do_day();
void do_day_name();
void do_dow();
void do_month();
void do_month_name();
void do_year();
void do_leap_year();
// Parts of a number of seconds.
void do_hour();
void do_minute();
void do_second();
// The clock.
void do_today();
void do_tod();
void do_system_time();
void do_gmt();

}  // namespace quo

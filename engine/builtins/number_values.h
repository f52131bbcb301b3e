// The built-ins on numbers and dates as functions of their arguments'
// numbers: what the routines of number_builtins.cpp, date_builtins.cpp
// and text_builtins.cpp (the bit shifts) work out, which the fast forms
// work out too (engine/fast_forms.cpp, engine/region_builtins.cpp), so
// that the two give the same. An argument used as an integer goes through
// round_to_long, a day number outside 0 to last_day counts as no date.
#pragma once

#include "base/dates.h"
#include "base/helpers.h"

#include <cmath>
#include <cstdint>

namespace quo {

// A fraction this close to 1 is what a whole number lost in binary.
inline constexpr double almost_one = 0.99999999;

inline double abs_of(double v) { return v < 0 ? -v : v; }
inline double integer_of(double v)
{
    double whole = std::trunc(v);
    if (std::fabs(v - whole) >= almost_one) whole += v < 0 ? -1 : 1;
    return whole;
}
inline double fraction_of(double v)
{
    double f = v - std::trunc(v);
    if (f < -almost_one || f > almost_one) f = 0;
    return f;
}
inline double sign_of_value(double v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
inline double square_root_of(double v) { return v < 0 ? 0 : std::sqrt(v); }
inline double power_of_value(double base, double exponent)
{
    if (base == 0 && exponent <= 0) return 0;
    if (base < 0 && exponent != std::trunc(exponent)) return 0;
    return std::pow(base, exponent);
}
inline double bits_and(double a, double b) { return round_to_long(a) & round_to_long(b); }
inline double bits_or(double a, double b) { return round_to_long(a) | round_to_long(b); }
inline double bits_not(double a) { return ~round_to_long(a); }
inline double shifted_left(double value, double count)
{
    return double(int32_t(uint32_t(round_to_long(value)) << (round_to_long(count) & 31)));
}
inline double shifted_right(double value, double count)
{
    return double(uint32_t(round_to_long(value)) >> (round_to_long(count) & 31));
}

// A day number argument.
inline day_number day_of_value(double v)
{
    const int32_t d = round_to_long(v);
    return d < 0 || d > int32_t(last_day) ? 0 : day_number(d);
}
inline double day_part(double d) { return day_to_date(day_of_value(d)).day; }
inline double month_part(double d) { return day_to_date(day_of_value(d)).month; }
inline double year_part(double d) { return day_to_date(day_of_value(d)).year; }
inline double weekday_of(double d) { return day_of_week(day_of_value(d)) + 1; }
inline double julian_of(double day, double month, double year)
{
    return date_to_day(round_to_long(day), round_to_long(month), round_to_long(year));
}
inline double days_in_month_of(double month, double year) { return days_in_month(round_to_long(month), round_to_long(year)); }
inline double leap_year_of(double year) { return is_leap_year(round_to_long(year)); }
inline double months_added(double d, double months, double keep_last_day)
{
    return add_months(day_of_value(d), round_to_long(months), round_to_long(keep_last_day) != 0);
}
// The remainders keep the sign of the value: -3600 is hour -1.
inline double hour_of(double seconds) { return round_to_long(seconds) % secs_per_day / 3600; }
inline double minute_of(double seconds) { return round_to_long(seconds) % 3600 / 60; }
inline double second_of(double seconds) { return round_to_long(seconds) % 60; }

}  // namespace quo

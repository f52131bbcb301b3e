// The national settings of a run: the six locale characters, the double-byte
// mark, month and weekday names, the year offset and the input time-out.
// They are set once at start (init_locale, base/settings.h) and read-only
// afterwards; tests change them through the record and put them back with
// reset_national_settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quo {

// Six one-byte settings in their stored order, then the double-byte mark
// ('D' for double-byte text, else 0).
struct locale_chars {
    char currency_sign = '$';
    char decimal_point = '.';
    char grouping_separator = ',';
    char date_format = '1';  // '1' day month year, '2' month day year, '3' year month day
    char highest_char = '~';
    char date_separator = '-';
    char double_byte = 0;
};

struct national_settings {
    locale_chars chars;
    std::array<std::string, 12> month_names;  // "January" .. "December" unless QUOMONTHS
    std::array<std::string, 7> weekday_names; // "Sunday" first, unless QUOWEEKDAYS
    bool custom_month_names = false;          // QUOMONTHS replaced the defaults
    int16_t year_offset = 0;                  // moves the century window of two-digit years
    int16_t input_timeout = 0;                // minutes; 0 is none

    national_settings();
};

extern const std::array<const char*, 12> default_month_names;
extern const std::array<const char*, 7> default_weekday_names;

// The run's settings.
national_settings& national();
inline locale_chars& locale() { return national().chars; }

// Back to the defaults (for tests).
void reset_national_settings();

}  // namespace quo

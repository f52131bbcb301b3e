// Formatting through expanded pictures: numbers digit by digit with their
// editing characters, dates and times element by element.
#include "base/pictures.h"

#include "base/dates.h"
#include "base/fatal.h"
#include "base/format_parts.h"
#include "base/helpers.h"
#include "base/locale.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace quo {

namespace format_parts {

double put_digits(double x, int n, char* out)
{
    // Above 64 bits the low digits are taken off in floating point first.
    constexpr double wide = 9.0e18;
    int i = n;
    while (x >= wide && i > 0) {
        const double d = std::fmod(x, 10.0);
        out[--i] = char('0' + int(d));
        x = std::floor(x / 10.0);
    }
    if (x >= wide) return x;
    uint64_t u = uint64_t(x);
    while (i > 0) {
        out[--i] = char('0' + u % 10);
        u /= 10;
    }
    return double(u);
}

double put_scaled_digits(double magnitude, int int_digits, int decimals, char* out)
{
    // From 2^53 up every double is a whole number: its digits exactly.
    if (magnitude >= 9007199254740992.0) {
        std::memset(out + int_digits, '0', size_t(decimals));
        return put_digits(std::floor(magnitude), int_digits, out);
    }
    // A whole number below it: its digits exactly, without a decimal text
    // to build and round (most stored numbers are whole).
    if (magnitude == std::trunc(magnitude)) {
        std::memset(out + int_digits, '0', size_t(decimals));
        return put_digits(magnitude, int_digits, out);
    }
    // Below, the shortest decimal text that reads back as the same double
    // (its whole part is the exact one), rounded as decimal digits: the
    // digits past the decimals asked for round up from 0.49999998, so that
    // 2.675 shows 2.68 although its double lies a little below.
    char text[512];
    const auto [end, failed] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed);
    if (failed != std::errc()) {  // too small for the buffer: it shows as zeros
        std::memset(out, '0', size_t(int_digits + decimals));
        return 0;
    }
    const char* point = std::find(text, end, '.');
    const char* fraction = point == end ? end : point + 1;
    char rest[9] = "00000000";  // the first eight digits past the decimals kept
    for (int i = 0; i < 8 && fraction + decimals + i < end; ++i) rest[i] = fraction[decimals + i];
    const bool up = std::strcmp(rest, "49999998") >= 0;

    // The digits kept, whole part first (at most 16 digits below 2^53),
    // then raised by one when rounding up.
    char digits[max_number_digits + 20];
    size_t n = 0;
    for (const char* c = text; c < point; ++c) digits[n++] = *c;
    for (int i = 0; i < decimals; ++i) digits[n++] = fraction + i < end ? fraction[i] : '0';
    if (up) {
        size_t i = n;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            std::memmove(digits + 1, digits, n++);
            digits[0] = '1';
        } else {
            ++digits[i - 1];
        }
    }
    const size_t width = size_t(int_digits + decimals);
    size_t skip = 0;  // leading zeros beyond the width are no digits left over
    while (n - skip > width && digits[skip] == '0') ++skip;
    if (n - skip > width) return 1;
    const size_t lead = width - (n - skip);
    std::memset(out, '0', lead);
    std::memcpy(out + lead, digits + skip, n - skip);
    return 0;
}

void put_two_digits(char* out, int v)
{
    out[0] = char('0' + v / 10 % 10);
    out[1] = char('0' + v % 10);
}

int put_month_name(char* out, int month)
{
    const national_settings& nat = national();
    if (month < 1 || month > 12) {
        std::memcpy(out, "???", 3);
        return 3;
    }
    if (!nat.custom_month_names) {
        const char* name = default_month_names[month - 1];
        for (int i = 0; i < 3; ++i) out[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
        return 3;
    }
    const std::string& name = nat.month_names[month - 1];
    const int n = int(std::min<size_t>(name.size(), 3));
    std::memcpy(out, name.data(), size_t(n));
    return n;
}

}  // namespace format_parts

using namespace format_parts;

namespace {

bool is_date_picture_char(char c)
{
    switch (c) {
    case 'D': case 'M': case 'Y': case 'm': case 'y': case 'H': case 'S': case 'I': case 'h': case 'P':
        return true;
    default:
        return false;
    }
}

// Display width of one expanded picture character.
int position_width(char c)
{
    switch (c) {
    case 'c': case 'd': case 'D': case 'M': case 'Y': case 'H': case 'h': case 'I': case 'S': case 'P':
        return 2;
    case 'm':
        return 3;
    case 'y':
        return 4;
    default:
        return 1;
    }
}

int expanded_width(std::string_view pic)
{
    int w = 0;
    for (char c : pic) w += position_width(c);
    return w;
}

// A value too large for its picture, as a plain number of the picture's width.
int format_too_large(char* out, double value, int width)
{
    const int digits = std::min(width, 18);
    const uint16_t tw = value < 0 ? make_type_word(tw_integer, digits - 1, 0, true) : make_type_word(tw_integer, digits, 0);
    char plain[64];
    const int n = format_value(plain, value, tw, 'N');
    if (n > width) {
        std::memset(out, '?', size_t(width));
    } else {
        std::memset(out, ' ', size_t(width - n));
        std::memcpy(out + width - n, plain, size_t(n));
    }
    return width;
}

}  // namespace

int picture_digits(uint16_t type_word, char* digits)
{
    if (pictures().overflow) return -1;
    double v = pictures().work_value;
    int result = 0;
    if (v < 0) {
        if (type_word & tw_signed) result = 1;
        else if (fatal().zero_divide_check == 1) return -2;
        v = -v;
    }
    const int dec = type_decimals(type_word);
    const int n = type_digits(type_word) + dec;
    if (!(v < 1e300)) return -1;  // also NaN
    const double left = put_scaled_digits(v, type_digits(type_word), dec, digits);
    digits[n] = '\0';
    return left >= 1 ? -1 : result;
}

int format_picture(char* out, double value, uint16_t type_word, std::string_view pic, char kind)
{
    for (char c : pic)
        if (is_date_picture_char(c)) return format_date_picture(out, value, pic, kind);

    const int width = expanded_width(pic);
    char digits[max_number_digits + 1];
    pictures().work_value = value;
    const int got = picture_digits(type_word, digits);
    if (got < 0) {
        if (got == -1 && !pictures().overflow) format_too_large(out, value, width);
        else std::memset(out, '?', size_t(width));
        pictures().overflow = false;
        return width;
    }
    const bool negative = got == 1;
    const char sign = negative ? '-' : ' ';
    const locale_chars& loc = locale();
    const int ndigits = type_digits(type_word) + type_decimals(type_word);

    int di = 0;
    auto next_digit = [&]() { return di < ndigits ? digits[di++] : '0'; };
    bool significant = false;
    bool has_nine = false;
    int currency_at = -1;  // where the floating currency sign stands
    int sign_at = -1;      // where the floating sign stands
    int point_at = -1;     // a t point, blanked with zero decimals after it
    int t_decimals[picture_capacity];
    int t_count = 0;
    bool t_nonzero = false;
    int w = 0;

    // A floating character ($ or sign): the first shows it, every further
    // one takes a digit and moves it along while the digits are leading zeros.
    auto floating = [&](int& at, char shown) {
        if (at < 0) {
            at = w;
            out[w++] = shown;
            return;
        }
        const char d = next_digit();
        if (!significant && d == '0') {
            out[at] = ' ';
            at = w;
            out[w++] = shown;
        } else {
            out[w++] = d;
            significant = true;
        }
    };

    for (char c : pic) {
        const bool after_t = point_at >= 0;
        switch (c) {
        case '9':
        case 'z':
        case '*': {
            const char d = next_digit();
            if (c == '9') has_nine = true;
            if (c != '9' && !significant && d == '0') {
                out[w] = c == 'z' ? ' ' : '*';
            } else {
                out[w] = d;
                significant = true;
            }
            if (after_t) {
                t_decimals[t_count++] = w;
                t_nonzero |= d != '0';
            }
            ++w;
            break;
        }
        case '$':
            floating(currency_at, loc.currency_sign);
            break;
        case '-':
            floating(sign_at, sign);
            break;
        case '(':
        case ')':
            out[w++] = negative ? c : ' ';
            break;
        case 'c':
        case 'd':
            out[w++] = negative ? char(std::toupper(c)) : ' ';
            out[w++] = negative ? 'R' : ' ';
            break;
        case '.':
        case 't':
            if (c == 't') point_at = w;
            out[w++] = loc.decimal_point;
            significant = true;
            break;
        case ',':
            out[w++] = significant ? loc.grouping_separator : ' ';
            break;
        case 'b':
            out[w++] = ' ';
            break;
        default:
            out[w++] = static_cast<unsigned char>(c) >= ' ' ? c : ' ';
            break;
        }
    }

    bool zero = true;
    for (int i = 0; i < ndigits; ++i) zero &= digits[i] == '0';
    if (zero && !has_nine) {
        std::memset(out, ' ', size_t(w));
    } else if (point_at >= 0 && !t_nonzero) {
        out[point_at] = ' ';
        for (int i = 0; i < t_count; ++i) out[t_decimals[i]] = ' ';
    }
    pictures().overflow = false;
    return w;
}

int format_number(char* out, double value, uint16_t type_word, std::string_view pic)
{
    return format_picture(out, value, type_word, pic, 'N');
}

int format_date_picture(char* out, double value, std::string_view pic, char kind)
{
    const uint32_t u = round_to_ulong(value);
    bool has_time = false;
    bool has_date = false;
    bool has_month = false;
    for (char c : pic) {
        const bool element = is_date_picture_char(c);
        const bool date_element = c == 'D' || c == 'M' || c == 'Y' || c == 'm' || c == 'y';
        has_date |= date_element;
        has_time |= element && !date_element;
        has_month |= c == 'M';
    }
    if (kind != 'D' && kind != 'J' && kind != 'L' && kind != 'T')
        kind = has_time || u > last_day ? (u > uint32_t(secs_per_day) ? 'J' : 'T') : 'D';

    int64_t days = 0;  // from 1900; 0 is no date
    int64_t time = 0;
    if (kind == 'D') {
        days = u;
    } else {
        int64_t secs = u;
        if (kind == 'J' && u != 0) secs += zone_offset();
        if (secs >= secs_per_day) {
            days = secs / secs_per_day + day_of_1970;
            time = secs % secs_per_day;
        } else {
            time = (secs % secs_per_day + secs_per_day) % secs_per_day;
        }
    }
    calendar_date date;
    if (days) date = split_days(days);
    const int year = date.year + national().year_offset;
    int day_value = date.day;
    int month_value = date.month;
    // Pictures are written day first; month first settings swap the two.
    if (locale().date_format != '1' && has_month) std::swap(day_value, month_value);
    const int hour = int(time / 3600);
    const int minutes = int(time / 60 % 60);
    const int seconds = int(time % 60);

    int w = 0;
    int missing = 0;
    for (char c : pic) {
        switch (c) {
        case 'D': put_two_digits(out + w, day_value); w += 2; break;
        case 'M': put_two_digits(out + w, month_value); w += 2; break;
        case 'H': put_two_digits(out + w, hour); w += 2; break;
        case 'I': put_two_digits(out + w, minutes); w += 2; break;
        case 'S': put_two_digits(out + w, seconds); w += 2; break;
        case 'h': put_two_digits(out + w, hour % 12 == 0 ? 12 : hour % 12); w += 2; break;
        case 'P': std::memcpy(out + w, hour < 12 ? "AM" : "PM", 2); w += 2; break;
        case 'y': put_digits(year, 4, out + w); w += 4; break;
        case 'Y': put_two_digits(out + w, year % 100); w += 2; break;
        case 'm': {
            const int n = days ? put_month_name(out + w, date.month) : 3;
            w += n;
            missing += 3 - n;
            break;
        }
        case 'b': out[w++] = ' '; break;
        default: out[w++] = c; break;
        }
    }
    std::memset(out + w, ' ', size_t(missing));
    w += missing;
    if (has_date && days == 0) std::memset(out, ' ', size_t(w));
    pictures().overflow = false;
    return w;
}

}  // namespace quo

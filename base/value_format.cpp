// The default layouts of values shown without a picture, and the reading of
// typed numbers.
#include "base/dates.h"
#include "base/format_parts.h"
#include "base/helpers.h"
#include "base/locale.h"
#include "base/pictures.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quo {

using namespace format_parts;

namespace {

constexpr int date_width = 11;      // DD-MMM-YYYY
constexpr int time_width = 8;       // HH:MM:SS
constexpr int datetime_width = 20;  // the date, a blank and the time

// "DD-MMM-YYYY" with the locale's separator; a short month name from the
// settings moves the rest left and leaves blanks at the end.
void put_date(char* out, int64_t days)
{
    const calendar_date date = split_days(days);
    const char sep = locale().date_separator;
    char* o = out;
    put_two_digits(o, date.day);
    o += 2;
    *o++ = sep;
    const int n = put_month_name(o, date.month);
    o += n;
    *o++ = sep;
    put_digits(date.year + national().year_offset, 4, o);
    o += 4;
    // The name took n of its 3 places, so 3 - n blanks bring the total back to date_width: a name
    // of 2 letters gives 2 + 1 + 2 + 1 + 4 = 10 characters and 1 blank.
    std::memset(o, ' ', size_t(3 - n));
}

void put_time(char* out, int64_t secs)
{
    // Hours are not reduced by whole days, so secs has to lie below one day: the callers pass a
    // remainder of secs_per_day or a value tested against it. 3661 gives 01:01:01.
    put_two_digits(out, int(secs / 3600));
    out[2] = ':';
    put_two_digits(out + 3, int(secs / 60 % 60));
    out[5] = ':';
    put_two_digits(out + 6, int(secs % 60));
}

// The overflow and fixed_point marks hold for one value. Both format_value functions return
// through here on every path, so a mark does not carry over to the next value.
int finish(int width)
{
    picture_state& st = pictures();
    st.overflow = false;
    st.fixed_point = false;
    return width;
}

int fill(char* out, char c, int width)
{
    std::memset(out, c, size_t(width));
    return finish(width);
}

// A number too large for its integer digits in E notation in the same
// width: the leading digits rounded to the room left, a '.' after the first
// when more than one digit fits, 'E', '+' and the exponent. False when the
// width leaves no room for it.
bool put_e_notation(char* out, double magnitude, bool negative, int width)
{
    int exponent = int(std::floor(std::log10(magnitude)));
    // The length of the exponent decides how many digits fit, so a carry in rounding needs a
    // second pass. 9990000000 in width 5 starts with exponent 9, prints as 1e+10 and is laid out
    // again as 1E+10; in width 4 the second pass finds no room.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int exponent_digits = exponent >= 100 ? 3 : exponent >= 10 ? 2 : 1;
        const int room = width - (negative ? 1 : 0) - 2 - exponent_digits;
        if (room < 1) return false;
        // Room for 2 cannot hold a point and a further digit, so it takes one digit and leaves a
        // blank. 123456789 in width 8 has room 5, thus 4 digits: 1.235E+8.
        const int mantissa_digits = room >= 3 ? room - 1 : 1;
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", mantissa_digits - 1, magnitude);
        const char* e = std::strchr(text, 'e');
        const int got = std::atoi(e + 1);
        if (got != exponent) {  // rounding carried into one more digit
            exponent = got;
            continue;
        }
        char built[64];
        int n = 0;
        if (negative) built[n++] = '-';
        for (const char* p = text; p < e; ++p) built[n++] = *p;
        // The exponent is printed anew because %e writes at least two digits for it: e+08 has to
        // become E+8, the length that room was reckoned with.
        n += std::snprintf(built + n, sizeof built - size_t(n), "E+%d", exponent);
        std::memset(out, ' ', size_t(width - n));
        std::memcpy(out + width - n, built, size_t(n));
        return true;
    }
    return false;
}

int format_plain_number(char* out, double value, uint16_t type_word, char kind)
{
    picture_state& st = pictures();
    const int decimals = type_decimals(type_word);
    const int int_positions = std::max(type_digits(type_word), 1);
    const bool is_signed = (type_word & tw_signed) != 0;
    const bool money = kind == '1';
    // A signed type keeps a position for the sign even when the value is positive. Signed money
    // with 6 integer digits and 2 decimals takes 1 + 1 + 6 + 3 = 11.
    const int width = is_signed + money + int_positions + (decimals ? decimals + 1 : 0);
    const bool negative = value < 0;
    // An unsigned type has no position for a minus, so a negative value is shown as question marks
    // rather than as its magnitude.
    if (negative && !is_signed) st.overflow = true;
    if (st.overflow || !std::isfinite(value)) return fill(out, '?', width);

    const double magnitude = std::fabs(value);
    char digits[max_number_digits + 1];
    if (!(magnitude < 1e300) || put_scaled_digits(magnitude, int_positions, decimals, digits) >= 1) {
        if (put_e_notation(out, magnitude, negative, width)) return finish(width);
        return fill(out, '?', width);
    }

    // Right to left: decimals, the point, the integer digits without their
    // leading zeros (one at least), the currency sign and the sign.
    int w = width;
    // For example, -12.5 with 4 integer digits and 2 decimals has the digits 001250 and width 8,
    // and comes out as two blanks and -12.50.
    for (int i = int_positions + decimals - 1; i >= int_positions; --i) out[--w] = digits[i];
    if (decimals) out[--w] = st.fixed_point ? '.' : locale().decimal_point;
    int first = 0;
    while (first < int_positions - 1 && digits[first] == '0') ++first;
    for (int i = int_positions - 1; i >= first; --i) out[--w] = digits[i];
    if (money) out[--w] = locale().currency_sign;
    if (is_signed) out[--w] = negative ? '-' : ' ';
    std::memset(out, ' ', size_t(w));
    return finish(width);
}

}  // namespace

// Dates and times are rounded to whole days or seconds first. A 0 is an empty date and shown as
// blanks, but an ordinary time, 00:00:00.
int format_value(char* out, double value, uint16_t type_word, char kind)
{
    picture_state& st = pictures();
    switch (kind) {
    case 'D': {
        const uint32_t day = round_to_ulong(value);
        if (day == 0) return fill(out, ' ', date_width);
        put_date(out, day);
        return finish(date_width);
    }
    case 'J':
    case 'L': {
        const uint32_t u = round_to_ulong(value);
        if (u == 0) return fill(out, ' ', datetime_width);
        int64_t secs = u;
        // Kind J is shifted by the zone offset, kind L is shown as stored. The test for 0 comes
        // before the shift, so an empty value stays blank whatever the offset is.
        if (kind == 'J') secs += zone_offset();
        // Integer division cuts toward zero, so a negative count needs the correction to reach the
        // day before: 1800 with an offset of -3600 gives secs -1800, day -1 and 84600 seconds of
        // that day, 23:30:00.
        const int64_t day = (secs >= 0 ? secs / secs_per_day : (secs - secs_per_day + 1) / secs_per_day);
        put_date(out, day + day_of_1970);
        out[date_width] = ' ';
        put_time(out + date_width + 1, secs - day * secs_per_day);
        return finish(datetime_width);
    }
    case 'T':
        // The negated comparison refuses a NaN too. The upper limit is tested after rounding, so a
        // value that rounds up to a full day is not shown as 24:00:00.
        if (st.overflow || !(value >= 0) || round_to_ulong(value) >= uint32_t(secs_per_day))
            return fill(out, '?', time_width);
        put_time(out, round_to_ulong(value));
        return finish(time_width);
    default:
        return format_plain_number(out, value, type_word, kind);
    }
}

int format_value(char* out, std::string_view text, uint16_t type_word, char kind)
{
    // The type word of a text is its length, and a shorter text is padded to it; under a numeric
    // type word the text keeps its own length.
    const int length = is_numeric_type(type_word) ? int(text.size()) : type_word;
    const int n = std::min(length, int(text.size()));
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out[i] = c == 0 ? ' ' : c < ' ' ? '?' : char(c);
    }
    std::memset(out + n, ' ', size_t(length - n));
    return finish(length);
}

int format_shortest_number(char* out, double value)
{
    // A whole number that a double holds exactly is its digits, as the
    // layout below gives them; str and returned values are mostly these.
    if (value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0) {
        const int64_t whole = int64_t(value);
        if (whole == 0) {
            out[0] = '0';
            return 1;
        }
        return int(std::to_chars(out, out + 24, whole).ptr - out);
    }
    constexpr uint16_t shortest_type = 0x4648;  // signed, 18 integer digits, 8 decimals
    char text[64];
    const int width = format_value(text, value, shortest_type, 'N');
    int first = 0, end = width;
    while (first < end && text[first] == ' ') ++first;
    // The zeros at the end of an E notation belong to the exponent: trimming would turn E+20 into
    // E+2.
    if (!std::memchr(text + first, 'E', size_t(end - first))) {
        while (end > first && text[end - 1] == '0') --end;
        // The point goes only after the zeros behind it: 2.9999999999 is laid out as 3.00000000,
        // cut to "3." and then to 3.
        if (end > first && text[end - 1] == locale().decimal_point) --end;
    }
    // A tiny negative value such as -0.000000001 rounds to -0.00000000 and is trimmed to -0; the
    // sign is dropped.
    if (end - first == 2 && text[first] == '-' && text[first + 1] == '0') ++first;
    std::memcpy(out, text + first, size_t(end - first));
    return end - first;
}

// Reads back the form put_e_notation writes, blanks around it allowed. Anything else, a plain
// number included, returns false and leaves value as it was.
bool parse_e_notation(std::string_view text, double& value)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    size_t p = 0;
    const auto digits = [&] {
        const size_t from = p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
        return p - from;
    };
    if (p < text.size() && text[p] == '-') ++p;
    if (!digits()) return false;
    if (p < text.size() && text[p] == '.' && (++p, !digits())) return false;
    if (p + 1 >= text.size() || text[p] != 'E' || text[p + 1] != '+') return false;
    p += 2;
    const size_t exponent_digits = digits();
    if (exponent_digits < 1 || exponent_digits > 3 || p != text.size()) return false;
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Returns 0, or -1 for text that is no number; type_word and value are set only on success. Blanks
// and grouping separators between digits are skipped without a check of their places.
int parse_number(std::string_view text, uint16_t& type_word, double& value)
{
    locale_chars& loc = locale();
    if (loc.decimal_point == 0) loc.decimal_point = '.';
    if (loc.grouping_separator == 0) loc.grouping_separator = ',';
    const char negative_letter = pictures().compiled.dr ? 'D' : 'C';

    size_t p = 0;
    const auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    const auto is_currency = [&](char c) { return c == '$' || c == loc.currency_sign; };
    while (at(p) == ' ') ++p;
    if (is_currency(at(p))) ++p;
    bool negative = false;
    int signs = 0;
    if (at(p) == '-' || at(p) == '+') {
        negative = at(p) == '-';
        signs += negative;
        ++p;
    }
    if (is_currency(at(p))) ++p;

    uint64_t digits = 0;
    int count = 0;
    bool closed = false;  // a trailing sign was read: only blanks and signs may follow
    int dots = 0, dot_digits = 0;
    int points = 0, point_digits = 0;
    size_t first_dot = 0, first_point = 0;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        const char upper = char(std::toupper(static_cast<unsigned char>(c)));
        if (c == '-') {
            ++signs;
            negative = closed = true;
        } else if (c == ' ') {
        } else if (upper == negative_letter && std::toupper(static_cast<unsigned char>(at(p + 1))) == 'R') {
            if (signs) return -1;
            ++signs;
            negative = closed = true;
            ++p;
        } else if (closed) {
            return -1;
        } else if (c == loc.decimal_point || c == '.') {
            // When the locale's point is '.', both counters run together and the choice below
            // gives the same result either way.
            if (c == loc.decimal_point && points++ == 0) {
                first_point = p;
                point_digits = count;
            }
            if (c == '.' && dots++ == 0) {
                first_dot = p;
                dot_digits = count;
            }
        } else if (c == loc.grouping_separator) {
        } else if (c >= '0' && c <= '9') {
            // 18 digits fit in 64 bits, so the sum cannot overflow. Leading zeros count toward the
            // limit.
            if (++count > 18) return -1;
            digits = digits * 10 + uint64_t(c - '0');
        } else {
            return -1;
        }
    }

    // '.' is the point when it was used and the locale's point was not, or
    // came before it: under a decimal comma both 1,234.5 and 1.234,5 read
    // as 1234.5.
    const bool dot_rules = dots && (!points || first_point <= first_dot);
    // Only the character chosen as the point must be single: under a decimal comma 1.234.567,8 has
    // one point and is read, while 1.234.567 has two and is refused.
    const int point_count = dot_rules ? dots : points;
    const int int_digits = point_count ? (dot_rules ? dot_digits : point_digits) : count;
    if (point_count > 1 || signs > 1 || count == 0) return -1;
    const int decimals = count - int_digits;
    type_word = make_type_word(tw_float, int_digits, decimals, negative);
    // The digits are kept whole and divided once, so 12.50 is 1250 / 100 and its type word has 2
    // integer digits and 2 decimals.
    value = double(digits) / power_of_ten(decimals);
    if (negative) value = -value;
    return 0;
}

}  // namespace quo

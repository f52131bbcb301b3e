#include "base/dates.h"

#include "base/locale.h"
#include "platform/clock.h"

#include <utility>

namespace quo {

namespace {

date_state state;

// Days per month, a row for common and one for leap years, by month 1-12.
constexpr int month_days[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

bool gregorian_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Leap years from year 1 to year y.
int64_t leaps_to(int64_t y) { return y / 4 - y / 100 + y / 400; }

int64_t days_before_year(int64_t y) { return (y - 1900) * 365 + leaps_to(y - 1) - leaps_to(1899); }

int64_t days_before_month(int month, int64_t year)
{
    const auto& row = month_days[gregorian_leap(year)];
    int64_t n = 0;
    for (int m = 1; m < month; ++m) n += row[m];
    return n;
}

void know_window()
{
    if (state.window_known) return;
    const std::tm now = platform::local_time(platform::current_time());
    const auto floor_century = [](int y) { return (y >= 0 ? y / 100 : (y - 99) / 100) * 100; };
    state.this_year = now.tm_year + 1900;
    state.this_century = floor_century(state.this_year);
    state.offset_century = floor_century(state.this_year + national().year_offset);
    state.window_known = true;
}

// The two-digit rule, with or without the year offset.
int expand_year(int year, bool with_offset)
{
    if (year < 0 || year > 99) return year;
    know_window();
    if (with_offset && national().year_offset != 0) return state.offset_century + year;
    if (year <= 9) return 2000 + year;
    const int y = state.this_century + year;
    return y > state.this_year + 10 ? 1900 + year : y;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The word (already lower case) is a prefix of name, ignoring case.
bool starts_name(std::string_view word, std::string_view name)
{
    if (word.size() > name.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower_ascii(name[i]) != word[i]) return false;
    return true;
}

// One part of a typed date as the scan found it.
struct date_part {
    enum { missing, number, name } kind = missing;
    int64_t value = 0;  // the number, or the month of a name
    int digits = 0;     // digits typed, leading zeros included
};

constexpr int max_date_digits = 18;

void skip_blanks(std::string_view t, size_t& p)
{
    while (p < t.size() && t[p] == ' ') ++p;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_date_separator(char c)
{
    const char own = locale().date_separator;
    return c == '/' || c == '-' || c == ',' || c == '.' || (own != 0 && c == own);
}

// Between two parts: one separator character and the blanks after it; where
// no text may follow the date, blanks alone separate too.
void skip_separator(std::string_view t, size_t& p, bool rest_wanted)
{
    if (!rest_wanted) skip_blanks(t, p);
    if (p < t.size() && is_date_separator(t[p])) {
        ++p;
        skip_blanks(t, p);
    }
}

// Digits at p into part; false when there are more than fit any date.
bool read_number(std::string_view t, size_t& p, date_part& part)
{
    part.kind = date_part::number;
    for (; p < t.size() && is_digit(t[p]); ++p) {
        if (++part.digits > max_date_digits) return false;
        part.value = part.value * 10 + (t[p] - '0');
    }
    return true;
}

day_number today()
{
    const std::tm now = platform::local_time(platform::current_time());
    return date_to_day(now.tm_mday, now.tm_mon + 1, now.tm_year + 1900);
}

constexpr int64_t no_value = -1;

// What the parts mean: day, month and year, each no_value when not given.
struct date_fields {
    int64_t day = no_value;
    int64_t month = no_value;
    int64_t year = no_value;
};

// Day first ('1') or month first ('2'): the third part is always the year.
date_fields assign_day_or_month_first(const date_part* part, bool month_first)
{
    date_fields f;
    const date_part& first = part[0];
    const date_part& second = part[1];
    if (first.kind == date_part::name) f.month = first.value;
    else if (first.kind == date_part::number) (month_first ? f.month : f.day) = first.value;
    if (second.kind == date_part::name) {
        f.month = second.value;
        if (first.kind == date_part::number) f.day = first.value;
    } else if (second.kind == date_part::number) {
        if (!month_first && first.kind == date_part::number) f.month = second.value;
        else f.day = second.value;
    }
    if (part[2].kind == date_part::number) f.year = part[2].value;
    return f;
}

// Year first ('3'): year, month, day; two numbers are month and day, one is
// the day. Next to a month name a number after it is the day, and one before
// it is the year when another number follows the name, else the day; but a
// day of one or two digits before the name and a year of four after it are
// the plain layout DD-MMM-YYYY in which dates are shown and returned.
date_fields assign_year_first(const date_part* part)
{
    date_fields f;
    int64_t numbers[3];
    int count = 0;
    int name_at = -1;
    for (int i = 0; i < 3; ++i) {
        if (part[i].kind == date_part::number) numbers[count++] = part[i].value;
        if (part[i].kind == date_part::name) name_at = i;
    }
    if (name_at >= 0) {
        f.month = part[name_at].value;
        const bool before = name_at > 0 && part[0].kind == date_part::number;
        const bool after = name_at < 2 && part[name_at + 1].kind == date_part::number;
        if (before && after && part[0].digits <= 2 && part[name_at + 1].digits == 4) {
            f.day = part[0].value;
            f.year = part[name_at + 1].value;
        } else if (before && after) {
            f.year = part[0].value;
            f.day = part[name_at + 1].value;
        } else if (before) {
            f.day = part[0].value;
        } else if (after) {
            f.day = part[name_at + 1].value;
            if (name_at == 0 && part[2].kind == date_part::number) f.year = part[2].value;
        }
    } else if (count == 3) {
        f.year = numbers[0];
        f.month = numbers[1];
        f.day = numbers[2];
    } else if (count == 2) {
        f.month = numbers[0];
        f.day = numbers[1];
    } else if (count == 1) {
        f.day = numbers[0];
    }
    return f;
}

// A single number of five or more digits typed without separators: the
// year is its last two digits (last four from seven digits up), and of the
// rest the last two are the month and the others the day; month first the
// other way round. Year first it is year, month and day from the left.
date_fields unpack_date(const date_part& packed, char format)
{
    date_fields f;
    int64_t n = packed.value;
    if (format == '3') {
        f.day = n % 100;
        f.month = n / 100 % 100;
        f.year = n / 10000;
        return f;
    }
    const int64_t year_div = packed.digits < 7 ? 100 : 10000;
    f.year = n % year_div;
    n /= year_div;
    if (format == '2') {
        f.day = n % 100;
        f.month = n / 100;
    } else {
        f.month = n % 100;
        f.day = n / 100;
    }
    return f;
}

}  // namespace

date_state& dates() { return state; }

void reset_date_state() { state = date_state(); }

int64_t days_since_1900(int day, int month, int year)
{
    return days_before_year(year) + days_before_month(month, year) + day - 1;
}

calendar_date split_days(int64_t days)
{
    if (days < 0) days = 0;
    // A first guess that is never late, then whole years forward.
    int64_t year = 1900 + days / 366;
    while (days_before_year(year + 1) <= days) ++year;
    days -= days_before_year(year);
    const auto& row = month_days[gregorian_leap(year)];
    int month = 1;
    while (days >= row[month]) days -= row[month++];
    return {int(days) + 1, month, int(year)};
}

calendar_date day_to_date(day_number d)
{
    state.split = split_days(d);
    return state.split;
}

day_number date_to_day(int day, int month, int year)
{
    // Months beyond December or before January carry into the year.
    int64_t y = year;
    if (month > 12 || month < 1) {
        const int64_t carry = month > 0 ? (int64_t(month) - 1) / 12 : -((12 - int64_t(month)) / 12);
        y += carry;
        month = int(month - carry * 12);
    }
    if (y >= 0 && y <= 99) y = expand_year(int(y), true);
    if (y < 1900 || y > 2079) return 0;
    year = int(y);
    // The day is not checked, so the count may leave the range that a day
    // number holds (past 6 June 2079 or before 1900): that is no date rather
    // than a date wrapped round into another century.
    const int64_t n = days_since_1900(day, month, year);
    if (n < 0 || n > last_day) return 0;
    return day_number(n);
}

day_number add_months(day_number d, int n, bool keep_last_day)
{
    const calendar_date from = day_to_date(d);
    const int64_t months = int64_t(from.year) * 12 + (from.month - 1) + n;
    const int64_t year = months >= 0 ? months / 12 : (months - 11) / 12;
    if (year < 1900 || year > 2079) return 0;
    const int month = int(months - year * 12) + 1;
    const int last = month_days[gregorian_leap(year)][month];
    int day = from.day;
    if (day > last || (keep_last_day && from.day == days_in_month(from.month, from.year))) day = last;
    const int64_t count = days_since_1900(day, month, int(year));
    return count > last_day ? 0 : day_number(count);
}

int day_of_week(day_number d) { return (d + 1) % 7; }

int days_in_month(int month, int year)
{
    if (month < 1 || month > 12) return 0;
    return month_days[is_leap_year(year)][month];
}

int is_leap_year(int year) { return gregorian_leap(expand_year(year, false)) ? 1 : 0; }

int full_year(int year) { return expand_year(year, true); }

int century_base(bool offset)
{
    know_window();
    return offset ? state.offset_century : state.this_century;
}

int match_month_name(std::string_view text, size_t& pos)
{
    char letters[19];
    size_t n = 0;
    while (pos < text.size() && is_ascii_letter(text[pos])) {
        if (n < sizeof letters) letters[n++] = lower_ascii(text[pos]);
        ++pos;
    }
    if (n < 3) return -1;
    const std::string_view word(letters, n);
    const national_settings& nat = national();
    for (int m = 0; m < 12; ++m)
        if (starts_name(word, nat.month_names[m])) return m + 1;
    if (nat.custom_month_names)
        for (int m = 0; m < 12; ++m)
            if (starts_name(word, default_month_names[m])) return m + 1;
    return -1;
}

int parse_date(std::string_view text) { return parse_date_rest(text, nullptr); }

int parse_date_rest(std::string_view text, size_t* rest)
{
    const bool rest_wanted = rest != nullptr;
    const char format = locale().date_format;
    date_part part[3];
    size_t p = 0;

    // First part: a month name, or digits.
    skip_blanks(text, p);
    if (p < text.size() && is_ascii_letter(text[p])) {
        const int m = match_month_name(text, p);
        if (m < 0) return date_malformed;
        part[0] = {date_part::name, m, 0};
    } else if (p < text.size() && is_digit(text[p])) {
        if (!read_number(text, p, part[0])) return date_malformed;
    }

    // Second part: a month name when the first was none, or digits.
    skip_separator(text, p, rest_wanted);
    if (p < text.size() && is_ascii_letter(text[p])) {
        if (part[0].kind != date_part::name) {
            const int m = match_month_name(text, p);
            if (m < 0) return date_bad_month;
            part[1] = {date_part::name, m, 0};
        }
    } else if (p < text.size() && is_digit(text[p])) {
        if (!read_number(text, p, part[1])) return date_malformed;
    }

    // Third part: digits only.
    skip_separator(text, p, rest_wanted);
    if (p < text.size() && is_digit(text[p]) && !read_number(text, p, part[2])) return date_malformed;

    skip_blanks(text, p);
    if (rest_wanted) *rest = p;
    else if (p < text.size()) return date_malformed;

    int numbers = 0;
    int names = 0;
    for (const date_part& q : part) {
        numbers += q.kind == date_part::number;
        names += q.kind == date_part::name;
    }
    if (numbers == 0 && names == 0) return 0;
    if (numbers == 0) return date_malformed;  // a month name alone
    if (numbers == 1 && names == 0) {
        const date_part& only = part[0].kind == date_part::number   ? part[0]
                                : part[1].kind == date_part::number ? part[1]
                                                                    : part[2];
        if (only.value == 0) return 0;
    }

    date_fields f = format == '3' ? assign_year_first(part) : assign_day_or_month_first(part, format == '2');
    // A lone number given to the month is the day.
    if (numbers == 1 && names == 0 && f.day == no_value && f.year == no_value) std::swap(f.day, f.month);
    if (numbers == 1 && names == 0 && f.day > 9999 && f.year == no_value) {
        const date_part& only = part[0].kind == date_part::number ? part[0] : part[1];
        f = unpack_date(only, format);
    }

    const national_settings& nat = national();
    if (f.year == no_value) {
        const calendar_date ref = split_days(state.reference_date ? state.reference_date : today());
        f.year = ref.year + nat.year_offset;
        if (f.month == no_value) {
            f.month = ref.month;
            if (f.day == no_value) f.day = ref.day;
        }
    }
    if (f.year >= 0 && f.year <= 99) f.year = expand_year(int(f.year), true);
    f.year -= nat.year_offset;

    if (f.day < 1) return date_bad_day;
    if (f.month == no_value) return date_malformed;
    if (f.month < 1 || f.month > 12) return date_bad_month;
    if (f.year < 1900 || f.year > 2079 || (f.year == 2079 && (f.month > 6 || (f.month == 6 && f.day > 6))))
        return date_bad_year;
    if (f.day > days_in_month(int(f.month), int(f.year))) return date_bad_day;
    state.reference_date = 0;
    return date_to_day(int(f.day), int(f.month), int(f.year));
}

std::string calendar_text(std::time_t t)
{
    const std::tm tm = platform::local_time(t);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm);
    return text;
}

}  // namespace quo

/*
 * Maps the key that ended a field to a pending screen event, and converts a date between text and
 * numbers. The date is read by walking one index through the text, with each helper moving it past
 * what it consumed, so the steps must run in the order day, month, year. No state is kept between
 * calls.
 */
#include "frontend/core/field_rules.h"

#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"

namespace quo {

namespace {
const char* const month_names[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits as a number (at most 9 of them count); false without one.
bool read_number(const std::string& t, size_t& i, int& n)
{
    const size_t start = i;
    n = 0;
    while (i < t.size() && is_digit(t[i])) {
        // Digits after the ninth are passed over without counting, so n stays below 1000000000 and
        // cannot overflow.
        if (i - start < 9)
            n = n * 10 + (t[i] - '0');
        ++i;
    }
    return i > start;
}

void skip_separators(const std::string& t, size_t& i)
{
    while (i < t.size() && (t[i] == ' ' || t[i] == '-' || t[i] == '/'))
        ++i;
}
}  // namespace

int leave_exit_key(int key, uint32_t target_id)
{
    switch (key) {
    case key::page_down:
    case key::end: return screen_event::finish;
    case key::down: return screen_event::down;
    case key::up: return screen_event::up;
    case key::left: return screen_event::left;
    case key::right: return screen_event::right;
    case key::backtab: return screen_event::backtab;
    case key::cell_click: return screen_event::cell_click;
    case key::control_click:
        if (target_id == cancel_button_id)
            return -1;
        return target_id == ok_button_id ? screen_event::ok_click : screen_event::control_click;
    default: return key::is_function_key(key) ? screen_event::stored_key : 0;
    }
}

// day and month may be overwritten even when the result is false; year changes only on success.
bool parse_field_date(const std::string& text, int& year, int& month, int& day)
{
    const std::string t = text.substr(0, 29);
    size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    if (!read_number(t, i, day) || day < 1 || day > 31)
        return false;
    // Separators may be missing or mixed: 17JUN10 and 17 - JUN/10 both read as 17 June 2010.
    skip_separators(t, i);
    std::string letters;
    while (i < t.size() && ((t[i] >= 'a' && t[i] <= 'z') || (t[i] >= 'A' && t[i] <= 'Z'))) {
        letters += static_cast<char>(t[i] >= 'a' ? t[i] - 'a' + 'A' : t[i]);
        ++i;
    }
    month = 0;
    // Three letters decide, so JUNE passes as JUN, while JU leaves month 0 and is refused.
    for (int m = 0; m < 12 && letters.size() >= 3; ++m)
        if (letters.compare(0, 3, month_names[m]) == 0)
            month = m + 1;
    if (month == 0)
        return false;
    skip_separators(t, i);
    int y = 0;
    if (!read_number(t, i, y))
        return false;
    while (i < t.size() && t[i] == ' ')
        ++i;
    if (i != t.size())
        return false;
    // 49 gives 2049, 50 gives 1950 and 99 gives 1999; 100 to 1899 is refused.
    if (y < 50)
        year = 2000 + y;
    else if (y < 100)
        year = 1900 + y;
    else if (y >= 1900 && y <= 2100)
        year = y;
    else
        return false;
    return true;
}

std::string field_date_text(int year, int month, int day)
{
    // The fallback keeps the index inside the table.
    const char* name = month >= 1 && month <= 12 ? month_names[month - 1] : month_names[0];
    return std::to_string(day) + "-" + name + "-" + std::to_string(year);
}

}  // namespace quo

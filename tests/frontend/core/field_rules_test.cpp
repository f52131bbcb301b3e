/*
 * Checks how a typed date is read and written back, and which screen event follows from the key
 * that ends a changed field. Both tests call free functions without a fixture. The date rows run
 * through one loop, which looks at the parsed numbers only where parsing should succeed.
 */
#include "frontend/core/field_rules.h"

#include <gtest/gtest.h>

#include "base/textwin/key_queue.h"

using namespace quo;

TEST(FieldRules, CalendarDates)
{
    // Two-digit years get their century from their value: 49 becomes 2049 but 99 becomes 1999. The
    // day is held to 1 to 31 whatever the month, so 31 February passes, while the years 1899 and
    // 2101 fall outside the accepted range.
    const struct {
        const char* text;
        bool ok;
        int year, month, day;
    } table[] = {
        {"5-mar-04", true, 2004, 3, 5},       {"  17 JUN 2010  ", true, 2010, 6, 17},
        {"31/FEB/99", true, 1999, 2, 31},     {"1-March-1950", true, 1950, 3, 1},
        {"1-jan-49", true, 2049, 1, 1},       {"12/03/2004", false, 0, 0, 0},
        {"0-mar-04", false, 0, 0, 0},         {"32-mar-04", false, 0, 0, 0},
        {"5-ma-04", false, 0, 0, 0},          {"5-mar-1899", false, 0, 0, 0},
        {"5-mar-2101", false, 0, 0, 0},       {"5-mar-04x", false, 0, 0, 0},
        {"5-mar-", false, 0, 0, 0},
    };
    for (const auto& row : table) {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(parse_field_date(row.text, y, m, d), row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(y, row.year) << row.text;
            EXPECT_EQ(m, row.month) << row.text;
            EXPECT_EQ(d, row.day) << row.text;
        }
    }
    EXPECT_EQ(field_date_text(2010, 6, 17), "17-JUN-2010");
    // Month 13 has no name, so the text falls back to JAN and keeps the year and day.
    EXPECT_EQ(field_date_text(2010, 13, 1), "1-JAN-2010");
}

TEST(FieldRules, TheKeyThatEndsAChangedField)
{
    EXPECT_EQ(leave_exit_key(key::page_down, 0), screen_event::finish);
    EXPECT_EQ(leave_exit_key(key::end, 0), screen_event::finish);
    EXPECT_EQ(leave_exit_key(key::down, 0), screen_event::down);
    EXPECT_EQ(leave_exit_key(key::up, 0), screen_event::up);
    EXPECT_EQ(leave_exit_key(key::left, 0), screen_event::left);
    EXPECT_EQ(leave_exit_key(key::right, 0), screen_event::right);
    EXPECT_EQ(leave_exit_key(key::backtab, 0), screen_event::backtab);
    EXPECT_EQ(leave_exit_key(key::cell_click, 0), screen_event::cell_click);
    EXPECT_EQ(leave_exit_key(key::control_click, 7), screen_event::control_click);
    EXPECT_EQ(leave_exit_key(key::control_click, ok_button_id), screen_event::ok_click);
    // The id passed with a click decides its result: cancel gives -1, not an event.
    EXPECT_EQ(leave_exit_key(key::control_click, cancel_button_id), -1);
    EXPECT_EQ(leave_exit_key(key::function_key(5), 0), screen_event::stored_key);
    EXPECT_EQ(leave_exit_key(key::home, 0), 0);
}

// The rules of field entry in a window that need no toolkit: how the key
// that ends a changed field is left for the runtime's next wait, and the
// date text of the drop-down calendar of a date field.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// The two ids the screen code gives its OK and Cancel buttons.
inline constexpr uint32_t ok_button_id = 0x7F000001;
inline constexpr uint32_t cancel_button_id = 0x7F000002;

// The key that ended a field whose text changed: the pending screen event
// that hands it to the runtime's next wait (0 for a key that has none).
// A click on the screen's Cancel button gives -1: the change is dropped.
// A function key is kept in the events' stored key.
int leave_exit_key(int key, uint32_t target_id);

// A field text as the calendar reads it: a day 1 to 31, a month by its
// first three letters (JAN ... DEC, any case), a year of two digits (below
// 50: 2000 and more) or 1900 to 2100, separated by blanks, '-' or '/'.
// False when the text is not such a date.
bool parse_field_date(const std::string& text, int& year, int& month, int& day);
// "17-JUN-2010": the day, the fixed month abbreviation (JAN for a month
// outside 1 to 12) and the four-digit year.
std::string field_date_text(int year, int month, int day);

}  // namespace quo

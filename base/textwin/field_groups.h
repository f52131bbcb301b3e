// Field groups: small forms of text fields at fixed places in a window,
// each with the caller's buffer, optional check and action callbacks, a
// help message and a state that can skip or hide it. The fields are
// edit-field objects (type 1); the entry loop goes field by field with
// ENTER, between fields with the arrow keys or the mouse, validated by the
// check callbacks, until the user finishes, escapes, or runs past the last
// field.
#pragma once

#include <cstdint>

#include "base/textwin/windows.h"

namespace quo {

// What a check callback answers for the text just entered.
namespace field_check {
inline constexpr int accepted = 0;
inline constexpr int mandatory = 1;  // the field may not stay as it is
inline constexpr int finish = 2;     // accepted, and the group is finished
inline constexpr int redisplay = 3;  // accepted, and every field is shown again
// A negative answer keeps the user on the field.
}  // namespace field_check

struct group_field {
    int32_t row = 0;
    int32_t column = 0;
    char* text = nullptr;       // the caller's buffer: the value shown and the value entered
    int32_t entry_length = 0;   // characters accepted; 0 or less: buffer size - 1
    int32_t lines = 1;          // 0 or less: 1
    int32_t buffer_size = 0;    // the field is buffer size - 1 columns wide
    int (*check)(char* text) = nullptr;  // null: accepted
    int32_t help = 0;           // message number of the help text; 0 or less none
    int32_t* state = nullptr;   // null or above 0 entered; 0 shown but skipped; below 0 hidden
    int (*action)(int index) = nullptr;  // the help key and a double click; null: the bell
    const char* help_text = nullptr;     // looked up once
};

// Shows every field (a hidden field gets its object but is not shown).
void show_field_group(win_rec* window, group_field* fields, int count);
// Runs the entry: 0 past the last field, -4 finished, -1 escaped. In button
// mode the group sits above a button row: fields without a check are
// mandatory, and only BACKTAB, LEFT and UP move (back) between fields.
int enter_field_group(win_rec* window, group_field* fields, int count, int button_mode);

// Movement: next and previous in reading order (row, then column) wrapping
// round; up and down to the nearest row among the fields that may be
// entered, ties to the nearest column; at_click the field under the clicked
// cell, else index.
int field_next(group_field* fields, int count, int index);
int field_prev(group_field* fields, int count, int index);
int field_up(group_field* fields, int count, int index);
int field_down(group_field* fields, int count, int index);
int field_at_click(win_rec* window, group_field* fields, int count, int index);

}  // namespace quo

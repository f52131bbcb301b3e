// What the screen, menu and mode drivers use of the display and the field
// entry built beside them (screens/screen_display.h, option_buttons.h,
// entry_loop.h, field_entry.h, confirm.h), in the forms the drivers call.
#pragma once

#include <cstdint>
#include <string>

#include "screens/entry_loop.h"
#include "screens/option_buttons.h"
#include "screens/screen_display.h"

namespace quo {

struct win_rec;
struct screen_obj;

// A WHEN condition chain: true when it is 0 or its value is not 0.
bool condition_true(uint32_t chain);

// A menu option's label (its text operand, padded to the activation's
// option width when that is positive and asked for).
std::string option_label(uint32_t option_block, bool padded);

// One option button: state 0 plain, 1 current, -1 pressed; disabled greys it.
void show_menu_option(uint32_t unit, uint32_t option_block, int state, bool disabled);

// A button of the mode bar: made, or changed in place when the window
// already has one of that id. state: 0 plain, 1 current, -1 pressed, 99
// disabled. kind 2: a mode that only moves through the list.
screen_obj* show_option_button(win_rec* window, double row, double column, double width, const std::string& label,
                               int state, int kind, uint32_t id, int style, uint16_t foreground, uint16_t background,
                               const std::string& help, bool screen_unit);

// The scroll region (or data grid) of a unit with a review area, on the
// current activation's window.
void create_scroll_region(uint32_t unit);

// Enters one accept op's field: 1 a value stored, 0 left unchanged, below
// 0 the key that ended it.
int enter_one_field(uint32_t unit, uint32_t op);
// Shows an accept op's field without entering it.
void show_accept_field(uint32_t unit, uint32_t op);
// CONFIRM of a pass or a menu option: the op to go on from, 0, -1 (No or
// escaped), or -2 (No in a pass that stays in its mode).
int64_t run_unit_confirm(uint32_t unit, uint32_t confirm_op, int flags, uint32_t option, uint32_t after);
// "Really cancel entry?": true when the user answers No (go back).
bool keep_entry_on_cancel();
// The field a pending move of the current field leads to, 0 none.
uint32_t resolve_pending_move(uint32_t unit);

}  // namespace quo

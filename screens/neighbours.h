// What the screen, menu and mode drivers use of the display and the field
// entry built beside them: the least these drivers need, in simple forms
// that the display and entry code replace with their full behaviour.
#pragma once

#include <cstdint>
#include <string>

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

// Every OPTION button of a menu or of a screen with options; the window
// claims the function keys of HOT-KEY options.
void display_menu_options(uint32_t unit);

// A button of the mode bar or a menu: made, or changed in place when the
// window already has one of that id. state: 0 plain, 1 current, -1
// pressed, 99 disabled. kind 2: a mode that only moves through the list.
screen_obj* show_option_button(win_rec* window, double row, double column, double width, const std::string& label,
                               int state, int kind, uint32_t id, int style, uint16_t foreground, uint16_t background,
                               const std::string& help, bool screen_unit);

// The display pass of a unit's ops from an offset: the interactive opcode
// met (20 BREAK, 21 CONTINUE, 61 EXIT), or 0.
int display_screen(uint32_t unit, uint32_t chain);
// The scroll region (or data grid) of a unit with a review area.
void create_scroll_region(uint32_t unit);
// The window row (from 1) of an item's row operand: inside the review area
// it moves to the current review row.
double item_row(uint32_t unit, uint32_t row_operand);
// Clears the shown values of the screen's fields and display items.
void clear_screen_items(uint32_t unit);
// Shows the prompts of a chain (before its first field is entered).
void display_prompt_chain(uint32_t unit, uint32_t chain);
// Moves the review rows up by one from row first to the last row.
void scroll_region_up(uint32_t unit, int first);

// Field entry from an accept op (ENTRY, CORRECT): the op to go on from, 0
// the chain's end, -1 escaped. changed is set when a value was stored.
int64_t enter_fields(uint32_t unit, uint32_t op, int entry_mode, bool* changed, bool moving_back, bool clicked);
// Enters one accept op's field: above 0 the length of a changed text (the
// value stored), 0 Enter on an unchanged one, below 0 the key that ended it.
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

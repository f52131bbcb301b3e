// The entry of one accept field: a text in an edit control or a data
// grid's cell, a check box, or a radio button group. It gives defaults and
// fill characters, converts and checks the entered text by the field's
// kind and stores the value into the program's field and its joined
// records; it also gives the help line of a field without one and tests
// WHEN conditions.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct acc_field;
struct item_custom;
struct screen_obj;

// How accept_field ended.
enum entry_result : int {
    entry_unchanged = 0,  // left without a change (free mode, empty entry; an unchanged box)
    entry_stored = 1,     // a value was stored
    entry_refused = 2,    // refused with ON ERROR statements, or timed out
    entry_lookup = -5,    // the value checks asked for the look-up
    // -1 no screen object (or a suppressed field's default refused), any
    // other negative number the key that ended the entry.
};

// entry_mode: 0 free movement, 2 ENTRY, 4 ENTRY with CORRECT.
int accept_field(acc_field& acc, int entry_mode, uint32_t error_end, bool focus_moved, bool clicked);

std::string default_value_text(const acc_field& acc);
// The customised default as text; -1 for an unknown override field.
int custom_default_text(const item_custom& custom, const acc_field& acc, size_t size, std::string& out);
// Pads a text to the field's length with the FILL character.
void fill_entry_text(const acc_field& acc, std::string& text);
// 1 stored; 0 refused (message shown); -1 refused with ON ERROR.
int store_entered_value(acc_field& acc, const std::string& text, bool on_error, int entry_mode);
uint32_t edit_object_flags(const acc_field& acc);
void set_help_context(const acc_field& acc);
// The help line of a field without one: its value list, or its name and
// what it takes.
std::string type_help_text(const acc_field& acc);

int enter_check_box(acc_field& acc, int entry_mode, bool clicked);
// Checks or unchecks: the object's look and the field's value.
void set_check_box(const acc_field& acc, screen_obj* object, bool on);
int enter_radio_group(acc_field& acc, int entry_mode, bool clicked);
void select_radio_button(const acc_field& acc, uint32_t radio_value, screen_obj* object);
// True when the value on top of the stack is one of the box's or group's
// values; the stack is emptied.
bool is_check_box_value(const acc_field& acc);
bool is_radio_value(const acc_field& acc);
// The button of a group whose letter is the key: this button gives a
// blank (Space), another a click on it (-20, with the click target set);
// none gives the key back.
int find_radio_by_letter(const acc_field& acc, int key);

// 1 when the chain is 0 or its value is not 0.
bool test_condition(uint32_t chain);
// The same with the current program's code area kept around it.
bool test_mode_condition(uint32_t chain);

}  // namespace quo

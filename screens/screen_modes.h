// The screen modes of a SCREEN unit: the mode list built when the unit is
// entered, which modes a screen allows, the mode bar (its buttons laid
// out and greyed), the mode loop that takes keys, clicks and the data
// grid's commands, and the built-in modes (Find, Next, Prev, Next-scr,
// Prev-scr, Entry and the correction modes) run through the row steps of
// the paging and the passes of a screen.
#pragma once

#include <cstdint>

#include "screens/screen_state.h"

namespace quo {

// Call flags of init_screen_modes (the DO's flags).
namespace mode_call {
inline constexpr uint16_t no_modes = 0x1000;  // SHOW: the unit is only shown
inline constexpr uint16_t inherit = 0x0800;   // SAME: the caller's current mode
}  // namespace mode_call

// Gives the current activation its mode list: from the caller's current
// mode (inherit), the mode list given (a DO's list, 0: the unit's own), or
// none. initial_mode: the mode the screen runs first (an INITIAL-MODE
// entry, 0 none).
void init_screen_modes(uint32_t unit, uint16_t call_flags, uint32_t mode_list, uint32_t initial_mode);
// The mode list itself, into an activation's state that has none yet, for
// an entry that gives the unit modes (the caller has a list, no SHOW): the
// caller's current mode on (inherit), else the list given or the unit's own.
void build_mode_list(activation* a, screen_act& st, uint32_t unit, uint16_t call_flags, uint32_t mode_list);
// Every entry of a mode list (0: none) and its mode can be read.
bool mode_list_readable(uint32_t mode_list);
// 1 allowed, 0 not, -1 allowed but its WHEN is false.
int check_mode_allowed(uint32_t unit, uint32_t mode_record);
// The mode loop: 0 when the user leaves the screen, else the opcode (20
// BREAK, 61 EXIT) for the screen driver.
int do_screen_mode(uint32_t unit, bool reentered, bool keep_position);
// Runs a built-in mode: once (ENTRY as if ONCE), the field to start at,
// the after-entry flag. As do_screen_mode.
int run_standard_mode(uint32_t unit, mode_entry* mode, bool once, uint32_t start_field, bool after_entry);
void layout_mode_buttons(uint32_t unit, bool second_try);
// 1 grey every mode button, -1 hide them, 0 each by its mode's state.
void set_mode_button_states(int how);
void next_mode();
void previous_mode();
// The first mode whose flags hold all the bits becomes current: 0, or -1
// when none (the bell rings unless quiet).
int choose_mode_by_flags(uint16_t bits, bool quiet);
int select_screen_mode(uint16_t bits, bool quiet);
// 1 when the letter made a mode current that is to run now.
int choose_mode_by_letter(int letter);
// The label of a mode's button.
std::string mode_label(const mode_entry* mode);
// The mode's WHEN holds.
bool mode_condition_holds(const mode_entry* mode);
// A mode that needs a current record finds one.
bool has_current_record(uint32_t unit);

}  // namespace quo

// MENU units at run time, and the OPTIONs of screens run by their function
// key or a click. A menu shows its OPTIONs as buttons, moves between them
// by arrow keys, Tab, accelerator letter or click, runs the chosen option's
// statements (through the menu's CONFIRM when it has one), logs the choice
// in menu.log when the option has a LOG text, and at the end runs its
// AFTER chain (BACK-TO-DETAIL waits on the options again).
#pragma once

#include <cstdint>
#include <string>

namespace quo {

// engine().run_menu.
int run_menu(uint32_t unit);

// Whether an OPTION may be chosen by the operator (security level, WHEN,
// customisation), and whether it is shown at all (not HIDDEN).
bool option_allowed(uint32_t option_block);
bool option_visible(uint32_t option_block);

// The first allowed, visible DEFAULT-BUTTON option of the chain (in chain
// order) whose DEFAULT-BUTTON operand is not 0; 0 when none.
uint32_t find_default_option(uint32_t chain);
// The allowed, visible option with the smallest row, then column; 0 none.
uint32_t find_first_option(uint32_t chain);
// The OPTION a function key (key < 0) or a character chooses, searched
// round the DETAIL chain from after current. ran: 0 only made current, 1
// run it, 2 run a hidden option. Without a match the bell rings and the
// result is 0 when none_gives_0, else current.
uint32_t find_option_by_key(uint32_t unit, uint32_t current, int key, int& ran, bool none_gives_0);
// Runs one option of a menu: the DETAIL statements before the first
// OPTION (fields only shown), then the option's own statements. 0, -1
// (escaped) or the op their chain returned.
int64_t run_option(uint32_t unit, uint32_t option_op, uint32_t after);
// A function key (key < 0) or a click on an option button (key 0) of a
// screen: runs that OPTION's statements, with a temporary ENTRY mode when
// asked. The op its chain returned (0 none); ran is set when one ran.
int64_t run_option_by_key(int key, bool temporary_entry, int& ran);
// Takes the pressed look off the window's buttons and clears the
// activation's OK-pressed and option-run flags.
void reset_option_buttons();
// Appends the menu.log line of a chosen option; start is when it was chosen.
void log_menu_choice(uint32_t option_block, int64_t start);
// The menu.log line (without writing it).
std::string menu_log_line(const std::string& program_path, const std::string& log_text, const std::string& login,
                          int64_t start, int64_t end);

}  // namespace quo

// CONFIRM at run time: the question after a screen's fields, in a
// procedure or for a menu option, and the run of its CONFIRMED or
// NOT-CONFIRMED chain by the answer; and the question whether an ENTRY
// pass may be abandoned.
#pragma once

#include <cstdint>

namespace quo {

// The mode flags of a menu option's CONFIRM.
inline constexpr int confirm_for_menu = -1;

// 0 when the chains ran to their ends, an op to continue at, -1 when the
// pass must end as escaped, -2 when an ENTRY pass answered No must start
// again (its driver keeps escape_flag). mode_flags: the pass's (0x0002
// ENTRY, 0x0004 CORRECT, 0x0008 REMOVE, 0x4000 PROCESS), or
// confirm_for_menu with the option's op.
int64_t run_confirm(uint32_t confirm_op, uint32_t unit, int mode_flags, uint32_t option_op = 0);
// 1 yes, 0 no, -1 back.
int ask_confirm(uint32_t confirm_block, int mode_flags);
// 1 when the user wants to cancel the entry (or cannot be asked), 0 not.
int confirm_cancel_entry();

}  // namespace quo

// The window of a unit: made, shared or opened when the unit is entered
// (engine().open_window), freed when it ends (engine().close_window).
#pragma once

#include <cstdint>

namespace quo {

struct activation;
struct program_ctx;

void open_unit_window(activation* a);
void close_unit_window(activation* a);

// With the fast forms (engine_hooks::entry_deferrable, defer_unit_entry):
// a PROCEDURE without corners or WINDOW-POSITION whose modes can be read
// may be entered with its screen state left to first use; such an entry
// shares the caller's window and records what the mode list will hold
// (screens/screen_state.h). entry_deferrable gives the window flags of
// such a unit (0: it takes the whole entry), enter_unit_deferred shares the
// window with them (unit_modes: its allowed-mode list has entries); false
// when the call needs the whole entry.
uint32_t entry_deferrable(uint32_t unit);
bool enter_unit_deferred(activation* a, uint16_t flags, uint32_t window_flags, bool unit_modes);
// A leaf unit's call that makes no activation (engine_hooks::enter_leaf):
// what the deferred entry does to the caller's window and its callers, or
// false (nothing done) when the call needs an activation's entry; and what
// closing the unit's window does in the caller (leave_leaf). Made again
// for the same caller with nothing else run since, each changes nothing
// (the callers were told, the window has the flags, the exit-all state
// was ended or is not the caller's to end) and enter_leaf answers the same.
bool enter_leaf(activation* caller, const program_ctx* program, uint16_t flags, uint32_t window_flags);
void leave_leaf(const activation* caller);

}  // namespace quo

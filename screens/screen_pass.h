// The passes of a SCREEN unit in one screen mode (ENTRY, CORRECT, REMOVE,
// DUPLICATE and the program's own), the field chains that every driver and
// the executor run, the OK and Cancel buttons of a screen in OK/Cancel
// mode, and the end of a pass with its record write and the refresh of the
// review area.
#pragma once

#include <cstdint>

namespace quo {

// One pass: 0 when it ended having met a field or CONFIRM, -1 escaped (or
// nothing to enter), or the opcode (20, 21, 61, 72) that ended it.
int run_mode_pass(uint32_t unit, uint16_t mode_flags, uint32_t start_field);
// A chain that may hold accept ops: entered in an ENTRY or CORRECT mode
// (mode_bits, or the current mode's flags when 0), else only shown. The op
// that is no accept op (or lies before start), 0 at the end, -1 escaped.
int32_t run_field_chain_of(uint32_t unit, uint32_t start, int mode_bits);
// The end of a pass; op is what the pass met (-1 escaped). 0, or the op
// the NOT-CONFIRMED chain returned.
int64_t end_mode_pass(uint32_t unit, int64_t op, int flags, bool interactive, bool changed);
// 0 makes the buttons (or shows them again), 1 greys them (1 when it
// changed one), -1 enables them again.
int show_ok_cancel(int how);
// Waits on the buttons: 0 OK, -1 Cancel, or an accept op to enter (moved
// set when a click chose it).
int64_t wait_ok_cancel(bool ok_first, bool& moved);
void refresh_after_pass(uint32_t unit, uint16_t mode_flags);
// Writes the record of a PROCESS pass (insert, update or delete through
// the screen's select) and runs the mode's PERFORM unit: 1 when written.
int write_pass_record(uint32_t unit, int mode_flags);
// Releases what a pass held of its record: a PROCESS CORRECT pass reads it
// again (and shows it with redisplay), others unlock it.
void release_pass_record(uint32_t unit, uint16_t mode_flags, bool redisplay);
// FORM-ENTRY screens: the defaults of every field before an ENTRY pass;
// every field checked at the end of a pass (the first that fails, or
// another interactive op; 0 all pass); the fields and options with a WHEN
// greyed or enabled by it.
void fill_entry_defaults(uint32_t unit);
uint32_t check_all_fields(uint32_t unit);
void refresh_field_states(uint32_t unit);
// Re-reads the object's current record and, when it still belongs to the
// screen, copies it back into the program's fields.
void reread_pass_record(uint32_t unit, uint32_t object);

}  // namespace quo

// The SELECT loop (op 75) and the EXTRACT loop (op 49): a block run once per
// row of a select or record of an object, with BEFORE groups run before the
// first row of a group of equal values and AFTER groups after its last row.
// Both give 0 when they ran to their end (also after a BREAK), -1 when a
// block was left by Escape, or the operation a block stopped at that the
// screen or menu driver must handle.
//
// The same file puts the SELECT engine (data/select.h) into the engine's
// hooks: the loops, the pushes of SELECT fields and aggregates (ops 76,
// 24), the freeing of a program's selects at unloading, and RE-SELECT.
#pragma once

#include <cstdint>

namespace quo {

int run_select_loop(uint32_t select_def, uint32_t detail, uint32_t before, uint32_t after);
int run_extract_loop(uint32_t extract_block);

// RE-SELECT (op 82): the select of the running screen is opened again and
// read from its start; nothing when the activation has none.
void run_reselect();

// The select_def at an offset of the current program with every record it
// leads to checked (the operations-table error when one leads outside the
// code area or names what it cannot).
uint32_t checked_select(uint32_t select_def);

void register_select_engine();

}  // namespace quo

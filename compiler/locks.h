// The compile-time record-lock analysis: while statements are compiled, the
// compiler follows for each indexed object, along the paths of conditional
// code, whether its current record is known to be locked, so that an UPDATE
// or DELETE of a record known not to be locked draws the information line
// "Record may not be locked". Code that may or may not run (a branch, an ON
// ERROR block) is a scope of its own; what it leaves is merged into the
// enclosing scope when it closes.
#pragma once

#include <cstdint>

namespace quo {

void push_lock_scope();
void pop_lock_scope();
// 1: the path ends here (BREAK, CONTINUE, EXIT); 0: the block is closed and
// what is unknown counts as unlocked.
void settle_lock_scope(int path_ends);
// Every scope closed and a fresh outermost one opened (unit headings).
void reset_lock_scopes();
// The state after a statement (1 locked, 0 not, -1 unknown: a state given
// back by an earlier call); the state before it (1 for an object met for
// the first time in the current scope).
int note_object_lock(uint32_t object, int locked);
// Every object unlocked (CLOSE ALL, UNLOCK ALL, TRANSACTION, CALL).
void clear_object_locks();
// The information line of UPDATE and DELETE.
void check_record_locked(uint32_t object);

}  // namespace quo

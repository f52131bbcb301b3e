// What these statement compilers use of the compilers built beside them:
// record-lock scopes, objects, ON ERROR blocks, the accepted-field chain and the
// end-of-unit and end-of-program checks. Each is the least these compilers
// need; the statement compilers of those clauses give them their full
// behaviour.
#pragma once

#include <cstdint>

namespace quo {

// Record-lock scopes of IF, ELSE and CASE branches.
void push_lock_scope();
void pop_lock_scope();
// 1: the path ends here (BREAK, CONTINUE, EXIT); 0: the block is closed.
void settle_lock_scope(int path_ends);
// A CALL or SPL may release every lock.
void clear_object_locks();

// The op_object of an object name, loaded from the dictionary when needed;
// 0 (reported) when there is none.
uint32_t find_or_load_object(const char* name);
// Notes that a statement reads (0) or locks (1) records of an object.
void note_object_lock(uint32_t object, int lock);
// True when an object's record holds the field.
bool fld_in_object(uint32_t field, uint32_t object);

// The newest accept-kind op at or before start whose field and object
// prefix match (field 0: the newest at all); 0 when none.
uint32_t find_accept(uint32_t start, uint32_t field, uint32_t object, bool include_hidden);
// A displayed field of a data-grid row that becomes a display-only entry
// field: 0 after its accept op was emitted, -1 when it stays a display item.
int accept_from_display(const uint8_t* display_item);

// ON ERROR statements [ELSE statements] END-ON after op, the word ON just
// read; the op's bytes 9-11 take where they end. list_place: the op offset
// of an error-number list, 0 none. 0, or -1 after an error.
int compile_on_error(uint32_t op, bool else_allowed, int list_place);

// Closes the unit being compiled when the next heading or the end comes.
void close_unit(uint32_t unit);
// The end-of-program checks of objects, reports and libraries, before the
// default modes are added.
void end_of_program_checks();

}  // namespace quo

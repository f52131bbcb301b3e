// What these statement compilers use of the compilers built beside them:
// record-lock scopes, objects, reports, the accepted-field chain and the
// parts of the end-of-unit and end-of-program checks that are theirs. Each is the least these compilers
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
// The report record of a report name; 0 (reported) when there is none.
uint32_t find_report(const char* name);

// The display part of closing a unit: the REFRESH fields of its displays.
void resolve_refresh_fields();
// The end-of-program checks of reports (every report referenced is defined)
// and of objects (every object gets the fields of its record).
void check_reports_defined();
void load_object_fields();

}  // namespace quo

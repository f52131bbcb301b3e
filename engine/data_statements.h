// The record statements of the executor: each reads its operation's
// operands as the compiler writes them (base/optable) and calls the data
// layer. The ones that have an ON ERROR end follow one pattern: a success
// continues after that end (its error statements are passed over, an ELSE
// part runs); a failure that the end's error-number list takes continues
// with the operation after the statement, the first of its error
// statements; any other failure is the fatal I/O report with the
// statement's name. INSERT, UPDATE and DELETE never hand error 121 to their
// list, and a LOOKUP without an error block fails quietly.
//
// Each routine takes the statement's offset and gives the operation after
// which execution continues.
#pragma once

#include <cstdint>

namespace quo {

uint32_t run_open(uint32_t op);      // OPEN, with CREATE, TRUNCATE, TEMPORARY, FILE IS ...
uint32_t run_close(uint32_t op);     // CLOSE, CLOSE ... REMOVE, CLOSE ALL [LOCAL]
uint32_t run_position(uint32_t op);  // POSITION [AFTER | BEFORE]
uint32_t run_get(uint32_t op);       // GET in every mode, GET ... LOOKUP
uint32_t run_insert(uint32_t op);
uint32_t run_update(uint32_t op);
uint32_t run_delete(uint32_t op);
uint32_t run_unlock(uint32_t op);    // UNLOCK, UNLOCK ALL [LOCAL]
uint32_t run_begin_work(uint32_t op);
uint32_t run_commit_work(uint32_t op);
uint32_t run_rollback_work(uint32_t op);
uint32_t run_audit(uint32_t op);     // AUDIT ON ... [TO file], AUDIT OFF
uint32_t run_lock_method(uint32_t op);
uint32_t run_serial(uint32_t op);       // SERIAL: the next number of a counter record
uint32_t run_string(uint32_t op);       // STRING editing of a text field
uint32_t run_copy_fields(uint32_t op);  // SET o.* = *, * = o.*, a.* = b.*
uint32_t run_record_image(uint32_t op); // INITIALISE, SAVE, PUSH, RESTORE, POP

}  // namespace quo

// The statements that work on a field or a record buffer without reading
// a file: STRING editing of a text field in place, the next number of a
// SERIAL counter record, the copy of field values between records and
// program fields (SET o.* = ...), INITIALISE, and SAVE, PUSH, RESTORE and
// POP of record images. Each object keeps one saved image and a stack of
// pushed ones (its obj_info).
#pragma once

#include <cstdint>

namespace quo {

// STRING: the edit records from first_edit applied to the field's element.
void string_edit(uint32_t field, uint32_t subscript, uint32_t first_edit, uint32_t object);
// SERIAL: 0, or the I/O status of a failure the statement's ON ERROR block
// takes (any other failure is the fatal I/O report). The counter record's
// lock is released on every return.
int serial_next(uint32_t serial_block, bool has_on_error, uint32_t on_error_list);
// SET target.* = source.*: either may be 0, the program's own fields.
void copy_record_fields(uint32_t target, uint32_t source);
// INITIALISE: every field of the record but those of the list (a chain of
// entries with the op_field at 3) gets its empty value.
void init_record(uint32_t object, uint32_t leave_alone);
// SAVE (stacked false) and PUSH (true).
void save_record(uint32_t object, bool stacked);
// RESTORE and POP; flags: 1 the newest pushed image (POP), 2 LEAVING ALL,
// 4 the list names the fields to restore (else those to leave alone).
void restore_record(uint32_t object, uint32_t list, uint16_t flags);
// The empty value of a field over all its elements, by its type letter:
// A blanks, B and Z '0' digits, F floating zeros, any other NUL bytes.
void clear_field_bytes(uint32_t field, uint8_t* address);

}  // namespace quo

// The audit log: AUDIT ON and AUDIT OFF choose data objects whose inserts,
// updates and deletes are recorded in a text file of '|'-separated lines
// (by default "audit.log" in the current directory). For each audited object
// the record as last read is kept (the before-image); after a change the log
// gets who changed which object when, the object's primary key and, for an
// update, every changed field with its old and new value. The file is
// opened for each change and closed after it, so that several programs can
// append to the same log.
//
//   1|kind|login||day|seconds|object     kind I, U, D; day counted from 1900 as day 0
//   2|field|value                        each field of the first key
//   3|field[occurrence]|old|new          each changed occurrence (updates)
#pragma once

#include <cstdint>

namespace quo {

struct audit_entry {
    audit_entry* next = nullptr;
    uint32_t object = 0;
    uint8_t* before = nullptr;
};

// AUDIT ON: a chain of list_entry naming objects, and a file name
// expression or 0.
void audit_on(uint32_t object_list, uint32_t name_expr);
// AUDIT OFF: the listed objects, or every one with 0.
void audit_off(uint32_t object_list);
void audit_get(uint32_t object, const uint8_t* record);
// kind 7 insert, 8 update, 9 delete.
void audit_log(uint32_t object, const uint8_t* record, int kind);
// One line of a change (kind 0 closes the file).
int write_audit_lines(int kind, uint32_t object, uint32_t field, const uint8_t* record, const uint8_t* before,
                      int occurrence);

}  // namespace quo

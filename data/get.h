// GET and positioning: starting an object on a key, changing the key an
// object is read by, POSITION, and GET with its modes NEXT, PREVIOUS, FIRST,
// LAST, CURRENT, SAME and DIFFERENT, with or without a key. Each positioned
// object keeps its scroll log in step: a GET appends the new position, a
// start empties the log.
#pragma once

#include <cstdint>

#include "base/optable/records.h"

namespace quo {

// Mode bits of GET and POSITION: the key_ref flags, by what they do here.
namespace getm {
constexpr uint16_t next = key_ref::key_next, previous = key_ref::key_previous, same = key_ref::key_same,
                   different = key_ref::key_different, first = key_ref::key_first, last = key_ref::key_last,
                   lock = key_ref::key_lock, current = key_ref::key_current, before = key_ref::key_before,
                   after = key_ref::key_after,
                   by_key_or_next = key_ref::key_partial, // by key, else the next of the same prefix
                   into_work = key_ref::key_lookup,       // into the work record, no joins
                   last_in_prefix = key_ref::key_full;    // LAST within a text prefix
}

// Null key source: the object's record.
int start_object(uint32_t object, uint32_t mode, uint8_t* key_source, uint32_t field_list);
int change_object_key(uint32_t object, int key);
// The key operand is a key_ref (13 bytes) of the code area or a copy of one.
int do_position(const uint8_t* key_operand);
// Error mode 0: any failure is the fatal I/O report; otherwise a failure the
// statement's ON ERROR list accepts is returned.
int do_get(const uint8_t* key_operand, int error_mode, uint32_t on_error_list);
int get_same(const uint8_t* key_operand, uint32_t object, uint8_t* target);
int get_different(const uint8_t* key_operand, uint32_t object, uint8_t* target);
int get_full_last(const uint8_t* key_operand, uint32_t object, uint8_t* target);

// LAST on a relational table that can be read backwards neither through a
// reversed scroll log nor on a key: the last record of the range is found
// by probing starts forward.
int get_last(const uint8_t* key_operand, uint32_t object, uint8_t* target);
// A value strictly between low and high for the next probe of get_last.
void key_between(uint32_t field, uint8_t* result, const uint8_t* low, const uint8_t* high, int probe, bool descending);
// Whether (test_only) and how the object can be read backwards: a reversed
// scroll log, or a key the relational method reads backwards. 0 or -1.
int start_reverse(const uint8_t* key_operand, uint32_t object, bool test_only);

// The relational database in use, for start_reverse: SQL Server and DB2
// read every key backwards; other databases need a key of the same fields
// with every direction inverted. Reported by the relational method.
enum class database_kind { other, sql_server, db2 };
using database_kind_fn = database_kind (*)();
void set_database_kind_hook(database_kind_fn fn);

// The fields of a scrolled screen's operation that the start of its list
// reads (the screen code fills it from its own record).
struct screen_list_start {
    uint32_t object = 0;       // the primary object
    bool has_select = false;   // a screen with a select positions nothing here
    int key = 0;               // the screen's key number
    bool partial_key = false;  // start from a partial key
    uint32_t key_fields = 0;   // chain of the screen's key fields (next, field)
    int fixed_length = 0;      // the partial key length when there is no chain
    uint16_t list_flags = 0;   // 0x04 reverse start, 0x10 start at the first record
};
// Positions the primary object of a scrolled screen at the start of its
// list; direction > 0 forward, < 0 backward, 0 as the object allows.
int position_screen_list(const screen_list_start& screen, int direction);

// Whether the object's record holds the key values of the record in the
// work record over the first count parts of its current key (all when
// count <= 0): 1 or 0.
int is_same(uint32_t object, int count);
// Set while a GET with error handling runs.
bool get_error_handling_active();

// Whether an ON ERROR list accepts an error number (the executor's
// match_on_error); without one every error is accepted.
using on_error_matcher = bool (*)(uint32_t list, int error);
void set_on_error_matcher(on_error_matcher fn);

}  // namespace quo

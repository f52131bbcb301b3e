// GET, POSITION and SERIAL, and the key references (key_ref) they share
// with EXTRACT, the LOOKUP clause and the PRIMARY clause: which object,
// which index, how many key parts, the key values and the read mode. The
// clause routines are called with their word (KEY, ON, NEXT, PREVIOUS) as
// the current token.
#pragma once

#include <cstdint>
#include <vector>

namespace quo {

// One key_ref while its clauses are read.
struct key_clauses {
    uint32_t ref = 0;            // the key_ref
    bool on_index = false;       // an ON INDEX clause was read
    bool last_alpha = false;     // the last KEY IS value is for an alphanumeric part
    std::vector<uint32_t> same;  // the fields after SAME or DIFFERENT
};

void init_key_ref(uint32_t ref);
// The object's key of an index number, or 0.
uint32_t find_key(uint32_t object, int number);
// KEY [IS] value ...; 0, or -1 when the statement was skipped.
int compile_key_is(key_clauses& k);
// [ON] INDEX n | INDEX field [DESCENDING] ...: the next word is INDEX.
void compile_on_index(key_clauses& k);
void match_index_fields(key_clauses& k);
// NEXT or PREVIOUS [SAME | DIFFERENT [field ...]].
void compile_next_prev(key_clauses& k);
// SAME or DIFFERENT just read: the flag and the list of fields after it.
void compile_same_diff(key_clauses& k, bool same);
// The SAME or DIFFERENT list against the index: its length into byte 3.
void check_same_diff(key_clauses& k);
// field ... FROM|IN object: the field_list_entry chain at target+at; the
// object, or 0 after an error (the statement skipped).
uint32_t compile_field_list_from(uint32_t target, int at, const char* first_name, uint32_t end_word);

void compile_get();
void compile_position();
void compile_serial();

}  // namespace quo

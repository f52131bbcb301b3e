// Field addresses, joins and key building. A program has one data area in
// which every field it declares has a place, and every data object a record
// buffer in the same area. A field that several objects hold is joined: the
// objects' records share its value, and the run time keeps them equal by
// copying. Keys are built in the key buffer (the global work record) from a
// statement's key expressions or from the object's record, the parts not
// given filled with the lowest or highest value of their type.
#pragma once

#include <cstdint>

namespace quo {

// The byte offset of the field in the object's record (fatal when the object
// does not hold it).
int rec_offs(uint32_t object, uint32_t field);

// The address of an element of a field; with neither a subscript expression
// nor a number the current subscript becomes 0.
uint8_t* field_data_addr(uint8_t* address, uint32_t field, uint32_t object, uint32_t subscript_expr, int subscript);
uint8_t* field_address(uint8_t* address, uint32_t field, uint32_t subscript_expr, uint32_t object);

void join_field(uint32_t field, uint32_t object);
void join_record(uint32_t object);
void join_field_list(uint32_t object, uint32_t field_list);

// Fills the key buffer from a key operand (a key_ref of the code area, or a
// copy of one).
void movekeys(const uint8_t* key_operand);
// Fills the key buffer with the first parts of the object's current key
// from its record; the rest lowest (forward) or highest.
void fill_key(uint32_t object, int parts, bool forward);
// The entries of a chain {next, field} whose field is not in an earlier entry.
int count_chain_names(uint32_t chain);

// Calls fn(field, offset) for every field of the object in record order.
template <typename Fn>
void for_object_fields(uint32_t object, Fn fn);

// Field state shared with the screen code.
struct field_state {
    int16_t subscript = 0;         // the zero-based element last computed
    int16_t subscript_check_off = 0;
    uint32_t entry_field = 0;      // the field being entered on the screen and its object
    uint32_t entry_object = 0;
    const void* entry_value = nullptr; // its pending value, stored as the field's type
};
field_state& fields_state();

}  // namespace quo

#include "data/fields_inl.h"

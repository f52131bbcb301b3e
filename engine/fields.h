// Field elements: where a field's current element lies (field_address) and
// the copy of that element into the other records that hold the field
// (join_field). An area that keeps fields elsewhere registers its own
// routines in engine_hooks; without them the engine's own are used.
#pragma once

#include "engine/code.h"
#include "engine/hooks.h"

#include <cstdint>

namespace quo {

// A field's record, checked: it lies in the code area, and an element holds
// a value of the field's type (a shorter element would let a push read, and
// an assignment write, past it).
inline const uint8_t* checked_field(uint32_t field)
{
    const uint8_t* f = code_at(field, op_field::size);
    if (type_length(u16_at(f, op_field::type_word)) > u16_at(f, op_field::element_size)) ops_table_error();
    return f;
}

// The engine's own: the value place (the activation's local storage for a
// local field, the object prefix's record for an object with NO-JOINS, else
// the data area) at the element of the subscript chain, which sets the
// current subscript (0 without a chain); and the copy of the current element
// into every other record linked to the field.
uint8_t* own_field_address(uint32_t field, uint32_t object, uint32_t subscript);
void own_join_field(uint32_t field, uint32_t object);

inline uint8_t* field_address(uint32_t field, uint32_t object, uint32_t subscript)
{
    const auto hook = engine().field_address;
    return hook ? hook(field, object, subscript) : own_field_address(field, object, subscript);
}

inline void join_field(uint32_t field, uint32_t object)
{
    const auto hook = engine().join_field;
    if (hook)
        hook(field, object);
    else
        own_join_field(field, object);
}

}  // namespace quo

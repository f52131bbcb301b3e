/*
 * Finds where a field's current element lies in memory and copies that element into the other
 * records that hold the field. The two halves are linked by rs().subscript: own_field_address
 * leaves the zero-based element number there, and own_join_field reads it to pick the bytes to
 * copy, so the address must be taken before the join with no other address taken in between.
 * Records of objects flagged against joins stand apart: they are addressed directly and neither
 * send nor receive copies.
 */
#include "engine/fields.h"

#include "base/fatal.h"
#include "base/helpers.h"
#include "engine/code.h"
#include "engine/executor.h"

namespace quo {

namespace {

// The byte offset of a field in an object's record, from the field's links.
uint32_t rec_offs(uint32_t object, uint32_t field)
{
    int guard = 0;
    // The count bounds the walk, so links that form a ring end in the error below instead of
    // looping for ever.
    for (uint32_t link = u24_at(code_at(field, op_field::size), op_field::first_link); link != 0 && guard < 65536;
         ++guard) {
        const uint8_t* l = code_at(link, op_obj_field::size);
        if (u24_at(l, op_obj_field::object) == object) return u16_at(l, op_obj_field::offset);
        link = u24_at(l, op_obj_field::next_of_field);
    }
    misc_error("Internal error in rec_offs");
}

inline bool no_joins(uint32_t object)
{
    return object != 0 && (u16_at(code_at(object, op_object::size), op_object::flags) & op_object::flag_no_field_joins);
}

// The element of a subscript chain. The subscript is evaluated in the middle
// of an expression: its value is taken off the stack and whatever lies below
// stays. Kept apart from own_field_address, whose common case has no chain.
[[gnu::noinline]] uint8_t* subscripted_element(const uint8_t* f, uint8_t* base, uint32_t subscript)
{
    const uint32_t elem = u16_at(f, op_field::element_size);
    const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    const int below = stack().top;
    execute_ops(subscript);
    // The chain must leave exactly one value more than it found; setting top back to below then
    // drops just that value.
    if (stack().top != below + 1) ops_table_error();
    const int32_t index = round_to_long(stack().values[stack().top].number) - 1;
    stack().top = below;
    // Subscripts count from 1: with occurs 5, a value of 5 gives index 4 and passes, while 0 gives
    // -1 and 6 gives 5, both out of range. With checking off these yield the first element, and
    // rs().subscript stays 0.
    if (index < 0 || uint32_t(index) >= occurs) {
        if (!rs().subscript_check_off) subscript_error(code_text(u24_at(f, op_field::name)), long(index) + 1);
        return base;
    }
    rs().subscript = int16_t(index);
    return base + size_t(elem) * uint32_t(index);
}

}  // namespace

uint8_t* own_field_address(uint32_t field, uint32_t object, uint32_t subscript)
{
    const uint8_t* f = checked_field(field);
    const uint32_t elem = u16_at(f, op_field::element_size);
    const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    const uint32_t value = u24_at(f, op_field::value);
    uint8_t* base;
    if (s16_at(f, op_field::origin) == op_field::origin_local) {
        activation* a = rs().current_activation;
        // value is compared with the size first, because the subtraction would wrap round for a
        // place past the end of the storage.
        if (!a || value > a->locals.size() || elem * occurs > a->locals.size() - value) ops_table_error();
        base = a->locals.data() + value;
    } else if (no_joins(object)) {
        const uint8_t* o = code_at(object, op_object::size);
        base = data_at(u24_at(o, op_object::record) + rec_offs(object, field), elem * occurs);
    } else {
        base = data_at(value, elem * occurs);
    }
    rs().subscript = 0;
    if (subscript == 0) return base;
    return subscripted_element(f, base, subscript);
}

void own_join_field(uint32_t field, uint32_t object)
{
    if (no_joins(object)) return;
    const uint8_t* f = code_at(field, op_field::size);
    const uint32_t elem = u16_at(f, op_field::element_size);
    const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    const uint32_t value = u24_at(f, op_field::value);
    if (s16_at(f, op_field::origin) == op_field::origin_local) return;
    const uint32_t sub = uint32_t(rs().subscript);
    if (sub >= occurs) misc_error("Internal error - curr_sub in join_field");
    int guard = 0;
    for (uint32_t link = u24_at(f, op_field::first_link); link != 0 && guard < 65536; ++guard) {
        const uint8_t* l = code_at(link, op_obj_field::size);
        const uint32_t linked = u24_at(l, op_obj_field::object);
        const uint32_t target = u24_at(code_at(linked, op_object::size), op_object::record) + u16_at(l, op_obj_field::offset);
        if (!no_joins(linked) && target != value) {
            // With elements of 4 bytes and a current subscript of 2, bytes 8 to 11 of the field
            // are copied and its other elements are left alone.
            uint8_t* to = data_at(target + sub * elem, elem);
            const uint8_t* from = data_at(value + sub * elem, elem);
            std::memmove(to, from, elem);
        }
        link = u24_at(l, op_obj_field::next_of_field);
    }
}

}  // namespace quo

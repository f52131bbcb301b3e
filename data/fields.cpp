/*
 * Finds where a field's bytes lie, copies changed values between the records that share the field,
 * and builds keys in the work record. The link chains of the code area carry the work: a field's
 * links lead to the objects that hold it and to its offset in each. Computing an address leaves
 * the zero-based element in field_state, and join_field copies just that element, so the address
 * comes first and the join second. A key is laid out like the object's record, not packed.
 */
#include "data/fields.h"

#include <cstring>

#include "base/fatal.h"
#include "base/helpers.h"
#include "base/values/stack.h"
#include "base/values/storage.h"

namespace quo {

field_state& fields_state()
{
    static field_state s;
    return s;
}

namespace {

const uint8_t* code() { return current_data()->code; }
const uint8_t* field_rec(uint32_t field) { return code() + field; }
bool no_joins(uint32_t object) { return (u16_at(object_rec(object), op_object::flags) & op_object::flag_no_field_joins) != 0; }
uint16_t elem_size(uint32_t field) { return u16_at(field_rec(field), op_field::element_size); }
// A stored count of 0 is taken as one element, so lengths and subscript checks need no special
// case.
int occurs(uint32_t field) { return std::max<int>(1, u16_at(field_rec(field), op_field::occurs)); }
uint8_t* field_value(uint32_t field) { return current_data()->data + u24_at(field_rec(field), op_field::value); }

template <typename Fn>
void for_field_links(uint32_t field, Fn fn)
{
    for (uint32_t link = u24_at(field_rec(field), op_field::first_link); link;
         link = u24_at(code() + link, op_obj_field::next_of_field))
        fn(u24_at(code() + link, op_obj_field::object), int(u16_at(code() + link, op_obj_field::offset)));
}

// The key of the object with the index number, or 0.
uint32_t find_key(uint32_t object, int index)
{
    for (uint32_t key = u24_at(object_rec(object), op_object::first_key); key; key = u24_at(code() + key, op_key::next))
        if (u8_at(code() + key, op_key::index_number) == index)
            return key;
    return 0;
}

// Lowest value for a forward ascending (or backward descending) part, else highest.
void fill_extreme(uint8_t* dest, uint32_t field, bool forward, bool descending)
{
    uint16_t tw = u16_at(field_rec(field), op_field::type_word);
    if (forward != descending)
        set_low_value(dest, tw);
    else
        set_high_value(dest, tw, char(u8_at(field_rec(field), op_field::type_letter)));
}

}  // namespace

int rec_offs(uint32_t object, uint32_t field)
{
    int found = -1;
    for_field_links(field, [&](uint32_t obj, int offset) {
        if (obj == object && found < 0)
            found = offset;
    });
    if (found < 0)
        misc_error("Internal error in rec_offs");
    return found;
}

// Without an address the place is chosen here: a local field lies in the parameter frame if there
// is one, a field of an object without joins in that object's record, any other in its shared
// place. A given address is taken as the first element. The subscript expression goes before the
// number.
uint8_t* field_data_addr(uint8_t* address, uint32_t field, uint32_t object, uint32_t subscript_expr, int subscript)
{
    field_state& fs = fields_state();
    if (!address) {
        if (s16_at(field_rec(field), op_field::origin) == op_field::origin_local && data_hooks().param_frame)
            address = data_hooks().param_frame() + u24_at(field_rec(field), op_field::value);
        else if (object && no_joins(object))
            address = object_record(object) + rec_offs(object, field);
        else
            address = field_value(field);
    }
    long index;
    if (subscript_expr) {
        // The result is taken off the value stack and rounded. Subscripts count from 1, so 3
        // becomes index 2, which with elements of 4 bytes is 8 bytes on.
        run_chain(subscript_expr);
        ops_stack& st = stack();
        double v = st.values[st.top].number;
        --st.top;
        index = round_to_long(v) - 1;
    } else if (subscript)
        index = subscript - 1;
    else {
        fs.subscript = 0;
        return address;
    }
    if (index < 0 || index >= occurs(field)) {
        if (!fs.subscript_check_off)
            subscript_error(op_text(u24_at(field_rec(field), op_field::name)), index + 1);
        index = 0;
    }
    fs.subscript = int16_t(index);
    return address + size_t(elem_size(field)) * size_t(index);
}

uint8_t* field_address(uint8_t* address, uint32_t field, uint32_t subscript_expr, uint32_t object)
{
    return field_data_addr(address, field, object, subscript_expr, 0);
}

// Copies the element last addressed from the field's shared place into the records that hold the
// field. Call it before another address computation changes the shared subscript.
void join_field(uint32_t field, uint32_t object)
{
    if (object && no_joins(object))
        return;
    int sub = fields_state().subscript;
    if (sub < 0 || sub >= occurs(field))
        execution_error("Internal error - curr_sub in join_field");
    size_t size = elem_size(field);
    const uint8_t* from = field_value(field) + size * size_t(sub);
    for_field_links(field, [&](uint32_t obj, int offset) {
        uint8_t* target = object_record(obj) + offset;
        // The shared place can itself be in one of the records; that copy is skipped.
        if (!no_joins(obj) && target != field_value(field))
            std::memcpy(target + size * size_t(sub), from, size);
    });
}

// Here the object's record is the source and fields go out with all their elements, so the current
// subscript plays no part.
void join_record(uint32_t object)
{
    if (no_joins(object))
        return;
    const uint8_t* rec = object_record(object);
    for_object_fields(object, [&](uint32_t field, int offset) {
        size_t len = size_t(elem_size(field)) * size_t(occurs(field));
        for_field_links(field, [&](uint32_t obj, int off2) {
            if (obj != object && !no_joins(obj))
                std::memmove(object_record(obj) + off2, rec + offset, len);
        });
    });
}

void join_field_list(uint32_t object, uint32_t list)
{
    if (!list) {
        join_record(object);
        return;
    }
    if (no_joins(object))
        return;
    const uint8_t* rec = object_record(object);
    for (uint32_t e = list; e; e = u24_at(code() + e, field_list_entry::next)) {
        uint32_t field = u24_at(code() + e, field_list_entry::field);
        int offset = rec_offs(object, field);
        size_t len = size_t(elem_size(field)) * size_t(occurs(field));
        for_field_links(field, [&](uint32_t obj, int off2) {
            if (obj != object)
                std::memmove(object_record(obj) + off2, rec + offset, len);
        });
    }
}

// A part's value comes from the statement's next expression, else from the pending screen entry of
// that field, else from the object's record. It passes over the value stack and is stored in the
// field's type.
void movekeys(const uint8_t* op)
{
    uint32_t object = u24_at(op, key_ref::object);
    int number = u8_at(op, key_ref::index_number);
    if (!number)
        number = info_of(object).current_key;
    uint32_t key = find_key(object, number);
    if (!key)
        execution_error("Internal error - movekeys");
    int n = u8_at(op, key_ref::key_parts);
    if (n == 0)
        n = 9999;
    uint16_t mode = u16_at(op, key_ref::flags);
    // A start that goes backward or after the key needs the highest values in the open parts, so
    // that the whole group lies before the key.
    bool forward = !(mode & (key_ref::key_previous | key_ref::key_after));
    uint32_t expr = u24_at(op, key_ref::values);
    uint8_t* buffer = work_record();
    const field_state& fs = fields_state();
    uint32_t part = u24_at(code() + key, op_key::first_part);
    // Expressions are used even beyond the part count. With count 1, one expression and a key of
    // three parts, part 1 comes from the expression and parts 2 and 3 from the fill loop below.
    for (; part && (expr || n > 0); part = u24_at(code() + part, op_key_field::next), --n) {
        uint32_t field = u24_at(code() + part, op_key_field::field);
        uint16_t tw = u16_at(field_rec(field), op_field::type_word);
        uint16_t kind = u8_at(field_rec(field), op_field::type_letter);
        int offset = rec_offs(object, field);
        empty_stack();
        if (expr) {
            run_chain(u24_at(code() + expr, key_value::item));
            expr = u24_at(code() + expr, key_value::next);
        } else if (fs.entry_field == field && fs.entry_value &&
                   (fs.entry_object == object || (!fs.entry_object && !no_joins(object))))
            push_field(fs.entry_value, tw, kind);
        else
            push_field(object_record(object) + offset, tw, kind);
        pop_to_field(buffer + offset, tw, kind);
    }
    for (; part; part = u24_at(code() + part, op_key_field::next)) {
        uint32_t field = u24_at(code() + part, op_key_field::field);
        fill_extreme(buffer + rec_offs(object, field), field, forward, s16_at(code() + part, op_key_field::descending) != 0);
    }
}

// Copies raw bytes, as record and buffer share one layout; a count of 0 or less takes the whole
// key. For an ascending key of customer and order, one part and forward false give the record's
// customer with the highest order, a key behind that customer's orders.
void fill_key(uint32_t object, int parts, bool forward)
{
    uint32_t key = find_key(object, info_of(object).current_key);
    if (!key)
        execution_error("Internal error - fill_key");
    int n = parts > 0 ? parts : 999;
    uint8_t* buffer = work_record();
    const uint8_t* rec = object_record(object);
    for (uint32_t part = u24_at(code() + key, op_key::first_part); part; part = u24_at(code() + part, op_key_field::next)) {
        uint32_t field = u24_at(code() + part, op_key_field::field);
        int offset = rec_offs(object, field);
        if (n-- > 0)
            std::memcpy(buffer + offset, rec + offset, elem_size(field));
        else
            fill_extreme(buffer + offset, field, forward, s16_at(code() + part, op_key_field::descending) != 0);
    }
}

// Compares each entry with those before it, so the chain A, B, A counts 2.
int count_chain_names(uint32_t chain)
{
    int count = 0;
    for (uint32_t e = chain; e; e = u24_at(code() + e, list_entry::next)) {
        uint32_t field = u24_at(code() + e, list_entry::item);
        bool seen = false;
        for (uint32_t f = chain; f != e && !seen; f = u24_at(code() + f, list_entry::next))
            seen = u24_at(code() + f, list_entry::item) == field;
        if (!seen)
            ++count;
    }
    return count;
}

}  // namespace quo

// Decoding an operation into its slot of the current program's cache.
#include "engine/op_cache.h"

#include "base/fatal.h"
#include "engine/code.h"
#include "engine/fields.h"

namespace quo {

namespace {

// A field without object prefix or subscript: where its value lies.
void decode_field(uint32_t field, op_slot& d)
{
    const uint8_t* f = checked_field(field);
    // An occurrence count of 0 means a single value: with an element size of 8, 0 gives an extent
    // of 8 and 12 gives 96.
    const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    d.field = field;
    d.local = s16_at(f, op_field::origin) == op_field::origin_local;
    d.linked = u24_at(f, op_field::first_link) != 0;
    d.type_word = u16_at(f, op_field::type_word);
    d.kind = f[op_field::type_letter];
    d.element_size = u16_at(f, op_field::element_size);
    d.place = u24_at(f, op_field::value);
    d.extent = d.element_size * occurs;
}

// A literal: its value as push_field would push it.
void decode_literal(const uint8_t* op, uint16_t kind, op_slot& d)
{
    const uint16_t tw = u16_at(op, op_args::push_literal::type_word);
    const uint32_t length = type_length(tw);
    // An empty literal still asks for one byte, so its offset goes through code_at as well.
    const uint8_t* value = code_at(u24_at(op, op_args::push_literal::value), length ? length : 1);
    d.form = op_form::literal;
    d.type_word = tw;
    // A dated push brings its own kind; the others pass 0 and get 'N' or 'A' from the type word.
    d.kind = kind ? kind : (is_numeric_type(tw) ? 'N' : 'A');
    // A number is converted once, here. Text is not copied: the pointer leads into the code area
    // and holds as long as that code does.
    if (is_numeric_type(tw))
        load_field_number(value, tw, &d.literal.number);
    else
        d.literal.text = reinterpret_cast<const char*>(value);
}

op_slot scratch;  // the slot of a program without a cache

}  // namespace

const op_slot& decode_op(uint32_t offset)
{
    const uint8_t* op = op_at(offset);
    // Built apart from the cache, so the slot's former operation is replaced only after the checks
    // are done.
    op_slot d;
    d.offset = offset;
    d.next = u24_at(op, op_record::next);
    d.opcode = op[op_record::opcode];
    if (rs().allowed_ops && !rs().allowed_ops->test(d.opcode)) misc_error("Internal error - unknown op=%x", d.opcode);
    switch (d.opcode) {
    case op_push_field: {
        using A = op_args::push_field;
        // An object prefix or subscript leaves the form at bytes, and the executor's case then
        // reads the operation itself.
        if (u24_at(op, A::object) == 0 && u24_at(op, A::subscript) == 0) {
            decode_field(u24_at(op, A::field), d);
            d.form = op_form::field;
        }
        break;
    }
    case op_push_literal:
    case op_push_field_name:
    case op_push_mode:
    case op_push_object_name: decode_literal(op, 0, d); break;
    case op_push_dated: decode_literal(op, u16_at(op, op_args::push_dated::kind), d); break;
    case op_assign: {
        using A = op_args::assign;
        if (u24_at(op, A::object) == 0 && u24_at(op, A::subscript) == 0) {
            decode_field(u24_at(op, A::field), d);
            d.chain = u24_at(op, A::value);
            d.form = op_form::assign_field;
        }
        break;
    }
    default: break;
    }
    decode_fast_form(offset, d);
    const run_state& r = rs();
    // The reference returned lasts until another operation is decoded into the same slot; without
    // a cache, that is the very next decode.
    op_slot& slot = r.op_slots ? r.op_slots[op_slot_of(offset)] : scratch;
    slot = d;
    return slot;
}

}  // namespace quo

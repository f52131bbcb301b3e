/*
 * Flattens an accept, check box or radio button op into one acc_field that display and entry code
 * can read the same way for the three kinds. get_acc clears the record, fills the accept_block
 * places by kind, attaches the customisation, works out the position and then merges flags, help,
 * colours and, for an ACCEPT, the picture. The order matters, since later steps read block places
 * and flags that earlier ones filled. A value set in the customisation goes before the block's,
 * and positions get the current activation's offsets, except a row mapped by a review area.
 */
#include "screens/accept_fields.h"

#include <cstring>

#include "base/fatal.h"
#include "base/pictures.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/display_items.h"
#include "screens/field_custom.h"
#include "screens/screen_operands.h"

namespace quo {

namespace {

using B = accept_block;

// The address is what counts: apply_common compares against it to tell a field without a
// customisation from one whose entry has nothing set, so there must be one shared object.
const item_custom& empty_custom()
{
    static const item_custom none;
    return none;
}

const item_custom* field_custom(uint32_t op)
{
    const item_custom* c = field_custom_of(op);
    return c ? c : &empty_custom();
}

// Steps 3 to 8 of get_acc: the customisation's flags, the column, the help
// line, colours, scale and attributes; the row is the caller's.
void apply_common(acc_field& acc, bool with_texts, bool with_scale)
{
    const item_custom& c = *acc.custom;
    // A real customisation decides both bits alone: the block's suppress and read-only are cleared
    // first, so a customised field can also be opened for entry again.
    if (&c != &empty_custom()) {
        acc.flags &= ~uint32_t(B::entry_suppress | B::entry_read_only);
        if (c.suppress)
            acc.flags |= B::entry_suppress;
        if (c.read_only)
            acc.flags |= B::entry_read_only;
    }
    // A field that takes no entry, or already has a default text, must not demand input, so it
    // becomes optional.
    if (!c.default_text.empty() || (acc.flags & (B::entry_suppress | B::entry_read_only)))
        acc.flags |= B::entry_optional;
    // Customised help is plain text and is taken even when texts were not asked for; the block's
    // help has to be evaluated and waits for with_texts.
    if (c.has_help) {
        acc.help = c.help;
        acc.has_help = true;
    } else if (with_texts && acc.at(B::help)) {
        acc.help = get_text_operand(acc.at(B::help), 0);
        acc.has_help = true;
    }
    // Zero in the customisation means not set, so the block's operand is then evaluated.
    acc.fg = int16_t(c.fg ? c.fg : uint32_t(get_int_operand(acc.at(B::colour_fg), 0)));
    acc.bg = int16_t(c.bg ? c.bg : uint32_t(get_int_operand(acc.at(B::colour_bg), 0)));
    if (with_scale)
        acc.scale = int16_t(c.scale ? c.scale : get_int_operand(acc.at(B::scale), 0));
    // The customised attributes replace the whole word except bit 0x4000, which is kept as it was.
    if (c.attributes)
        acc.attributes = c.attributes | (acc.attributes & 0x4000);
}

// A customised picture goes first, then the block's: a literal one is only expanded, an expression
// is evaluated and compiled now. The type word and width must already be in acc, since they stay
// in force when no picture can be used.
void accept_picture(acc_field& acc)
{
    const uint32_t picture = acc.at(B::picture);
    std::string text;
    if (!acc.custom->picture.empty()) {
        text = acc.custom->picture.substr(0, 99);
    } else if (!picture) {
        return;
    } else if (!(picture & operand_expr_bit)) {
        // A literal picture: its type word and width are the compiler's.
        acc.picture = expanded_literal_picture(picture);
        acc.has_picture = !acc.picture.empty();
        return;
    } else {
        text = eval_text(picture & operand_value_mask, 100);
    }
    if (text.empty())
        return;
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    // A picture that does not compile, or is numeric for a text entry or the reverse, is dropped.
    // The result lives in the shared pictures().compiled, so it has to be copied out before
    // another picture is compiled.
    if (compile_picture(text) >= 0 &&
        bool(pictures().compiled.type & tw_numeric) == bool(u16_at(acc.block, B::type_word) & tw_numeric)) {
        acc.type_word = pictures().compiled.type;
        acc.width = pictures().compiled.width;
        if (pictures().compiled.dr)
            acc.flags |= B::entry_picture_dr;
        acc.picture = pictures().compiled.text;
        acc.has_picture = true;
    }
}

// The row of a button of a group without one of its own: the last earlier
// button with a row, one row further per button from it.
void radio_row_from_group(acc_field& acc, uint32_t op)
{
    const activation* a = rs().current_activation;
    uint32_t last_positioned = 0;
    int count = 0;
    // With the first button at row 5 and two more without rows, the third gives 5 + 2 = 7: count
    // is 0 at the positioned button and grows by one for each button passed before op is reached.
    for (uint32_t o : radio_group_ops(acc.radio_group)) {
        const uint32_t value = u24_at(op_at(o), op_args::accept::block);
        if (u24_at(code_at(value, radio_value::size), radio_value::row)) {
            last_positioned = value;
            count = 0;
        }
        if (o == op)
            break;
        ++count;
    }
    if (!last_positioned)
        misc_error("Internal error in get_rb_acc");
    const uint8_t* v = code_at(last_positioned, radio_value::size);
    acc.row = get_real_operand(u24_at(v, radio_value::row)) + (a ? a->row_offset : 0) + count;
    acc.column = get_real_operand(u24_at(v, radio_value::column)) + (a ? a->col_offset : 0);
}

// Copies the check box's values to their accept_block places, so that at() and the common steps
// work unchanged. The type word is left to get_acc, which reads it through the field copied here.
acc_field& get_cb_acc(uint32_t op, acc_field& acc)
{
    using C = check_box_block;
    const uint32_t block = u24_at(op_at(op), op_args::accept::block);
    const uint8_t* c = code_at(block, C::size);
    acc.block_offset = acc.check_box = block;
    acc.width = 1;
    // Six bytes take the row and the three-byte column after it in one copy.
    std::memcpy(acc.block + B::row, c + C::row, 6);
    std::memcpy(acc.block + B::previous, c + C::previous, 3);
    std::memcpy(acc.block + B::field, c + C::field, 3);
    std::memcpy(acc.block + B::subscript, c + C::subscript, 3);
    std::memcpy(acc.block + B::help, c + C::help, 3);
    std::memcpy(acc.block + B::title, c + C::title, 3);
    std::memcpy(acc.block + B::default_value, c + C::default_value, 3);
    std::memcpy(acc.block + B::validations, c + C::validations, 3);
    std::memcpy(acc.block + B::when, c + C::when, 3);
    std::memcpy(acc.block + B::object, c + C::object, 3);
    std::memcpy(acc.block + B::before_accept, c + C::before, 3);
    acc.flags = (u16_at(c, C::flags) & button_read_only) ? 0x4040 : 0x0040;
    return acc;
}

// Position and title come from the button's own radio_value, the other values from the group's
// radio_block, so the buttons of a group share field, validations, condition and read-only state.
acc_field& get_rb_acc(uint32_t op, acc_field& acc)
{
    using R = radio_block;
    using V = radio_value;
    const uint8_t* o = op_at(op);
    acc.block_offset = acc.radio_value = u24_at(o, op_args::accept::block);
    acc.radio_group = u24_at(o, op_args::accept::radio_group);
    const uint8_t* v = code_at(acc.radio_value, V::size);
    const uint8_t* r = code_at(acc.radio_group, R::size);
    acc.width = 1;
    std::memcpy(acc.block + B::row, v + V::row, 6);
    std::memcpy(acc.block + B::previous, r + R::previous, 3);
    std::memcpy(acc.block + B::field, r + R::field, 3);
    std::memcpy(acc.block + B::subscript, r + R::subscript, 3);
    std::memcpy(acc.block + B::help, r + R::help, 3);
    std::memcpy(acc.block + B::title, v + V::title, 3);
    std::memcpy(acc.block + B::default_value, r + R::default_value, 3);
    std::memcpy(acc.block + B::validations, r + R::validations, 3);
    std::memcpy(acc.block + B::when, r + R::when, 3);
    std::memcpy(acc.block + B::object, r + R::object, 3);
    std::memcpy(acc.block + B::before_accept, r + R::before, 3);
    acc.flags = (u16_at(r, R::flags) & button_read_only) ? 0x4040 : 0x0040;
    return acc;
}

}  // namespace

std::vector<uint32_t> radio_group_ops(uint32_t group)
{
    // Walks the op chain from the group's first op, passing over statement ops, and stops at the
    // first op of another kind or of another group.
    std::vector<uint32_t> out;
    for (uint32_t o = u24_at(code_at(group, radio_block::size), radio_block::first_op); o;
         o = u24_at(op_at(o), op_record::next)) {
        const uint8_t* p = op_at(o);
        if (p[op_record::opcode] == op_statement)
            continue;
        if (p[op_record::opcode] != op_radio_button || u24_at(p, op_args::accept::radio_group) != group)
            break;
        out.push_back(o);
    }
    return out;
}

bool is_accept_op(unsigned opcode)
{
    return opcode == op_accept || opcode == op_check_box || opcode == op_radio_button;
}

acc_field& get_acc(uint32_t op, acc_field& acc, bool with_texts)
{
    // Callers may hand in a used record. Clearing it also leaves zeros in the places a short block
    // does not reach below.
    acc = acc_field{};
    const uint8_t* o = op_at(op);
    acc.op = op;
    acc.opcode = o[op_record::opcode];
    const activation* a = rs().current_activation;
    const double row_offset = a ? a->row_offset : 0, column_offset = a ? a->col_offset : 0;
    if (acc.opcode == op_accept) {
        acc.block_offset = u24_at(o, op_args::accept::block);
        // The stored length may differ from accept_block's: a missing tail reads as 0, the same as
        // a value not given, and an excess is cut.
        const uint32_t length = std::min<uint32_t>(u16_at(o, op_args::accept::block_length), B::size);
        std::memcpy(acc.block, code_at(acc.block_offset, length), length);
        acc.flags = u16_at(acc.block, B::entry_flags);
        acc.attributes = u16_at(acc.block, B::attributes);
        acc.type_word = u16_at(acc.block, B::type_word);
        acc.width = u16_at(acc.block, B::width);
    } else if (acc.opcode == op_check_box) {
        get_cb_acc(op, acc);
    } else if (acc.opcode == op_radio_button) {
        get_rb_acc(op, acc);
    } else {
        misc_error("Internal error in get_acc");
    }
    if (acc.opcode != op_accept)
        acc.type_word = u16_at(code_at(acc.field(), op_field::size), op_field::type_word);
    acc.custom = field_custom(op);
    const item_custom& c = *acc.custom;

    // The row: a DETAIL field of a review area takes its review row.
    if (acc.opcode == op_radio_button) {
        const uint32_t row = c.row ? c.row : acc.at(B::row);
        if (row) {
            acc.row = get_real_operand(row) + row_offset;
            acc.column = get_real_operand(acc.at(B::column)) + column_offset;
        } else {
            radio_row_from_group(acc, op);
        }
        // A customised column counts even when the row was taken from the group.
        const uint32_t column = c.column ? c.column : acc.at(B::column);
        if (column)
            acc.column = get_real_operand(column) + column_offset;
    } else {
        const uint32_t row = c.row ? c.row : acc.at(B::row);
        const uint8_t* u = a ? code_at(a->unit, proc_header::size) : nullptr;
        // A mapped row is used as it stands, without the row offset. A negative one means there is
        // no mapping, and the row operand is evaluated instead.
        double mapped = -1;
        if (u && (u16_at(u, proc_header::screen_flags) & proc_header::screen_review) && (acc.flags & B::entry_detail))
            mapped = map_scroll_row(a->unit, row);
        acc.row = mapped >= 0 ? mapped : get_real_operand(row) + row_offset;
        acc.column = get_real_operand(c.column ? c.column : acc.at(B::column)) + column_offset;
    }
    apply_common(acc, with_texts, acc.opcode == op_accept);
    if (with_texts && acc.opcode == op_accept)
        accept_picture(acc);
    return acc;
}

}  // namespace quo

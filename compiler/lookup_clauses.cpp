// LOOKUP and HELP-SCREEN, the ACCEPT clauses that tie an entry field to a
// data object.
#include "compiler/lookup_clauses.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/textwin/windows.h"
#include "base/type_word.h"
#include "base/verbs.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/helpers.h"
#include "compiler/keys.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/objects.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/units.h"
#include "compiler/words.h"

namespace quo {

namespace {

using B = accept_block;

// The limit is tested before a field is stored, so twenty fields pass and the twenty-first is
// reported with its name, after which the rest of the statement is skipped.
constexpr size_t max_showing = 20;

// The flag splits the two ways of naming a field of the object. With it set, a field has to be
// qualified by the object. Without it, a prefix of 0 is enough, because the field's value is
// shared.
bool no_field_joins(uint32_t object)
{
    return u16_at(code_at(object), op_object::flags) & op_object::flag_no_field_joins;
}

const char* field_name(uint32_t field) { return area_text(u24_at(code_at(field), op_field::name)); }

bool numeric_field(uint32_t field) { return u16_at(code_at(field), op_field::type_word) & tw_numeric; }

// A one-op chain pushing a field.
uint32_t field_chain(uint32_t field, uint32_t object, uint32_t subscript, uint16_t type_word)
{
    // The level gives the push op a chain of its own instead of a place in the chain being built
    // around it. Its first op has to be read before the pop, which makes the surrounding chain
    // current again.
    push_expr_level();
    const uint32_t op = emit_op(op_push_field);
    set_u24(code_at(op), op_args::push_field::object, object);
    // The top bit of the type word is left out of the op; the field's own record is not changed.
    set_u16(code_at(op), op_args::push_field::type_word, type_word & 0x7FFF);
    set_u24(code_at(op), op_args::push_field::field, field);
    set_u24(code_at(op), op_args::push_field::subscript, subscript);
    const uint32_t chain = current_level().first_op;
    pop_expr_level();
    return chain;
}

// One field of a SHOWING list.
struct shown_field {
    uint32_t field = 0;
    uint32_t subscript = 0;
    std::string title;
    // Kept apart from the text because an empty literal is still a title the program gave. Only
    // when this is false does the field's name become the heading.
    bool titled = false;
};

// What the HELP-SCREEN clause gathered.
struct help_request {
    uint32_t unit = 0;
    std::vector<shown_field> showing;
    bool showing_given = false;
    // The prefix of the first SHOWING field, against which the later ones are compared. 0 means
    // the fields were named without an object.
    uint32_t showing_prefix = 0;
    bool prefixes_differ = false;
    uint32_t using_field = 0, using_prefix = 0, using_subscript = 0;
    bool using_given = false;
    // 0 stands for no OCCURS clause. A number outside 1 to 24 is reported and leaves this as it
    // was, so the size is then worked out from the top row.
    int occurs = 0;
    bool position_given = false;
};

// Reads names until a token is not one and hands that token back, so that help_sub_clauses can
// take it as the next sub-clause. A field that cannot be resolved ends the list early, with the
// fields before it kept.
void compile_help_showing(help_request& h)
{
    lexer_state& lex = lexer();
    while (get_token() == tok_name) {
        // The name was read only to see that another field follows. It goes back because
        // expect_field reads the field, with any prefix, from its beginning.
        push_back_token();
        uint32_t prefix = 0;
        const uint32_t field = expect_field(&prefix);
        if (!field)
            return;
        shown_field f;
        f.field = field;
        // The subscript has to be compiled here, directly after the field name, since an optional
        // title literal comes next in the source. It is checked against the field's own number of
        // occurrences.
        f.subscript = check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs));
        if (get_token() == tok_alpha) {
            f.title = lex.token_text;
            f.titled = true;
        } else {
            push_back_token();
        }
        if (h.showing.size() == max_showing) {
            comp_error("Too many fields in HELP-SCREEN", field_name(field));
            skip_statement();
            return;
        }
        // One grid reads one object, so its fields must agree on their prefix. Mixing a qualified
        // name with an unqualified one counts as a difference too, since 0 is compared like any
        // other prefix.
        if (h.showing.empty())
            h.showing_prefix = prefix;
        else if (prefix != h.showing_prefix)
            error_by_number(132);
        h.showing.push_back(f);
    }
    push_back_token();
}

// The start of the DETAIL: in the mode "~-select" the chosen record's
// USING field goes into the accepted field and the look-up screen ends.
void build_help_select(const accept_work& a, const help_request& h, uint32_t help_prefix)
{
    const uint32_t accepted = u24_at(a.block, B::field);
    const uint32_t accepted_prefix = u24_at(a.block, B::object);
    emit_debug_op(words().if_);
    // The IF is emitted before its condition is known. The condition is built on a level of its
    // own and hooked in afterwards, so its ops do not become steps of the DETAIL chain.
    const uint32_t if_op = emit_op(op_if);
    push_expr_level();
    const uint32_t call = emit_op(op_builtin);
    set_u16(code_at(call), op_args::builtin::function, 73);
    set_u8(code_at(call), op_args::builtin::arg_count, 0);
    if (expr().debug) {
        uint8_t stored[4];
        put_be32(stored, static_cast<int32_t>(VERB_CODE_SCREEN_MODE));
        set_u24(code_at(call), op_args::builtin::verb, save_bytes(stored, 4));
    }
    int32_t mode = 0;
    find_mode_value("~-select", mode);
    uint8_t stored[4];
    put_be32(stored, mode);
    const uint32_t push = emit_op(op_push_mode);
    set_u24(code_at(push), op_args::push_literal::value, save_bytes(stored, 4));
    set_u16(code_at(push), op_args::push_literal::type_word, 0x2100);
    // Operands come before the operator: the current mode is pushed by the call, the wanted mode
    // by the push, and the compare then works on those two.
    const uint32_t compare = emit_op(op_compare);
    set_u16(code_at(compare), op_args::compare::code, cmp_equal);
    set_u24(code_at(if_op), op_args::if_op::condition, current_level().first_op);
    pop_expr_level();
    // When the USING field is the accepted field under the same prefix there is nothing to copy.
    // This is also the case without a USING clause, because compile_help_screen then fills in the
    // accepted field itself.
    if (h.using_field != accepted || h.using_prefix != accepted_prefix) {
        const uint32_t assign = emit_op(op_assign);
        set_u24(code_at(assign), op_args::assign::value,
                field_chain(h.using_field, help_prefix, h.using_subscript,
                            u16_at(code_at(h.using_field), op_field::type_word)));
        set_u24(code_at(assign), op_args::assign::field, accepted);
        set_u24(code_at(assign), op_args::assign::object, accepted_prefix);
    }
    // The ops that follow are not emitted yet, so skip_to is given this exit, the last op of the
    // conditional part.
    const uint32_t exit = emit_op(op_exit);
    set_u24(code_at(if_op), op_args::if_op::skip_to, exit);
}

// The look-up screen's unit: a data-grid row of one generated ACCEPT per
// SHOWING field, a box around the window and the help object's record
// saved before and restored after.
void build_help_screen(const accept_work& a, help_request& h)
{
    program_state& ps = program();
    const uint32_t unit = h.unit;
    const uint32_t help_object = u24_at(code_at(unit), proc_header::primary_object);
    // The generated fields are qualified only where the help object keeps its fields apart;
    // otherwise they are addressed without an object, as an ordinary reference would be.
    const uint32_t prefix = no_field_joins(help_object) ? help_object : 0;
    const uint32_t top = u24_at(code_at(unit), proc_header::window_row1);
    const uint32_t left = u24_at(code_at(unit), proc_header::window_col1);
    const uint32_t bottom = u24_at(code_at(unit), proc_header::window_row2);
    // This runs in the middle of compiling an ACCEPT of another unit. The section and the nesting
    // depth belong to that unit, so they are set aside for the generated DETAIL and put back near
    // the end.
    const uint16_t saved_section = ps.section;
    const int saved_depth = ps.cond_depth;
    ps.section = section_detail;
    ps.cond_depth = 0;

    push_expr_level();
    build_help_select(a, h, prefix);
    // Two columns in from the window's left edge, which leaves room for the box. With left at 1
    // the first field stands in column 3.
    uint32_t column = left + 2;
    uint32_t previous = 0;
    for (const shown_field& f : h.showing) {
        accept_work g;
        g.op = emit_op(op_accept);
        accept_building building(g);
        const uint8_t* rec = code_at(f.field);
        const uint16_t tw = u16_at(rec, op_field::type_word);
        const int width = fld_disp_width(tw, static_cast<char>(rec[op_field::type_letter]), 0);
        // The generated ACCEPTs are chained backwards through their op offsets. The first one gets
        // 0, and previous moves on only after a block is saved.
        set_u24(g.block, B::previous, previous);
        set_u24(g.block, B::field, f.field);
        set_u24(g.block, B::object, prefix);
        set_u24(g.block, B::subscript, f.subscript);
        set_u16(g.block, B::type_word, tw);
        set_u16(g.block, B::width, width);
        set_u16(g.block, B::entry_flags, B::entry_detail);
        // The data row lies one below the title row, and the title row is the top line of the
        // window.
        set_u24(g.block, B::row, top + 1);
        set_u24(g.block, B::column, column);
        // The buffer cuts a title to 30 characters. The cut text is what the column width below is
        // measured from, so the next column never allows for characters that are not shown.
        char title[31];
        std::snprintf(title, sizeof title, "%s", f.titled ? f.title.c_str() : field_name(f.field));
        // The title goes into the block as a text item made from a chain, so it is built on its
        // own level and leaves the DETAIL chain with nothing but the ACCEPT ops.
        push_expr_level();
        emit_text_literal(title, static_cast<int>(std::strlen(title)));
        const uint32_t title_chain = current_level().first_op;
        pop_expr_level();
        op_to_text_item(title_chain, 'D');
        set_u24(g.block, B::title, title_chain);
        set_u24(g.block, B::title_row, top);
        set_u24(g.block, B::title_column, column);
        // If the HELP-SCREEN itself comes from a dictionary validation, the shown fields do not
        // get theirs compiled. Otherwise validations could nest in one another through the fields
        // they show.
        if (!in_dict_validations())
            compile_dict_validations(g);
        finish_accept_field(g);
        g.length = B::size;
        save_accept_block(g);
        previous = g.op;
        // A column is as wide as the longer of title and value, plus one blank. A field 10 wide
        // headed by a 4-letter title in column 3 moves the next one to 3 + 10 + 1 = 14.
        column += static_cast<uint32_t>(std::max<size_t>(std::strlen(title), size_t(width))) + 1;
    }
    // The edge comes from where a further column would start, with a least width for narrow lists.
    // With left at 1 and the next column at 14, it is the larger of 13 and 15, so 15.
    const uint32_t right = std::max(left + 12, column + 1);
    if (right > static_cast<uint32_t>(std::max(80, screen().screen_columns)))
        comp_error("HELP-SCREEN is too wide", "");
    set_u24(code_at(unit), proc_header::window_col2, right);
    set_u24(code_at(unit), proc_header::detail_chain, current_level().first_op);
    pop_expr_level();

    // BEFORE: the box, then the help object's record saved.
    push_expr_level();
    // BEFORE is built only now because the box needs the right edge, which is known once the
    // columns have been laid out.
    const uint32_t box = emit_op(op_box);
    const uint32_t box_rec = alloc_code(box_record::size);
    set_u24(code_at(box_rec), box_record::row1, top);
    set_u24(code_at(box_rec), box_record::column1, left);
    set_u24(code_at(box_rec), box_record::row2, bottom);
    set_u24(code_at(box_rec), box_record::column2, right);
    set_u24(code_at(box), op_args::box::record, box_rec);
    const uint32_t save = emit_op(op_save);
    set_u24(code_at(save), op_args::record_image::object, help_object);
    set_u24(code_at(unit), proc_header::before_chain, current_level().first_op);
    pop_expr_level();
    // AFTER: the record as it was before the look-up.
    push_expr_level();
    // The pair of save and restore keeps paging through the grid from leaving another record in
    // the help object's buffer.
    const uint32_t restore = emit_op(op_restore);
    set_u24(code_at(restore), op_args::record_image::object, help_object);
    set_u24(code_at(unit), proc_header::after_chain, current_level().first_op);
    pop_expr_level();

    ps.section = saved_section;
    ps.cond_depth = saved_depth;
    // A USING field left out of the columns only draws a warning, since the selection can still
    // copy it from the record.
    bool shown = false;
    for (const shown_field& f : h.showing)
        shown = shown || f.field == h.using_field;
    if (!shown)
        comp_warning("USING field not being shown", field_name(h.using_field));
}

// The sub-clauses of HELP-SCREEN, with the look-up unit current.
void help_sub_clauses(accept_work& a, help_request& h)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    // The sub-clauses may come in any order. The loop ends at the first token that is none of
    // them, which is handed back for the ACCEPT's own clauses.
    while (true) {
        const uint32_t t = get_token();
        if (t == w.using_) {
            uint32_t prefix = 0;
            const uint32_t field = expect_field(&prefix, true);
            if (!field)
                continue;
            h.using_field = field;
            h.using_prefix = prefix;
            h.using_subscript = check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs));
            h.using_given = true;
            // The selection assigns this field to the accepted one without any conversion op, so
            // both must be numeric or both not.
            if (numeric_field(field) != bool(u16_at(a.block, B::type_word) & tw_numeric))
                error_by_number(104);
            // The generated assignment names its target by field and object alone. It has no place
            // for a subscript, so an accepted array element could not be reached.
            if (u24_at(a.block, B::subscript))
                comp_error("USING cannot be used if ACCEPTed field is subscripted", field_name(field));
        } else if (t == w.occurs) {
            if (get_token() != tok_number) {
                error_by_number(9);
                skip_to_clause();
                continue;
            }
            if ((lex.type_word & 0x041F) || lex.value < 1 || lex.value > 24)
                error_by_number(10);
            else
                h.occurs = static_cast<int>(lex.value);
        } else if (t == w.showing) {
            // A second SHOWING is reported but still compiled, and its fields are added to the
            // same list.
            if (h.showing_given)
                error_by_number(41);
            h.showing_given = true;
            compile_help_showing(h);
        } else if (t == w.at_sign) {
            if (u24_at(code_at(h.unit), proc_header::window_row1))
                error_by_number(41);
            // Two three-byte values side by side, the row at 0 and the column at 3. They are
            // stored in the unit only when compile_coordinates returns 0.
            uint8_t position[6] = {};
            if (compile_coordinates(position, false) == 0) {
                set_u24(code_at(h.unit), proc_header::window_row1, u24_at(position, 0));
                set_u24(code_at(h.unit), proc_header::window_col1, u24_at(position, 3));
            }
            h.position_given = true;
        } else if (t == w.primary) {
            parse_primary_clause(h.unit);
        } else {
            push_back_token();
            return;
        }
    }
}

}  // namespace

void compile_accept_lookup(accept_work& a)
{
    const word_codes& w = words();
    a.raise(B::lookup + 3);
    // In a program a second LOOKUP is an error. While dictionary validations are compiled it is
    // normal: the clause written in the statement wins and the dictionary's is passed over
    // silently.
    if (u24_at(a.block, B::lookup)) {
        if (!in_dict_validations())
            error_by_number(41);
        skip_to_clause();
        // ON and KEY belong to the LOOKUP being passed over, so they are consumed as well; left
        // behind, they would be read as clauses of the ACCEPT.
        for (uint32_t t = get_token(); t == w.on || t == w.key; t = get_token())
            skip_to_clause();
        push_back_token();
        return;
    }
    uint32_t t = get_token();
    if (t == w.not_) {
        set_u16(a.block, B::entry_flags, u16_at(a.block, B::entry_flags) | B::entry_lookup_not);
        t = get_token();
    }
    if (t == w.in)
        t = get_token();
    const uint32_t object = expect_object(t, false);
    if (!object)
        return;
    const char type = object_type(object);
    // Only indexed and memory objects carry keys, and a look-up needs one to search by.
    if (type != 'I' && type != 'M') {
        error_by_number(50);
        skip_to_clause();
        return;
    }
    key_clauses k;
    k.ref = alloc_code(key_ref::size);
    init_key_ref(k.ref);
    set_u24(code_at(k.ref), key_ref::object, object);
    // The reference is hooked into the block before its clauses are read, so it stays there even
    // when a KEY clause fails and the function returns early.
    set_u24(a.block, B::lookup, k.ref);
    while (true) {
        t = get_token();
        if (t == w.on) {
            // One token of look-ahead tells two clauses apart. ON INDEX picks the index of this
            // LOOKUP; any other ON is handed to compile_accept_on_key and ends the LOOKUP.
            const bool index = get_token() == w.index;
            push_back_token();
            if (!index) {
                compile_accept_on_key(a);
                break;
            }
            compile_on_index(k);
        } else if (t == w.key) {
            if (compile_key_is(k) < 0)
                return;
        } else {
            push_back_token();
            break;
        }
    }
    // The reference gets a field list of one entry, the leading field of the object's first key.
    // An object without keys gets no list.
    if (const uint32_t key = u24_at(code_at(object), op_object::first_key)) {
        const uint32_t part = u24_at(code_at(key), op_key::first_part);
        const uint32_t entry = alloc_code(field_list_entry::size);
        set_u24(code_at(entry), field_list_entry::field, part ? u24_at(code_at(part), op_key_field::field) : 0);
        set_u24(code_at(k.ref), key_ref::fields, entry);
    }
}

void finish_lookup_key(accept_work& a)
{
    // Expects a block whose LOOKUP reference is already set. If KEY IS supplied values there is
    // nothing to do, since those take precedence over the accepted field.
    const uint32_t ref = u24_at(a.block, B::lookup);
    if (u24_at(code_at(ref), key_ref::values))
        return;
    const uint32_t object = u24_at(code_at(ref), key_ref::object);
    const uint32_t key = find_key(object, code_at(ref)[key_ref::index_number]);
    if (!key) {
        error_by_number(49);
        skip_to_clause();
        return;
    }
    const uint32_t accepted = u24_at(a.block, B::field);
    const uint32_t accepted_prefix = u24_at(a.block, B::object);
    int parts = 0;
    uint32_t only = 0;
    for (uint32_t p = u24_at(code_at(key), op_key::first_part); p; p = u24_at(code_at(p), op_key_field::next)) {
        const uint32_t field = u24_at(code_at(p), op_key_field::field);
        ++parts;
        // Holds the last part seen, so it means the key's single field only when parts turns out
        // to be 1, which is tested before it is used.
        only = field;
        // The accepted field is itself part of the key, so the entered value already stands in the
        // key and no separate value is needed. Without a prefix this holds only if the object
        // shares its fields.
        if (field == accepted && (accepted_prefix == object || (!accepted_prefix && !no_field_joins(object))))
            return;
    }
    // With several parts, none of them the accepted field, nothing tells which one the entered
    // value is meant for. The reference is then left without values and the program is only
    // warned.
    if (parts != 1) {
        comp_warning("ACCEPTed field not in index for LOOKUP", field_name(accepted));
        return;
    }
    const uint16_t entry_tw = u16_at(a.block, B::type_word);
    if (numeric_field(only) != bool(entry_tw & tw_numeric)) {
        error_by_number(49);
        skip_to_clause();
        return;
    }
    // For a one-part key the entry field stands in for it. If the key is a customer number and the
    // ACCEPT fills a field of another object, the look-up searches with that other field's value.
    const uint32_t value = alloc_code(key_value::size);
    set_u24(code_at(value), key_value::item,
            field_chain(accepted, accepted_prefix, u24_at(a.block, B::subscript), entry_tw));
    set_u24(code_at(ref), key_ref::values, value);
}

void compile_help_screen(accept_work& a)
{
    program_state& ps = program();
    lexer_state& lex = lexer();
    accept_switches& sw = accept_flags();
    a.raise(B::help_screen + 3);
    // The repeat is reported, yet the clause is compiled all the same, and its unit takes the
    // place of the earlier one in the block.
    if (sw.help_given)
        error_by_number(41);
    sw.help_given = true;

    help_request h;
    h.unit = new_unit(lex.token_text, false);
    set_u24(a.block, B::help_screen, h.unit);
    uint8_t* rec = code_at(h.unit);
    set_u16(rec, proc_header::unit_flags, proc_header::kind_screen);
    set_u16(rec, proc_header::screen_flags, 0x8091);
    set_u16(rec, proc_header::review_lines, 1);
    for (const char* m : {"~-select", "find", "next-scr", "prev-scr", "next", "prev"})
        add_allowed_mode(h.unit, lookup_mode(m));

    const uint32_t accept_unit = ps.current_unit;
    // The sub-clauses and conv_primary have to work on the look-up unit, not on the one holding
    // the ACCEPT. The switch back comes before the checks below, so their early returns leave the
    // right unit current.
    ps.current_unit = h.unit;
    help_sub_clauses(a, h);
    conv_primary();
    ps.current_unit = accept_unit;
    // Taken after the sub-clauses so that help_given is included. The ACCEPTs generated for the
    // grid go through the same switches, and the enclosing statement must find its own again
    // afterwards.
    const accept_switches in_force = sw;

    rec = code_at(h.unit);
    const uint32_t help_object = u24_at(rec, proc_header::primary_object);
    if (!help_object) {
        comp_error("No PRIMARY clause for HELP-SCREEN", "");
        return;
    }
    if (!h.showing_given) {
        comp_error("No SHOWING clause for HELP-SCREEN", "");
        return;
    }
    uint32_t top = u24_at(rec, proc_header::window_row1);
    uint32_t left = u24_at(rec, proc_header::window_col1);
    if (h.position_given) {
        // The bottom row, the columns and the box are computed while compiling, so a position
        // known only at run time cannot be used.
        if ((top & operand_expr_bit) || (left & operand_expr_bit)) {
            comp_error("HELP-SCREEN window coordinates cannot be expressions", "");
            return;
        }
    } else {
        top = 10;
        left = 1;
    }
    // Without OCCURS the list fills the window down to a fixed line. With top at 10 there are 20 -
    // 10 = 10 entries and the bottom is 10 + 10 + 3 = 23, which just fits 24 lines. A top of 20
    // leaves none and is refused.
    const int entries = h.occurs ? h.occurs : 20 - static_cast<int>(top);
    if (entries < 1) {
        comp_error("HELP-SCREEN OCCURS amount is too small", "");
        return;
    }
    const uint32_t bottom = top + static_cast<uint32_t>(entries) + 3;
    if (bottom >= static_cast<uint32_t>(std::max(24, screen().screen_lines))) {
        comp_error("HELP-SCREEN extends past bottom of screen", "");
        return;
    }
    rec = code_at(h.unit);
    set_u24(rec, proc_header::window_row1, top);
    set_u24(rec, proc_header::window_col1, left);
    set_u24(rec, proc_header::window_row2, bottom);
    set_u16(rec, proc_header::review_first_row, static_cast<int>(top + 1));
    set_u16(rec, proc_header::review_rows, entries);
    // An unqualified SHOWING list passes here and is tested field by field below. A qualified one
    // must name the object that PRIMARY selected.
    if (h.showing_prefix && h.showing_prefix != help_object)
        error_by_number(132);
    // Without USING the accepted field is also the field taken from the chosen record, so it has
    // to belong to the help object itself.
    if (!h.using_given) {
        h.using_field = u24_at(a.block, B::field);
        h.using_prefix = u24_at(a.block, B::object);
        h.using_subscript = 0;
    }
    // The field must be reachable as well as present: qualified by the help object, or unqualified
    // where that object shares its fields. A failure is reported, but the screen is still built.
    const bool using_ok = (h.using_prefix ? h.using_prefix == help_object : !no_field_joins(help_object)) &&
                          fld_in_object(h.using_field, help_object);
    if (!using_ok)
        comp_error("Field not contained in help object", field_name(h.using_field));
    for (const shown_field& f : h.showing)
        if (!fld_in_object(f.field, help_object))
            comp_error("Field not contained in help object", field_name(f.field));

    ps.current_unit = h.unit;
    build_help_screen(a, h);
    ps.current_unit = accept_unit;
    sw = in_force;
}

}  // namespace quo

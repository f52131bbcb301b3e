// UNION, the select of a SCREEN with a PRIMARY object, and RE-SELECT.
#include <cstring>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/select.h"
#include "compiler/select_internal.h"
#include "compiler/words.h"

namespace quo {

using namespace selc;

namespace {

uint32_t next_member(uint32_t def) { return u24_at(code_at(def), select_def::next_member); }

char letter_of(uint32_t field) { return static_cast<char>(code_at(field)[op_field::type_letter]); }

bool date_like(char letter) { return letter == 'D' || letter == 'T' || letter == 'J' || letter == 'L'; }

// The selected entries of two members, item by item.
void check_union_fields(uint32_t head, uint32_t member)
{
    auto next_selected = [](uint32_t e) {
        while (e && !(flags_of(e) & sel_field::flag_selected))
            e = next_entry(e);
        return e;
    };
    uint32_t a = next_selected(first_entry(head));
    uint32_t b = next_selected(first_entry(member));
    while (a || b) {
        if (!a || !b) {
            comp_error("Number of SELECTed fields must match in UNION", lexer().token_text);
            return;
        }
        uint32_t fa = field_of(a), fb = field_of(b);
        bool na = is_numeric_field(fa), nb = is_numeric_field(fb);
        char la = letter_of(fa), lb = letter_of(fb);
        bool bad = na != nb;
        if (!bad && (!na || la == lb) &&
            u16_at(code_at(fa), op_field::occurs) != u16_at(code_at(fb), op_field::occurs))
            bad = true;
        if (!bad && na && la != lb && (date_like(la) || date_like(lb)))
            bad = true;
        if (bad)
            comp_error("Incompatible fields in UNION", field_name(fb));
        a = next_selected(next_entry(a));
        b = next_selected(next_entry(b));
    }
}

// The key of the index a PRIMARY screen reads by, and how many of its parts.
struct primary_key {
    std::vector<std::pair<uint32_t, bool>> parts;  // field, descending
};
primary_key key_of_screen(uint32_t unit, bool all_parts)
{
    primary_key k;
    const uint8_t* u = code_at(unit);
    uint32_t object = u24_at(u, proc_header::primary_object);
    int index = u[proc_header::primary_index];
    size_t wanted = all_parts ? 0 : u[proc_header::primary_key_parts];
    for (uint32_t key = object ? u24_at(code_at(object), op_object::first_key) : 0; key;
         key = u24_at(code_at(key), op_key::next)) {
        if (code_at(key)[op_key::index_number] != index)
            continue;
        for (uint32_t p = u24_at(code_at(key), op_key::first_part); p; p = u24_at(code_at(p), op_key_field::next)) {
            if (wanted && k.parts.size() == wanted)
                break;
            k.parts.emplace_back(u24_at(code_at(p), op_key_field::field),
                                 u16_at(code_at(p), op_key_field::descending) != 0);
        }
        break;
    }
    return k;
}

uint16_t unit_word(int field) { return u16_at(code_at(program().current_unit), field); }
void set_unit_word(int field, uint16_t v) { set_u16(code_at(program().current_unit), field, v); }

constexpr uint16_t primary_different = proc_header::unit_primary_different;
constexpr uint16_t primary_same = proc_header::unit_primary_same;
constexpr uint16_t start_on_current = proc_header::unit_start_on_current;
constexpr uint16_t review_bottom_to_top = proc_header::screen_bottom_to_top;
constexpr uint16_t review_from_end = proc_header::screen_from_end;
constexpr uint16_t review_from_start = proc_header::screen_from_start;

// The equality of a key field with the host field of the same name.
void put_same_fld(uint32_t field)
{
    const word_codes& w = words();
    std::string name = field_name(field);
    uint16_t type_word = u16_at(code_at(field), op_field::type_word) & 0x7FFF;
    uint32_t entry = add_field(0, name.c_str());
    if (!entry)
        comp_fatal("Internal error 1 in put_same_fld", "");
    uint32_t op = emit_op(op_push_select_field);
    set_u16(code_at(op), op_args::push_select_field::type_word, type_word);
    set_u24(code_at(op), op_args::push_select_field::field, entry);
    push_operator(w.equals);
    uint32_t host = add_field(0, (":" + name).c_str());
    if (!host)
        comp_fatal("Internal error 2 in put_same_fld", "");
    op = emit_op(op_push_select_field);
    set_u16(code_at(op), op_args::push_select_field::type_word, type_word);
    set_u24(code_at(op), op_args::push_select_field::field, host);
}

}  // namespace

namespace selc {

void compile_union(uint32_t union_head)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t head = union_head;
    if (!head) {
        // The member just compiled moves into a record of its own; its
        // record becomes the head, whose offset the caller holds.
        head = sc().current;
        uint32_t member = alloc_code(select_def::size);
        std::memcpy(code_at(member), code_at(head), select_def::size);
        const uint8_t* m = code_at(member);
        uint8_t* h = code_at(head);
        std::memset(h, 0, select_def::size);
        set_u24(h, select_def::next_member, member);
        set_u24(h, select_def::first_object, u24_at(m, select_def::first_object));
        set_u24(h, select_def::first_field, u24_at(m, select_def::first_field));
        set_u16(h, select_def::field_count, u16_at(m, select_def::field_count));
        set_u16(h, select_def::object_count, u16_at(m, select_def::object_count));
        set_u16(h, select_def::flags, u16_at(m, select_def::flags) | select_def::flag_union | select_def::flag_distinct);
        // The program's screen selects stay one chain through the head.
        set_u24(h, select_def::next_screen_select, u24_at(m, select_def::next_screen_select));
        sc().current = member;
    }
    uint32_t member = sc().current;
    const uint8_t* m = code_at(member);
    if (u24_at(m, select_def::order_by) && u24_at(m, select_def::order_by) != u24_at(m, select_def::group_by))
        comp_error("ORDER BY only valid for final SELECT in UNION", lex.token_text);
    if (get_token() == w.all)
        set_u16(code_at(head), select_def::flags, select_flags(head) & ~select_def::flag_distinct);
    else
        push_back_token();
    bool parenthesised = get_token() == w.lparen;
    if (!parenthesised)
        push_back_token();
    if (get_token() != w.select) {
        comp_error("SELECT expected after UNION", lex.token_text);
        skip_statement();
        return;
    }
    accept_token();
    uint32_t next = compile_select(false, parenthesised, head, 0);
    if (!next)
        return;
    set_u24(code_at(member), select_def::next_member, next);
    if ((select_flags(next) | select_flags(member)) & select_def::flag_for_update)
        error_by_number(135);
    check_union_fields(head, next);
    if (!next_member(next))
        set_u24(code_at(next), select_def::order_by, u24_at(code_at(next), select_def::group_by));
}

}  // namespace selc

void make_primary_select()
{
    if (diag().error_count)
        return;
    uint32_t unit = program().current_unit;
    uint32_t def = alloc_code(select_def::size);
    uint8_t* d = code_at(def);
    uint8_t* header = code_at(0);
    set_u24(d, select_def::screen_name, u24_at(code_at(unit), proc_header::name));
    set_u24(d, select_def::next_screen_select, u24_at(header, op_table_header::first_select));
    set_u24(header, op_table_header::first_select, def);
    set_u16(d, select_def::flags, select_def::flag_screen);
    uint32_t from = alloc_code(sel_object::size);
    set_u24(code_at(from), sel_object::object, u24_at(code_at(unit), proc_header::primary_object));
    set_u16(code_at(from), sel_object::flags, sel_object::flag_in_from);
    set_u16(code_at(from), sel_object::join_group, 1);
    set_u24(code_at(def), select_def::first_object, from);
    set_u16(code_at(def), select_def::object_count, 1);
    sc().before_primary = sc().current;
    sc().primary_select = def;
    sc().current = def;
}

bool conv_primary_when(bool with_when)
{
    const word_codes& w = words();
    uint32_t def = sc().primary_select;
    if (!def || def != sc().current)
        return false;
    if (u24_at(code_at(def), select_def::where))
        comp_fatal("Internal error in conv_primary_when", "");
    uint32_t unit = program().current_unit;
    bool same = (unit_word(proc_header::unit_flags) & primary_same) != 0;
    primary_key key = key_of_screen(unit, false);
    expr_state& ex = expr();
    clause_state saved = save_clause();
    push_expr_level();
    reset_summary();
    bool any = false;
    if (same)
        for (const auto& part : key.parts) {
            if (any)
                push_operator(w.and_);
            put_same_fld(part.first);
            any = true;
        }
    int bad = 0;
    if (with_when) {
        if (any)
            push_operator(w.and_);
        push_operator(w.lparen);
        ex.inside_select = true;
        ex.aggregates_allowed = false;
        ex.inside_aggregate = false;
        sc().only_aggregates = false;
        sc().item_plain_name = false;
        bad = compile_condition();
        if (!bad)
            bad = push_operator(w.rparen);
    }
    if (!bad)
        bad = finish_expression();
    uint32_t chain = current_level().first_op;
    pop_expr_level();
    restore_clause(saved);
    if (!bad)
        set_u24(code_at(def), select_def::where, chain);
    return true;
}

void conv_primary()
{
    uint32_t def = sc().primary_select;
    if (!def || def != sc().current)
        return;
    uint32_t unit = program().current_unit;
    uint32_t from = first_from(def);
    bool different = (unit_word(proc_header::unit_flags) & primary_different) != 0;
    bool from_end = (unit_word(proc_header::screen_flags) & review_from_end) != 0;
    if (different) {
        add_select_flags(def, select_def::flag_distinct);
    } else {
        add_select_flags(def, select_def::flag_for_update);
        set_u16(code_at(from), sel_object::flags, from_flags(from) | sel_object::flag_all_fields);
    }
    primary_key key = key_of_screen(unit, !different);
    for (const auto& part : key.parts) {
        uint32_t entry = add_field(0, field_name(part.first));
        if (!entry)
            comp_fatal("Internal error in conv_primary", "");
        uint32_t link = alloc_code(sel_field_link::size);
        set_u24(code_at(link), sel_field_link::item, entry);
        uint32_t last = 0;
        for (uint32_t l = u24_at(code_at(def), select_def::order_by); l; l = u24_at(code_at(l), sel_field_link::next))
            last = l;
        set_u24(code_at(last ? last : def), last ? sel_field_link::next : select_def::order_by, link);
        add_flags(entry, sel_field::flag_order_key);
        if (part.second != from_end)
            add_flags(entry, sel_field::flag_descending);
        if (different)
            add_flags(entry, sel_field::flag_selected);
    }
    if (unit_word(proc_header::unit_flags) & primary_same) {
        if (!u24_at(code_at(def), select_def::where))
            conv_primary_when(false);
        set_unit_word(proc_header::unit_flags, unit_word(proc_header::unit_flags) & ~primary_same);
    } else if (!(unit_word(proc_header::screen_flags) & (review_from_end | review_from_start))) {
        set_unit_word(proc_header::unit_flags, unit_word(proc_header::unit_flags) | start_on_current);
    }
    finish_select_fields(true, true);
    key_range_passes(def);
    if (from_end)
        set_unit_word(proc_header::screen_flags,
                      (unit_word(proc_header::screen_flags) & ~review_from_end) | review_bottom_to_top);
    set_u24(code_at(unit), proc_header::select, def);
    sc().current = sc().before_primary;
    sc().primary_select = sc().before_primary = 0;
}

void compile_reselect()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t unit = program().current_unit;
    accept_token();
    bool screen = unit && (u16_at(code_at(unit), proc_header::unit_flags) & proc_header::kind_mask) ==
                              proc_header::kind_screen;
    if (!screen)
        comp_error("Statement only valid in a SCREEN", lex.token_text);
    else if (!u24_at(code_at(unit), proc_header::select))
        comp_error("The SCREEN does not have a SELECT clause", lex.token_text);
    emit_debug_op(w.re_select);
    emit_op(op_reselect);
}

}  // namespace quo

// The SELECT clause and the SELECT ... END-SELECT block.
#include "compiler/select.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/locks.h"
#include "compiler/objects.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/select_internal.h"
#include "compiler/state.h"
#include "compiler/words.h"

namespace quo {

namespace selc {

namespace {

// Compiles a SELECT into a record in the code area: the field list, FROM and the clauses are read
// first, then the finishing passes run over the record. The block form adds chains of statements
// for BEFORE, AFTER and DETAIL to one op. What is known about the select being compiled is shared,
// partly here and partly in the expression state, and selects can nest; so both forms save that
// state, set their own and put the caller's back before they return.
select_compile_state g_state;
sql_select_hooks g_sql_hooks;

}  // namespace

select_compile_state& sc() { return g_state; }

// The snapshot covers fields of two owners, this state and the expression state. A field added
// here must be added to restore_clause as well, or a nested select leaks its setting to the
// caller. The current select is not part of it; callers keep that themselves.
clause_state save_clause()
{
    const expr_state& ex = expr();
    clause_state s;
    s.section_aggrs = g_state.section_aggrs;
    s.aggregates_allowed = ex.aggregates_allowed;
    s.inside_aggregate = ex.inside_aggregate;
    s.only_aggregates = g_state.only_aggregates;
    s.item_aggregate = g_state.item_aggregate;
    s.item_plain_name = g_state.item_plain_name;
    s.inside_select = ex.inside_select;
    return s;
}

void restore_clause(const clause_state& s)
{
    expr_state& ex = expr();
    g_state.section_aggrs = s.section_aggrs;
    ex.aggregates_allowed = s.aggregates_allowed;
    ex.inside_aggregate = s.inside_aggregate;
    g_state.only_aggregates = s.only_aggregates;
    g_state.item_aggregate = s.item_aggregate;
    g_state.item_plain_name = s.item_plain_name;
    ex.inside_select = s.inside_select;
}

bool diag_lines_on() { return compiler().opt.diag_level == 1 && !diag().brief_mode; }

void diag_line(const char* format, ...)
{
    if (!diag_lines_on())
        return;
    // A line longer than 511 characters is cut. The finished text is printed through "%s", so a
    // percent sign in it is not read as a format.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    next_msg_line();
    comp_print("%s", text);
}

uint32_t entry_by_number(uint32_t def, int number)
{
    if (number < 1)
        return 0;
    // Counts selected entries from 1. With A selected, B not and C selected, number 2 gives C: A
    // brings number to 1, B is not counted, C brings it to 0. A number past the last entry gives
    // 0.
    for (uint32_t e = first_entry(def); e; e = next_entry(e))
        if ((flags_of(e) & sel_field::flag_selected) && --number == 0)
            return e;
    return 0;
}

}  // namespace selc

using namespace selc;

namespace {

constexpr int max_list_items = 8;

bool is_end_word(uint32_t t, std::initializer_list<uint32_t> ends)
{
    if (is_unit_heading(t))
        return true;
    for (uint32_t e : ends)
        if (t == e)
            return true;
    return false;
}

uint32_t append_link(uint32_t at_record, int at, uint32_t entry)
{
    uint32_t link = alloc_code(sel_field_link::size);
    set_u24(code_at(link), sel_field_link::item, entry);
    uint32_t last = 0;
    // Walks to the end so that the list keeps source order. The first link is stored in the record
    // itself at offset at, later ones in next of the link before.
    for (uint32_t l = u24_at(code_at(at_record), at); l; l = u24_at(code_at(l), sel_field_link::next))
        last = l;
    set_u24(code_at(last ? last : at_record), last ? sel_field_link::next : at, link);
    return link;
}

// One item of GROUP BY or ORDER BY: the n-th selected entry for a number,
// else the field of that name in the SELECT list (may_add: ORDER BY may
// name a field it does not deliver). 0 when there is none (reported); *end
// when the lookup failed and the list ends there.
uint32_t list_item(uint32_t def, bool may_add, bool& end)
{
    lexer_state& lex = lexer();
    end = false;
    if (lex.token_code == tok_number) {
        uint32_t e = 0;
        if (lex.value >= 1 && lex.value == static_cast<int>(lex.value) && !type_decimals(lex.type_word))
            e = entry_by_number(def, static_cast<int>(lex.value));
        // A bad number gives 0 with end still false, so the list goes on after it; a name that is
        // not found gives 0 with end true and stops the list.
        if (!e)
            comp_error("Invalid field number", lex.token_text);
        return e;
    }
    std::string name = lex.token_text;
    uint32_t saved = sc().current;
    // find_select_field looks in the current select, which for the ORDER BY of a later UNION
    // member is not the one to search: def is then the head of the UNION.
    sc().current = def;
    uint32_t e = find_select_field(name.c_str(), may_add);
    sc().current = saved;
    end = e == 0;
    return e;
}

// GROUP BY: up to a clause or statement word or ")".
void compile_group_by(uint32_t def)
{
    const word_codes& w = words();
    if (get_token() != w.by)
        push_back_token();
    int count = 0;
    while (true) {
        uint32_t t = get_token();
        if (t == w.comma)
            continue;
        if (is_clause_word(t) || is_statement_word(t) || t == w.rparen) {
            push_back_token();
            break;
        }
        bool end = false;
        uint32_t e = list_item(def, false, end);
        if (end)
            break;
        if (!e)
            continue;
        if (flags_of(e) & sel_field::flag_aggregate)
            comp_error("Cannot GROUP BY an aggregate field", lexer().token_text);
        append_link(def, select_def::group_by, e);
        ++count;
    }
    // Counted to the end and tested once, so nine or more fields give a single error; eight pass.
    if (count > max_list_items)
        comp_error("Too many fields in GROUP BY list", lexer().token_text);
}

// ORDER BY: up to a clause or statement word; a later UNION member builds
// the order of the whole UNION on its head.
void compile_order_by(uint32_t def, uint32_t union_head)
{
    const word_codes& w = words();
    if (u24_at(code_at(def), select_def::order_by))
        error_by_number(41);
    if (get_token() != w.by)
        push_back_token();
    uint32_t target = def;
    if (union_head) {
        target = union_head;
        if (u24_at(code_at(union_head), select_def::order_by))
            error_by_number(41);
    }
    int count = 0;
    while (true) {
        uint32_t t = get_token();
        if (t == w.comma)
            continue;
        if (is_clause_word(t) || is_statement_word(t)) {
            push_back_token();
            break;
        }
        bool end = false;
        // A later UNION member may only name fields that the head already has, so nothing may be
        // added there.
        uint32_t e = list_item(target, union_head == 0, end);
        if (end)
            break;
        if (!e)
            continue;
        add_flags(e, sel_field::flag_order_key);
        // Ascending is the default: its words are read and ignored, and any other token goes back
        // to be the next item or the end of the list.
        t = get_token();
        if (t == w.desc)
            add_flags(e, sel_field::flag_descending);
        else if (t != w.asc && t != w.ascending)
            push_back_token();
        if (flags_of(e) & sel_field::flag_aggregate)
            comp_error("Cannot ORDER BY an aggregate field", lexer().token_text);
        append_link(target, select_def::order_by, e);
        ++count;
    }
    if (count > max_list_items)
        comp_error("Too many fields in ORDER BY list", lexer().token_text);
    if (union_head)
        set_u24(code_at(def), select_def::order_by, u24_at(code_at(union_head), select_def::order_by));
}

// A select grouped and not ordered is ordered by its groups; ordered
// otherwise than grouped it is warned about.
void check_group_order(uint32_t def, uint32_t union_head)
{
    uint8_t* d = code_at(def);
    uint32_t group = u24_at(d, select_def::group_by);
    uint32_t order = u24_at(d, select_def::order_by);
    if (!group)
        return;
    // The order takes over the group list itself, not a copy, so a change to a link would show in
    // both.
    if (!order) {
        set_u24(d, select_def::order_by, group);
        return;
    }
    if (union_head)
        return;
    // Compared pair by pair along the ORDER BY list. For GROUP BY a, b: ORDER BY a passes, since a
    // shorter order is accepted; ORDER BY b differs at the first pair; ORDER BY a, b, c runs out
    // of groups at c. The last two are warned about.
    uint32_t g = group, o = order;
    for (; o; o = u24_at(code_at(o), sel_field_link::next)) {
        if (!g || u24_at(code_at(g), sel_field_link::item) != u24_at(code_at(o), sel_field_link::item)) {
            comp_warning("GROUP BY and ORDER BY lists are different", lexer().token_text);
            return;
        }
        g = u24_at(code_at(g), sel_field_link::next);
    }
}

// FOR UPDATE reads one object, whole rows, with a lock each.
void check_for_update(uint32_t def)
{
    const uint8_t* d = code_at(def);
    // The first broken condition on the shape of the select is reported and ends the check, so the
    // object is marked as written and its lock noted only when these tests are passed.
    if (u16_at(d, select_def::object_count) >= 2) {
        error_by_number(128);
        return;
    }
    if (u24_at(d, select_def::group_by) || u24_at(d, select_def::having) || u16_at(d, select_def::aggr_count)) {
        error_by_number(129);
        return;
    }
    if (select_flags(def) & select_def::flag_distinct) {
        error_by_number(134);
        return;
    }
    uint32_t from = first_from(def);
    uint32_t object = from ? object_of(from) : 0;
    if (!object)
        return;
    char type = object_type(object);
    if (type != 'I' && type != 'M')
        error_by_number(50);
    if (u16_at(code_at(object), op_object::flags) & op_object::flag_no_rowid)
        error_by_number(50);
    add_object_usage(object, usage::written);
    if (!compiler().sql_mode)
        note_object_lock(object, 1);
}

// The statements of a section or of DETAIL, at a level of their own.
uint32_t compile_section_statements()
{
    // Stops at the word that opens the next section or ends the block and leaves it for the
    // caller. The level keeps these ops out of the chain around the SELECT. flow_ended is cleared
    // because a jump in one section says nothing about the code of the next.
    const word_codes& w = words();
    push_expr_level();
    uint32_t t;
    while (!is_end_word(t = get_token(), {w.before, w.after, w.detail, w.end, w.end_select}))
        compile_statement();
    uint32_t chain = current_level().first_op;
    pop_expr_level();
    program().flow_ended = false;
    return chain;
}

// BEFORE or AFTER [break field ...] statements.
void compile_select_section(uint32_t op, bool after)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    int list = after ? op_args::select_loop::after : op_args::select_loop::before;
    uint32_t section = alloc_code(select_section::size);
    uint32_t last = 0;
    for (uint32_t s = u24_at(code_at(op), list); s; s = u24_at(code_at(s), select_section::next))
        last = s;
    // Linked at the end of its list before its content is compiled, so several sections of one
    // kind stay in source order.
    set_u24(code_at(last ? last : op), last ? select_section::next : list, section);
    accept_token();
    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            break;
        if (t == w.no_title)
            continue;
        if (t != tok_name) {
            error_by_number(13);
            skip_statement();
            break;
        }
        uint32_t e = find_select_field(lex.token_text, false);
        if (!e)
            continue;
        // In front: the list holds the fields in reverse source order.
        uint32_t link = alloc_code(sel_field_link::size);
        set_u24(code_at(link), sel_field_link::next, u24_at(code_at(section), select_section::break_fields));
        set_u24(code_at(link), sel_field_link::item, e);
        set_u24(code_at(section), select_section::break_fields, link);
    }
    expr_state& ex = expr();
    // Each section starts with an empty aggregate list, and aggregates are allowed only in AFTER.
    // The list is read back after the statements are compiled, since they are what fills it.
    sc().section_aggrs = 0;
    ex.aggregates_allowed = after;
    ex.inside_select = false;
    set_u24(code_at(section), select_section::chain, compile_section_statements());
    if (after)
        set_u24(code_at(section), select_section::last_aggr, sc().section_aggrs);
}

}  // namespace

void reset_select_compile_state() { sc() = select_compile_state{}; }

sql_select_hooks& sql_hooks() { return g_sql_hooks; }

uint32_t current_select() { return sc().current; }

// Returns the record even after a syntax error, so the caller has an offset to store. A select
// with a screen_name is put in front of the list in the table header. A union_head that is not 0
// makes this a later member, whose ORDER BY goes to that head.
uint32_t compile_select(bool is_screen, bool parenthesised, uint32_t union_head, uint32_t screen_name)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    expr_state& ex = expr();
    uint32_t caller = sc().current;
    uint32_t def = alloc_code(select_def::size);
    set_u16(code_at(def), select_def::flags, select_def::flag_compiling);
    if (screen_name) {
        uint8_t* header = code_at(0);
        set_u24(code_at(def), select_def::screen_name, screen_name);
        set_u24(code_at(def), select_def::next_screen_select, u24_at(header, op_table_header::first_select));
        set_u24(header, op_table_header::first_select, def);
    }
    sc().current = def;
    clause_state saved = save_clause();
    diag_line("SELECT at line %d", lex.current_line);

    // The SELECT list, with aggregates accumulated by the select itself.
    sc().section_aggrs = select_list_aggrs;
    ex.aggregates_allowed = true;
    ex.inside_aggregate = false;
    sc().only_aggregates = false;
    ex.inside_select = true;
    compile_select_list();
    ex.aggregates_allowed = false;
    sc().item_plain_name = false;

    if (get_token() != w.from) {
        comp_error("FROM expected", lex.token_text);
        skip_statement();
        restore_clause(saved);
        set_u16(code_at(def), select_def::flags, select_flags(def) & ~select_def::flag_compiling);
        sc().current = caller;
        return def;
    }
    compile_from();

    bool seen_where = false, seen_group = false, seen_having = false;
    while (true) {
        uint32_t t = get_token();
        if (t == w.where) {
            if (seen_where)
                error_by_number(41);
            seen_where = true;
            uint32_t chain = 0;
            if (compile_chain(chain, true) == 0)
                set_u24(code_at(def), select_def::where, chain);
        } else if (t == w.group) {
            if (seen_group)
                error_by_number(41);
            seen_group = true;
            compile_group_by(def);
        } else if (t == w.having) {
            if (seen_having)
                error_by_number(41);
            seen_having = true;
            // HAVING is the one clause after FROM in which aggregates are allowed; both settings
            // are undone at once so that a following clause does not inherit them.
            ex.aggregates_allowed = true;
            sc().only_aggregates = true;
            uint32_t chain = 0;
            if (compile_chain(chain, true) == 0)
                set_u24(code_at(def), select_def::having, chain);
            ex.aggregates_allowed = false;
            sc().only_aggregates = false;
        } else if (t == w.order) {
            compile_order_by(def, union_head);
        } else {
            push_back_token();
            break;
        }
    }

    uint32_t t = get_token();
    if (t == w.for_) {
        accept_token();
        if (get_token() == w.update) {
            accept_token();
            add_select_flags(def, select_def::flag_for_update);
        } else {
            error_by_number(0);
            push_back_token();
        }
    } else if (t == w.for_update) {
        add_select_flags(def, select_def::flag_for_update);
    } else {
        push_back_token();
    }

    // A screen's select of whole rows of one object is read for update.
    const uint8_t* d = code_at(def);
    bool implied_update = false;
    uint32_t from = first_from(def);
    // The conditions rule out in advance what check_for_update reports as 128, 129 and 134, so a
    // flag the source never asked for does not raise those errors.
    if (is_screen && !(select_flags(def) & (select_def::flag_distinct | select_def::flag_for_update)) &&
        u16_at(d, select_def::object_count) == 1 && from && (from_flags(from) & sel_object::flag_all_fields) &&
        !u24_at(d, select_def::group_by) && !u24_at(d, select_def::having) && !u16_at(d, select_def::aggr_count) &&
        object_of(from) && !(u16_at(code_at(object_of(from)), op_object::flags) & op_object::flag_no_rowid)) {
        add_select_flags(def, select_def::flag_for_update);
        implied_update = true;
    }
    if (select_flags(def) & select_def::flag_for_update)
        check_for_update(def);

    // The closing bracket may stand before UNION, around this member alone, or after the last
    // member, around the whole UNION. If it is not here, it is demanded at the end.
    bool awaiting_paren = parenthesised;
    if (parenthesised) {
        if (get_token() == w.rparen)
            awaiting_paren = false;
        else
            push_back_token();
    }
    // Read before the fields are finished, because finish_select_fields is told whether the select
    // is a member of a UNION, first or later.
    bool union_follows = get_token() == w.union_;
    if (!union_follows)
        push_back_token();

    if (compiler().sql_mode)
        sql_hooks().resolve_sql_columns(def);
    finish_select_fields(union_head || union_follows, false);
    key_range_passes(def);
    for (uint32_t f = first_from(def); f; f = next_from(f))
        build_object_fields(f);
    set_u16(code_at(def), select_def::flags, select_flags(def) & ~select_def::flag_compiling);
    check_group_order(def, union_head);

    restore_clause(saved);
    if (union_follows) {
        // Only the flag set by implication is withdrawn; a FOR UPDATE written in the source stays.
        if (implied_update)
            set_u16(code_at(def), select_def::flags, select_flags(def) & ~select_def::flag_for_update);
        compile_union(union_head);
    }
    if (awaiting_paren && get_token() != w.rparen) {
        error_by_number(0);
        skip_statement();
    }
    sc().current = caller;
    return def;
}

void compile_select_block()
{
    const word_codes& w = words();
    program_state& ps = program();
    // Held up for the whole block and lowered at its end. RE-ENTER, for one, tests extract_depth
    // and reports an error inside such a loop.
    ++ps.cond_depth;
    ++ps.loop_depth;
    ++ps.extract_depth;
    uint32_t saved_accepts = ps.accept_chain;
    uint32_t caller = sc().current;
    clause_state saved = save_clause();
    accept_token();
    emit_debug_op(w.select);
    uint32_t op = emit_op(op_select);
    uint32_t def = compile_select(false, false, 0, 0);
    set_u24(code_at(op), op_args::select_loop::select, def);
    // compile_select put the caller's select back, but the break fields of the sections are looked
    // up in this one.
    sc().current = def;
    uint32_t t;
    while (true) {
        t = get_token();
        if (t == w.end || t == w.end_select || is_unit_heading(t))
            break;
        if (t == w.after || t == w.before) {
            compile_select_section(op, t == w.after);
        } else if (t == w.detail) {
            if (u24_at(code_at(op), op_args::select_loop::detail))
                error_by_number(41);
            accept_token();
            expr().aggregates_allowed = false;
            expr().inside_select = false;
            set_u24(code_at(op), op_args::select_loop::detail, compile_section_statements());
        } else {
            error_by_number(1);
            // accept_token makes sure the unknown word is passed; otherwise the loop could meet it
            // again.
            accept_token();
            skip_statement();
        }
        // ACCEPTs of one section are dropped here, so a RE-ENTER in the next section cannot find
        // them.
        ps.accept_chain = saved_accepts;
    }
    if (is_unit_heading(t) && t != w.end && t != w.end_select)
        comp_error("END-SELECT missing", lexer().token_text);
    else
        accept_token();
    const uint8_t* o = code_at(op);
    if (!u24_at(o, op_args::select_loop::detail) && !u24_at(o, op_args::select_loop::before) &&
        !u24_at(o, op_args::select_loop::after))
        comp_error("Missing BEFORE, AFTER or DETAIL sections", lexer().token_text);
    emit_debug_op(w.end_select);
    restore_clause(saved);
    sc().current = caller;
    ps.accept_chain = saved_accepts;
    --ps.cond_depth;
    --ps.loop_depth;
    --ps.extract_depth;
}

}  // namespace quo

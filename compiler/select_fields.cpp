// The field entries of a select: the SELECT list, the fields that
// expressions inside the clause name (op 76), the lookups of GROUP BY, ORDER
// BY and the break lists, and the aggregates.
#include <cstring>
#include <string>

#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/lexer.h"
#include "compiler/objects.h"
#include "compiler/program.h"
#include "compiler/select.h"
#include "compiler/select_internal.h"
#include "compiler/state.h"
#include "compiler/words.h"

namespace quo {

namespace selc {

// Takes the optional name that follows an item or table in SQL text. After AS a name or quoted
// text must come, else missing_error is reported; without AS a name or text is taken as it stands,
// and anything else is put back. The empty result therefore covers both "no name given" and "error
// reported".
std::string sql_name_after(int missing_error)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    if (t == w.as) {
        t = get_token();
        if (t != tok_name && t != tok_alpha) {
            error_by_number(missing_error);
            return "";
        }
    } else if (t != tok_name && t != tok_alpha) {
        push_back_token();
        return "";
    }
    // Cut to 30 characters, the same limit split_prefix sets for an object prefix.
    return std::string(lex.token_text, strnlen(lex.token_text, 30));
}

// Splits at the first dot: "A.B" gives prefix "A" and field "B", "B" gives an empty prefix, and
// "A." gives an empty field. Only the prefix is cut to 30 characters.
void split_prefix(const char* name, std::string& prefix, std::string& field)
{
    const char* dot = std::strchr(name, '.');
    if (!dot) {
        prefix.clear();
        field = name;
        return;
    }
    prefix.assign(name, std::min<size_t>(size_t(dot - name), 30));
    field = dot + 1;
}

// A qualified name may arrive in several tokens, and this joins them in the buffer: "A" then ".B",
// "A." then "B", or "A", "." and "B" all end as "A.B". A token that does not belong to the name is
// put back.
void join_qualified_name(char* buffer, int capacity)
{
    lexer_state& lex = lexer();
    // Writes from the current terminator and bounds the copy by the room left, so an overlong name
    // is cut short instead of running past the buffer.
    auto append = [&](const char* text) {
        size_t n = std::strlen(buffer);
        std::snprintf(buffer + n, size_t(capacity) - n, "%s", text);
    };
    const char* dot = std::strchr(buffer, '.');
    bool dangling = dot && dot[1] == '\0';
    if (!dot) {
        uint32_t t = get_token();
        // Quoted text is left alone even when it begins with a dot, since only an unquoted token
        // can continue the name.
        if (t != tok_alpha && !is_statement_word(t) && !is_clause_word(t) && lex.token_text[0] == '.')
            append(lex.token_text);
        else
            push_back_token();
    }
    // The length is measured again because the step above may have appended a bare dot, which then
    // needs its field name or "*" from the next token.
    size_t n = std::strlen(buffer);
    if (dangling || (n > 0 && buffer[n - 1] == '.')) {
        uint32_t t = get_token();
        if (t == tok_name || t == words().times_op)
            append(lex.token_text);
        else
            push_back_token();
    }
}

// Resolves a name without its FROM prefix (from stands for that) to a field and returns its entry,
// found or new. Outside SQL mode a leading ':' marks a host field and is dropped before the
// look-up. Returns 0 when the field cannot be resolved.
uint32_t add_field(uint32_t from, const char* name)
{
    bool host = name[0] == ':' && !compiler().sql_mode;
    if (host) {
        ++name;
        if (from)
            comp_fatal("Internal error in add_field", "");
    }
    char copy[lex_token_size];
    copy_cut(copy, sizeof copy, name);
    uint32_t prefix_object = 0;
    uint32_t field = compiler().sql_mode ? sql_hooks().column_field(copy) : get_field(copy, &prefix_object);
    if (!field)
        return 0;
    // An object reported by get_field is accepted only for a host field, whose entry keeps it in
    // host_object.
    if (prefix_object && !host)
        comp_error("Invalid host field", lexer().token_text);
    return entry_of_field(from, field, host, prefix_object);
}

// Returns the entry for this field, host mark and binding, or appends a new one. The same field
// under two different prefixes thus has two entries, while host and computed entries match
// whatever from is.
uint32_t entry_of_field(uint32_t from, uint32_t field, bool host, uint32_t prefix_object)
{
    uint32_t def = sc().current;
    const uint16_t host_mark = host ? sel_field::flag_host : 0;
    uint32_t last = 0;
    for (uint32_t e = first_entry(def); e; e = next_entry(e)) {
        last = e;
        if (field_of(e) != field || (flags_of(e) & sel_field::flag_host) != host_mark)
            continue;
        if (host_or_computed(e) || bound_to(e) == from)
            return e;
        uint32_t bound = bound_to(e);
        // True when exactly one of the two uses has an object, as with CUST.NAME and plain NAME.
        // That is reported as error 90 unless the object stays out of field joins; the search goes
        // on, and a new entry may still follow.
        if (!bound != !from) {
            uint32_t other = bound ? bound : from;
            if (!no_field_joins(object_of(other)))
                error_by_number_ctx(90, field_name(field));
        }
    }
    uint32_t entry = alloc_code(sel_field::size);
    uint8_t* r = code_at(entry);
    set_u24(r, sel_field::field, field);
    uint16_t number = u16_at(code_at(def), select_def::field_count);
    set_u16(r, sel_field::item_number, number);
    set_u16(code_at(def), select_def::field_count, number + 1);
    // A new entry is a join ring of its own, pointing to itself. The ring walks end only on coming
    // back to their start, so this link must never stay 0.
    set_u24(r, sel_field::ring_next, entry);
    uint16_t flags = sel_field::flag_made | host_mark;
    if (host) {
        set_u24(r, sel_field::host_object, prefix_object);
    } else if (from) {
        set_u24(r, sel_field::object, from);
        flags |= sel_field::flag_prefixed;
    }
    set_u16(r, sel_field::flags, flags);
    // With an empty list there is no last entry, so the link goes into the select_def itself.
    set_u24(code_at(last ? last : def), last ? sel_field::next : select_def::first_field, entry);
    return entry;
}

// Finds the entry for a name in a list outside the SELECT items. With may_add false the field must
// already be selected or be delivered by an object whose fields are all selected; with may_add
// true a missing field gets an entry. Returns 0 after a diagnostic.
uint32_t find_select_field(const char* name, bool may_add)
{
    if (name[0] == ':') {
        comp_error("Host fields not allowed here", name);
        return 0;
    }
    char joined[200];
    copy_cut(joined, sizeof joined, name);
    join_qualified_name(joined, sizeof joined);
    std::string prefix, part;
    split_prefix(joined, prefix, part);
    uint32_t def = sc().current;
    uint32_t named = 0, named_from = 0;
    if (!prefix.empty()) {
        named = compiler().sql_mode ? sql_hooks().find_or_add_object(prefix.c_str()) : find_or_load_object(prefix.c_str());
        if (!named)
            return 0;
        for (uint32_t f = first_from(def); f && !named_from; f = next_from(f))
            if (object_of(f) == named)
                named_from = f;
        if (!named_from) {
            comp_error("Object not in FROM list", object_name(named));
            return 0;
        }
    }
    char copy[lex_token_size];
    copy_cut(copy, sizeof copy, part.c_str());
    uint32_t field = compiler().sql_mode ? sql_hooks().column_field(copy) : get_field(copy, nullptr);
    if (!field)
        return 0;
    const uint8_t* d = code_at(def);
    // With a single FROM object a prefix makes no difference, so CUST.NAME and NAME may meet in
    // one entry; with more objects the binding has to agree.
    bool one_object = u16_at(d, select_def::object_count) == 1;
    uint32_t first = first_from(def);
    uint32_t found = 0;
    for (uint32_t e = first_entry(def); e; e = next_entry(e)) {
        uint16_t flags = flags_of(e);
        if (field_of(e) != field || (flags & sel_field::flag_host))
            continue;
        bool match;
        if (flags & sel_field::flag_computed)
            match = true;
        else if (!(flags & sel_field::flag_prefixed))
            match = !named || (one_object && named_from == first);
        else
            match = bound_to(e) == named_from || (!named && one_object);
        if (!match)
            continue;
        if ((flags & sel_field::flag_aggregate) && !expr().aggregates_allowed)
            error_by_number(91);
        if (flags & sel_field::flag_selected)
            return e;
        // An entry that is not selected yet is only remembered: the checks below still decide
        // whether this use may select it.
        found = e;
        break;
    }
    bool counts_selected = false;
    uint32_t bind_to = 0;
    if (!named) {
        uint32_t whole = 0;
        // Without a prefix the first object in FROM order that delivers its whole record, takes
        // part in field joins and holds the field counts as the source.
        for (uint32_t f = first_from(def); f && !whole; f = next_from(f))
            if ((from_flags(f) & sel_object::flag_all_fields) && !no_field_joins(object_of(f)) &&
                fld_in_object(field, object_of(f)))
                whole = f;
        if (!whole && !may_add) {
            error_by_number(113);
            return 0;
        }
        if (whole) {
            counts_selected = true;
            // While flag_compiling is set the entry stays unbound, so that finish_select_fields
            // can bind it and join further objects holding the field. With the flag off the
            // binding is made here.
            if (!(select_flags(def) & select_def::flag_compiling))
                bind_to = whole;
        }
    } else {
        uint32_t object = object_of(named_from);
        if (!fld_in_object(field, object)) {
            error_by_number(113);
            return 0;
        }
        // A prefixed field with no selected entry passes without may_add only if its object stays
        // out of field joins and has all its fields selected.
        bool whole_nfj = no_field_joins(object) && (from_flags(named_from) & sel_object::flag_all_fields);
        if (!whole_nfj && !may_add) {
            error_by_number(113);
            return 0;
        }
        counts_selected = true;
    }
    if (!found) {
        found = add_field(named_from, part.c_str());
        if (!found)
            return 0;
        if (bind_to && !bound_to(found))
            set_u24(code_at(found), sel_field::object, bind_to);
    }
    if (counts_selected || !may_add)
        add_flags(found, sel_field::flag_selected);
    return found;
}

}  // namespace selc

using namespace selc;

namespace {

// The expression of one SELECT item: assigned to target, or, without one,
// a plain field that becomes the target itself.
void compile_item_expression(uint32_t target, const char* first_name)
{
    expr_state& ex = expr();
    // put_aggr sets this mark while the expression compiles; it is read at the end to flag the
    // item as an aggregate.
    sc().item_aggregate = false;
    push_expr_level();
    int bad = first_name ? compile_expr_after_name(first_name) : compile_expression();
    if (!bad)
        bad = finish_expression();
    // The first op and a copy of the summary are taken before the level is popped, because
    // afterwards the enclosing level is the current one.
    uint32_t chain = current_level().first_op;
    expr_summary sum = ex.sum;
    pop_expr_level();
    if (bad)
        return;
    if (!chain) {
        skip_statement();
        return;
    }
    const uint8_t* op = code_at(chain);
    // True for a chain of exactly one op that pushes a select field without a subscript: A
    // qualifies, while A + 1 and A[2] do not.
    bool lone_field = u24_at(op, op_record::next) == 0 && op[op_record::opcode] == op_push_select_field &&
                      !u24_at(op, op_args::push_select_field::subscript);
    if (compiler().sql_mode && !target) {
        // A column name, else the lone field itself, else a generated name.
        std::string column = sql_name_after(13);
        uint32_t entry = lone_field ? u24_at(op, op_args::push_select_field::field) : 0;
        // An unnamed lone field that is not selected yet becomes the item itself. Selected a
        // second time, as in SELECT A, A, it goes on to a generated name and a field of its own.
        if (column.empty() && entry && !(flags_of(entry) & sel_field::flag_selected)) {
            // The op is given back only when it is the last thing in the code area; otherwise
            // moving the break would also cut off whatever was allocated after it.
            if (areas().code_break == chain + op_lengths[op_push_select_field])
                setbss(chain);
            add_flags(entry, sel_field::flag_selected);
            return;
        }
        if (column.empty())
            column = "Calc" + std::to_string(++sc().generated_names);
        uint32_t field = sql_hooks().define_result_field(column.c_str(), sum);
        if (!field)
            return;
        target = entry_of_field(0, field, false, 0);
    }
    // Outside SQL mode a plain field is its own target, and selecting it twice is an error.
    // Clearing chain keeps the entry from being marked as computed below.
    if (!target && lone_field) {
        target = u24_at(op, op_args::push_select_field::field);
        if (flags_of(target) & sel_field::flag_selected)
            comp_error("Field already selected", field_name(field_of(target)));
        // The op stands for nothing now: the entry is the item.
        if (areas().code_break == chain + op_lengths[op_push_select_field])
            setbss(chain);
        chain = 0;
    }
    if (!target) {
        comp_error("Expressions must be assigned to a field", lexer().token_text);
        return;
    }
    if (chain) {
        set_u24(code_at(target), sel_field::expression, chain);
        // A computed entry is skipped by the binding in finish_select_fields, because its value
        // comes from the expression and not from a FROM object.
        add_flags(target, sel_field::flag_computed);
        bool target_numeric = is_numeric_field(field_of(target));
        // A value whose summary is neither numeric nor alpha counts as numeric when compared with
        // the target.
        bool value_numeric = sum.numeric() || !sum.alpha();
        if (target_numeric != value_numeric)
            error_by_number(23);
    }
    if (sc().item_aggregate)
        add_flags(target, sel_field::flag_aggregate);
    add_flags(target, sel_field::flag_selected);
}

// An item that begins with a name has three forms, told apart by what follows: OBJECT.* selects a
// whole record, NAME = expression assigns to a field, and anything else is an expression starting
// with that name.
void compile_select_item()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    char name[200];
    copy_cut(name, sizeof name, lex.token_text);
    join_qualified_name(name, sizeof name);
    uint32_t def = sc().current;
    bool star = (select_flags(def) & select_def::flag_star) != 0;
    if (name[0] == ':' && !compiler().sql_mode)
        comp_error("Can't SELECT host fields", name);
    const char* dot = std::strchr(name, '.');
    if (dot && std::strcmp(dot + 1, "*") == 0) {
        if (star)
            comp_error("Not valid when SELECT * used", lex.token_text);
        std::string object(name, size_t(dot - name));
        // The SELECT list comes before FROM, so this may create the FROM entry early. It lacks
        // flag_in_from until the FROM list names the object, and finish_select_fields reports it
        // if that never happens.
        uint32_t from = find_from_object(object.c_str(), true);
        if (from)
            set_u16(code_at(from), sel_object::flags, from_flags(from) | sel_object::flag_all_fields);
        return;
    }
    if (get_token() == w.equals) {
        if (dot)
            comp_error("Object prefix not allowed", name);
        uint32_t target = add_field(0, name);
        if (!target) {
            skip_statement();
            return;
        }
        compile_item_expression(target, nullptr);
        return;
    }
    push_back_token();
    if (star)
        comp_error("Not valid when SELECT * used", name);
    // Lets resolve_select_field accept an array without a subscript. compile_select_list clears
    // the mark before each item.
    sc().item_plain_name = true;
    compile_item_expression(0, name);
}

}  // namespace

namespace selc {

// Reads items up to FROM or a statement word, which is put back for the caller. DISTINCT and
// DISTINCTROW set the same flag; ALL is accepted and changes nothing.
void compile_select_list()
{
    const word_codes& w = words();
    uint32_t def = sc().current;
    uint32_t t = get_token();
    if (t == w.distinct || t == w.distinctrow) {
        add_select_flags(def, select_def::flag_distinct);
        t = get_token();
    } else if (t == w.all) {
        t = get_token();
    }
    if (t == w.times_op) {
        // The flag is set before further items are read, since compile_select_item uses it to
        // refuse plain names and OBJECT.* after "*" while NAME = expression may still follow.
        add_select_flags(def, select_def::flag_star);
        t = get_token();
        if (is_clause_word(t)) {
            push_back_token();
            return;
        }
    }
    while (true) {
        if (is_statement_word(t) || t == w.from) {
            push_back_token();
            return;
        }
        sc().item_plain_name = false;
        if (t == tok_name) {
            compile_select_item();
        } else if (t == tok_alpha || t == tok_number || t == tok_date || t == tok_time || t == w.lparen ||
                   t == w.lbrace || t == w.minus || (is_operand_word(t) && t > tok_raw)) {
            // compile_expression reads its first token itself, so the token goes back; a leading
            // name is instead handed over as text by compile_select_item.
            push_back_token();
            compile_item_expression(0, nullptr);
        } else {
            error_by_number(13);
            push_back_token();
            return;
        }
        t = get_token();
        if (t == w.comma)
            t = get_token();
    }
}

}  // namespace selc

// Turns a field operand into an entry plus an op that pushes it. The op refers to the entry and
// not to the field, so a binding made after the clause still reaches it. On failure the statement
// is skipped and 1 returned.
int resolve_select_field(const char* name)
{
    expr_state& ex = expr();
    if (name[0] == ':' && compiler().sql_mode) {
        comp_error("Host fields not allowed here", name);
        skip_statement();
        return 1;
    }
    uint32_t from = 0;
    std::string field_part = name;
    // A host name goes to add_field whole, with its colon and any object prefix, because its
    // prefix is not a FROM object.
    if (name[0] != ':') {
        char joined[200];
        copy_cut(joined, sizeof joined, name);
        join_qualified_name(joined, sizeof joined);
        std::string prefix;
        split_prefix(joined, prefix, field_part);
        if (!prefix.empty()) {
            from = find_from_object(prefix.c_str(), true);
            if (!from) {
                skip_statement();
                return 1;
            }
        }
    }
    uint32_t entry = add_field(from, field_part.c_str());
    if (!entry) {
        skip_statement();
        return 1;
    }
    uint16_t flags = flags_of(entry);
    // The checks exclude one another: an aggregate may not be the argument of another (106), a
    // place for aggregates only refuses other fields (107), and elsewhere an aggregate needs
    // aggregates_allowed (91).
    if (ex.inside_aggregate) {
        add_flags(entry, sel_field::flag_aggregate_arg);
        if (flags & sel_field::flag_aggregate)
            error_by_number(106);
    } else if (sc().only_aggregates) {
        if (!(flags & sel_field::flag_aggregate))
            error_by_number(107);
    } else if (!ex.aggregates_allowed && (flags & sel_field::flag_aggregate)) {
        error_by_number(91);
    }
    uint32_t field = field_of(entry);
    uint32_t op = ex.hooks.emit_op(op_push_select_field);
    set_u16(code_at(op), op_args::push_select_field::type_word, u16_at(code_at(field), op_field::type_word) & 0x7FFF);
    set_u24(code_at(op), op_args::push_select_field::field, entry);
    int occurs = u16_at(code_at(field), op_field::occurs);
    // Only a look ahead: the bracket is put back for compile_subscript. A field with two or more
    // occurrences and no bracket means the whole array, which only a plain SELECT item may name.
    bool subscripted = get_token() == words().lbracket;
    push_back_token();
    if (occurs < 2 || subscripted) {
        uint32_t subscript = check_subscript(compile_subscript(), occurs);
        set_u24(code_at(op), op_args::push_select_field::subscript, subscript);
    } else if (!sc().item_plain_name) {
        comp_error("Can't reference entire array here", field_name(field));
    }
    return 0;
}

// Records an aggregate of the current select from its argument chain and the expression summary,
// which must still describe that argument. Without a current select it returns 0, adding an
// internal error only when nothing else was reported.
uint32_t put_aggr(uint32_t function_code, uint32_t argument_chain, bool distinct)
{
    uint32_t def = sc().current;
    if (!def) {
        if (diag().error_count == 0)
            comp_error("Internal error in put_aggr", lexer().token_text);
        return 0;
    }
    sc().item_aggregate = true;
    const expr_summary& sum = expr().sum;
    uint32_t aggr = alloc_code(sel_aggr::size);
    uint8_t* a = code_at(aggr);
    put_be32(a + sel_aggr::verb, static_cast<int32_t>(function_code));
    set_u24(a, sel_aggr::argument, argument_chain);
    set_u16(a, sel_aggr::distinct, distinct ? 1 : 0);
    // Without digits and decimals the type word is the plain length. Otherwise it packs both above
    // 0x2000: 7 digits and 2 decimals give 0x2000 + 7 * 32 + 2 = 0x20E2.
    uint16_t type_word = sum.digits == 0 && sum.decimals == 0
                             ? static_cast<uint16_t>(sum.length)
                             : static_cast<uint16_t>(0x2000 + sum.digits * 32 + sum.decimals);
    set_u16(a, sel_aggr::type_word, type_word);
    uint8_t* d = code_at(def);
    // New records go to the front, so the chain runs from the highest number down to 0.
    set_u24(a, sel_aggr::next, u24_at(d, select_def::first_aggr));
    set_u24(d, select_def::first_aggr, aggr);
    uint16_t number = u16_at(d, select_def::aggr_count);
    set_u16(a, sel_aggr::number, number);
    set_u16(d, select_def::aggr_count, number + 1);
    // In the SELECT list the section link holds a fixed marker and the select itself is flagged;
    // elsewhere the record becomes the new head of the current section's chain.
    if (sc().section_aggrs == select_list_aggrs) {
        set_u24(a, sel_aggr::next_in_section, sel_aggr::select_list);
        add_select_flags(def, select_def::flag_aggregates);
    } else {
        set_u24(a, sel_aggr::next_in_section, sc().section_aggrs);
        sc().section_aggrs = aggr;
    }
    return aggr;
}

// Looks first at selected entries, then at objects that deliver their whole record, since the
// fields of those need not have entries. An object of 0 accepts any source.
bool field_in_select(uint32_t def, uint32_t object, uint32_t field)
{
    for (uint32_t e = first_entry(def); e; e = next_entry(e)) {
        if (field_of(e) != field || !(flags_of(e) & sel_field::flag_selected))
            continue;
        if (!object)
            return true;
        // Host and computed entries belong to no object, so they can only match a question without
        // a prefix.
        if (!host_or_computed(e) && bound_to(e) && object_of(bound_to(e)) == object)
            return true;
    }
    for (uint32_t f = first_from(def); f; f = next_from(f)) {
        if (!(from_flags(f) & sel_object::flag_all_fields))
            continue;
        if (!object && fld_in_object(field, object_of(f)))
            return true;
        if (object && object_of(f) == object)
            return true;
    }
    return false;
}

// Mind the argument order: field comes before object here but after it in the three-argument form,
// and the types do not tell them apart. False when there is no current unit or it has no select.
bool field_in_select(uint32_t field, uint32_t object)
{
    uint32_t unit = program().current_unit;
    uint32_t def = unit ? u24_at(code_at(unit), proc_header::select) : 0;
    return def && field_in_select(def, object, field);
}

}  // namespace quo

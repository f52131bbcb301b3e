// Unit headings, the unit chain and unit sections.
#include "compiler/units.h"

#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "base/dates.h"
#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/end_checks.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/helpers.h"
#include "compiler/keys.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/objects.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/select.h"
#include "compiler/words.h"

namespace quo {

namespace {

// State shared by the functions below: the units by name, the backward links and ends of the unit
// chain, and the name order used with debug on. The forward links live in the unit records
// themselves, so code that changes the chain must update both sides.
unit_state g_units;

const char* text_at(uint32_t offset) { return reinterpret_cast<const char*>(code_at(offset)); }

uint16_t unit_word(uint32_t unit, int field) { return u16_at(code_at(unit), field); }
void or_unit_word(uint32_t unit, int field, uint16_t bits)
{
    // Bits are only added here. Clearing is done where compile_unit_heading writes the whole word.
    set_u16(code_at(unit), field, unit_word(unit, field) | bits);
}

// A name as units keep it: its first 30 characters.
std::string kept_name(const char* name) { return std::string(name, strnlen(name, 30)); }

uint32_t find_unit(const char* name)
{
    // The name is cut as new_unit cut it when storing, so a 35-character name finds the unit kept
    // under its first 30. The result 0 means there is no such unit.
    const auto it = g_units.by_name.find(kept_name(name));
    return it == g_units.by_name.end() ? 0 : it->second;
}

// The unit records link forward only, so the backward link is kept here; 0 marks the first unit.
// The reference lets unlink_unit and link_after assign through it.
uint32_t& previous_of(uint32_t unit) { return g_units.previous[unit]; }

// Takes a unit out of the chain and joins its neighbours: from A, B, C without B, A leads to C and
// C's previous unit is A. The table header or g_units.last is corrected when the unit stood at an
// end. The unit's own links keep their old values until link_after sets them.
void unlink_unit(uint32_t unit)
{
    uint8_t* header = code_at(0);
    const uint32_t next = u24_at(code_at(unit), proc_header::next), before = previous_of(unit);
    if (before)
        set_u24(code_at(before), proc_header::next, next);
    else
        set_u24(header, op_table_header::first_unit, next);
    if (next)
        previous_of(next) = before;
    else
        g_units.last = before;
}

void link_after(uint32_t unit, uint32_t after)
{
    // With `after` 0 the unit becomes the first of the chain. The follower is read before any link
    // is written, since setting the link of `after` overwrites the only way to it.
    const uint32_t next = after ? u24_at(code_at(after), proc_header::next) : u24_at(code_at(0), op_table_header::first_unit);
    set_u24(code_at(unit), proc_header::next, next);
    if (after)
        set_u24(code_at(after), proc_header::next, unit);
    else
        set_u24(code_at(0), op_table_header::first_unit, unit);
    previous_of(unit) = after;
    if (next)
        previous_of(next) = unit;
    else
        g_units.last = unit;
}

// With -d the chain is kept in ascending name order: a unit goes after
// every unit of its name or a lower one.
void link_by_name(uint32_t unit, const std::string& name)
{
    const auto at = g_units.in_name_order.emplace(name, unit);
    // The entry just before the new one names the unit to follow. With "a" and "c" present, "b"
    // goes after "a"; a name that sorts first has no entry before it and passes 0, the head of the
    // chain. Units of the same name keep the order in which they came.
    link_after(unit, at == g_units.in_name_order.begin() ? 0 : std::prev(at)->second);
}

bool is_numeric_field(uint32_t field) { return (u16_at(code_at(field), op_field::type_word) & 0x7800) != 0; }

// PARAMETERS (1), RETURNING (2) and LOCAL (0) lists of the unit heading.
// `expected` walks the entries that earlier calls left for the list.
void parse_param_list(int mode, bool referenced_before)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t unit = program().current_unit;
    int list_field = mode == 1 ? proc_header::params : proc_header::returning;
    uint32_t expected = 0;
    // When the unit was referenced earlier, its list may already hold entries made from those
    // calls, and the heading is checked against them one by one.
    if (mode != 0 && referenced_before)
        expected = u24_at(code_at(unit), list_field);
    // Remembered apart, because `expected` runs down to 0 as the entries are used up, and a list
    // that never had any is treated differently.
    bool had_expectations = expected != 0;
    if (mode != 0 && !had_expectations)
        set_u24(code_at(unit), list_field, 0);
    uint32_t last = 0;
    uint32_t t = get_token();
    // DEFINE (FIELD, FIELDS) is a statement word, which stays the current
    // token until it is taken.
    if (t == w.define) {
        accept_token();
        t = get_token();
    }
    if (t == w.is || t == w.are)
        t = get_token();
    // A word of the language followed by PIC, TYPE or LIKE is a field's
    // name (define_field reports it reserved).
    auto as_name = [](uint32_t token) {
        return token != tok_name && definition_follows() && reserved_word_as_name(true, true) ? tok_name : token;
    };
    t = as_name(t);
    // At least one name is required; an empty list is message 39.
    if (t != tok_name) {
        error_by_number(39);
        skip_statement();
        return;
    }
    while (t == tok_name) {
        // Copied out of the lexer, whose token text changes when the token after the name is read.
        // The name is still needed for messages and for define_field.
        char name[31];
        std::strncpy(name, lex.token_text, 30);
        name[30] = '\0';
        uint32_t field = 0;
        // Looks among the local fields of this unit, which hold the names of its earlier
        // PARAMETERS, RETURNING and LOCAL lists alike.
        for (uint32_t f = u24_at(code_at(unit), proc_header::first_local); f; f = u24_at(code_at(f), op_field::next))
            if (std::strncmp(text_at(u24_at(code_at(f), op_field::name)), name, 30) == 0)
                field = f;
        if (field) {
            // In LOCAL a known name is always a duplicate. In the other two lists it may refer to
            // a field already declared, for example one that is both a parameter and returned.
            if (mode == 0)
                error_by_number_ctx(40, name);
            // A look at the next token only, put back at once. PIC, TYPE or LIKE after a known
            // name would define the field a second time.
            uint32_t next = get_token();
            push_back_token();
            if (mode != 0 && (next == w.pic || next == w.picture || next == w.type || next == w.like))
                error_by_number_ctx(40, name);
            if (mode != 0) {
                for (uint32_t e = u24_at(code_at(unit), list_field); e; e = u24_at(code_at(e), param_link::next))
                    if (u24_at(code_at(e), param_link::field) == field)
                        comp_error("Field name duplicated in list", name);
            }
        } else {
            field = define_field(name, true);
            // New fields go to the head of the local list, so it runs from the newest to the
            // oldest.
            set_u24(code_at(field), op_field::next, u24_at(code_at(unit), proc_header::first_local));
            set_u24(code_at(unit), proc_header::first_local, field);
        }
        if (mode != 0) {
            if (expected) {
                uint8_t* e = code_at(expected);
                // Until the heading names the field, an entry made by a call uses its slots for
                // marks: a nonzero field means a numeric argument, and the subscript holds the
                // occurrence count. Both are compared first and then overwritten with the real
                // field and 0.
                bool numeric = u24_at(e, param_link::field) != 0;
                if (numeric != is_numeric_field(field))
                    error_by_number(57);
                else if (u24_at(e, param_link::subscript) != u16_at(code_at(field), op_field::occurs))
                    error_by_number(140);
                set_u24(e, param_link::field, field);
                set_u24(e, param_link::subscript, 0);
                last = expected;
                expected = u24_at(e, param_link::next);
            } else if (had_expectations && mode == 1) {
                error_by_number(110);
            } else {
                uint32_t link = alloc_code(param_link::size);
                set_u24(code_at(link), param_link::field, field);
                if (!last) {
                    for (uint32_t e = u24_at(code_at(unit), list_field); e; e = u24_at(code_at(e), param_link::next))
                        last = e;
                }
                if (last)
                    set_u24(code_at(last), param_link::next, link);
                else
                    set_u24(code_at(unit), list_field, link);
                last = link;
            }
        }
        // Names follow one another without a separator, and the first token that cannot be a name
        // ends the list and is put back.
        t = as_name(get_token());
    }
    push_back_token();
    // Entries left over mean that the calls gave more than the heading names, say three arguments
    // for two parameters.
    if (expected)
        error_by_number(110);
}

// A section of the unit: statements up to a section word, END, the unit's
// end word, the next heading or the end of input.
uint32_t compile_unit_section(uint32_t end_word)
{
    const word_codes& w = words();
    // The section gets a level of its own, so its statements form a chain that can be stored in
    // the unit record. The word that ends the section is left for compile_sections, which decides
    // what to do with it.
    push_expr_level();
    while (true) {
        uint32_t t = get_token();
        if (t == w.before || t == w.after || t == w.detail || t == w.end || t == end_word || is_unit_heading(t))
            break;
        compile_statement();
    }
    // Must be read while the level is still open. The result is 0 for a section without code.
    uint32_t chain = current_level().first_op;
    pop_expr_level();
    // Cleared so that the last statement of this section does not affect the code of the next one.
    program().flow_ended = false;
    return chain;
}

void compile_sections(uint32_t unit, int kind, uint32_t end_word)
{
    const word_codes& w = words();
    program_state& ps = program();
    bool seen_before = false, seen_after = false, seen_detail = false;
    while (true) {
        uint32_t t = get_token();
        // END or the unit's own end word is taken. A new heading also ends the unit but stays the
        // current token, because it belongs to the unit that follows.
        if (t == w.end || t == end_word) {
            accept_token();
            break;
        }
        if (is_unit_heading(t))
            break;
        int field;
        if (t == w.before || t == w.after) {
            bool before = t == w.before;
            // BEFORE and AFTER may each appear once and not in a procedure. The error does not
            // stop the section from being compiled, so its own errors are found too.
            if ((before ? seen_before : seen_after) || kind == proc_header::kind_procedure)
                error_by_number(41);
            (before ? seen_before : seen_after) = true;
            accept_token();
            ps.section = before ? section_before : section_after;
            field = before ? proc_header::before_chain : proc_header::after_chain;
        } else {
            // The word DETAIL is optional: any statement outside BEFORE and AFTER opens the detail
            // section. That is why statements after an AFTER section count as DETAIL only once the
            // word or a new section appears.
            if (t == w.detail)
                accept_token();
            if (seen_detail)
                error_by_number(41);
            seen_detail = true;
            ps.section = section_detail;
            ps.in_screen_detail = kind == proc_header::kind_screen || kind == proc_header::kind_menu;
            field = proc_header::detail_chain;
        }
        // The DETAIL of a SCREEN is run as a loop: BREAK, CONTINUE and
        // CONTINUE-ENTRY belong there.
        bool screen_loop = field == proc_header::detail_chain && kind == proc_header::kind_screen;
        // The bool adds 1 or 0. The same amount is taken off after the section, so the depth is
        // back at its old value for the sections that follow.
        ps.loop_depth += screen_loop;
        uint32_t chain = compile_unit_section(end_word);
        ps.loop_depth -= screen_loop;
        ps.in_screen_detail = false;
        // A section without code leaves the unit's operand as it was.
        if (chain)
            set_u24(code_at(unit), field, chain);
    }
    // Code compiled after the unit's end must not be taken for part of its last BEFORE or AFTER.
    ps.section = section_detail;
}

// A screen reviewed from its end or bottom to top lists PREV-SCR first.
void swap_leading_screen_modes(uint32_t unit)
{
    uint32_t first = u24_at(code_at(unit), proc_header::allowed_modes);
    // A list with fewer than two modes has nothing to swap.
    uint32_t second = first ? u24_at(code_at(first), list_entry::next) : 0;
    if (!second)
        return;
    uint16_t a = u16_at(code_at(u24_at(code_at(first), list_entry::item)), mode_record::flags);
    uint16_t b = u16_at(code_at(u24_at(code_at(second), list_entry::item)), mode_record::flags);
    // Swaps only when the first two entries stand in exactly this order; modes further down are
    // not looked at. The items change places while the entries keep their links, so neither the
    // list head nor a next link has to be touched.
    if ((a & 0x0080) && (b & 0x0100)) {
        uint32_t m = u24_at(code_at(first), list_entry::item);
        set_u24(code_at(first), list_entry::item, u24_at(code_at(second), list_entry::item));
        set_u24(code_at(second), list_entry::item, m);
    }
}

// Every local field without storage is noted; parameters and returned
// fields get theirs all the same.
void check_local_fields(uint32_t unit)
{
    for (uint32_t f = u24_at(code_at(unit), proc_header::first_local); f; f = u24_at(code_at(f), op_field::next)) {
        // A field that already has a value operand has its storage and needs nothing.
        if (u24_at(code_at(f), op_field::value))
            continue;
        bool listed = false;
        // Both lists are searched, as a parameter or returned field may go unused in the body and
        // still take part in the call.
        for (int list : {proc_header::params, proc_header::returning})
            for (uint32_t e = u24_at(code_at(unit), list); e; e = u24_at(code_at(e), param_link::next))
                listed = listed || u24_at(code_at(e), param_link::field) == f;
        if (listed) {
            give_field_storage(f);
        } else {
            set_current_name(text_at(u24_at(code_at(f), op_field::name)));
            info_by_number(109);
        }
    }
}

// Marks of the heading clauses that exclude one another.
enum heading_mark : uint16_t {
    // compile_heading_clauses collects these bits as it meets the clauses, and tests them against
    // the `conflicts` of each new one.
    mark_from_current = 0x0001,
    mark_from_end = 0x0002,
    mark_from_start = 0x0004,
    mark_start_on_current = 0x0008,
    mark_no_ok_cancel = 0x0010,
    mark_position_on_ok = 0x0020,
    mark_form_entry = 0x0040,
    mark_sequential_entry = 0x0080,
};

// One heading clause that does no more than set bits. `word` is a member pointer, because the
// token codes are read from words() when a heading is compiled. A conflict is tested when the
// later clause is read, so two clauses that exclude each other must each list the other's mark, or
// one order would pass.
struct flag_clause {
    uint32_t word_codes::*word;
    int field;           // proc_header word the bits go into
    uint16_t bits;
    bool screen_only;
    bool goes_on;        // in another unit: reported, and the heading goes on
    // 0 for a clause that no other clause excludes.
    uint16_t mark;       // this clause's mark
    // A clause that lists its own mark may not be repeated, as with NO-OK-CANCEL. One that does
    // not, such as FORM-ENTRY, may be.
    uint16_t conflicts;  // marks of the clauses it may not join (message 41)
};

// Several words can set the same bits, and one word can join others: NO-REVIEW-SEPARATORS sets
// 0x0060, which is the row bit 0x0020 and the column bit 0x0040 together.
const flag_clause flag_clauses[] = {
    {&word_codes::leave_parent_screen, proc_header::unit_flags, 0x0010, false, false, 0, 0},
    {&word_codes::stop_exit_all, proc_header::unit_flags, 0x0040, false, false, 0, 0},
    {&word_codes::stop_exit_all_key, proc_header::unit_flags, 0x0040, false, false, 0, 0},
    {&word_codes::always_add, proc_header::unit_flags, 0x4000, false, false, 0, 0},
    {&word_codes::always_show, proc_header::unit_flags, 0x4000, false, false, 0, 0},
    {&word_codes::no_hide, proc_header::unit_flags, 0x4000, false, false, 0, 0},
    {&word_codes::review_bottom_to_top, proc_header::screen_flags, 0x0002, true, false, 0, 0},
    {&word_codes::review_from_current, proc_header::screen_flags, 0x0008, true, false, mark_from_current,
     mark_from_end | mark_from_start},
    {&word_codes::review_from_end, proc_header::screen_flags, 0x0004, true, false, mark_from_end,
     mark_from_current | mark_from_start | mark_start_on_current},
    {&word_codes::review_from_start, proc_header::screen_flags, 0x0010, true, false, mark_from_start,
     mark_from_end | mark_from_current | mark_start_on_current},
    {&word_codes::no_review_row_separators, proc_header::screen_flags, 0x0020, true, false, 0, 0},
    {&word_codes::no_review_column_separators, proc_header::screen_flags, 0x0040, true, false, 0, 0},
    {&word_codes::no_review_separators, proc_header::screen_flags, 0x0060, true, false, 0, 0},
    {&word_codes::start_on_current_record, proc_header::unit_flags, 0x0020, true, false, mark_start_on_current,
     mark_from_end | mark_from_start},
    {&word_codes::stay_in_correct, proc_header::unit_flags, 0x2000, true, false, 0, 0},
    {&word_codes::find_for_currency, proc_header::unit_flags, 0x1000, true, false, 0, 0},
    {&word_codes::prompt_for_search, proc_header::unit_flags, 0x0800, true, false, 0, 0},
    {&word_codes::no_prompt_for_search, proc_header::unit_flags, 0x0400, true, false, 0, 0},
    {&word_codes::no_ok_cancel, proc_header::entry_flags, 0x0001, true, false, mark_no_ok_cancel,
     mark_no_ok_cancel | mark_position_on_ok},
    {&word_codes::position_on_ok, proc_header::entry_flags, 0x0002, true, false, mark_position_on_ok,
     mark_no_ok_cancel | mark_position_on_ok},
    {&word_codes::form_entry, proc_header::entry_flags, 0x0004, true, true, mark_form_entry, mark_sequential_entry},
    {&word_codes::sequential_entry, proc_header::entry_flags, 0x0008, true, true, mark_sequential_entry,
     mark_form_entry},
};

// @row,col: two numeric operands; a literal is 1 to 255, anything else an
// expression, which needs table version 7.
bool compile_coordinates(uint32_t unit, int row_field, int col_field)
{
    // The row comes before the column. If the column fails, the row is already stored and false is
    // returned.
    for (int field : {row_field, col_field}) {
        uint32_t operand = 0;
        if (compile_num_operand(operand, 255) != 0)
            return false;
        if (operand & operand_expr_bit)
            max_opt_ver(7);
        set_u24(code_at(unit), field, operand);
    }
    return true;
}

// WINDOW [@r,c TO @r,c [RELATIVE [TO] @r,c]]; false when the window has no
// coordinates of its own.
bool compile_window(uint32_t unit)
{
    const word_codes& w = words();
    uint8_t* rec = code_at(unit);
    if (get_token() != w.at_sign) {
        push_back_token();
        // A WINDOW without coordinates covers rows 1 to 24 and columns 1 to 80. The false tells
        // the caller that a negative WINDOW-POSITION may still move the lower corner.
        set_u24(rec, proc_header::window_row1, 1);
        set_u24(rec, proc_header::window_col1, 1);
        set_u24(rec, proc_header::window_row2, 24);
        set_u24(rec, proc_header::window_col2, 80);
        return false;
    }
    if (!compile_coordinates(unit, proc_header::window_row1, proc_header::window_col1))
        return true;
    if (get_token() != w.to) {
        error_by_number(0);
        skip_to_clause();
        return true;
    }
    if (get_token() != w.at_sign) {
        error_by_number(3);
        skip_to_clause();
        return true;
    }
    if (!compile_coordinates(unit, proc_header::window_row2, proc_header::window_col2))
        return true;
    rec = code_at(unit);
    for (auto [first, second] : {std::pair{proc_header::window_row1, proc_header::window_row2},
                                 std::pair{proc_header::window_col1, proc_header::window_col2}}) {
        uint32_t a = u24_at(rec, first), b = u24_at(rec, second);
        // The corners may be given in either order: "@20,70 to @5,10" is stored as 5,10 to 20,70.
        // Rows and columns are put right separately, and only when both are literals, since the
        // value of an expression is not known yet.
        if (!(a & operand_expr_bit) && !(b & operand_expr_bit) && a > b) {
            set_u24(rec, first, b);
            set_u24(rec, second, a);
        }
    }
    if (get_token() != w.relative) {
        push_back_token();
        return true;
    }
    // The TO after RELATIVE is optional.
    if (get_token() != w.to)
        push_back_token();
    if (get_token() != w.at_sign) {
        error_by_number(3);
        skip_to_clause();
        return true;
    }
    compile_coordinates(unit, proc_header::relative_row, proc_header::relative_col);
    return true;
}

// REVIEW or DATA-GRID OCCURS n [BY n].
void compile_review(uint32_t unit)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    // REVIEW COLOUR is a clause of its own: it sets the two colours and returns before the review
    // flag is set, so it does not make the screen a review screen.
    if (t == w.colour) {
        if (u24_at(code_at(unit), proc_header::review_fg) || u24_at(code_at(unit), proc_header::review_bg))
            error_by_number(41);
        colour_into_record(unit, proc_header::review_fg, proc_header::review_bg, false);
        return;
    }
    if (t != w.occurs) {
        comp_error("REVIEW/DATA-GRID requires OCCURS factor", lex.token_text);
        push_back_token();
        return;
    }
    if (get_token() != tok_number) {
        error_by_number(9);
        skip_to_clause();
        return;
    }
    // From 2 to 32767 rows are taken. Any other number is reported and leaves the row count as it
    // was.
    if ((lex.type_word & 0x041F) || lex.value < 2 || lex.value > 32767)
        error_by_number(10);
    else
        set_u16(code_at(unit), proc_header::review_rows, static_cast<int>(lex.value));
    // Without BY the lines per row stay at 1, the value compile_unit_heading puts in before the
    // clauses are read.
    if (get_token() == w.by) {
        if (get_token() != tok_number || (lex.type_word & 0x041F) || lex.value < 1 || lex.value > 5)
            error_by_number(10);
        else
            set_u16(code_at(unit), proc_header::review_lines, static_cast<int>(lex.value));
    } else {
        push_back_token();
    }
    or_unit_word(unit, proc_header::screen_flags, proc_header::screen_review);
    const uint8_t* rec = code_at(unit);
    // Checked only while there are no errors, since a refused number would leave the product
    // without meaning. 8 rows by 3 lines make 24 and pass; 10 by 3 make 30 and warn.
    if (diag().error_count == 0 && u16_at(rec, proc_header::review_rows) * u16_at(rec, proc_header::review_lines) > 24)
        comp_warning("Review area may exceed window", "");
}

// ALLOW [IS|ARE] mode ...: each mode once, in the order given.
void compile_allow(uint32_t unit)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    if (t == w.is || t == w.are)
        t = get_token();
    // NEXT and PREV can be clause words but are modes here, so they are let through. Any other
    // clause word, a statement word or the end of input closes the list.
    while (t != tok_eof && (!is_clause_word(t) || t == w.next || t == w.prev) && !is_statement_word(t)) {
        if (t == w.search) {
            // SEARCH stands for five modes, added in this order. Those already in the list are
            // passed over by add_allowed_mode and keep their place.
            for (const char* m : {"next-scr", "prev-scr", "find", "next", "prev"})
                add_allowed_mode(unit, find_mode(m));
        } else if (t == w.prev || t == w.previous) {
            add_allowed_mode(unit, find_mode("prev"));
        } else if (t == w.show) {
            add_allowed_mode(unit, find_mode("~-show"));
        } else {
            add_allowed_mode(unit, find_mode(lex.token_text));
        }
        t = get_token();
    }
    push_back_token();
}

// The heading's clauses, up to the first statement word.
void compile_heading_clauses(uint32_t unit, int kind, bool referenced_before, bool& has_params, bool& has_returning)
{
    bool window_has_coordinates = true, negative_position = false;
    const word_codes& w = words();
    lexer_state& lex = lexer();
    bool seen_params = false, seen_returning = false, exported = false, override_given = false;
    bool seen_title = false, seen_position = false, seen_button = false, seen_window = false;
    bool seen_when = false, seen_primary = false, seen_select = false;
    uint16_t marks = 0;
    while (true) {
        uint32_t t = get_token();
        // Tested ahead of the statement word check below, which would otherwise end the heading at
        // SELECT. Only a screen takes SELECT as a clause; in other units it falls through to that
        // check.
        if (t == w.select && kind == proc_header::kind_screen) {
            // The rows the screen scrolls through.
            if (seen_primary || seen_select || seen_when || (unit_word(unit, proc_header::screen_flags) & 0x0004))
                error_by_number(41);
            // SELECT excludes PRIMARY, WHEN and a second SELECT, and also REVIEW-FROM-END, whose
            // bit 0x0004 is tested in the screen flags.
            seen_select = true;
            accept_token();
            uint32_t select = compile_select(true, false, 0, u24_at(code_at(unit), proc_header::name));
            set_u24(code_at(unit), proc_header::select, select);
            set_u16(code_at(select), select_def::flags,
                    u16_at(code_at(select), select_def::flags) | select_def::flag_screen);
            uint32_t first = u24_at(code_at(select), select_def::first_object);
            // With a single object in the SELECT, that object becomes the primary object as well,
            // and the rest of the heading treats the screen like one with PRIMARY. With two or
            // more objects the operand stays unset.
            if (u16_at(code_at(select), select_def::object_count) == 1 && first)
                set_u24(code_at(unit), proc_header::primary_object, u24_at(code_at(first), sel_object::object));
            continue;
        }
        // The first statement word closes the heading and is not taken, so compile_sections reads
        // it again.
        if (is_statement_word(t)) {
            // A negative WINDOW-POSITION on a WINDOW without coordinates
            // takes the window to the bottom right.
            if (negative_position && !window_has_coordinates) {
                set_u24(code_at(unit), proc_header::window_row2, 255);
                set_u24(code_at(unit), proc_header::window_col2, 255);
            }
            break;
        }
        const flag_clause* fc = nullptr;
        for (const flag_clause& c : flag_clauses)
            if (w.*c.word == t)
                fc = &c;
        if (fc) {
            // Most clauses of this kind end the heading in a unit that is not a screen. With
            // goes_on the clause is reported and the loop reads the next one.
            if (fc->screen_only && kind != proc_header::kind_screen) {
                error_by_number(5);
                if (fc->goes_on)
                    continue;
                skip_statement();
                return;
            }
            // WINDOW and SELECT are not in the table, so these two conflicts are tested by hand.
            // The opposite orders are caught in the WINDOW branch through bit 0x0010 and in the
            // SELECT branch through bit 0x0004.
            if ((marks & fc->conflicts) || (t == w.leave_parent_screen && seen_window) ||
                (t == w.review_from_end && seen_select))
                error_by_number(41);
            marks |= fc->mark;
            or_unit_word(unit, fc->field, fc->bits);
        } else if (t == w.parameters || t == w.returning || t == w.return_) {
            bool params = t == w.parameters;
            bool& seen = params ? seen_params : seen_returning;
            if (seen)
                error_by_number(41);
            seen = true;
            (params ? has_params : has_returning) = true;
            // The has_ flags go back to compile_unit_heading, which compares them with what
            // earlier calls expected.
            parse_param_list(params ? 1 : 2, referenced_before);
        } else if (t == w.local) {
            parse_param_list(0, referenced_before);
        } else if (t == w.export_) {
            max_opt_ver(6);
            or_unit_word(unit, proc_header::entry_flags, proc_header::entry_export);
            uint32_t entry = alloc_code(8);
            uint8_t* header = code_at(0);
            uint16_t ordinal = 0;
            // The ordinal is the number of entries already there, so the first export gets 0 and
            // the third gets 2. New entries go to the head of the list, which therefore runs from
            // the highest ordinal down.
            for (uint32_t e = u24_at(header, op_table_header::first_export); e; e = u24_at(code_at(e), export_entry::next))
                ++ordinal;
            set_u24(code_at(entry), export_entry::next, u24_at(header, op_table_header::first_export));
            set_u16(code_at(entry), export_entry::ordinal, ordinal);
            set_u24(code_at(entry), export_entry::unit, unit);
            set_u24(header, op_table_header::first_export, entry);
            // An exported unit needs a link slot even if nothing else has given it one; a unit
            // that has a slot keeps it.
            give_link_slot(unit);
            exported = true;
        } else if (t == w.no_override || t == w.no_overrides || t == w.can_override) {
            if (override_given)
                error_by_number(41);
            // The order matters, since EXPORT must already have been read in this heading. The
            // error does not keep the bit from being set.
            if (!exported)
                comp_error("Clause must follow EXPORT", lex.token_text);
            override_given = true;
            or_unit_word(unit, proc_header::entry_flags, t == w.can_override ? 0x0080 : 0x0040);
        } else if (t == w.title) {
            if (get_token() != w.is)
                push_back_token();
            if (seen_title) {
                error_by_number(41);
                skip_to_clause();
                continue;
            }
            seen_title = true;
            uint32_t chain = 0;
            // A nonzero result means the text failed. The title stays unset and the next clause is
            // read.
            if (compile_text_chain(chain, 68))
                continue;
            set_u24(code_at(unit), proc_header::title, chain);
        } else if (t == w.window) {
            if (seen_window || (unit_word(unit, proc_header::unit_flags) & 0x0010))
                error_by_number(41);
            seen_window = true;
            window_has_coordinates = compile_window(unit);
        } else if (t == w.prompt || t == w.prompts) {
            if (kind != proc_header::kind_screen) {
                error_by_number(5);
                skip_statement();
                return;
            }
            if (get_token() != w.at_sign) {
                error_by_number(3);
                skip_to_clause();
                continue;
            }
            compile_coordinates(unit, proc_header::prompt_row, proc_header::prompt_col);
        } else if (t == w.allow || t == w.allowed || t == w.review || t == w.data_grid || t == w.when) {
            if (kind != proc_header::kind_screen) {
                error_by_number(5);
                skip_statement();
                return;
            }
            if (t == w.allow || t == w.allowed) {
                compile_allow(unit);
            } else if (t == w.when) {
                if (seen_when || seen_select)
                    error_by_number(41);
                seen_when = true;
                // A PRIMARY screen's select takes the condition as its WHERE.
                uint32_t chain = 0;
                // When conv_primary_when takes the condition, nothing is stored in the unit's
                // `when`. Otherwise the condition is compiled as a chain of its own, and
                // compile_unit_heading reports it if the heading ends without a primary object.
                if (!conv_primary_when(true) && compile_chain(chain, true) == 0)
                    set_u24(code_at(unit), proc_header::when, chain);
            } else {
                if (t == w.data_grid)
                    or_unit_word(unit, proc_header::screen_flags, proc_header::screen_data_grid);
                compile_review(unit);
            }
        } else if (t == w.window_position) {
            if (seen_position)
                error_by_number(41);
            seen_position = true;
            if (get_token() != w.is)
                push_back_token();
            max_opt_ver(7);
            uint32_t operand = 0;
            int literal = 0;
            double value = 0;
            if (compile_operand24(operand, -1, literal, value) == 0) {
                set_u24(code_at(unit), proc_header::window_position, operand);
                // Only the sign of a literal is known here; an expression that turns out negative
                // does not change the window corners.
                negative_position = literal && value < 0;
            }
        } else if (t == w.tree_menu || t == w.tree_view) {
            if (kind != proc_header::kind_menu)
                error_by_number(5);
            else
                or_unit_word(unit, proc_header::unit_flags, 0x0008);
        } else if (t == w.button_size || t == w.button_width) {
            // In another unit the clause is reported and its value read.
            bool menu = kind == proc_header::kind_menu;
            if (!menu)
                error_by_number(5);
            else if (seen_button)
                error_by_number(41);
            seen_button = seen_button || menu;
            if (get_token() != w.is)
                push_back_token();
            uint32_t operand = 0;
            if (compile_num_operand(operand, -1) == 0 && menu)
                set_u24(code_at(unit), proc_header::button_size, operand);
        } else if (t == w.colour) {
            // A single colour is the background.
            if (u24_at(code_at(unit), proc_header::colour_fg) || u24_at(code_at(unit), proc_header::colour_bg))
                error_by_number(41);
            uint32_t fg = 0, bg = 0;
            if (compile_colour_clause(fg, &bg, false, false) == 0) {
                // With one colour given, it arrives as the foreground. The swap makes it the
                // background and leaves 0 for the foreground.
                if (!bg)
                    std::swap(fg, bg);
                set_u24(code_at(unit), proc_header::colour_fg, fg);
                set_u24(code_at(unit), proc_header::colour_bg, bg);
            }
        } else if (t == w.primary) {
            if (kind != proc_header::kind_screen) {
                error_by_number(5);
                skip_statement();
                return;
            }
            if (seen_primary || seen_select)
                error_by_number(41);
            seen_primary = true;
            parse_primary_clause(unit);
        } else if (t == w.help || t == w.tool_tip) {
            if (get_token() != w.key) {
                error_by_number(0);
                skip_statement();
                return;
            }
            if (get_token() != w.is)
                push_back_token();
            if (get_token() != tok_alpha) {
                error_by_number(8);
                skip_statement();
                return;
            }
            // The clause is checked for its form and then dropped; nothing goes into the unit
            // record.
            comp_warning("Obsolete clause", "help");
        } else {
            // A token that is neither a clause nor a statement word ends the heading, as the loop
            // has no way to tell where the next clause would start.
            error_by_number(5);
            skip_statement();
            return;
        }
    }
}

// A screen of records finds them by key only when an ACCEPT of its DETAIL
// enters a key field: the fields of the PRIMARY object's index (of the
// first object's index 1 for a SELECT screen). Without one "find" goes and
// word 66 says so.
void check_find_mode(uint32_t unit)
{
    const uint8_t* rec = code_at(unit);
    uint32_t object = u24_at(rec, proc_header::primary_object);
    // A stored index number 0 means index 1, the same rule parse_primary_clause uses.
    int index = rec[proc_header::primary_index] ? rec[proc_header::primary_index] : 1;
    // Without a primary object the first object of the SELECT is used. A screen with neither shows
    // no records and returns with its modes unchanged.
    if (!object) {
        const uint32_t select = u24_at(rec, proc_header::select);
        const uint32_t first = select ? u24_at(code_at(select), select_def::first_object) : 0;
        if (!first)
            return;
        object = u24_at(code_at(first), sel_object::object);
        index = 1;
    }
    const uint32_t key = find_key(object, index);
    // Follows the next links of the detail chain and looks only at ACCEPT ops. If the key was not
    // found, every op is passed over and the search ends as if no key field were entered.
    for (uint32_t op = u24_at(rec, proc_header::detail_chain); op; op = u24_at(code_at(op), op_record::next)) {
        if (code_at(op)[op_record::opcode] != op_accept || !key)
            continue;
        const uint32_t block = u24_at(code_at(op), op_args::accept::block);
        const uint32_t field = block ? u24_at(code_at(block), accept_block::field) : 0;
        // One part of the key is enough: with a key of three fields, an ACCEPT of the second keeps
        // "find".
        for (uint32_t p = u24_at(code_at(key), op_key::first_part); p; p = u24_at(code_at(p), op_key_field::next))
            if (field && u24_at(code_at(p), op_key_field::field) == field)
                return;
    }
    remove_allowed_mode(unit, "find");
    // TREE-MENU and TREE-VIEW set the same bit in a menu, so it can only be read together with the
    // kind of the unit.
    or_unit_word(unit, proc_header::unit_flags, 0x0008);
}

}  // namespace

void parse_primary_clause(uint32_t unit)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    // SAME may stand before the object, as in "primary same customer", or after it as a clause in
    // the loop below; both set the same unit flag.
    if (t == w.same) {
        or_unit_word(unit, proc_header::unit_flags, proc_header::unit_primary_same);
        t = get_token();
    } else if (t == w.is) {
        t = get_token();
    }
    const uint32_t object = expect_object(t, true);
    // Without an object no operand is written and the clause has no effect on the unit.
    if (!object)
        return;
    if (u16_at(code_at(object), op_object::flags) & op_object::flag_no_rowid)
        comp_error("PRIMARY objects cannot be NO-ROWID", lex.token_text);
    set_u24(code_at(unit), proc_header::primary_object, object);
    // The index and key fields through a key_ref of their own.
    key_clauses k;
    // The ON and SAME or DIFFERENT clauses work on a key_ref, which a unit record is not. This one
    // is filled by them, and its results are copied into the unit at the end.
    k.ref = alloc_code(key_ref::size);
    set_u24(code_at(k.ref), key_ref::object, object);
    init_key_ref(k.ref);
    while (true) {
        // The clauses may come in any order and number; the first other token is put back for the
        // heading loop.
        t = get_token();
        if (t == w.on) {
            compile_on_index(k);
        } else if (t == w.same || t == w.different) {
            or_unit_word(unit, proc_header::unit_flags, t == w.same ? proc_header::unit_primary_same : 0x0100);
            compile_same_diff(k, t == w.same);
            check_same_diff(k);
        } else {
            push_back_token();
            break;
        }
    }
    const uint8_t* ref = code_at(k.ref);
    // Index number 0 means that none was chosen, and index 1 is stored instead.
    const unsigned index = ref[key_ref::index_number] ? ref[key_ref::index_number] : 1;
    set_u8(code_at(unit), proc_header::primary_index, index);
    set_u8(code_at(unit), proc_header::primary_key_parts, ref[key_ref::key_parts]);
    if (k.on_index && (u16_at(ref, key_ref::flags) & key_ref::key_partial))
        or_unit_word(unit, proc_header::unit_flags, 0x0080);
    // The select is built from the operands stored above, so it is skipped once the compilation
    // has any error and they may be incomplete.
    if (diag().error_count == 0)
        make_primary_select();
}

unit_state& units() { return g_units; }
// The units held here are offsets into one code area and mean nothing once another table is begun.
void reset_unit_state() { g_units = unit_state{}; }

bool unit_exists(const char* name) { return find_unit(name) != 0; }

uint32_t declare_unit(const char* name, bool defining)
{
    // Covers both a mention and a definition. An unknown name gets a new record either way, and a
    // known one that is only mentioned is marked as referenced.
    uint32_t unit = find_unit(name);
    if (!unit) {
        unit = new_unit(name, defining);
    } else if (!defining) {
        or_unit_word(unit, proc_header::screen_flags, proc_header::screen_referenced);
    }
    // Moves a unit being defined behind the last defined one, so that defined units stand in the
    // order of their headings, ahead of those only mentioned. If "main" calls "b" and "a" and "a"
    // is defined next, main, b, a becomes main, a, b. With debug on the name decides the place,
    // and nothing moves.
    if (defining && !expr().debug) {
        unlink_unit(unit);
        link_after(unit, g_units.last_defined);
        g_units.last_defined = unit;
    }
    return unit;
}

uint32_t new_unit(const char* name, bool defining)
{
    const uint32_t unit = alloc_code(proc_header::size);
    const std::string cut = kept_name(name);
    set_u24(code_at(unit), proc_header::name, save_string(cut.c_str()));
    uint8_t* header = code_at(0);
    // The count before this unit is its number, so units are numbered from 0 in the order they are
    // first met, whether by a call or by a heading.
    uint16_t number = u16_at(header, op_table_header::unit_count);
    set_u16(code_at(unit), proc_header::unit_number, number);
    set_u16(header, op_table_header::unit_count, number + 1);
    // The cut name is the key, and find_unit cuts in the same way; the two must stay alike or long
    // names would get a second record.
    g_units.by_name.emplace(cut, unit);
    if (expr().debug)
        link_by_name(unit, cut);
    else
        link_after(unit, g_units.last);  // referenced-only units follow the defined ones
    if (!defining)
        set_u16(code_at(unit), proc_header::screen_flags, proc_header::screen_referenced);
    return unit;
}

void give_link_slot(uint32_t unit)
{
    // Slots count from 1, as 0 in the record means that the unit has none. The first unit to ask
    // gets 1, and a second request for it changes nothing.
    if (unit_word(unit, proc_header::link_slot))
        return;
    uint8_t* header = code_at(0);
    uint16_t slot = static_cast<uint16_t>(u16_at(header, op_table_header::link_slot_count) + 1);
    set_u16(header, op_table_header::link_slot_count, slot);
    set_u16(code_at(unit), proc_header::link_slot, slot);
}

void add_allowed_mode(uint32_t unit, uint32_t mode)
{
    uint32_t last = 0;
    // One walk does two things: it leaves at once if the mode is already listed, and otherwise
    // ends with the tail in `last`. Adding at the tail keeps the order of the ALLOW clause.
    for (uint32_t e = u24_at(code_at(unit), proc_header::allowed_modes); e; e = u24_at(code_at(e), list_entry::next)) {
        if (u24_at(code_at(e), list_entry::item) == mode)
            return;
        last = e;
    }
    uint32_t entry = alloc_code(list_entry::size);
    set_u24(code_at(entry), list_entry::item, mode);
    if (last)
        set_u24(code_at(last), list_entry::next, entry);
    else
        set_u24(code_at(unit), proc_header::allowed_modes, entry);
}

void remove_allowed_mode(uint32_t unit, const char* name)
{
    uint32_t prev = 0;
    for (uint32_t e = u24_at(code_at(unit), proc_header::allowed_modes); e; e = u24_at(code_at(e), list_entry::next)) {
        uint32_t mode = u24_at(code_at(e), list_entry::item);
        // Modes are compared by name, over at most 30 characters. The first match is unlinked, and
        // a name that is not in the list changes nothing.
        if (std::strncmp(text_at(u24_at(code_at(mode), mode_record::name)), name, 30) == 0) {
            uint32_t next = u24_at(code_at(e), list_entry::next);
            if (prev)
                set_u24(code_at(prev), list_entry::next, next);
            else
                set_u24(code_at(unit), proc_header::allowed_modes, next);
            return;
        }
        prev = e;
    }
}

void compile_unit_heading()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    program_state& ps = program();
    // Read before accept_token, while the heading word is still the current token; it decides the
    // kind and the end word.
    uint32_t word = lex.token_code;
    int kind = proc_header::kind_procedure;
    uint16_t api = 0;
    uint32_t end_word = w.end_procedure;
    if (word == w.screen) {
        kind = proc_header::kind_screen;
        end_word = w.end_screen;
    } else if (word == w.menu) {
        kind = proc_header::kind_menu;
        end_word = w.end_menu;
    } else if (word == w.api) {
        // An API unit keeps the kind of a procedure and differs by a flag of its own and its end
        // word.
        api = proc_header::unit_api;
        end_word = w.end_api;
    }
    fields().mode_usage = 0;
    accept_token();
    uint32_t t = get_raw_token();
    // A reserved word on the heading's line is reported as reserved and
    // names the unit all the same, so that its body still compiles in it.
    const bool reserved = t != tok_raw && t != tok_name && reserved_word_as_name(false, false);
    char name[31];
    std::strncpy(name, lex.token_text, 30);
    name[30] = '\0';
    char check[lex_token_size];
    std::strcpy(check, lex.token_text);
    // The name is read raw: a number or a date is told apart here.
    double number = 0;
    uint16_t number_type = 0;
    if (!reserved && ((t != tok_raw && t != tok_name) || classify_name(check) >= 3 ||
                      parse_number_literal(lex.token_text, number, number_type) || parse_date(lex.token_text) >= 0)) {
        // No unit is declared for a bad name, so the statements that follow do not get a unit of
        // their own.
        error_by_number(2);
        skip_statement();
        return;
    }
    // Asked before declare_unit, which creates the unit if it is missing and would make the answer
    // true each time.
    bool existed = unit_exists(name);
    uint32_t unit = declare_unit(name, true);
    // A unit known only from calls has no kind bits yet, which tells it from a second definition.
    // This has to be read before the kind is written below.
    bool referenced_before = existed && (unit_word(unit, proc_header::unit_flags) & proc_header::kind_mask) == 0;
    // main_unit is set by the first heading, so a nonzero value means that an earlier unit is
    // still open. It is closed before current_unit moves on to the new one.
    if (ps.main_unit)
        close_unit(false);
    reset_lock_scopes();
    // From here on the helpers that read program().current_unit work on this unit, so the values
    // kept per unit are cleared together with it.
    ps.current_unit = unit;
    ps.accept_chain = 0;
    ps.menu_options = 0;
    ps.menu_bitmaps = false;
    uint8_t* header = code_at(0);
    // The first unit is the main one until a unit named "main" is defined, wherever that stands in
    // the source.
    if (!ps.main_unit || !std::strcmp(name, "main")) {
        ps.main_unit = unit;
        set_u24(header, op_table_header::main_unit, unit);
    }
    // A second definition is reported but still compiled into the same record.
    if (existed && !referenced_before)
        error_by_number_ctx(4, name);
    uint8_t* rec = code_at(unit);
    // Taken before the screen flags are written below, since only the referenced mark survives
    // that.
    bool same_before = (u16_at(rec, proc_header::screen_flags) & 0x4000) != 0;
    fields().mode_usage = same_before ? 0x2710 : 0x0010;
    set_u16(rec, proc_header::unit_flags, kind | api);
    set_u16(rec, proc_header::screen_flags, u16_at(rec, proc_header::screen_flags) & proc_header::screen_referenced);
    set_u16(rec, proc_header::review_lines, 1);
    bool has_params = false, has_returning = false;
    // Whether earlier calls left lists must be noted now, because the heading clauses write into
    // the same two operands.
    bool had_params = u24_at(rec, proc_header::params) != 0;
    bool had_returning = u24_at(rec, proc_header::returning) != 0;
    compile_heading_clauses(unit, kind, referenced_before, has_params, has_returning);
    // The heading asks for parameters, but the earlier calls passed none.
    if (referenced_before && has_params && !had_params)
        error_by_number(110);
    // Callers passed arguments but the heading names no list for them.
    if (referenced_before && had_params && !has_params)
        error_by_number(110);
    else if (referenced_before && had_returning && !has_returning)
        error_by_number(110);
    rec = code_at(unit);
    bool primary = u24_at(rec, proc_header::primary_object) != 0;
    // WHEN needs a primary object, whereas a review area is also content with a SELECT. Either one
    // without its source of records is message 6.
    if (u24_at(rec, proc_header::when) && !primary)
        error_by_number(6);
    else if ((u16_at(rec, proc_header::screen_flags) & proc_header::screen_review) && !primary &&
             !u24_at(rec, proc_header::select))
        error_by_number(6);
    // A row of 0 means that no WINDOW was given, as a WINDOW without coordinates stores row 1. The
    // main unit is exempt.
    if (u24_at(rec, proc_header::title) && !u24_at(rec, proc_header::window_row1) && unit != ps.main_unit)
        comp_warning("TITLE requires WINDOW to be specified", "");
    // 0x0006 joins REVIEW-BOTTOM-TO-TOP (0x0002) and REVIEW-FROM-END (0x0004).
    if (u16_at(rec, proc_header::screen_flags) & 0x0006)
        swap_leading_screen_modes(unit);
    // 0x001E joins the bits of BOTTOM-TO-TOP, FROM-END, FROM-CURRENT and FROM-START. The separator
    // clauses, 0x0020 and 0x0040, do not raise this warning.
    if ((u16_at(rec, proc_header::screen_flags) & 0x001E) && !(u16_at(rec, proc_header::screen_flags) & 0x0001))
        comp_warning("REVIEW options on non-REVIEW screen", "");
    // How the screen uses its PRIMARY object goes into the object's flags;
    // a PRIMARY screen is driven through a select over the object.
    if (uint32_t object = u24_at(code_at(unit), proc_header::primary_object)) {
        // A screen without an ALLOW clause is not limited in its modes, so more usage bits are
        // noted for its object.
        if (!u24_at(code_at(unit), proc_header::allowed_modes))
            fields().mode_usage |= 0x2700;
        add_object_usage(object, fields().mode_usage);
        conv_primary();
    }
    compile_sections(unit, kind, end_word);
    // Has to follow the sections: a local field that still has no storage after the whole body is
    // one to note or, if listed, to provide for.
    check_local_fields(unit);
    if (kind == proc_header::kind_screen) {
        // Without a review area there are no pages of rows to move through, so both modes go, even
        // if ALLOW named them.
        if (!(u16_at(code_at(unit), proc_header::screen_flags) & 0x0001)) {
            remove_allowed_mode(unit, "next-scr");
            remove_allowed_mode(unit, "prev-scr");
        }
        // Needs the finished detail chain, in which it looks for the ACCEPT ops.
        check_find_mode(unit);
    }
    // 25 options pass and 26 warn. Menus with bitmaps are exempt, as are those with bit 0x4000,
    // set by ALWAYS-ADD, ALWAYS-SHOW and NO-HIDE, or bit 0x0008, set by TREE-MENU and TREE-VIEW.
    if (kind == proc_header::kind_menu && ps.menu_options >= 26 && !ps.menu_bitmaps &&
        !(u16_at(code_at(unit), proc_header::unit_flags) & 0x4008))
        comp_warning("Popup menus only support 25 items", text_at(u24_at(code_at(unit), proc_header::name)));
}

}  // namespace quo

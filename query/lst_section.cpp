// quolst's list section: the clauses that follow FORMAT in an enquiry,
// read with the compiler's lexer and expression compiler, and the
// evaluation of the list's expressions.
//
// Every clause starts with a list word (the verb table's list-clause
// class, which the lexer keeps as the current token until a clause takes
// it), so a field list, an item list or the recovery after a diagnostic
// ends where the next clause begins. Expressions compile into op lists:
// detail calculations (run for every row), title and label items (run for
// every heading or label), and the calculations of fields set with total
// or sub_total.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/pictures.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/functions.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "compiler/set.h"
#include "engine/builtins/field_builtins.h"
#include "query/lst_message_numbers.h"
#include "compiler/words.h"
#include "query/lst_state.h"
#include "query/work_compile.h"

namespace quo {

namespace {

// Turns the clauses of a list section into settings, field entries and op lists in the shared
// state, and later supplies the hooks that evaluate those lists. lst_read_section drives the first
// half: read_clause picks a clause function by its word, and these functions look names up in the
// field chain, append calculated fields to it and put ops on the current expression level, which
// start_list cuts into lists by kind. Offsets and heading counts are settled after the last
// clause, as they depend on what was read. In the second half install_lst_evaluator must run
// first; values then move between the current row, the totals and the heading rows.
lst_state& S() { return lst(); }

// Reports without skipping anything, so callers inside a clause follow it with skip_statement,
// whereas section_fail skips the clause itself.
int lst_error(int number, const char* context = "") { return comp_error(lmsg(number), context); }

// The words besides the list's clause words and functions that a list
// section uses (section_keyword).
const std::vector<uint32_t> list_sub_words = {
    VERB_CODE_LINE,   VERB_CODE_ROW,      VERB_CODE_IS,      VERB_CODE_ARE,     VERB_CODE_OF,
    VERB_CODE_ON,     VERB_CODE_WIDTH,    VERB_CODE_REPEATING, VERB_CODE_TIMES, VERB_CODE_HEADER,
    VERB_CODE_ORDER,  VERB_CODE_TYPE,     VERB_CODE_PIC,     VERB_CODE_RECORD,  VERB_CODE_DESC,
    VERB_CODE_PAGE,   VERB_CODE_WITH,     VERB_CODE_BREAKS,  VERB_CODE_WITHIN,  VERB_CODE_TO,
    VERB_CODE_ALPHA,  VERB_CODE_DATE,     VERB_CODE_MONEY,   VERB_CODE_DECIMAL, VERB_CODE_NUMBER,
    VERB_CODE_TIME,   VERB_CODE_STRING,   VERB_CODE_ASCII,   VERB_CODE_COLLATE, VERB_CODE_LIKE,
    VERB_CODE_IN,     VERB_CODE_FORMAT,
};

bool lst_keyword(uint32_t code)
{
    return section_keyword(code, S().section_open,
                           VERB_CLASS_LIST_CLAUSE | VERB_CLASS_LIST_FUNCTION | VERB_CLASS_REPORT_FUNCTION,
                           list_sub_words);
}

// ---- op lists -------------------------------------------------------------

lst_list_kind g_kind = lst_detail;

// Ends the op list being compiled and starts one of the kind.
void start_list(lst_list_kind kind)
{
    expr_level& lvl = current_level();
    // The ops gathered so far are filed under the old g_kind, so this must come before the new
    // kind is stored. An empty chain adds no list, which makes repeated calls harmless. Callers
    // must be back at the level where the clause's ops were put, not inside a pushed expression
    // level.
    if (work_op* chain = work_op_of(lvl.first_op))
        S().lists.push_back({chain, g_kind});
    lvl.first_op = lvl.last_op = 0;
    g_kind = kind;
}

// ---- field references -----------------------------------------------------

// The current token as a field name: a name, or a word of the language
// that names a column of the list.
bool field_token(uint32_t t)
{
    if (t == tok_name)
        return true;
    lexer_state& lex = lexer();
    // A language word counts as a field if a column bears that name, but a clause word does not,
    // or a field list could not tell where the next clause begins. A plain name passes without a
    // lookup; field_reference reports it if it is unknown.
    return t > tok_raw && t != tok_eof && !is_statement_word(t) && lst_find_field(lex.token_text);
}

// The occurrence after a field's name: the n-th entry of that name.
// Reports and returns null after a diagnostic.
lst_field* occurrence_of(lst_field* f)
{
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    if (t != words().lbracket) {
        push_back_token();
        // A repeated column needs its index: leaving it out is error 75, and giving one to a
        // single field is 76.
        if (f->count > 1) {
            error_by_number(75);
            return nullptr;
        }
        return f;
    }
    if (f->count <= 1) {
        error_by_number(76);
        return nullptr;
    }
    t = get_token();
    // The index must be a whole number from 1 to the count. With three occurrences F[3] is
    // accepted, F[0], F[4] and F[1.5] give 77, and an index that is no number gives 74.
    if (t != tok_number || type_decimals(lex.type_word) || lex.value < 1 || lex.value > f->count) {
        error_by_number(t == tok_number ? 77 : 74);
        return nullptr;
    }
    const int n = static_cast<int>(lex.value);
    if (get_token() != words().rbracket) {
        error_by_number(74);
        return nullptr;
    }
    // Names are compared by address, which works because lst_read_header gives the occurrences of
    // a column the same string. f is the first entry of its name, so searching forward from it is
    // enough.
    for (lst_field* g = f; g; g = g->next)
        if (g->name == f->name && g->occurrence == n)
            return g;
    return f;
}

// A field reference whose name is the current token: its entry, or null
// after a diagnostic (the clause is skipped).
lst_field* field_reference()
{
    lexer_state& lex = lexer();
    lst_field* f = lst_find_field(lex.token_text);
    if (!f) {
        set_current_name(lex.token_text);
        section_fail(16);
        return nullptr;
    }
    // occurrence_of reports but does not skip, so the rest of the clause is passed over here.
    // Other callers of it have to do the same.
    f = occurrence_of(f);
    if (!f)
        skip_statement();
    return f;
}

// The field that token t names, its occurrence read: null after a
// diagnostic (13 when t names no field), the clause skipped.
lst_field* field_of(uint32_t t)
{
    if (!field_token(t)) {
        section_fail(13);
        return nullptr;
    }
    return field_reference();
}

// A list of field references up to the next clause; false after a
// diagnostic.
bool field_list(std::vector<lst_field*>& out, bool allow_desc = false, std::vector<bool>* descending = nullptr)
{
    bool desc = false;
    while (true) {
        uint32_t t = get_token();
        if (t == tok_eof || is_statement_word(t))
            return true;
        // DESC applies to the next field alone: in DESC A B, A is descending and B ascending. When
        // descending is given it grows in step with out, so index i means the same field in both.
        if (allow_desc && t == VERB_CODE_DESC) {
            desc = true;
            continue;
        }
        lst_field* f = field_of(t);
        if (!f)
            return false;
        out.push_back(f);
        if (descending)
            descending->push_back(desc);
        desc = false;
    }
}

bool add_field_set()
{
    // Distinct sets, page sets and subtotal breaks share this one limit. The count goes up before
    // the fields are read, so a set that turns out empty or wrong has used a place as well.
    if (S().set_count >= lst_most_sets) {
        lst_error(LST_SET_OVERFLOW);
        skip_statement();
        return false;
    }
    ++S().set_count;
    return true;
}

// ---- expression hooks -----------------------------------------------------

int lst_field_operand(const char* name)
{
    lst_state& s = S();
    lst_field* f = lst_find_field(name);
    if (!f) {
        set_current_name(name);
        section_fail(16);
        return 1;
    }
    f = occurrence_of(f);
    if (!f) {
        skip_statement();
        return 1;
    }
    s.last_field_ref = f;
    work_op* op = put_work_op(wop_field);
    op->slot.field = f;
    op->type = static_cast<int16_t>(f->type);
    // A single field gets ordinal 0, so ordinals from 1 up mark an entry of a repeated column.
    op->ordinal = f->count > 1 ? f->occurrence : 0;
    // Dates and times keep their kind in the summary, since the result's type and kind are worked
    // out from it. Other numeric kinds merge as N and text as A.
    merge_summary(f->type, is_numeric_type(f->type) ? (f->kind == 'D' || f->kind == 'T' ? f->kind : 'N') : 'A');
    return 0;
}

// total [of] F[n] and sub_total [of] F[n] in an expression.
bool lst_total_operand(uint32_t code, int& result)
{
    if (code != VERB_CODE_TOTAL && code != VERB_CODE_SUB_TOTAL)
        return false;
    lexer_state& lex = lexer();
    accept_token();
    result = 1;
    skip_optional(VERB_CODE_OF);
    uint32_t t = get_token();
    lst_field* f = field_of(t);
    if (!f)
        return true;
    // The total must have been asked for by an earlier clause, TOTAL or SET TOTAL, so a title line
    // that shows it has to come after that clause. A subtotal likewise needs the entry that
    // breaks_clause hangs on the field.
    if (code == VERB_CODE_TOTAL && !(f->flags & (lstf::totalled | lstf::set_total))) {
        lst_error(LST_NOT_TOTALLED, f->name);
        skip_statement();
        return true;
    }
    if (code == VERB_CODE_SUB_TOTAL && !f->subtotal) {
        lst_error(LST_NOT_SUBTOTALLED, f->name);
        skip_statement();
        return true;
    }
    (void)lex;
    work_op* op = put_work_op(code == VERB_CODE_TOTAL ? wop_aggregate : wop_lst_subtotal);
    op->slot.field = f;
    op->type = static_cast<int16_t>(tw_float | tw_signed | (18 << 5));
    // The op pushes a wide float, but the summary is given the field's display type, so a title
    // item showing the total is sized from what the field shows. A display type that is not
    // numeric falls back to the stored type, then to an integer.
    const uint16_t shown = is_numeric_type(f->display_type) ? f->display_type : f->type;
    merge_summary(is_numeric_type(shown) ? shown : static_cast<uint16_t>(tw_integer | (8 << 5)), 'N');
    S().ref_only = false;
    result = 0;
    return true;
}

// Gives the handle of the named field's first entry, or 0 if the list has no such field.
uint32_t lst_name_argument(int, const char* name)
{
    lst_field* f = lst_find_field(name);
    return f ? work_pointer_handle(f) : 0;
}

// ---- clauses ----------------------------------------------------------------

// title line N [is] item ... and label line N [is] item ...
void line_clause(bool label)
{
    lst_state& s = S();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    // WIDTH belongs to LABEL alone; after TITLE it falls through to the test for LINE or ROW and
    // fails there.
    if (label && t == VERB_CODE_WIDTH) {
        skip_optional(VERB_CODE_IS);
        int width = 0, across = 1;
        if (!section_whole_number(width, 1, 32767))
            return;
        if (skip_optional(VERB_CODE_REPEATING)) {
            if (!section_whole_number(across, 1, 32767))
                return;
            skip_optional(VERB_CODE_TIMES);
        }
        // Labels printed side by side must fit in one line. Both factors are at most 32767, so the
        // product stays near 1.07 billion and cannot overflow an int. The settings are stored
        // after this test, so a refused clause changes neither.
        if (width * across >= lst_line_size) {
            section_fail(95);
            return;
        }
        s.label_width = width;
        s.labels_across = across;
        return;
    }
    if (t != VERB_CODE_LINE && t != VERB_CODE_ROW) {
        section_fail(0);
        return;
    }
    t = get_token();
    if (t != tok_number) {
        section_fail(0);
        return;
    }
    if (type_decimals(lex.type_word) || lex.value < 1 || lex.value > 9) {
        section_fail(10);
        return;
    }
    const int n = static_cast<int>(lex.value);
    // Title lines and label lines share the heading rows and their count, so whichever comes first
    // shuts out the other with error 94.
    if (label ? (s.options & lsto::title_line) : (s.options & lsto::labels)) {
        section_fail(94);
        return;
    }
    // The count is the highest line given.
    const bool first = !(s.options & (lsto::labels | lsto::title_line));
    s.options |= label ? (lsto::labels | lsto::no_headings) : lsto::title_line;
    s.title_line_count = first ? n : std::max(s.title_line_count, n);
    if (!skip_optional(VERB_CODE_IS))
        skip_optional(VERB_CODE_ARE);
    // The items go into a title list of their own, so they run when a heading is made and not for
    // each row. Later errors leave the loop with break, not return, so that the switch back to
    // detail at the end is reached.
    start_list(lst_title);
    char* row = s.heading[n - 1];
    const int first_item = static_cast<int>(s.items.size());
    int pos = 0;
    while (true) {
        t = get_token();
        if (t == tok_eof || is_statement_word(t))
            break;
        if (pos >= lst_line_size) {
            section_fail(95);
            break;
        }
        if (t == tok_alpha) {
            const int len = static_cast<int>(std::strlen(lex.token_text));
            // The copy is made when the text ends before the row does, so it cannot overwrite the
            // terminator. pos moves on either way, and a further item on an overfull line then
            // fails with 95.
            if (pos + len < lst_line_size)
                std::memcpy(row + pos, lex.token_text, static_cast<size_t>(len));
            pos += len;
            continue;
        }
        push_back_token();
        s.last_field_ref = nullptr;
        uint32_t chain = 0;
        if (compile_chain(chain, false))
            break;
        const expr_summary sum = expr().sum;
        work_op* first = work_op_of(chain);
        // A chain of one field push takes over the field's display type, kind, picture and width.
        // Anything more, even the field plus zero, is an expression and is shown by its result
        // type.
        const bool one_field = first && !first->next && first->opcode == wop_field;
        auto* item = bss_new<lst_title_item>();
        item->position = static_cast<int16_t>(pos);
        item->line = static_cast<int16_t>(n - 1);
        int width = 0;
        if (get_token() == VERB_CODE_PIC) {
            const picture* compiled = section_picture();
            if (!compiled)
                break;
            const picture& p = *compiled;
            const bool numeric_picture = is_numeric_type(p.type);
            // The picture must suit the expression: numeric for numbers, text for text. An
            // expression that is neither numeric nor alpha counts as numeric.
            if (numeric_picture != (sum.numeric() || !sum.alpha())) {
                section_fail(46);
                break;
            }
            item->type = p.type;
            item->kind = numeric_picture ? 'N' : 'A';
            item->picture = bss_string(p.text);
            width = p.width;
        } else {
            push_back_token();
            if (one_field) {
                const auto* f = static_cast<const lst_field*>(first->slot.field);
                item->type = f->display_type;
                item->kind = f->display_kind ? f->display_kind : f->kind;
                item->picture = f->picture;
                width = f->display_width ? f->display_width : fld_disp_width(f->display_type, item->kind, f->display_kind);
            } else {
                item->type = section_result_type(sum, 1, item->kind);
                width = fld_disp_width(item->type, item->kind, 0);
            }
        }
        // The compiled expression hangs below this op as its operand chain. When the title list
        // runs, title_item evaluates that chain and writes the result at the item's position.
        work_op* op = put_work_op(wop_lst_title_item);
        op->operand.chain = first;
        op->slot.field = item;
        s.items.push_back(item);
        pos += width;
    }
    // A title line is centred on the page width as it stands now.
    if (!label && pos > 0) {
        // On a page 80 wide a line of 20 characters moves right by 30, and one of 21 by 29. A line
        // as wide as the page or wider stays where it is.
        const int c = (s.report.width - pos) / 2;
        if (c > 0) {
            // Source and target overlap, hence memmove. The length stops c short of the row's end,
            // so the terminator behind it is untouched.
            std::memmove(row + c, row, static_cast<size_t>(std::max(0, lst_line_size - c)));
            std::memset(row, ' ', static_cast<size_t>(c));
            // The fixed text has moved, so the positions of this line's items must move by the
            // same amount. first_item keeps the items of other lines out of it.
            for (size_t i = static_cast<size_t>(first_item); i < s.items.size(); ++i)
                s.items[i]->position = static_cast<int16_t>(s.items[i]->position + c);
        }
    }
    start_list(lst_detail);
}

void report_clause()
{
    lst_state& s = S();
    if (!section_word(VERB_CODE_WIDTH))
        return;
    skip_optional(VERB_CODE_IS);
    int width = 0;
    if (!section_whole_number(width, 1, lst_line_size))
        return;
    // A width of 300 becomes 255 on the screen, while other output keeps it. This relies on run
    // having set the screen option before the section is read.
    if ((s.options & lsto::screen) && width >= 256)
        width = 255;
    s.report.width = static_cast<int16_t>(width);
}

void no_clause()
{
    if (!section_word(VERB_CODE_HEADER))
        return;
    S().options |= lsto::no_headings;
}

void field_clause()
{
    lst_state& s = S();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    if (t == VERB_CODE_TITLE) {
        accept_token();
        skip_optional(VERB_CODE_OF);
        t = get_token();
        lst_field* f = field_of(t);
        if (!f)
            return;
        if (!skip_optional(VERB_CODE_IS))
            skip_optional(VERB_CODE_ARE);
        s.options |= lsto::field_title;
        // The titles are collected here first, so a diagnostic halfway leaves the field's old
        // titles alone. Rows not given stay empty, and copying the whole array clears what the
        // field had in them.
        char titles[lst_title_lines][lst_title_size] = {};
        int n = 0;
        while (true) {
            t = get_token();
            if (t != tok_alpha) {
                push_back_token();
                break;
            }
            if (n == lst_title_lines) {
                lst_error(LST_FIELD_TITLES, f->name);
                skip_statement();
                return;
            }
            if (std::strlen(lex.token_text) > lst_title_size - 1) {
                section_fail(96);
                return;
            }
            std::snprintf(titles[n++], lst_title_size, "%s", lex.token_text);
        }
        std::memcpy(f->titles, titles, sizeof titles);
        f->flags |= lstf::titled;
        // The field with the most title lines sets the height for the list: fields with one and
        // three lines make it three.
        s.field_title_lines = std::max(s.field_title_lines, n);
        return;
    }
    if (t == VERB_CODE_ORDER) {
        if (!skip_optional(VERB_CODE_IS))
            skip_optional(VERB_CODE_ARE);
        std::vector<lst_field*> fields;
        // Each field keeps its first place: order A B followed by order B C gives A B C. A list
        // with a diagnostic adds nothing.
        if (field_list(fields))
            for (lst_field* f : fields)
                if (std::find(s.order.begin(), s.order.end(), f) == s.order.end())
                    s.order.push_back(f);
        return;
    }
    section_fail(0);
}

void display_clause()
{
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    const bool type = t == VERB_CODE_TYPE;
    if (!type && t != VERB_CODE_PIC) {
        section_fail(0);
        return;
    }
    skip_optional(VERB_CODE_OF);
    t = get_token();
    lst_field* f = field_of(t);
    if (!f)
        return;
    if (!skip_optional(VERB_CODE_IS))
        skip_optional(VERB_CODE_ARE);
    const bool numeric = is_numeric_type(f->type);
    if (type) {
        t = get_token();
        const char kind = section_type_kind(t);
        if (!kind) {
            section_fail(43);
            return;
        }
        // Kinds A and S are for text fields and the rest for numeric ones; a mismatch either way
        // is error 44.
        if ((kind == 'A' || kind == 'S') == numeric) {
            section_fail(44);
            return;
        }
        f->display_kind = kind;
        (void)lex;
        return;
    }
    const picture* compiled = section_picture();
    if (!compiled)
        return;
    const picture& p = *compiled;
    if (is_numeric_type(p.type) != numeric) {
        section_fail(46);
        return;
    }
    // The display type alone changes, and the stored type goes on describing the bytes in the row.
    // The picture's text is kept for numeric fields, while a text field gets just the type and
    // width.
    f->display_type = p.type;
    f->display_width = static_cast<int16_t>(p.width);
    f->picture_width = true;
    if (numeric)
        f->picture = bss_string(p.text);
}

void suppress_clause()
{
    std::vector<lst_field*> fields;
    // Hiding is a flag, so the field stays in the chain and can still be used in expressions,
    // sorts and breaks. If the list has a diagnostic, none of its fields are hidden.
    if (field_list(fields))
        for (lst_field* f : fields)
            f->flags |= lstf::hidden;
}

void unique_clause()
{
    lst_state& s = S();
    // DISTINCT RECORD may be given once and fills a single set. Without RECORD, each clause adds a
    // set of its own, and an empty one is dropped.
    if (get_token() == VERB_CODE_RECORD) {
        if (s.options & lsto::unique_record) {
            section_fail(41);
            return;
        }
        skip_optional(VERB_CODE_ON);
        if (!add_field_set())
            return;
        s.options |= lsto::unique_record;
        field_list(s.unique_record_set);
        return;
    }
    push_back_token();
    if (!add_field_set())
        return;
    lst_field_set set;
    if (field_list(set) && !set.empty())
        s.unique_sets.push_back(set);
}

void sort_clause()
{
    lst_state& s = S();
    if (s.options & lsto::sorted) {
        section_fail(41);
        return;
    }
    // Set before the fields are read, so a second SORT is refused with 41 even if the first one
    // failed.
    s.options |= lsto::sorted;
    skip_optional(VERB_CODE_ON);
    std::vector<lst_field*> fields;
    std::vector<bool> descending;
    if (!field_list(fields, true, &descending))
        return;
    // A sort names at least one field: a sort on nothing has no key.
    if (fields.empty()) {
        section_fail(13);
        return;
    }
    // The order in the clause is the order of the keys: lst_run builds the sort keys from
    // sort_fields in sequence and takes each direction from the descending flag.
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i]->flags |= lstf::sort_key;
        if (descending[i])
            fields[i]->flags |= lstf::descending;
        s.sort_fields.push_back(fields[i]);
    }
}

void new_clause()
{
    lst_state& s = S();
    if (!section_word(VERB_CODE_PAGE))
        return;
    skip_optional(VERB_CODE_ON);
    if (!add_field_set())
        return;
    lst_field_set set;
    if (field_list(set) && !set.empty())
        s.page_sets.push_back(set);
}

// The field after TOTAL or SUB_TOTAL: [on] F[n], numeric or calculated,
// not yet given that clause (done, its flag); null after a diagnostic.
lst_field* summed_field(uint16_t done)
{
    skip_optional(VERB_CODE_ON);
    lst_field* f = field_of(get_token());
    if (!f)
        return nullptr;
    // A calculated field passes whatever its type; an extracted one must be numeric.
    if (!is_numeric_type(f->type) && !(f->flags & lstf::calculated)) {
        section_fail(86);
        return nullptr;
    }
    if (f->flags & done) {
        section_fail(41);
        return nullptr;
    }
    return f;
}

void total_clause()
{
    lst_field* f = summed_field(lstf::totalled);
    if (!f)
        return;
    S().options |= lsto::totals;
    f->flags |= lstf::totalled;
}

// with breaks [on] F ... [within v v ...] of a subtotal of f.
void breaks_clause(lst_field* f)
{
    lst_state& s = S();
    lexer_state& lex = lexer();
    // If the first word is not WITH, the second is not read, so pushing back one token puts back
    // exactly the word that did not fit.
    if (get_token() != VERB_CODE_WITH || get_token() != VERB_CODE_BREAKS) {
        push_back_token();
        section_fail(99);
        return;
    }
    skip_optional(VERB_CODE_ON);
    if (!add_field_set())
        return;
    // The subtotal is owned here until the clause is complete. An early return frees it with
    // nothing pointing at it, as the field and the subtotal chain are linked at the very end.
    auto made = std::make_unique<lst_subtotal>();
    lst_subtotal* sub = made.get();
    sub->field = f;
    // The break list ends at WITHIN as at a clause.
    while (true) {
        uint32_t t = get_token();
        if (t == tok_eof || is_statement_word(t) || t == VERB_CODE_WITHIN) {
            push_back_token();
            break;
        }
        lst_field* b = field_of(t);
        if (!b)
            return;
        sub->breaks.push_back(b);
    }
    if (get_token() == VERB_CODE_WITHIN) {
        // WITHIN gives bounds for the values of one field, so it needs exactly one break field.
        if (sub->breaks.size() != 1) {
            lst_error(LST_WITHIN_ONE, lex.token_text);
            skip_statement();
            return;
        }
        const lst_field* b = sub->breaks[0];
        const bool numeric = is_numeric_type(b->type);
        s.options |= lsto::within;
        while (true) {
            uint32_t t = get_token();
            if (t == tok_eof || is_statement_word(t)) {
                push_back_token();
                break;
            }
            if (numeric) {
                if (t != tok_number && t != tok_date && t != tok_time) {
                    section_fail(9);
                    return;
                }
                // Values must rise strictly: 10 20 30 is accepted, while 10 10 or 20 10 gives 97.
                // Dates and times follow the same rule through the value the lexer gives them.
                if (!sub->numbers.empty() && lex.value <= sub->numbers.back()) {
                    section_fail(97);
                    return;
                }
                sub->numbers.push_back(lex.value);
            } else {
                if (t != tok_alpha) {
                    section_fail(8);
                    return;
                }
                std::string v = lex.token_text;
                if (static_cast<int>(v.size()) > b->size) {
                    section_fail(48);
                    return;
                }
                // Padding with blanks to the field's stored size makes the text comparable with a
                // column: AB for a field of size 4 becomes AB and two blanks. Without it the
                // comparison below would read past the end of a short text.
                v.resize(static_cast<size_t>(b->size), ' ');
                if (!sub->texts.empty() &&
                    compare_stored_values(reinterpret_cast<const uint8_t*>(v.data()),
                                          reinterpret_cast<const uint8_t*>(sub->texts.back().data()), b->type,
                                          b->size) <= 0) {
                    section_fail(97);
                    return;
                }
                sub->texts.push_back(v);
            }
        }
        sub->value_count = static_cast<int16_t>(numeric ? sub->numbers.size() : sub->texts.size());
    } else {
        push_back_token();
    }
    // The field and the chain hold plain pointers, and subtotal_store takes the ownership.
    // Appending at the end keeps the chain in the order of the clauses.
    f->subtotal = sub;
    lst_subtotal** at = &s.subtotals;
    while (*at)
        at = &(*at)->next;
    *at = sub;
    s.subtotal_store.push_back(std::move(made));
}

void sub_total_clause()
{
    lst_field* f = summed_field(lstf::subtotalled);
    if (!f)
        return;
    breaks_clause(f);
    // breaks_clause returns no status, so the field's subtotal pointer is what tells whether there
    // is one to mark.
    if (!f->subtotal)
        return;
    S().options |= lsto::subtotals;
    f->flags |= lstf::subtotalled;
}

// set [total|sub_total] F[n] op expression
void set_clause(bool in_if)
{
    lst_state& s = S();
    lexer_state& lex = lexer();
    uint32_t t = get_token();
    int mode = 0;
    if (t == VERB_CODE_TOTAL || t == VERB_CODE_SUB_TOTAL) {
        mode = t == VERB_CODE_TOTAL ? 1 : 2;
        accept_token();
        // SET TOTAL and SET SUB_TOTAL start an op list of their own. Inside an IF that would cut
        // the list the branch is being built in, so they are refused there.
        if (in_if) {
            section_fail(20);
            return;
        }
        t = get_token();
    }
    // A language word that names no field is let through as well: it goes to section_name_valid
    // below, which decides whether a new field may have that name.
    if (!field_token(t) && !(t > tok_raw && t != tok_eof && !is_statement_word(t))) {
        section_fail(13);
        return;
    }
    char name[lex_token_size];
    std::snprintf(name, sizeof name, "%s", lex.token_text);
    lst_field* f = lst_find_field(name);
    bool made = false;
    if (!f) {
        if (!section_name_valid(t, name)) {
            error_by_number_ctx(39, name);
            skip_statement();
            return;
        }
        // An unknown name creates a field at the end of the chain. Its type and size stay open
        // until the expression is compiled, and its offset until place_calculated.
        f = bss_new<lst_field>();
        f->name = bss_string(std::string(name).substr(0, 30).c_str());
        f->flags = lstf::calculated;
        f->kind = 'N';
        f->count = 1;
        std::snprintf(f->titles[0], lst_title_size, "%s", f->name);
        f->title_width = static_cast<int16_t>(std::strlen(f->titles[0]));
        *s.tail = f;
        s.tail = &f->next;
        made = true;
    } else {
        f = occurrence_of(f);
        if (!f) {
            skip_statement();
            return;
        }
    }
    if (f->flags & lstf::extracted) {
        lst_error(LST_EXTRACTED, f->name);
        skip_statement();
        return;
    }
    // mode 0 is a plain set done for each row, 1 a total and 2 a subtotal. The last two are marked
    // hidden, and assign_hook uses their flags to store the result outside the row.
    f->flags |= mode == 0 ? lstf::calculated : mode == 1 ? (lstf::set_total | lstf::hidden)
                                                         : (lstf::set_subtotal | lstf::hidden);
    uint32_t compound = 0;
    if (!assignment_operator(get_token(), compound)) {
        section_fail(0);
        return;
    }
    // A new field has no type yet, so made has to stand in for the numeric test; otherwise a
    // compound operator could not be used on it.
    const bool numeric_target = made || is_numeric_type(f->type);
    if (compound && !numeric_target) {
        section_fail(22);
        return;
    }
    // The new list must start before the assignment op is put, so that the op becomes its first.
    // Each way out from here has to return to the detail list, or later clauses would add to the
    // wrong one.
    if (mode)
        start_list(mode == 1 ? lst_total_calc : lst_subtotal_calc);
    work_op* assign = put_work_op(wop_assign);
    assign->slot.field = f;
    // The value compiles on a level of its own, and its chain becomes the operand of the
    // assignment. Without the extra level its ops would land in the list beside the assignment.
    push_expr_level();
    s.in_expression = true;
    // A compound operator needs the old value as its left side, so that push goes in first. It
    // reads from where the mode keeps its result: the total, the subtotal's accumulator or the
    // row.
    if (compound) {
        work_op* value = put_work_op(mode == 1 ? wop_aggregate : mode == 2 ? wop_lst_subtotal : wop_field);
        value->slot.field = f;
        // A new field's type is still 0 at this point, so a wide signed float is used for it.
        value->type = static_cast<int16_t>(f->type ? f->type : make_type_word(tw_float, 18, 0, true));
    }
    bool ok = compile_assigned_value(compound);
    const expr_summary sum = expr().sum;
    ok = ok && finish_expression() == 0;
    assign->operand.chain = work_op_of(current_level().first_op);
    pop_expr_level();
    s.in_expression = false;
    if (!ok) {
        if (mode)
            start_list(lst_detail);
        return;
    }
    if (made) {
        // The type of a new field follows its expression.
        if (sum.alpha() && !sum.numeric()) {
            // The type word of a text is its length, with 1 as the least, so an empty result still
            // gives a field that has room.
            f->type = f->display_type = static_cast<uint16_t>(std::max<int>(1, sum.length));
            f->kind = 'A';
        } else {
            char kind = 'N';
            f->display_type = section_result_type(sum, 1, kind);
            const int decimals = type_decimals(f->display_type);
            // The digits are shared out of 18: a result with 2 decimals is stored with 16 and 2.
            // Totals and subtotals are held as floats and row values as integers.
            f->type = make_type_word(mode ? tw_float : tw_integer, 18 - decimals, decimals, true);
            f->kind = kind;
        }
        f->size = static_cast<int16_t>(type_length(f->type));
    }
    // The op was put before a new field had a type, so its type is filled in now. The breaks of a
    // subtotal come after the expression in the clause and are read next.
    assign->type = static_cast<int16_t>(f->type);
    if (mode == 2) {
        breaks_clause(f);
    }
    if (mode) {
        f->calculation = assign;
        start_list(lst_detail);
    }
    (void)lex;
}

void if_clause()
{
    lexer_state& lex = lexer();
    std::vector<work_op*> ends;
    uint32_t chain = 0;
    S().in_expression = true;
    // The condition is a chain of its own under the wop_if op. That op's target is unknown as yet
    // and is filled in when the branch ends.
    int bad = compile_chain(chain, true);
    S().in_expression = false;
    if (bad)
        return;
    work_op* test = put_work_op(wop_if);
    test->operand.chain = work_op_of(chain);
    while (true) {
        uint32_t t = get_token();
        if (t == tok_eof) {
            error_by_number(25);
            break;
        }
        if (t == VERB_CODE_IF) {
            accept_token();
            // A nested IF is compiled by recursion and takes its own END, so the words seen in
            // this loop belong to this IF.
            if_clause();
        } else if (t == VERB_CODE_SET) {
            accept_token();
            set_clause(true);
        } else if (t == VERB_CODE_ELSE_IF || t == VERB_CODE_ELSE) {
            accept_token();
            // test is null once ELSE was seen, so a second ELSE or a later ELSE_IF gives 24. It is
            // also null after an ELSE_IF whose condition failed to compile.
            if (!test) {
                section_fail(24);
                continue;
            }
            // The jump closes the branch just read and must come before the wop_nop, which is
            // where a false test continues. For IF a, ELSE_IF b, ELSE, END the list runs: if a,
            // sets, jump, nop, if b, sets, jump, nop, sets, nop. Both jumps are pointed at the
            // last nop when END is read.
            ends.push_back(put_work_op(wop_jump));
            test->slot.target = put_work_op(wop_nop);
            test = nullptr;
            if (t == VERB_CODE_ELSE_IF) {
                S().in_expression = true;
                bad = compile_chain(chain, true);
                S().in_expression = false;
                if (bad)
                    continue;
                test = put_work_op(wop_if);
                test->operand.chain = work_op_of(chain);
            }
        } else if (t == VERB_CODE_END || t == VERB_CODE_END_IF) {
            accept_token();
            work_op* end = put_work_op(wop_nop);
            // Without an ELSE the last test is still open, and a false result goes straight to the
            // end.
            if (test)
                test->slot.target = end;
            for (work_op* j : ends)
                j->slot.target = end;
            return;
        } else {
            // A clause that may not stand inside an IF is reported and skipped, and the loop goes
            // on, so the matching END is still found.
            accept_token();
            lst_error(LST_IF_END, lex.token_text);
            skip_statement();
        }
    }
    // An IF the file ended in: its branches continue after it.
    work_op* end = put_work_op(wop_nop);
    if (test)
        test->slot.target = end;
    for (work_op* j : ends)
        j->slot.target = end;
}

// Places the calculated fields after the extracted data, each at the next
// offset, the running length made even after each.
void place_calculated()
{
    lst_state& s = S();
    // With a record length of 100, fields of size 3 and 8 land at 100 and 104, and full_length
    // becomes 112. The record length itself is not rounded, so the first offset can be odd.
    // Calculated offsets thus start at record_length, which is how lst_run recognises a calculated
    // sort key.
    int at = s.record_length;
    for (lst_field* f = s.fields; f; f = f->next) {
        if (!(f->flags & lstf::calculated) || (f->flags & lstf::extracted))
            continue;
        f->offset = static_cast<int16_t>(at);
        // A field whose size was never settled still takes a byte, so no two calculated fields
        // share an offset.
        at += std::max<int>(1, f->size);
        at += at % 2;
    }
    s.full_length = at;
}

// One clause of the section, its word t taken.
void read_clause(uint32_t t)
{
    if (t == VERB_CODE_TITLE || t == VERB_CODE_LABEL)
        line_clause(t == VERB_CODE_LABEL);
    else if (t == VERB_CODE_REPORT)
        report_clause();
    else if (t == VERB_CODE_NO)
        no_clause();
    else if (t == VERB_CODE_DEFINE)
        field_clause();
    else if (t == VERB_CODE_DISPLAY)
        display_clause();
    else if (t == VERB_CODE_SUPPRESS)
        suppress_clause();
    else if (t == VERB_CODE_DISTINCT)
        unique_clause();
    else if (t == VERB_CODE_SORT)
        sort_clause();
    else if (t == VERB_CODE_NEW)
        new_clause();
    else if (t == VERB_CODE_TOTAL)
        total_clause();
    else if (t == VERB_CODE_SUB_TOTAL)
        sub_total_clause();
    else if (t == VERB_CODE_SET)
        set_clause(false);
    else if (t == VERB_CODE_IF)
        if_clause();
    else if (t == VERB_CODE_ELSE || t == VERB_CODE_ELSE_IF || t == VERB_CODE_END || t == VERB_CODE_END_IF)
        section_fail(24);
    else
        section_fail(1);
}

}  // namespace

void lst_read_section()
{
    lst_state& s = S();
    for (auto& row : s.heading) {
        // The rows start as blanks with a terminator behind them, because the items write at fixed
        // positions and whatever lies between them must already be printable.
        std::memset(row, ' ', lst_line_size);
        row[lst_line_size] = '\0';
    }
    section_hooks hooks;
    hooks.field_operand = lst_field_operand;
    hooks.name_argument = lst_name_argument;
    hooks.word_operand = lst_total_operand;
    hooks.keyword_filter = lst_keyword;
    begin_section(s.report, hooks);
    g_kind = lst_detail;
    lexer().statement_mask = VERB_CLASS_LIST_CLAUSE;
    read_section_clauses(s.section_open, read_clause);
    // Files the detail ops after the last list switch. It must come before the level is popped,
    // since the ops hang on the current level.
    start_list(lst_detail);
    pop_expr_level();
    // Two title lines and three lines of field titles make five. With no field titles and no
    // labels, one line is added for the column headings, so two title lines make three. The sum is
    // held to lst_title_lines.
    s.heading_lines = s.title_line_count + s.field_title_lines;
    if (!(s.options & lsto::field_title) && !(s.options & lsto::labels))
        ++s.heading_lines;
    if (s.heading_lines > lst_title_lines)
        lst_error(LST_TOO_MANY_TITLES);
    // The break list must equal the distinct-record set field by field and in the same order for
    // the subtotal to be marked inline; a hidden field is left out.
    if (s.options & lsto::unique_record)
        for (lst_subtotal* sub = s.subtotals; sub; sub = sub->next)
            if (!(sub->field->flags & lstf::hidden) && sub->breaks == s.unique_record_set)
                sub->field->flags |= lstf::inline_subtotal;
    // Done last, as the sizes of calculated fields are known once their SET clauses have been
    // compiled.
    place_calculated();
}

// ---- evaluation -------------------------------------------------------------

namespace {

// The kind a field's value has on the stack: a date or time keeps its own.
uint16_t stack_kind(const lst_field* f) { return writer_stack_kind(f->type, f->kind, "DTJL"); }

void push_field_hook(const work_op* op)
{
    const auto* f = static_cast<const lst_field*>(op->slot.field);
    // Values are read from the current buffer, so after swap_buffers the same op list works on the
    // other row without change.
    push_value(lst_current() + f->offset, f->type, stack_kind(f));
}

void assign_hook(const work_op* op)
{
    auto* f = static_cast<lst_field*>(op->slot.field);
    work_eval(op->operand.chain);
    // Subtotal and total results go to their accumulators, and other results into the current row
    // at the field's offset. A set subtotal whose breaks failed to compile has no entry, so its
    // value is popped and dropped.
    if (f->flags & lstf::set_subtotal) {
        const double v = pop_writer_number();
        if (f->subtotal)
            f->subtotal->accumulator = v;
    } else if (f->flags & lstf::set_total) {
        f->total = pop_writer_number();
    } else {
        pop_to_field(lst_current() + f->offset, f->type, stack_kind(f));
    }
}

void push_total_hook(const work_op* op) { push_number(static_cast<const lst_field*>(op->slot.field)->total); }

void push_cell_hook(const work_op* op) { push_text(reinterpret_cast<const char*>(op->operand.cell), 4); }

void title_item(const work_op* op)
{
    const auto* item = static_cast<const lst_title_item*>(op->slot.field);
    // The stack height is noted so that the item can leave the stack as it found it. A chain that
    // pushes nothing leaves n at 0 and the heading row unchanged.
    const int saved = stack().top;
    work_eval(op->operand.chain);
    ops_stack& st = stack();
    char out[2100];
    int n = 0;
    if (st.top > saved) {
        const ops_value v = st.values[st.top];
        const uint16_t tw = st.type_words[st.top];
        if (is_numeric_type(tw)) {
            n = item->picture ? format_picture(out, v.number, item->type, item->picture, item->kind)
                              : format_value(out, v.number, is_numeric_type(item->type) ? item->type : make_type_word(tw_integer, 18, 0, true), item->kind);
        } else {
            const uint16_t width = is_numeric_type(item->type) ? tw : item->type;
            // The type word of a text on the stack is its length, which bounds the view. The
            // item's own type gives the width, unless that type is numeric.
            n = format_value(out, std::string_view(v.text, tw), width, item->kind);
        }
    }
    st.top = saved;
    char* row = lst().heading[item->line];
    // Output is cut at the row's end, so a wide value near the margin cannot reach the terminator.
    for (int i = 0; i < n && item->position + i < lst_line_size; ++i)
        row[item->position + i] = out[i];
}

// Runs the ops the list adds to the evaluator. Returning op itself lets evaluation go on from
// there, while a false condition returns the branch's target, the wop_nop that if_clause put for
// it.
const work_op* tool_op(const work_op* op)
{
    switch (op->opcode) {
    case wop_if: {  // a condition: false continues at the branch's end
        work_eval(op->operand.chain);
        return pop_writer_number() != 0 ? op : op->slot.target;
    }
    case wop_lst_subtotal: {
        const auto* f = static_cast<const lst_field*>(op->slot.field);
        push_number(f->subtotal ? f->subtotal->accumulator : 0);
        return op;
    }
    case wop_lst_title_item: title_item(op); return op;
    case wop_lst_cell: push_cell_hook(op); return op;
    default: ops_table_error();
    }
}

void lst_field_access(int index, field_info_registers& r)
{
    // The stack entry does not hold the field's value: its text points at a cell that contains the
    // pointer to the field entry, hence the double indirection.
    auto* const* cell = reinterpret_cast<void* const*>(stack().values[index].text);
    const auto* f = static_cast<const lst_field*>(*cell);
    r.type_word = f->type;
    r.element_size = static_cast<uint32_t>(f->size);
    r.kind = f->display_kind ? f->display_kind : f->kind;
    r.occurs = static_cast<uint32_t>(f->count);
    r.data = lst_current() + f->offset;
}

}  // namespace

void install_lst_evaluator()
{
    eval_hooks& h = evaluator_hooks();
    h.push_field = push_field_hook;
    h.assign = assign_hook;
    h.push_aggregate = push_total_hook;
    h.push_cell = push_cell_hook;
    h.tool_op = tool_op;
    set_field_access_hook(lst_field_access);
}

void lst_run_oplist(const work_op* chain)
{
    // The stack is emptied on both sides, so values left over by one list cannot reach the next,
    // nor code that uses the stack afterwards.
    empty_stack();
    work_eval(chain);
    empty_stack();
}

void lst_detail_calculations()
{
    // Lists run in the order their clauses were given, so a calculation sees the fields set before
    // it in the same row. Total and subtotal calculations have other kinds and are passed over
    // here.
    for (const lst_oplist& l : lst().lists)
        if (l.kind == lst_detail)
            lst_run_oplist(l.chain);
}

void lst_title_calculations()
{
    // Each run writes the item values into the heading rows again, from the row that is current at
    // the time.
    for (const lst_oplist& l : lst().lists)
        if (l.kind == lst_title)
            lst_run_oplist(l.chain);
}

}  // namespace quo

// quorpt's report section: the page settings, the work fields and the
// command groups that follow FORMAT in an enquiry, read with the compiler's
// lexer and expression compiler into work operations.
//
// Every statement starts with a word of the verb table's report-statement
// class, which the lexer keeps as the current token until a statement takes
// it, so that a clause list, a print line or the recovery after a
// diagnostic ends where the next statement begins. Bodies of while, for and
// switch are chains of their own; if branches within its chain.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/pictures.h"
#include "base/type_word.h"
#include "base/values/storage.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/functions.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "compiler/set.h"
#include "compiler/words.h"
#include "query/rpt_message_numbers.h"
#include "query/rpt_state.h"
#include "query/work_compile.h"

namespace quo {

namespace {

// Compiles the report section into the page settings and chains that the run time works from.
// rpt_read_section installs the hooks and has read_statement take each statement: settings come
// before the first group, group words open groups, and other words go to statement. Statements
// append operations to the current expression level; open_group pushes such a level and
// close_group stores its chain in the group's slot. body_until gathers a nested body on a level of
// its own, and the caller links the chain it returns. After an ordinary diagnostic, reading goes
// on with a later statement.
rpt_state& S() { return rpt(); }

int rpt_error(int number, const char* context = "") { return comp_error(rmsg(number), context); }

// The words besides statements, print clauses and functions that a report
// section uses (section_keyword).
const std::vector<uint32_t> report_sub_words = {
    VERB_CODE_IS,     VERB_CODE_ON,      VERB_CODE_OF,      VERB_CODE_LINE,    VERB_CODE_ROW,
    VERB_CODE_TO,     VERB_CODE_DOWN,    VERB_CODE_STEP,    VERB_CODE_DESC,    VERB_CODE_ASCII,
    VERB_CODE_COLLATE, VERB_CODE_NO,     VERB_CODE_NEW_LINE, VERB_CODE_ALPHA,  VERB_CODE_DATE,
    VERB_CODE_MONEY,  VERB_CODE_DECIMAL, VERB_CODE_NUMBER,  VERB_CODE_TIME,    VERB_CODE_STRING,
    VERB_CODE_FORMAT, VERB_CODE_ARE,     VERB_CODE_FONT,    VERB_CODE_DISTINCT, VERB_CODE_ALL,
};

// Shared by rpt_keyword, which passes it to section_keyword, and by read_section_clauses; it is
// cleared once the section has been read.
bool section_open = false;

bool rpt_keyword(uint32_t code)
{
    return section_keyword(code, section_open,
                           VERB_CLASS_REPORT_STATEMENT | VERB_CLASS_REPORT_CLAUSE | VERB_CLASS_REPORT_FUNCTION,
                           report_sub_words);
}

// ---- fields -----------------------------------------------------------------

int rpt_field_operand(const char* name)
{
    rpt_field* f = rpt_find_field(name);
    if (!f) {
        skip_statement();
        return 1;
    }
    work_op* op = put_work_op(wop_field);
    op->slot.field = f;
    op->type = static_cast<int16_t>(f->type);
    // A field with one occurrence may stand without a subscript, and one that is given is still
    // checked against the count. A field with several occurrences must have one, or error 75 is
    // reported.
    if (f->count <= 1 || next_char_on_line() == '[') {
        const uint32_t sub = compile_subscript();
        check_subscript(sub, f->count);
        op->subscript.chain = work_op_of(sub);
    } else {
        error_by_number(75);
        skip_statement();
        return 1;
    }
    return 0;
}

// The lookup is the quiet one: a name that is no field gives 0 and leaves the answer to the
// caller.
uint32_t rpt_name_argument(int, const char* name)
{
    rpt_field* f = rpt_find_field(name, true);
    return f ? work_pointer_handle(f) : 0;
}

uint32_t put_aggr(uint32_t function_code, uint32_t argument_chain, bool distinct)
{
    rpt_state& s = S();
    // Outside a footer group the call was reported (91) and is compiled on
    // for its arguments only.
    if (!expr().aggregates_allowed)
        return 0;
    // open_group sets s.aggregates to the list of the footer it opens and allows aggregates by the
    // same argument, so a missing list at this point is an internal error and ends the run.
    if (!s.aggregates)
        rpt_fatal("%s", rmsg(RPT_PUT_AGGR));
    return put_aggregate_entry(function_code, argument_chain, distinct, *s.aggregates);
}

// A name token, or a word that names a field of the report.
bool name_token(uint32_t t)
{
    if (t == tok_name)
        return true;
    // A field may share its name with a word of the language. Statement words are left out,
    // because they must go on ending the clause that is being read.
    return t > tok_raw && t != tok_eof && !is_statement_word(t) && rpt_find_field(lexer().token_text, true);
}

// The field that token t names: null after a diagnostic (13 when t is no
// name, 16 when no field has it), the clause skipped.
rpt_field* field_of(uint32_t t)
{
    if (!name_token(t)) {
        section_fail(13);
        return nullptr;
    }
    rpt_field* f = rpt_find_field(lexer().token_text);
    // The lookup has already reported the unknown name, so only the rest of the statement is
    // skipped.
    if (!f)
        skip_statement();
    return f;
}

// ---- settings ---------------------------------------------------------------

bool setting_allowed(uint16_t once_bit)
{
    rpt_state& s = S();
    if (s.options & rpto::in_group) {
        section_fail(92);
        return false;
    }
    if (once_bit && (s.options & once_bit)) {
        section_fail(41);
        return false;
    }
    return true;
}

// A setting given once in columns: [is] N [col], its option set; false
// after a diagnostic.
bool column_setting(uint16_t once_bit, int& n)
{
    if (!setting_allowed(once_bit))
        return false;
    skip_optional(VERB_CODE_IS);
    if (!section_whole_number(n))
        return false;
    skip_optional(VERB_CODE_COL);
    // The option is set before the caller checks the range, so a margin or width refused for its
    // value still counts as given and a second one is reported as a repeat.
    S().options |= once_bit;
    return true;
}

void margin_clause()
{
    rpt_state& s = S();
    int n = 0;
    if (!column_setting(rpto::margin, n))
        return;
    // Margin and width together must fit in rpt_most_columns. Both clauses test the sum against
    // the other's present value, so they may come in either order.
    if (n < 0 || n + s.report.width > rpt_most_columns) {
        rpt_error(RPT_BAD_MARGIN);
        return;
    }
    s.report.margin = static_cast<int16_t>(n);
}

void width_clause()
{
    rpt_state& s = S();
    int n = 0;
    if (!column_setting(rpto::width, n))
        return;
    if (n <= 0 || s.report.margin + n > rpt_most_columns) {
        rpt_error(RPT_BAD_WIDTH);
        return;
    }
    // A window takes at most 255 columns; a larger width is cut down without a message, after it
    // has passed the check against the margin.
    if ((s.options & rpto::screen) && n >= 256)
        n = 255;
    s.report.width = static_cast<int16_t>(n);
}

void depth_clause()
{
    rpt_state& s = S();
    if (!setting_allowed(rpto::depth))
        return;
    skip_optional(VERB_CODE_IS);
    int n = 0;
    if (!section_whole_number(n))
        return;
    if (!skip_optional(VERB_CODE_LINE))
        skip_optional(VERB_CODE_ROW);
    s.options |= rpto::depth;
    if (n != 0 && (n < 1 || n > 999)) {
        rpt_error(RPT_BAD_DEPTH);
        return;
    }
    // A depth of 0 asks for no page division. It is kept as -1, which has_depth() at run time
    // takes as no depth, so no line count starts a new page.
    s.report.depth = static_cast<int16_t>(n == 0 ? -1 : n);
    // The same comparison stands in length_clause: whichever of depth and length comes second
    // finds the other one set and reports the conflict.
    if (s.report.length > 0 && s.report.length < s.report.depth)
        error_by_number(98);
}

void length_clause()
{
    rpt_state& s = S();
    if (!setting_allowed(0))
        return;
    // The length itself shows whether the setting was given. As 0 is refused below, any accepted
    // length is nonzero and a second one is reported.
    if (s.report.length) {
        section_fail(41);
        return;
    }
    skip_optional(VERB_CODE_IS);
    int n = 0;
    if (!section_whole_number(n))
        return;
    skip_optional(VERB_CODE_LINE);
    if (n < 1 || n > 999) {
        rpt_error(RPT_BAD_PAGE_LENGTH);
        return;
    }
    s.report.length = static_cast<int16_t>(n);
    if (s.report.depth > 0 && s.report.length < s.report.depth)
        error_by_number(98);
}

void default_clause()
{
    if (!setting_allowed(0))
        return;
    if (!section_word(VERB_CODE_FONT))
        return;
    skip_optional(VERB_CODE_IS);
    int n = 0;
    if (!section_whole_number(n))
        return;
    if (n < 0 || n > 15) {
        section_fail(10);
        return;
    }
    // The font is kept twice: print_item reads the state's copy for items that carry attributes
    // but no font of their own, and the report description holds the other.
    S().default_font = static_cast<int16_t>(n);
    S().report.default_font = static_cast<int16_t>(n);
}

void form_clause()
{
    if (!setting_allowed(0))
        return;
    // Both "type" and "is" may be left out before the quoted text, and the text is cut to 29
    // characters.
    uint32_t t = get_token();
    if (t == VERB_CODE_TYPE)
        t = get_token();
    if (t == VERB_CODE_IS)
        t = get_token();
    if (t != tok_alpha) {
        section_fail(8);
        return;
    }
    S().report.form_type = std::string(lexer().token_text).substr(0, 29);
}

void sort_clause()
{
    rpt_state& s = S();
    if (!setting_allowed(0))
        return;
    if (s.options & rpto::sorted) {
        error_by_number(41);
        section_fail(5);
        return;
    }
    s.options |= rpto::sorted;
    skip_optional(VERB_CODE_ON);
    bool desc = false;
    while (true) {
        const uint32_t t = get_token();
        if (t == tok_eof || is_statement_word(t)) {
            // A sort names at least one field: a sort on nothing has no key.
            if (s.sort_fields.empty())
                section_fail(13);
            return;
        }
        if (t == VERB_CODE_DESC) {
            desc = true;
            continue;
        }
        rpt_field* f = field_of(t);
        if (!f)
            return;
        // The word holds for the next field alone: "desc A B" sorts A descending and B ascending.
        // The mark is kept in the field, while sort_fields keeps the order of the keys.
        if (desc)
            f->flags |= rptf::descending;
        desc = false;
        s.sort_fields.push_back(f);
    }
}

// field NAME clauses [NAME clauses ...]
void work_fields()
{
    rpt_state& s = S();
    lexer_state& lex = lexer();
    if (!setting_allowed(0))
        return;
    uint32_t t = get_token();
    while (t != tok_eof && !is_statement_word(t)) {
        // The name is copied because reading its clauses puts other tokens into lex.token_text.
        char name[lex_token_size];
        std::snprintf(name, sizeof name, "%s", lex.token_text);
        if (!section_name_valid(t, name)) {
            error_by_number_ctx(39, lex.token_text);
            skip_statement();
            return;
        }
        if (rpt_find_field(name, true)) {
            error_by_number_ctx(40, name);
            skip_statement();
            return;
        }
        int occurs = 0;
        uint16_t type = 0;
        char kind = 0, second = 0;
        bool have_pic = false, have_type = false, have_like = false;
        while (true) {
            t = get_token();
            // A name among the clauses starts the next field. It stays in t, so the outer loop
            // goes on with it without reading a new token.
            if (t == tok_eof || is_statement_word(t) || t == tok_name)
                break;
            if (t == VERB_CODE_OCCURS) {
                if (occurs) {
                    section_fail(41);
                    return;
                }
                // The count must be a whole number from 2 to 32767, the largest that the 16-bit
                // count holds; a field that occurs once is written without the clause.
                if (get_token() != tok_number || type_decimals(lex.type_word) || lex.value <= 1 ||
                    lex.value > 32767) {
                    section_fail(78);
                    return;
                }
                occurs = static_cast<int>(lex.value);
                skip_optional(VERB_CODE_TIMES);
            } else if (t == VERB_CODE_PIC) {
                if (have_pic || have_like) {
                    section_fail(41);
                    return;
                }
                have_pic = true;
                const picture* compiled = section_picture();
                if (!compiled)
                    return;
                const picture& p = *compiled;
                const bool rounded = skip_optional(VERB_CODE_ROUND);
                if (is_numeric_type(p.type)) {
                    // A numeric picture gives the field integer storage with the picture's size.
                    // The top bit marks rounding, which is why the length and the kind check below
                    // work on type & 0x7FFF.
                    type = static_cast<uint16_t>((p.type & ~tw_numeric) | tw_integer | (rounded ? 0x8000 : 0));
                } else {
                    if (rounded) {
                        section_fail(42);
                        return;
                    }
                    type = p.type;
                }
            } else if (t == VERB_CODE_TYPE) {
                if (have_type || have_like) {
                    section_fail(41);
                    return;
                }
                have_type = true;
                skip_optional(VERB_CODE_IS);
                kind = section_type_kind(get_token());
                if (!kind) {
                    section_fail(43);
                    return;
                }
                // Money is a number of the second kind '1'.
                if (kind == '1') {
                    kind = 'N';
                    second = '1';
                }
            } else if (t == VERB_CODE_LIKE) {
                if (have_like || have_type || have_pic) {
                    section_fail(41);
                    return;
                }
                have_like = true;
                t = get_token();
                rpt_field* g = field_of(t);
                if (!g)
                    return;
                type = g->type;
                kind = g->kind;
                second = g->second_kind;
                // An "occurs" given before "like" is kept; otherwise the count of the model field
                // is taken over along with its type and kinds.
                if (!occurs)
                    occurs = std::max<int>(1, g->count);
            } else {
                section_fail(5);
                return;
            }
        }
        // Without a type clause the kind follows from the picture. With both, the two must agree,
        // or 44 is reported and the field is made all the same so that later uses of its name are
        // known.
        if (!kind)
            kind = is_numeric_type(type) ? 'N' : 'A';
        else if (have_type && have_pic && !check_type_letter(kind, static_cast<uint16_t>(type & 0x7FFF)))
            error_by_number(44);
        // No picture and no model gave a type, so the kind chooses one: text gets 40 characters,
        // dates, times and numbers an integer type.
        if (!type) {
            switch (kind) {
            case 'A':
            case 'S': type = 40; break;
            case 'D': type = make_type_word(tw_integer, 4, 0); break;
            case 'T': type = make_type_word(tw_integer, 8, 0); break;
            default: type = make_type_word(tw_integer, 14, 4, true); break;
            }
        }
        auto* f = bss_new<rpt_field>();
        f->name = bss_string(std::string(name).substr(0, 30).c_str());
        f->count = static_cast<int16_t>(std::max(1, occurs));
        f->type = type;
        f->kind = kind;
        f->second_kind = second;
        f->size = static_cast<int16_t>(type_length(static_cast<uint16_t>(type & 0x7FFF)));
        // The whole field with its occurrences must stay within 32767 bytes: 100 occurrences of
        // 400 bytes make 40000 and give 79. Its size then becomes 0 so that the record does not
        // grow by it.
        if (static_cast<long>(f->size) * f->count > 32767) {
            error_by_number(79);
            f->size = 0;
        }
        // Fields lie one after another in the record: at a record length of 40, a field of 3
        // occurrences of 8 bytes gets offset 40 and moves the length to 64. The run time finds it
        // by this offset in both the current and the previous record.
        f->offset = s.record_length;
        s.record_length += f->size * f->count;
        f->next = s.fields;
        s.fields = f;
    }
}

// ---- groups -----------------------------------------------------------------

// The chain the statements of the open group go to: the current level of
// the expression compiler, saved into the group's slot when it closes.
work_op** g_group = nullptr;
int g_open_blocks = 0;  // if, while, for and switch not yet ended

// Stores the chain before the level is popped, because the level holds its first operation. With
// no group open it just forbids aggregates, so it can be called before the first group and again
// at the end.
void close_group()
{
    if (g_group) {
        *g_group = work_op_of(current_level().first_op);
        pop_expr_level();
        g_group = nullptr;
    }
    expr().aggregates_allowed = false;
}

void open_group(work_op** slot, const char* word, aggr_entry** aggregates, bool page_group)
{
    rpt_state& s = S();
    // A new group inside an unfinished block would take the block's level for the group's own, so
    // this ends the compilation.
    if (g_open_blocks)
        fatal_by_number(25);
    // The group before must be closed first: this pops its level before a new one is pushed, and
    // it clears aggregates_allowed, which is set for the new group further down.
    close_group();
    s.options |= rpto::in_group;
    s.options = static_cast<uint16_t>(page_group ? (s.options | rpto::page_group) : (s.options & ~rpto::page_group));
    // A group defined twice is reported but still compiled, so that errors in its statements are
    // shown too.
    if (*slot) {
        rpt_error(RPT_GROUP_DEFINED, word);
    }
    if (aggregates)
        s.aggregates = aggregates;
    expr().aggregates_allowed = aggregates != nullptr;
    s.report_header_open = slot == &s.report_header;
    push_expr_level();
    g_group = slot;
}

// Reads the names up to the next statement word. A break compares the records that the query
// delivers, so work fields are refused; after an error the fields read so far are returned.
std::vector<rpt_field*> break_fields()
{
    std::vector<rpt_field*> out;
    while (true) {
        const uint32_t t = get_token();
        if (t == tok_eof || is_statement_word(t))
            break;
        rpt_field* f = field_of(t);
        if (!f)
            break;
        if (!(f->flags & rptf::extracted)) {
            rpt_error(RPT_NOT_EXTRACTED, f->name);
            skip_statement();
            break;
        }
        out.push_back(f);
    }
    return out;
}

// ---- statements -------------------------------------------------------------

bool g_page_seen = false;       // a page statement was compiled in the report header
// Tells print_statement where it stands: constant columns of before, after and detail groups
// become columns of the HTML table, those of the other groups do not.
enum group_kind { gk_other, gk_page, gk_break_or_detail };
group_kind g_group_kind = gk_other;

void statement(uint32_t t);

// Statements up to one of the end words (left current); the chain they
// made, at a level of their own.
work_op* body_until(std::initializer_list<uint32_t> ends, uint32_t& ended)
{
    push_expr_level();
    while (true) {
        const uint32_t t = get_token();
        if (t == tok_eof) {
            ended = tok_eof;
            break;
        }
        if (std::find(ends.begin(), ends.end(), t) != ends.end()) {
            ended = t;
            break;
        }
        if (t == VERB_CODE_REPORT || t == VERB_CODE_HEADER || t == VERB_CODE_FOOTER || t == VERB_CODE_BEFORE ||
            t == VERB_CODE_AFTER || t == VERB_CODE_DETAIL) {
            // The word stays current for read_statement to open the group, and the owner of the
            // body sees an end word it did not ask for.
            ended = t;  // a group opens inside the block: reported by the group
            break;
        }
        // The lexer goes on giving a statement word until it is taken, so without this the
        // statement would read its own first word again.
        accept_token();
        statement(t);
    }
    work_op* chain = work_op_of(current_level().first_op);
    // An empty body gives a null chain, which the callers and rpt_run_chain accept. The first
    // operation is read before the pop, which drops the level that knows it.
    pop_expr_level();
    return chain;
}

// A constant column of a print item: an unsigned whole number literal.
int print_line_width = 0;     // the running width of the line being compiled
// False when the width cannot be told, after a computed column, or when the line has already had
// its message; the end of the line sets it again.
bool print_width_known = true;

// Makes one wop_print for each item. The clauses after a value are read until a token that is none
// of them, and then the next token shows whether the item is the last and ends the line. The item
// holds what print_item needs at run time: value chain, type, kind, column, picture and flags.
void print_statement()
{
    rpt_state& s = S();
    lexer_state& lex = lexer();
    // Prints of the report header that come before a page statement make rpt_open_output leave out
    // the title heading.
    if (s.report_header_open && !g_page_seen)
        s.report_header_prints = true;
    while (true) {
        uint32_t t = get_token();
        if (t == tok_eof || is_statement_word(t))
            return;
        // compile_chain reads from the first token of the expression, so the token looked at above
        // has to go back.
        push_back_token();
        uint32_t chain = 0;
        if (compile_chain(chain, false))
            return;
        // Copied because a column expression compiled below overwrites the shared summary, while a
        // picture after it still has to be checked against the value.
        const expr_summary sum = expr().sum;
        auto* item = bss_new<rpt_print_item>();
        item->value = work_op_of(chain);
        const work_op* first = item->value;
        if (first && !first->next && first->opcode == wop_field && !first->subscript.chain) {
            const auto* f = static_cast<const rpt_field*>(first->slot.field);
            // A value that is just a field prints by the field's own type and kind, and the second
            // kind goes first: a money field is stored with kind N but shown by its second kind.
            item->type = f->type;
            item->kind = f->second_kind ? f->second_kind : f->kind;
        } else if (first && !first->next && first->opcode == wop_field) {
            const auto* f = static_cast<const rpt_field*>(first->slot.field);
            item->type = f->type;
            item->kind = f->second_kind ? f->second_kind : f->kind;
        } else if (first && !first->next && first->opcode == wop_aggregate && first->operand.aggregate) {
            // Printed by the result's type and kind: the largest of dates
            // is a date.
            item->type = static_cast<uint16_t>(first->operand.aggregate->type);
            item->kind = static_cast<char>(first->operand.aggregate->kind);
        } else {
            item->type = section_result_type(sum, 0, item->kind);
        }
        int width = 0;
        bool have_font = false;
        bool no_new_line = false;
        bool column_given = false;
        while (true) {
            t = get_token();
            if (t == VERB_CODE_BOLD) {
                item->flags |= rpti::bold;
            } else if (t == VERB_CODE_DIM) {
                item->flags |= rpti::dim;
            } else if (t == VERB_CODE_ITALIC) {
                item->flags |= rpti::italic;
            } else if (t == VERB_CODE_UNDERLINE) {
                item->flags |= rpti::underline;
            } else if (t == VERB_CODE_SUB_SCRIPT) {
                item->flags |= rpti::sub_script;
            } else if (t == VERB_CODE_SUPER_SCRIPT) {
                item->flags |= rpti::super_script;
            } else if (t == VERB_CODE_FONT) {
                if (have_font) {
                    section_fail(41);
                    return;
                }
                have_font = true;
                // Font 0 is refused because 0 in the font bits means that the item has none and
                // takes the default.
                if (get_token() != tok_number || type_decimals(lex.type_word) || lex.value < 1 || lex.value > 15) {
                    section_fail(10);
                    return;
                }
                item->flags = static_cast<uint16_t>((item->flags & ~rpti::font_mask) | static_cast<int>(lex.value));
            } else if (t == VERB_CODE_IN || t == VERB_CODE_COL) {
                if (t == VERB_CODE_IN && get_token() != VERB_CODE_COL) {
                    section_fail(0);
                    return;
                }
                column_given = true;
                uint32_t column_chain = 0;
                if (compile_chain(column_chain, false))
                    return;
                work_op* c = work_op_of(column_chain);
                // A column written as a number is checked now and kept in the item. As it is at
                // least 1, print_item can read 0 as "not given". Other columns are left to the run
                // time, which brings them into range.
                if (c && !c->next && c->opcode == wop_literal && is_numeric_type(static_cast<uint16_t>(c->type))) {
                    double v = 0;
                    load_value_number(c->operand.literal, static_cast<uint16_t>(c->type), &v);
                    if (v < 1 || v > rpt_most_columns || v != static_cast<int>(v)) {
                        rpt_error(RPT_BAD_COLUMN);
                        skip_statement();
                        return;
                    }
                    item->column = static_cast<int16_t>(v);
                    // The running width starts again from the given column: an item of width 8 at
                    // column 10 counts 9 + 8 + 1 = 18.
                    print_line_width = item->column - 1;
                    if (g_group_kind == gk_break_or_detail)
                        s.html_columns.push_back(item->column);
                } else {
                    item->column_chain = c;
                    item->flags |= rpti::computed_column;
                    print_width_known = false;
                }
            } else if (t == VERB_CODE_PIC) {
                std::string text;
                const bool read = read_picture_text(text);
                // An unquoted picture ends before the comma that separates
                // it from the next item.
                if (read && text.size() > 1 && text.back() == ',')
                    text.pop_back();
                if (!read || compile_picture(text) < 0) {
                    section_fail(42);
                    return;
                }
                const picture& p = pictures().compiled;
                // A value with no known kind counts as a number. The picture must be of the same
                // kind as the value, or 46 is reported.
                if (is_numeric_type(p.type) != (sum.numeric() || !sum.alpha())) {
                    section_fail(46);
                    return;
                }
                item->type = p.type;
                // The compiled picture is shared and changes with the next one, so the item gets
                // its own copy of the text. A text picture gives just a type, and the value is
                // then printed by its length.
                item->picture = is_numeric_type(p.type) ? bss_string(p.text) : nullptr;
                if (!is_numeric_type(p.type))
                    item->kind = 'A';
                width = p.width;
            } else if (t == VERB_CODE_NO_NEW_LINE) {
                no_new_line = true;
            } else if (t == VERB_CODE_NO) {
                if (!section_word(VERB_CODE_NEW_LINE))
                    return;
                no_new_line = true;
            } else {
                push_back_token();
                break;
            }
        }
        (void)column_given;
        if (!width)
            width = item->picture ? 0 : fld_disp_width(item->type, item->kind, 0);
        if (print_width_known) {
            // The 1 is the blank that print_item leaves between items. As the last item's blank
            // does not print, the limits are one higher: with a width of 80, an 80-character item
            // counts 81 and still passes.
            print_line_width += width + 1;
            if (print_line_width > rpt_most_columns + 1) {
                rpt_error(RPT_LINE_TOO_LARGE);
                print_width_known = false;
            } else if (print_line_width > s.report.width + 1) {
                comp_warning(rmsg(RPT_LINE_EXCEEDS_WIDTH), "");
                print_width_known = false;
            }
        }
        t = get_token();
        const bool last = t == tok_eof || is_statement_word(t);
        push_back_token();
        if (last && !no_new_line)
            item->flags |= rpti::line_end;
        // Without a line end the running width carries over into the next print statement, as the
        // column does at run time.
        if (item->flags & rpti::line_end) {
            print_line_width = 0;
            print_width_known = true;
        }
        work_op* op = put_work_op(wop_print);
        op->slot.field = item;
    }
}

// Reads the number for skip, skip to and need. "skip" alone means one line, while the other two
// must have a number; larger numbers are cut to 32767 to fit the operation's ordinal.
void lines_statement(int opcode)
{
    lexer_state& lex = lexer();
    int n = 1;
    uint32_t t = get_token();
    if (opcode == wop_skip && t == VERB_CODE_TO) {
        opcode = wop_skip_to;
        skip_optional(VERB_CODE_LINE);
        t = get_token();
    }
    if (t == tok_number) {
        if (type_decimals(lex.type_word) || lex.value < 1) {
            section_fail(10);
            return;
        }
        n = static_cast<int>(lex.value);
        skip_optional(VERB_CODE_LINE);
    } else if (opcode != wop_skip) {
        section_fail(10);
        return;
    } else {
        push_back_token();
    }
    work_op* op = put_work_op(opcode);
    op->ordinal = static_cast<int16_t>(std::min(n, 32767));
}

// Collects "no header" and "no footer" in either order as bits, which tool_op takes apart: both
// together give 3.
void page_statement()
{
    int bits = 0;
    while (get_token() == VERB_CODE_NO) {
        const uint32_t t = get_token();
        if (t == VERB_CODE_FOOTER)
            bits |= 1;
        else if (t == VERB_CODE_HEADER)
            bits |= 2;
        else {
            section_fail(0);
            return;
        }
    }
    push_back_token();
    g_page_seen = true;
    work_op* op = put_work_op(wop_page);
    op->type = static_cast<int16_t>(bits);
}

// Puts the branches into the current chain as test, block, jump and label. For "if A x else y end"
// this gives: test A, x, jump to the end, label, y, end label. A false test goes to the label
// after its own branch's jump; the jump keeps a finished branch from running into the next one.
void if_statement()
{
    uint32_t chain = 0;
    if (compile_chain(chain, true)) {
        return;
    }
    ++g_open_blocks;
    std::vector<work_op*> ends;
    work_op* test = put_work_op(wop_if);
    test->operand.chain = work_op_of(chain);
    while (true) {
        uint32_t ended = 0;
        work_op* body = body_until({VERB_CODE_ELSE_IF, VERB_CODE_ELSE, VERB_CODE_END, VERB_CODE_END_IF}, ended);
        if (body) {
            work_op* block = put_work_op(wop_block);
            block->operand.chain = body;
        }
        if (ended == VERB_CODE_ELSE_IF || ended == VERB_CODE_ELSE) {
            accept_token();
            // The end label does not exist yet, so the jumps are collected and get their target
            // after the last branch.
            ends.push_back(put_work_op(wop_jump));
            work_op* here = put_work_op(wop_label);
            if (test)
                test->slot.target = here;
            // An else has no test of its own. A null test tells the code after the loop that no
            // condition is left waiting for the end label.
            test = nullptr;
            if (ended == VERB_CODE_ELSE_IF) {
                if (compile_chain(chain, true))
                    continue;
                test = put_work_op(wop_if);
                test->operand.chain = work_op_of(chain);
            }
            continue;
        }
        if (ended == VERB_CODE_END || ended == VERB_CODE_END_IF)
            accept_token();
        else
            error_by_number(25);
        break;
    }
    --g_open_blocks;
    work_op* end = put_work_op(wop_label);
    if (test)
        test->slot.target = end;
    for (work_op* j : ends)
        j->slot.target = end;
}

// The condition goes into the operand and the body into the subscript chain, the two places from
// which tool_op takes them. The body is compiled first, but at its own level, so the while
// operation still follows the statements before it.
void while_statement()
{
    uint32_t chain = 0;
    if (compile_chain(chain, true))
        return;
    ++g_open_blocks;
    uint32_t ended = 0;
    work_op* body = body_until({VERB_CODE_END, VERB_CODE_END_WHILE}, ended);
    --g_open_blocks;
    if (ended == VERB_CODE_END || ended == VERB_CODE_END_WHILE)
        accept_token();
    else
        error_by_number(25);
    work_op* op = put_work_op(wop_while);
    op->operand.chain = work_op_of(chain);
    op->subscript.chain = body;
}

// A work field as the target of set or for; null after a diagnostic.
rpt_field* target_field()
{
    const uint32_t t = get_token();
    rpt_field* f = field_of(t);
    if (!f)
        return nullptr;
    // Extracted fields come from the query's rows and may be read but not assigned.
    if (f->flags & rptf::extracted) {
        rpt_error(RPT_EXTRACTED, f->name);
        skip_statement();
        return nullptr;
    }
    return f;
}

// A field value operation of f with its subscript when one follows.
work_op* field_value(rpt_field* f, work_op* subscript)
{
    work_op* op = put_work_op(wop_field);
    op->slot.field = f;
    op->type = static_cast<int16_t>(f->type);
    op->subscript.chain = subscript;
    return op;
}

// A field with several occurrences must have a subscript; on a single one it is read if a bracket
// follows. Null means the first occurrence.
work_op* target_subscript(rpt_field* f)
{
    if (f->count > 1 || next_char_on_line() == '[') {
        const uint32_t sub = compile_subscript();
        check_subscript(sub, f->count);
        return work_op_of(sub);
    }
    return nullptr;
}

void set_statement()
{
    rpt_field* f = target_field();
    if (!f)
        return;
    work_op* subscript = target_subscript(f);
    uint32_t compound = 0;
    if (!assignment_operator(get_token(), compound)) {
        section_fail(0);
        return;
    }
    if (compound && !is_numeric_type(f->type)) {
        section_fail(22);
        return;
    }
    work_op* assign = put_work_op(wop_assign);
    assign->slot.field = f;
    assign->subscript.chain = subscript;
    assign->type = static_cast<int16_t>(f->type);
    push_expr_level();
    if (compound) {
        // "set F += E" is compiled as F = F + E: the field's value goes in front of E. Target and
        // value share one subscript chain, which the run time evaluates once for the place and
        // once for the value, and the field's type is merged into the summary so that E is checked
        // against it.
        field_value(f, subscript);
        merge_summary(f->type, 'N');
    }
    bool ok = compile_assigned_value(compound);
    // Taken before finish_expression and the pop, so the checks below see the summary of the
    // assigned value.
    const expr_summary sum = expr().sum;
    ok = ok && finish_expression() == 0;
    const uint32_t value = current_level().first_op;
    assign->operand.chain = work_op_of(value);
    pop_expr_level();
    if (!ok)
        return;
    if (sum.numeric() && sum.alpha())
        error_by_number(23);
    else if (!compound && sum.numeric() != is_numeric_type(f->type) && (sum.numeric() || sum.alpha()))
        error_by_number(23);
    else
        check_literal(value, f->type);
}

// for F = E1 [down] to E2 [step E3] ... end_for|end: F = E1, then a while
// F <= E2 (>= down) whose body ends with F = F + E3 (- down).
void for_statement()
{
    const word_codes& w = words();
    rpt_field* f = target_field();
    if (!f)
        return;
    work_op* subscript = target_subscript(f);
    if (get_token() != w.equals) {
        section_fail(0);
        return;
    }
    uint32_t start = 0, limit = 0, step = 0;
    if (compile_chain(start, false))
        return;
    bool down = skip_optional(VERB_CODE_DOWN);
    if (!section_word(VERB_CODE_TO))
        return;
    if (compile_chain(limit, false))
        return;
    if (skip_optional(VERB_CODE_STEP) && compile_chain(step, false))
        return;
    ++g_open_blocks;
    uint32_t ended = 0;
    work_op* body = body_until({VERB_CODE_END, VERB_CODE_END_FOR}, ended);
    --g_open_blocks;
    if (ended == VERB_CODE_END || ended == VERB_CODE_END_FOR)
        accept_token();
    else
        error_by_number(25);

    work_op* first = put_work_op(wop_assign);
    first->slot.field = f;
    first->subscript.chain = subscript;
    first->type = static_cast<int16_t>(f->type);
    first->operand.chain = work_op_of(start);

    // The condition and the step, built at levels of their own.
    push_expr_level();
    field_value(f, subscript);
    work_op* block = put_work_op(wop_block);
    // The limit is a finished chain, so it is wrapped in a block to stand as the second operand
    // after the field's value. The step below is wrapped in the same way.
    block->operand.chain = work_op_of(limit);
    work_op* cmp = put_work_op(wop_compare);
    cmp->type = static_cast<int16_t>(cmp_equal | (down ? cmp_greater : cmp_less));
    work_op* condition = work_op_of(current_level().first_op);
    pop_expr_level();

    push_expr_level();
    work_op* again = put_work_op(wop_assign);
    again->slot.field = f;
    again->subscript.chain = subscript;
    again->type = static_cast<int16_t>(f->type);
    push_expr_level();
    field_value(f, subscript);
    if (step) {
        work_op* by = put_work_op(wop_block);
        by->operand.chain = work_op_of(step);
    } else {
        // Without a step clause the loop moves by 1; the sign comes from "down", which selects
        // subtraction.
        emit_number_literal(1, make_type_word(tw_integer, 1, 0));
    }
    put_work_op(down ? wop_subtract : wop_add);
    again->operand.chain = work_op_of(current_level().first_op);
    pop_expr_level();
    work_op* step_chain = work_op_of(current_level().first_op);
    pop_expr_level();

    // The body, then the step.
    if (body) {
        // The step is linked behind the body's last operation. An if in the body ends with its
        // label in this same chain, so both its branches come through to the step.
        work_op* last = body;
        while (last->next)
            last = last->next;
        last->next = step_chain;
    } else {
        body = step_chain;
    }
    // This must follow the assignment of the start value in the chain, which has been put there
    // before the two side levels were opened.
    work_op* loop = put_work_op(wop_while);
    loop->operand.chain = condition;
    loop->subscript.chain = body;
}

void switch_statement()
{
    rpt_state& s = S();
    lexer_state& lex = lexer();
    skip_optional(VERB_CODE_ON);
    // Kept by the state: its cases own their values.
    s.switches.push_back(std::make_unique<rpt_switch>());
    rpt_switch* sw = s.switches.back().get();
    if (skip_optional(VERB_CODE_ASCII))
        sw->ascii = true;
    else
        skip_optional(VERB_CODE_COLLATE);
    uint32_t chain = 0;
    if (compile_chain(chain, false))
        return;
    const expr_summary sum = expr().sum;
    sw->value = work_op_of(chain);
    // The kind of the value is fixed once for the whole switch: it decides which literals the
    // cases accept and how switch_matches compares. A value with no known kind counts as a number.
    sw->numeric = sum.numeric() || !sum.alpha();
    ++g_open_blocks;
    bool ended_well = false;
    rpt_switch::choice* current = nullptr;
    bool in_else = false;
    while (true) {
        uint32_t t = get_token();
        if (t == VERB_CODE_CASE) {
            accept_token();
            sw->cases.emplace_back();
            // Taken anew for each case, because adding a case may move the earlier ones in the
            // vector. Their bodies are already stored by then.
            current = &sw->cases.back();
            in_else = false;
            while (true) {
                t = get_token();
                if (t == tok_eof || is_statement_word(t))
                    break;
                // Dates and times are held as numbers, so they belong to a numeric switch. A
                // literal of the wrong kind is reported and left out, and the rest of the list is
                // still read.
                if (t == tok_number || t == tok_date || t == tok_time) {
                    if (!sw->numeric) {
                        error_by_number(103);
                        continue;
                    }
                    current->numbers.push_back(lex.value);
                } else if (t == tok_alpha) {
                    if (sw->numeric) {
                        error_by_number(103);
                        continue;
                    }
                    current->texts.push_back(lex.token_text);
                } else {
                    section_fail(47);
                    break;
                }
            }
        } else if (t == VERB_CODE_ELSE) {
            accept_token();
            in_else = true;
        } else if (t == VERB_CODE_END || t == VERB_CODE_END_SWITCH) {
            accept_token();
            ended_well = true;
            break;
        } else if (t == tok_eof) {
            break;
        } else if (!current && !in_else) {
            // A statement before the first case: refused.
            accept_token();
            section_fail(24);
            continue;
        }
        if (t == tok_eof)
            break;
        uint32_t ended = 0;
        // The body stops at the next case, else or end and leaves that word current for the top of
        // the loop. An empty body stays null, so that case matches and does nothing.
        work_op* body = body_until({VERB_CODE_CASE, VERB_CODE_ELSE, VERB_CODE_END, VERB_CODE_END_SWITCH}, ended);
        if (in_else)
            sw->otherwise = body;
        else if (current)
            current->body = body;
        // The body ran into the end of the section or into a group word. The loop stops with
        // ended_well still false, which gives the message for a missing end.
        if (ended == tok_eof || !(ended == VERB_CODE_CASE || ended == VERB_CODE_ELSE || ended == VERB_CODE_END ||
                                  ended == VERB_CODE_END_SWITCH))
            break;
    }
    --g_open_blocks;
    if (!ended_well)
        rpt_error(RPT_END_SWITCH);
    work_op* op = put_work_op(wop_switch);
    op->slot.field = sw;
}

// Sends a word to its statement. Group statements outside a group give 93, and an end, else or
// case that no open block has claimed gives 24.
void statement(uint32_t t)
{
    rpt_state& s = S();
    if (!(s.options & rpto::in_group)) {
        section_fail(93);
        return;
    }
    if (t == VERB_CODE_PRINT)
        print_statement();
    else if (t == VERB_CODE_SKIP)
        lines_statement(wop_skip);
    else if (t == VERB_CODE_NEED) {
        // Need and page could start a new page, and page groups run in the middle of a page
        // change, so both are refused there. rpt_need itself does not look at page_change and
        // relies on this.
        if (s.options & rpto::page_group) {
            rpt_error(RPT_NEED_IN_PAGE_GROUP, lexer().token_text);
            skip_statement();
            return;
        }
        lines_statement(wop_need);
    } else if (t == VERB_CODE_PAGE) {
        if (s.options & rpto::page_group) {
            rpt_error(RPT_PAGE_IN_PAGE_GROUP, lexer().token_text);
            skip_statement();
            return;
        }
        page_statement();
    } else if (t == VERB_CODE_IF)
        if_statement();
    else if (t == VERB_CODE_WHILE)
        while_statement();
    else if (t == VERB_CODE_FOR)
        for_statement();
    else if (t == VERB_CODE_SWITCH)
        switch_statement();
    else if (t == VERB_CODE_SET)
        set_statement();
    else if (t == VERB_CODE_CASE || t == VERB_CODE_END_FOR || t == VERB_CODE_END_SWITCH || t == VERB_CODE_END_WHILE ||
             t == VERB_CODE_ELSE || t == VERB_CODE_ELSE_IF || t == VERB_CODE_END || t == VERB_CODE_END_IF)
        section_fail(24);
    else
        section_fail(1);
}

// One statement or group word of the section, its word t taken.
void read_statement(uint32_t t)
{
    rpt_state& s = S();
    lexer_state& lex = lexer();
    if (t == VERB_CODE_MARGIN)
        margin_clause();
    else if (t == VERB_CODE_WIDTH)
        width_clause();
    else if (t == VERB_CODE_DEPTH)
        depth_clause();
    else if (t == VERB_CODE_LENGTH)
        length_clause();
    else if (t == VERB_CODE_DEFAULT)
        default_clause();
    else if (t == VERB_CODE_FORM)
        form_clause();
    else if (t == VERB_CODE_SORT)
        sort_clause();
    else if (t == VERB_CODE_DEFINE)
        work_fields();
    else if (t == VERB_CODE_REPORT) {
        const uint32_t which = get_token();
        if (which == VERB_CODE_HEADER || which == VERB_CODE_FOOTER)
            accept_token();
        if (which == VERB_CODE_HEADER) {
            g_group_kind = gk_other;
            open_group(&s.report_header, lex.token_text, nullptr, false);
        } else if (which == VERB_CODE_FOOTER) {
            g_group_kind = gk_other;
            open_group(&s.report_footer, lex.token_text, &s.report_footer_aggregates, false);
        } else {
            section_fail(0);
        }
    } else if (t == VERB_CODE_HEADER) {
        g_group_kind = gk_page;
        open_group(&s.page_header, lex.token_text, nullptr, true);
    } else if (t == VERB_CODE_FOOTER) {
        g_group_kind = gk_page;
        open_group(&s.page_footer, lex.token_text, &s.page_footer_aggregates, true);
    } else if (t == VERB_CODE_DETAIL) {
        g_group_kind = gk_break_or_detail;
        open_group(&s.detail, lex.token_text, nullptr, false);
    } else if (t == VERB_CODE_BEFORE || t == VERB_CODE_AFTER) {
        // The node is made first so that the group's slot stays put.
        std::vector<rpt_break>& nodes = t == VERB_CODE_BEFORE ? s.befores : s.afters;
        // Copied because break_fields reads on and replaces the token text, while open_group needs
        // the word for its message.
        const std::string word = lex.token_text;
        std::vector<rpt_field*> fields = break_fields();
        if (g_open_blocks)
            fatal_by_number(25);
        // The group before has to be closed before the new node and cell are made, so that its
        // chain is complete; open_group closes again and then finds nothing open.
        close_group();
        nodes.push_back({});
        rpt_break& node = nodes.back();
        node.fields = fields;
        g_group_kind = gk_break_or_detail;
        // Slots of the vector move as it grows: the chain is kept in a
        // stable cell and copied into the node when the group closes.
        auto** cell = static_cast<work_op**>(alloc_bss(sizeof(work_op*)));
        // An after group may hold aggregates and gets a list head of its own, so each break level
        // counts for itself. For a before group the null makes open_group forbid them.
        auto** aggregates = t == VERB_CODE_AFTER ? static_cast<aggr_entry**>(alloc_bss(sizeof(aggr_entry*)))
                                                 : nullptr;
        // The node is noted by its index, which stays right when the vector grows, where a pointer
        // to it would not.
        s.break_cells.push_back({t == VERB_CODE_AFTER, nodes.size() - 1, cell, aggregates});
        open_group(cell, word.c_str(), aggregates, false);
    } else {
        statement(t);
    }
}

}  // namespace

// Installs the section's hooks and word classes, resets what an earlier section may have left,
// reads the statements and finishes the last group. The hooks are in place before the first
// statement, since compiling an expression calls them to resolve fields and aggregates.
void rpt_read_section()
{
    rpt_state& s = S();
    section_hooks hooks;
    hooks.field_operand = rpt_field_operand;
    hooks.name_argument = rpt_name_argument;
    hooks.put_aggregate = put_aggr;
    hooks.keyword_filter = rpt_keyword;
    begin_section(s.report, hooks);
    lexer_state& lex = lexer();
    lex.statement_mask = VERB_CLASS_REPORT_STATEMENT;
    lex.clause_mask = VERB_CLASS_REPORT_CLAUSE;
    g_group = nullptr;
    g_open_blocks = 0;
    g_page_seen = false;
    read_section_clauses(section_open, read_statement);
    if (g_open_blocks)
        error_by_number(25);
    // Nothing follows the last group to close it, so it is done here.
    close_group();
    pop_expr_level();
    section_open = false;
    // This comes after close_group, which fills the cell of the last group; copied earlier, that
    // break would lose its chain. The node gets the address of the list head, so it reaches the
    // aggregates through the cell.
    for (const rpt_break_cell& c : s.break_cells) {
        rpt_break& node = c.after ? s.afters[c.index] : s.befores[c.index];
        node.chain = *c.chain;
        node.aggregate_list = c.aggregates;
    }
}

}  // namespace quo

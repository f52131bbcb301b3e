// REPORT, REPORT FINISH, REPORT SECTION, SKIP, NEED, PAGE and the PRINT
// statement's own parts.
#include "compiler/report.h"

#include <cstring>
#include <string>

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/expr.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/on_error.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/units.h"
#include "compiler/words.h"

namespace quo {

namespace {

using R = report_record;
namespace F = report_flag;

const char* text_at(uint32_t offset) { return reinterpret_cast<const char*>(code_at(offset)); }

// The next token is read and handed back unless it is the word, so LENGTH IS 60 and LENGTH 60
// compile alike.
void optional_word(uint32_t word)
{
    if (get_token() != word)
        push_back_token();
}

// "ON name" after the word ON: the report record, or 0 after message 117.
uint32_t report_after_on()
{
    if (get_token() != tok_name) {
        error_by_number(117);
        return 0;
    }
    // The name need not be defined yet: find_report makes an undefined record for it, which a
    // later REPORT with that NAME fills.
    return find_report(lexer().token_text);
}

// An optional ON name; 0 when there is none.
uint32_t optional_report()
{
    if (get_token() != words().on) {
        push_back_token();
        return 0;
    }
    return report_after_on();
}

// A text expression of a clause into the work record (message 8 when it is
// numeric).
void report_expr_clause(uint8_t* work, int place)
{
    uint32_t chain = 0;
    if (compile_chain(chain, false))
        return;
    // expr() describes the expression compiled last, so this test has to follow compile_chain
    // directly. After either failure the place stays as it was.
    if (expr().sum.numeric()) {
        error_by_number(8);
        return;
    }
    set_u24(work, place, chain);
}

// A numeric operand of a clause; a literal 0 stands for no limit when
// zero_is_no_limit.
void report_number_clause(uint8_t* work, int place, int32_t limit, bool zero_is_no_limit)
{
    optional_word(words().is);
    uint32_t operand = 0;
    if (compile_num_operand(operand, limit))
        return;
    // In the record 0 means that the clause was not given, which is how the duplicate test in
    // compile_report_definition reads it. LENGTH 0 therefore needs a nonzero value of its own.
    if (zero_is_no_limit && operand == 0)
        operand = report_no_limit;
    set_u24(work, place, operand);
}

// The LENGTH and DEPTH literals: a depth cannot pass the length.
void check_depth(const uint8_t* work)
{
    uint32_t length = u24_at(work, R::length), depth = u24_at(work, R::depth);
    // Only two literal numbers can be compared here; a missing clause, no limit or an expression
    // is passed over. The check runs after LENGTH and after DEPTH, so their order does not matter:
    // LENGTH 60 DEPTH 66 gives message 98 either way.
    auto plain = [](uint32_t v) { return v != 0 && v != report_no_limit && !(v & operand_expr_bit); };
    if (plain(length) && plain(depth) && depth > length)
        error_by_number(98);
}

// A unit named by HEADER or FOOTER.
void report_unit_clause(uint8_t* work, int place)
{
    optional_word(words().is);
    if (get_token() != tok_name) {
        error_by_number(39);
        skip_to_clause();
        return;
    }
    set_u24(work, place, declare_unit(lexer().token_text, false));
}

// The flags of the REPORT statement and the flags each cannot meet.
struct report_flag_clause {
    // A member pointer rather than a code, because the table is static while the codes are read
    // from words() at the time of use.
    uint32_t word_codes::*word;
    uint16_t flag;
    uint16_t incompatible;
};

// A row that lists its own flag refuses a repeated clause, while spool_only and to_screen may be
// repeated. Pairs that exclude each other are entered on both sides, so either order of the
// clauses is caught; for file and direct the other side is the set_flag call in
// compile_report_definition.
const report_flag_clause flag_clauses[] = {
    {&word_codes::no_xml, F::no_xml, F::no_xml | F::full_xml},
    {&word_codes::spool_only, F::spool_only, F::to_screen},
    {&word_codes::full_xml, F::full_xml, F::full_page | F::full_xml | F::no_xml},
    {&word_codes::full_page, F::full_page, F::full_page | F::full_xml},
    {&word_codes::to_screen, F::to_screen, F::spool_only | F::file | F::direct},
};

void set_flag(uint8_t* work, uint16_t flag, uint16_t incompatible)
{
    uint16_t flags = u16_at(work, R::flags);
    if (flags & incompatible)
        error_by_number(41);
    // The flag is set even after message 41, so later clauses are checked against it too.
    set_u16(work, R::flags, flags | flag);
}

// The line count of SKIP and NEED (limit 999, a literal 0 refused) into the
// op; -1 when it could not be compiled (the statement is skipped).
int report_count_operand(uint32_t op, int place)
{
    uint32_t count = 0;
    int literal = 0;
    double value = 0;
    if (compile_operand24(count, 999, literal, value)) {
        skip_statement();
        return -1;
    }
    // Only a literal can be refused here, since the value of an expression is not known yet. The 0
    // is still stored after the message and the statement goes on.
    if (literal && count == 0)
        error_by_number(10);
    set_u24(code_at(op), place, count);
    return 0;
}

// The optional word LINE, LINES or ROW after a count.
void optional_line_word()
{
    uint32_t t = get_token();
    if (t != words().line && t != words().row)
        push_back_token();
}

void compile_report_finish(uint32_t word)
{
    emit_debug_op(word);
    uint32_t op = emit_op(op_report_finish);
    if (get_token() != words().on) {
        push_back_token();
        return;
    }
    if (get_token() != tok_name) {
        error_by_number(117);
        skip_statement();
        return;
    }
    set_u24(code_at(op), op_args::report_finish::report, find_report(lexer().token_text));
}

void compile_report_definition(uint32_t word)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    program_state& ps = program();
    ps.report_defined = true;
    emit_debug_op(word);
    uint32_t op = emit_op(op_report);
    // Clauses are collected in this zeroed work record and copied into the code area at the end,
    // because NAME may come after other clauses and only then is it known which record the report
    // belongs in.
    uint8_t work[R::size] = {};
    uint32_t named = 0;
    bool name_given = false;

    uint32_t t = get_token();
    push_back_token();
    // A word that opens neither a clause nor a statement starts the title, so REPORT "Stock"
    // LENGTH 60 needs no TITLE word. A TITLE clause after it then counts as a duplicate.
    if (!is_clause_word(t) && !is_statement_word(t))
        report_expr_clause(work, R::title);

    while (!is_statement_word(t = get_token())) {
        // A clause counts as given when its place is nonzero. After message 41 the repeated clause
        // is compiled all the same, and its value replaces the first.
        auto filled = [&](int place) {
            if (u24_at(work, place))
                error_by_number(41);
        };
        if (t == w.title) {
            filled(R::title);
            optional_word(w.is);
            report_expr_clause(work, R::title);
        } else if (t == w.name) {
            if (name_given)
                error_by_number(41);
            optional_word(w.is);
            if (get_token() != tok_name) {
                error_by_number(39);
                skip_to_clause();
                continue;
            }
            char name[lex_token_size];
            // Copied because token_text holds just the current token and the name is still needed
            // after classify_name.
            std::strcpy(name, lex.token_text);
            if (classify_name(name) != 0) {
                error_by_number(39);
                continue;
            }
            name_given = true;
            named = find_report(name);
            // A record made by an earlier ON name, or made just now, still carries the undefined
            // flag. Where it is gone, a previous REPORT has already filled the record and the name
            // is being defined twice.
            if (!(u16_at(code_at(named), R::flags) & F::undefined))
                error_by_number(116);
        } else if (t == w.form) {
            filled(R::form);
            optional_word(w.type);
            optional_word(w.is);
            report_expr_clause(work, R::form);
        } else if (t == w.header) {
            filled(R::header_unit);
            report_unit_clause(work, R::header_unit);
        } else if (t == w.footer) {
            filled(R::footer_unit);
            report_unit_clause(work, R::footer_unit);
        } else if (t == w.length || t == w.depth) {
            int place = t == w.length ? R::length : R::depth;
            filled(place);
            report_number_clause(work, place, 999, true);
            optional_word(w.line);
            check_depth(work);
        } else if (t == w.width || t == w.margin) {
            int place = t == w.width ? R::width : R::margin;
            filled(place);
            report_number_clause(work, place, 300, false);
            if (get_token() != w.col)
                push_back_token();
        } else if (t == w.default_) {
            uint32_t what = get_token();
            if (what == w.font) {
                filled(R::default_font);
                report_number_clause(work, R::default_font, 15, false);
            } else if (what == w.pitch || what == w.point) {
                int place = what == w.pitch ? R::default_pitch : R::default_point;
                filled(place);
                report_number_clause(work, place, -2, false);
            } else {
                error_by_number(0);
                skip_to_clause();
            }
        } else if (t == w.file || t == w.direct) {
            const bool file = t == w.file;
            // FILE and DIRECT share one place for their expression, and the flag tells which was
            // given. The duplicate test is therefore made on the flags and not with filled.
            set_flag(work, file ? F::file : F::direct, F::file | F::direct | F::to_screen);
            optional_word(file ? w.is : w.to);
            report_expr_clause(work, R::file);
        } else if (t == w.colour || t == w.color) {
            if (u24_at(work, R::colour_fg))
                error_by_number(41);
            uint32_t fg = 0, bg = 0;
            if (compile_colour_clause(fg, &bg, false, false) < 0)
                return;
            set_u24(work, R::colour_fg, fg);
            set_u24(work, R::colour_bg, bg);
        } else if (t == w.no_message) {
            set_u16(code_at(op), op_args::report::no_message, 1);
        } else if (t == w.on) {
            compile_on_error(op, true, 0);
        } else {
            bool done = false;
            for (const report_flag_clause& c : flag_clauses) {
                if (t == w.*c.word) {
                    set_flag(work, c.flag, c.incompatible);
                    done = true;
                }
            }
            if (!done) {
                // An unknown word costs only its own clause, as reading resumes at the next one.
                error_by_number(5);
                skip_to_clause();
            }
        }
    }

    uint8_t* header = code_at(0);
    // Numbers count from 0 in the order of definition: the first report gets 0 and leaves the
    // count at 1.
    set_u16(work, R::number, u16_at(header, op_table_header::report_count));
    set_u16(header, op_table_header::report_count, u16_at(header, op_table_header::report_count) + 1);
    const uint16_t flags = u16_at(work, R::flags);
    uint32_t record = named;
    if (!name_given) {
        record = find_report(nullptr);
    } else {
        // PRINT statements that came before this definition left their largest row and column in
        // the undefined record. If one of them printed in column 90 and this statement says WIDTH
        // 80, warning 125 is given.
        const uint8_t* old = code_at(record);
        auto plain = [](uint32_t v) { return v & ~operand_expr_bit; };
        uint32_t old_length = u24_at(old, R::length), old_width = u24_at(old, R::width);
        if ((old_length && plain(u24_at(work, R::length)) < plain(old_length)) ||
            (old_width && plain(u24_at(work, R::width)) < plain(old_width)))
            warning_by_number(125);
        // A length in the old record means that an earlier PRINT gave a row, which only a
        // FULL-PAGE report accepts.
        if (old_length && !(flags & F::full_page))
            error_by_number(127);
    }
    set_u24(code_at(op), op_args::report::record, record);
    // work began as zeros, so without these six bytes the copy of the whole record would wipe the
    // name by which find_report finds it.
    std::memcpy(work + R::name, code_at(record) + R::name, 6);
    // The copy is also what defines the report: the flags in work do not contain the undefined
    // flag, so it disappears from the record here and check_reports_defined passes over it.
    std::memcpy(code_at(record), work, R::size);
    if (flags & F::full_page) {
        if (!u24_at(work, R::length) || !u24_at(work, R::width))
            comp_error("FULL-PAGE REPORT requires WIDTH and LENGTH", "");
        if (!name_given)
            comp_error("FULL-PAGE only valid for named reports", "");
    }
}

}  // namespace

// Names are compared in their first 30 characters and kept cut to that length, so longer names
// that differ only after that mean the same report. A null or empty name skips the search and
// makes a new record each time. A new record with a name is marked undefined until a REPORT fills
// it.
uint32_t find_report(const char* name)
{
    uint8_t* header = code_at(0);
    if (name && *name) {
        for (uint32_t r = u24_at(header, op_table_header::first_report); r; r = u24_at(code_at(r), R::next)) {
            uint32_t text = u24_at(code_at(r), R::name);
            if (text && std::strncmp(text_at(text), name, 30) == 0)
                return r;
        }
    }
    uint32_t record = alloc_code(R::size);
    if (name && *name) {
        std::string kept(name, strnlen(name, 30));
        uint32_t text = save_string(kept.c_str());
        set_u24(code_at(record), R::name, text);
        set_u16(code_at(record), R::flags, F::undefined);
    }
    header = code_at(0);
    // The new record goes to the head of the list. Its link has to be set before the head is
    // overwritten, or the older reports would be lost.
    set_u24(code_at(record), R::next, u24_at(header, op_table_header::first_report));
    set_u24(header, op_table_header::first_report, record);
    return record;
}

void compile_report()
{
    const word_codes& w = words();
    const uint32_t word = lexer().token_code;
    accept_token();
    uint32_t t = get_token();
    if (t == w.finish) {
        compile_report_finish(word);
    } else if (t == w.section) {
        compile_report_section();
    } else {
        push_back_token();
        compile_report_definition(word);
    }
}

void compile_report_section()
{
    const word_codes& w = words();
    program().report_used = true;
    emit_debug_op(w.report);
    uint32_t op = emit_op(op_report_section);
    uint32_t t = get_token();
    if (t == w.finish) {
        // REPORT SECTION FINISH gets no section record: only the op is emitted, with its report
        // when ON follows.
        if (get_token() != w.on) {
            push_back_token();
            return;
        }
        if (get_token() != tok_name) {
            error_by_number(117);
            skip_statement();
            return;
        }
        set_u24(code_at(op), op_args::report_section::report, find_report(lexer().token_text));
        return;
    }
    push_back_token();
    using S = report_section_record;
    uint32_t section = alloc_code(S::size);
    set_u24(code_at(op), op_args::report_section::section, section);
    optional_word(w.is);
    uint32_t name = 0;
    if (compile_chain(name, false)) {
        skip_statement();
        return;
    }
    // Message 51 does not end the statement, so the remaining clauses are still checked.
    if (expr().sum.numeric())
        error_by_number(51);
    set_u24(code_at(section), S::name, name);
    bool seen_on = false, seen_scale = false, seen_colour = false;
    uint16_t flags = 0;
    while (!is_statement_word(t = get_token())) {
        if (t == w.style_class) {
            if (flags & S::flag_style_class)
                error_by_number(41);
            flags |= S::flag_style_class;
            optional_word(w.is);
            uint32_t chain = 0;
            if (compile_chain(chain, false))
                return;
            if (expr().sum.numeric())
                error_by_number(51);
            set_u24(code_at(section), S::style_class, chain);
        } else if (t == w.on) {
            if (seen_on)
                error_by_number(41);
            seen_on = true;
            if (get_token() != tok_name) {
                error_by_number(117);
                continue;
            }
            uint32_t report = find_report(lexer().token_text);
            set_u24(code_at(op), op_args::report_section::report, report);
            // An undefined report has no full_xml flag yet, so a report named here has to be
            // defined earlier in the source than its sections.
            if (!(u16_at(code_at(report), R::flags) & F::full_xml))
                comp_error("Report must be FULL-XML", lexer().token_text);
        } else if (t == w.scale) {
            if (seen_scale)
                error_by_number(41);
            seen_scale = true;
            optional_word(w.is);
            uint32_t scale = 0;
            if (compile_num_operand(scale, -2) == 0)
                set_u24(code_at(section), S::scale, scale);
        } else if (t == w.can_hide || t == w.hidden) {
            // One test covers both a repeated word and the two words together, as they exclude
            // each other.
            if (flags & (S::flag_hidden | S::flag_can_hide))
                error_by_number(41);
            flags |= t == w.hidden ? S::flag_hidden : S::flag_can_hide;
        } else if (t == w.colour || t == w.color) {
            if (seen_colour)
                error_by_number(41);
            seen_colour = true;
            if (colour_into_record(section, S::colour_fg, S::colour_bg, false) < 0)
                return;
        } else {
            error_by_number(0);
            skip_statement();
            return;
        }
    }
    set_u16(code_at(section), S::flags, flags);
}

void compile_skip()
{
    const word_codes& w = words();
    program().report_used = true;
    accept_token();
    emit_debug_op(w.skip);
    uint32_t op = emit_op(op_skip);
    uint32_t t = get_token();
    const bool to_line = t == w.to;
    if (to_line) {
        set_u16(code_at(op), op_args::skip::to_line, 1);
        t = get_token();
        if (t != w.line && t != w.row)
            push_back_token();
        t = get_token();
    }
    push_back_token();
    bool counted = false;
    if (t != w.on && !is_statement_word(t)) {
        if (report_count_operand(op, op_args::skip::count))
            return;
        counted = true;
        // With TO the word LINE stands before the count, so it is looked for afterwards only in
        // the plain form, as in SKIP 3 LINES.
        if (!to_line)
            optional_line_word();
    }
    // A plain SKIP without a count means one line, but SKIP TO has no such default and gives
    // message 9.
    if (!counted) {
        if (to_line) {
            error_by_number(9);
            skip_statement();
            return;
        }
        set_u24(code_at(op), op_args::skip::count, 1);
    }
    set_u24(code_at(op), op_args::skip::report, optional_report());
}

void compile_need()
{
    const word_codes& w = words();
    program().report_used = true;
    accept_token();
    emit_debug_op(w.need);
    uint32_t op = emit_op(op_need);
    // NEED has no default count, so unlike SKIP it compiles the operand without looking at the
    // next word first.
    if (report_count_operand(op, op_args::need::count))
        return;
    optional_line_word();
    set_u24(code_at(op), op_args::need::report, optional_report());
}

void compile_page()
{
    const word_codes& w = words();
    program().report_used = true;
    accept_token();
    emit_debug_op(w.page);
    uint32_t op = emit_op(op_page);
    uint16_t flags = 0;
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        if (t == w.no_footer) {
            flags |= page_no_footer;
        } else if (t == w.no_header) {
            flags |= page_no_header;
        } else if (t == w.on) {
            set_u24(code_at(op), op_args::page::report, report_after_on());
        } else {
            error_by_number(5);
            skip_statement();
            break;
        }
    }
    // Reached after message 5 as well, so the flags read up to the unknown word are still stored.
    set_u16(code_at(op), op_args::page::flags, flags);
}

void finish_print_statement(const display_statement_state& st)
{
    using D = display_record;
    uint32_t last_item = u24_at(code_at(st.last_print), op_args::print_line::item);
    // Only the last item ends the line, so the mark is set once the whole statement has been
    // compiled.
    if (st.new_line)
        set_u16(code_at(last_item), D::attributes, u16_at(code_at(last_item), D::attributes) | D::attr_end_line);
    // The report and the section belong to the whole statement, so they are filled in afterwards,
    // op by op, from its first print op to the end of the chain.
    for (uint32_t op = st.first_print; op; op = u24_at(code_at(op), op_record::next)) {
        const int opcode = code_at(op)[op_record::opcode];
        if (opcode == op_statement)
            continue;
        if (opcode != op_print_line) {
            if (st.section_given)
                comp_error("Internal error (2) for PRINT SECTION", "");
            continue;
        }
        if (st.report_given)
            set_u24(code_at(op), op_args::print_line::report, st.report);
        if (st.section_given) {
            uint32_t item = u24_at(code_at(op), op_args::print_line::item);
            // The section place is written only in an item marked attr_long; another item gets the
            // error and is left unchanged.
            if (!(u16_at(code_at(item), D::attributes) & D::attr_long))
                comp_error("Internal error (1) for PRINT SECTION", "");
            else
                set_u24(code_at(item), D::section, st.section);
        }
    }
    // The bounds, by the report of the statement's last item.
    const uint32_t report = u24_at(code_at(st.last_print), op_args::print_line::report);
    // The report is read after the loop above, because the loop may have just filled it in.
    // Without one there are no bounds to check, and a row is refused with message 126.
    if (!report) {
        if (st.any_row)
            error_by_number(126);
        return;
    }
    uint8_t* rec = code_at(report);
    const uint16_t flags = u16_at(rec, R::flags);
    const uint32_t length = u24_at(rec, R::length), width = u24_at(rec, R::width);
    if (flags & F::undefined) {
        // The real bounds are unknown until the report is defined, so its record keeps the largest
        // values instead: prints in columns 40 and 72 leave a width of 72, which
        // compile_report_definition later compares with its WIDTH.
        if (static_cast<uint32_t>(st.largest_row) > length)
            set_u24(rec, R::length, static_cast<uint32_t>(st.largest_row));
        if (static_cast<uint32_t>(st.largest_column) > width)
            set_u24(rec, R::width, static_cast<uint32_t>(st.largest_column));
        return;
    }
    if (st.any_row && !(flags & F::full_page)) {
        error_by_number(126);
        return;
    }
    // A length of 0 was not given and an expression is not known at compile time, so neither is
    // checked. Row 70 against LENGTH 66 gives warning 124, and the return keeps the column test
    // from giving it a second time.
    if (length && !(length & operand_expr_bit) && static_cast<uint32_t>(st.largest_row) > length) {
        warning_by_number(124);
        return;
    }
    if (width && !(width & operand_expr_bit) && static_cast<uint32_t>(st.largest_column) > width)
        warning_by_number(124);
}

void check_reports_defined()
{
    // Belongs after the last statement, since a report may be used before its REPORT is compiled.
    // The message can rely on a name because find_report sets the undefined flag only on records
    // that have one.
    for (uint32_t r = u24_at(code_at(0), op_table_header::first_report); r; r = u24_at(code_at(r), R::next))
        if (u16_at(code_at(r), R::flags) & F::undefined)
            comp_error("REPORT referenced but not defined", text_at(u24_at(code_at(r), R::name)));
}

}  // namespace quo

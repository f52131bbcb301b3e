// DISPLAY and PRINT items, the COLOUR clause, screen positions, BOX,
// BOX-CHARACTER, DISPLAY BITMAP, CLEAR, REFRESH, MESSAGE, ABORT and
// ACKNOWLEDGE.
#include "compiler/display.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/optable/optable.h"
#include "base/values/storage.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "compiler/neighbours.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/report.h"
#include "compiler/words.h"

namespace quo {

namespace {

using D = display_record;

// Gathers what the items of one DISPLAY or PRINT share: report, section, positions reached, first
// and last print op. compile_display_print resets it at the start of the item list, and the values
// stay readable through display_statement() until the next one.
display_statement_state g_statement;

// A REFRESH of a field that the unit had not accepted yet.
struct pending_refresh {
    // Filled by compile_refresh when the field's ACCEPT isn't found yet; resolve_refresh_fields
    // later patches the op.
    uint32_t field;
    uint32_t subscript;
    // The place of the REFRESH op in the code, whose accept operand is still to be filled in.
    uint32_t op;
    // Kept for the error message, since the lexer has moved on by the time the entry is resolved.
    std::string name;
};
// Belongs to the unit being compiled, so it has to be emptied by resolve_refresh_fields or
// free_refresh_list before another unit adds to it.
std::vector<pending_refresh> g_refresh;

// Reads a 16-bit header field of the current unit, given its offset. Without a current unit the
// result is 0, so each flag test built on it answers false.
uint16_t unit_word(int field)
{
    uint32_t unit = program().current_unit;
    return unit ? u16_at(code_at(unit), field) : 0;
}

int unit_kind() { return unit_word(proc_header::unit_flags) & proc_header::kind_mask; }
bool data_grid_unit() { return unit_word(proc_header::screen_flags) & proc_header::screen_data_grid; }
bool review_unit() { return unit_word(proc_header::screen_flags) & proc_header::screen_review; }
// True in the DETAIL section and in whatever follows it; detail_section is the narrower test.
bool detail_or_after() { return program().section != section_before; }
bool detail_section() { return program().section == section_detail; }

// Like unit_word, for 24-bit operands: 0 means either that there is no unit or that the operand
// isn't set, and callers treat the two alike.
uint32_t unit_operand(int field)
{
    uint32_t unit = program().current_unit;
    return unit ? u24_at(code_at(unit), field) : 0;
}

// A literal operand other than 0.
bool literal_set(uint32_t operand) { return operand != 0 && !(operand & operand_expr_bit); }

void optional_is() { skip_optional(words().is); }

// The type word of a value as the display and message records keep it: a
// lone field's own, 0 for a text, else a number with one digit more.
uint16_t value_type_word(uint32_t chain, const expr_summary& sum)
{
    // A lone field keeps its declared type word, so its display width follows the declaration and
    // not the expression's summary.
    if (lone_op(chain, op_push_field))
        return u16_at(code_at(chain), op_args::push_field::type_word);
    if (!sum.numeric())
        return 0;
    // The extra digit is given up where digits and decimals would pass 18 together: 17 digits with
    // 2 decimals become 16.
    int digits = std::min(sum.digits + 1, 18 - sum.decimals);
    // Digits go in from bit 5 upward with the decimals below them. A sum of 6 digits and 2
    // decimals gets 7 digits: 7 << 5 is 224, plus 2 is 226, and with 0x4400 the word is 0x44E2.
    return static_cast<uint16_t>((digits << 5) | sum.decimals | 0x4400);
}

// The value expression of an item or message part; its summary in sum.
// -1 when it could not be compiled.
int compile_value(uint32_t& chain, expr_summary& sum)
{
    // Gives the value an expression level of its own. The first op and the summary must be read
    // before the pop, and the pop is done on failure too, so that the levels stay balanced.
    push_expr_level();
    int bad = compile_expression();
    if (!bad)
        bad = finish_expression();
    chain = current_level().first_op;
    sum = expr().sum;
    pop_expr_level();
    if (bad)
        return -1;
    // Mixed operands are reported, but the chain is complete, so the item goes on and its clauses
    // are still checked.
    if (sum.alpha() && sum.numeric())
        error_by_number(23);
    // The summary's decimals mean nothing for these two kinds and would otherwise end up in the
    // type word.
    if (sum.kind == 'D' || sum.kind == 'T')
        sum.decimals = 0;
    return 0;
}

char value_kind(uint32_t chain, const expr_summary& sum)
{
    // The order of the tests matters: a lone field's own letter wins, then a special kind of the
    // expression, and plain values end as 'N' or 'A'.
    if (lone_op(chain, op_push_field)) {
        char letter = static_cast<char>(code_at(u24_at(code_at(chain), op_args::push_field::field))[op_field::type_letter]);
        if (letter)
            return letter;
    }
    if (sum.kind != 'N' && sum.kind != 0)
        return static_cast<char>(sum.kind);
    return sum.numeric() ? 'N' : 'A';
}

// The title a dictionary gives a field as its column heading (documentation
// type 4, line 0), "" when none.
std::string dict_column_title(uint32_t field)
{
    // Looks the field up by its origin and dictionary number as held in its compiled record.
    const uint8_t* rec = code_at(field);
    return dict_field_doc(s16_at(rec, op_field::origin), u16_at(rec, op_field::dict_id), 4, 0);
}

// A literal number token that must be a whole number within a range.
bool whole_number_token(int low, int high, int& value)
{
    // The current token must already be a number. The comparison with its integer cast refuses a
    // fraction such as 2.5, and on refusal value is left as the caller set it.
    const lexer_state& lex = lexer();
    if (lex.value != static_cast<int>(lex.value) || lex.value < low || lex.value > high)
        return false;
    value = static_cast<int>(lex.value);
    return true;
}

// TITLE and COLUMN-TITLE of a DISPLAY item.
struct title_state {
    // Set once a title text has been stored. Either flag also stops the automatic data-grid title
    // at the end of compile_display_item.
    bool seen = false;
    bool none = false;  // NO-TITLE
};

// Accepts a position alone, a text alone, or a text followed by a position. It returns -1 when an
// operand can't be compiled; a misplaced or repeated title is reported and 0 returned, so the
// remaining clauses are still read.
int title_clause(uint8_t* rec, uint32_t word, title_state& ts)
{
    const word_codes& w = words();
    // The caller sets the same bit in its own attr after a good return, because it later rewrites
    // the record's attributes from that variable.
    set_u16(rec, D::attributes, u16_at(rec, D::attributes) | D::attr_long);
    if (get_token() == w.at_sign)
        return compile_coordinates(rec + D::title_row, true);
    push_back_token();
    optional_is();
    // A zero-length allocation marks the present end of the code, so setbss can take back the
    // title's ops if the text is dropped.
    uint32_t mark = alloc_code(0);
    uint32_t chain = 0;
    if (compile_chain(chain, false))
        return -1;
    // Reported without storing the text; titles.seen stays false.
    if (expr().sum.numeric()) {
        error_by_number(51);
        return 0;
    }
    bool keep = true;
    // COLUMN-TITLE has an effect only in a data grid, in its DETAIL section or later. Elsewhere
    // the text is still compiled, to get past its tokens, and then discarded.
    if (word == w.column_title && !(detail_or_after() && data_grid_unit())) {
        comp_warning("Clause ignored", lexer().token_text);
        keep = false;
    } else if (ts.none) {
        keep = false;
    } else if (ts.seen) {
        error_by_number(41);
        keep = false;
    }
    // The three refusals share this step; the code taken by the unwanted text is released.
    if (!keep) {
        setbss(mark);
    } else {
        // A plain literal is turned into a text item; anything longer stays a chain of ops. The
        // record holds the first op's place in both cases.
        if (lone_op(chain, op_push_literal))
            op_to_text_item(chain, 'D');
        set_u24(rec, D::title, chain);
        ts.seen = true;
    }
    // Read even when the text was dropped, so that its tokens aren't taken for the start of
    // another clause.
    if (get_token() == w.at_sign)
        return compile_coordinates(rec + D::title_row, true);
    push_back_token();
    return 0;
}

// PRINT items take the report of the statement's ON clause; DISPLAY
// items have none.
bool takes_report_clause(int opcode) { return opcode == op_print_line; }

}  // namespace

display_statement_state& display_statement() { return g_statement; }

// Reads a foreground and an optional "ON background". It returns 0 when done, -1 when it gives up,
// and 1 when ON turned out to introduce a key word, which is pushed back for the caller to read.
int compile_colour_clause(uint32_t& fg, uint32_t* bg, bool same_allowed, bool key_words_allowed)
{
    const word_codes& w = words();
    optional_is();
    int literal = 0;
    double value = 0;
    // Compiles one colour operand. The literal flag goes back to the caller because colours can be
    // compared at compile time only if both are literals.
    auto colour = [&](uint32_t& out, int& lit) {
        if (compile_operand24(out, 0, lit, value))
            return -1;
        // Literal 0 passes; any other literal must have bit 0x8000. An operand that isn't a
        // literal goes unchecked. The error is reported but the operand is kept.
        if (lit && out != 0 && !(out & 0x8000))
            comp_error("Not a valid color", lexer().token_text);
        return 0;
    };
    if (colour(fg, literal))
        return -1;
    if (get_token() != w.on) {
        push_back_token();
        return 0;
    }
    // Looks one word past ON, as ON can open either a background colour or a key clause.
    uint32_t t = get_token();
    if (key_words_allowed && (t == w.down_arrow || t == w.error || t == w.help_key || t == w.index ||
                              t == w.left_arrow || t == w.right_arrow || t == w.up_arrow)) {
        push_back_token();
        return 1;
    }
    push_back_token();
    // A null bg means the caller has nowhere to put a background, so the rest of the statement is
    // given up.
    if (!bg) {
        comp_error("Background color not allowed", lexer().token_text);
        skip_statement();
        return -1;
    }
    int bg_literal = 0;
    if (colour(*bg, bg_literal))
        return -1;
    // Equal operands are refused only when both are literals, and only for callers that don't
    // allow equal colours. Display items don't; compile_box does.
    if (!same_allowed && literal && bg_literal && fg == *bg)
        comp_error("Foreground/Background colors are the same", lexer().token_text);
    return 0;
}

// Stores both operands at the given offsets of a record in the code area. It returns 1 if there is
// a background other than 0, 0 if there isn't, and -1 if the clause failed, in which case the
// record is untouched.
int colour_into_record(uint32_t record, int fg_place, int bg_place, bool same_allowed)
{
    // Starting at 0 makes a missing background come out as 0 in the record.
    uint32_t fg = 0, bg = 0;
    if (compile_colour_clause(fg, &bg, same_allowed, false) < 0)
        return -1;
    set_u24(code_at(record), fg_place, fg);
    set_u24(code_at(record), bg_place, bg);
    return bg ? 1 : 0;
}

// Builds a picture from the type word and returns the place of the saved string. With 5 digits and
// 2 decimals, BLANK-WHEN-ZERO gives "zzzzz.zz"; BLANK-DECIMALS-WHEN-ZERO alone gives "zzzz9t99",
// or "-----9t99" if the type is signed.
uint32_t blank_zero_picture(uint16_t type_word, bool blank_when_zero, bool blank_decimals)
{
    const bool is_signed = type_word & tw_signed;
    const int digits = type_digits(type_word);
    const int decimals = type_decimals(type_word);
    std::string pic;
    if (is_signed)
        pic += '-';
    // Stops one digit short, since the last whole digit is chosen separately below. Signed types
    // repeat the minus here so that the sign can float.
    for (int i = 0; i + 1 < digits; ++i)
        pic += is_signed ? '-' : 'z';
    // A type with no whole digits gets no digit before the point.
    if (digits > 0)
        pic += blank_when_zero ? 'z' : '9';
    if (decimals) {
        pic += blank_decimals ? 't' : '.';
        pic.append(static_cast<size_t>(decimals), blank_when_zero ? 'z' : '9');
    }
    return save_string(pic.c_str());
}

// Compiles a column and stores it in a position. Mode -1 is a screen column checked against the
// unit's window, 0 is PRINT's COL with a limit of 300, and 1 is the column of a PRINT "@" with a
// limit of 255. It returns -1 if no usable operand was found; a range error is reported but
// returns 0.
int column_operand(uint8_t* position, int mode)
{
    uint32_t operand = 0;
    int literal = 0;
    double value = 0;
    if (compile_operand24(operand, mode < 0 ? -2 : 0, literal, value))
        return -1;
    // A literal can come back in expression form. The screen mode allows that at the price of
    // option table version 7; the PRINT modes refuse it.
    if (literal && (operand & operand_expr_bit)) {
        if (mode >= 0) {
            error_by_number(10);
            return -1;
        }
        max_opt_ver(7);
    }
    set_u24(position, D::column, operand);
    // What isn't a plain literal has no value to check yet, so compilation accepts it here.
    if (!literal || (operand & operand_expr_bit))
        return 0;
    if (value < 1 || value > 300) {
        error_by_number(3);
        return 0;
    }
    if (mode == 0)
        return 0;
    uint32_t left = unit_operand(proc_header::window_col1);
    // The window can be checked only if its left column is a plain literal. Then a column outside
    // it brings a warning, not an error: in a window from 10 to 70, column 75 is reported and
    // still stored.
    if (mode < 0 && literal_set(left)) {
        // Columns in the DETAIL of a data grid aren't held to the window's edges.
        if (detail_section() && data_grid_unit())
            return 0;
        uint32_t right = unit_operand(proc_header::window_col2);
        if (value < left || (literal_set(right) && value > right))
            warning_by_number(3);
        return 0;
    }
    // Reached by mode 1, and by mode -1 when the window has no literal left column.
    if (value > 255)
        error_by_number(3);
    return 0;
}

// Reads "row, column" into a position whose row and column lie at the same offsets in item, title,
// box and area use. The in_window argument governs the row alone; the column is read in the window
// mode in either case.
int compile_coordinates(uint8_t* position, bool in_window)
{
    uint32_t row = 0;
    int literal = 0;
    double value = 0;
    if (compile_operand24(row, in_window ? -2 : 0, literal, value))
        return -1;
    if (literal && (row & operand_expr_bit))
        max_opt_ver(7);
    set_u24(position, D::row, row);
    if (literal && !(row & operand_expr_bit)) {
        // Past 255 is an error. Inside that range, a row outside the window's literal edges is
        // just a warning: with a window from row 5 to 20, row 3 is reported but kept.
        if (value < 1 || value > 255) {
            error_by_number(3);
        } else if (in_window) {
            uint32_t top = unit_operand(proc_header::window_row1);
            uint32_t bottom = unit_operand(proc_header::window_row2);
            if (literal_set(top) && (value < top || (literal_set(bottom) && value > bottom)))
                warning_by_number(3);
        }
    }
    return column_operand(position, -1);
}

// Checks an item's row against the repeating area of a REVIEW screen. It does nothing outside the
// DETAIL section or in other units.
void check_review_position(const uint8_t* position, bool may_start_area)
{
    if (!detail_section() || !review_unit())
        return;
    uint32_t unit = program().current_unit;
    uint32_t row = u24_at(position, D::row);
    // The area is worked out from row numbers at compile time, so a row known only at run time
    // can't be placed in it.
    if (row & operand_expr_bit) {
        error_by_number(111);
        return;
    }
    uint8_t* u = code_at(unit);
    uint16_t first = u16_at(u, proc_header::review_first_row);
    // The first item positioned in the DETAIL section fixes where the area begins; later items are
    // measured from that row.
    if (first == 0) {
        set_u16(u, proc_header::review_first_row, static_cast<int>(row));
        if (!may_start_area)
            error_by_number(142);
    } else {
        // A lines value of 0 counts as 1. With a first row of 5, 2 lines and 6 rows, the area is
        // rows 5 to 16: items belong on rows 5 and 6, the first occurrence, and rows 7 to 16 bring
        // error 67.
        uint32_t lines = std::max<uint16_t>(1, u16_at(u, proc_header::review_lines));
        uint32_t rows = u16_at(u, proc_header::review_rows);
        if (row >= first + lines && row < first + lines * rows)
            error_by_number(67);
        else if (!may_start_area)
            error_by_number(142);
    }
    // Warns about an item in column 1 or in the window's first column, where the currency
    // indicator goes. Data grids are exempt.
    uint32_t column = u24_at(position, D::column);
    if (!(column & operand_expr_bit) && !data_grid_unit() &&
        (column == 1 || column == unit_operand(proc_header::window_col1)))
        comp_warning("Currency indicator will be overwritten", "");
}

// Reads a position, a value and the clauses after it into rec, a zeroed buffer that the caller
// owns and saves afterwards. The item's own op is emitted by the caller. A result of -1 makes the
// caller give up the statement; many clause errors are just reported and parsing goes on.
int compile_display_item(uint8_t* rec, int opcode)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    display_statement_state& st = g_statement;
    const bool print = opcode == op_print_line;

    // A PRINT record is saved at one fixed size, so its long mark is set from the start; a DISPLAY
    // record gets it when a clause needs the longer form.
    uint16_t attr = print ? D::attr_long : 0;
    bool position = false;
    // "@" row, column (PRINT also COL n): before or after the value.
    auto position_clause = [&](uint32_t t) {
        // IN has a meaning only as "IN COL".
        if (t == w.in && get_token() != w.col) {
            error_by_number(0);
            skip_statement();
            return -1;
        }
        // One position per item, whether it stands before or after the value; the flag covers both
        // places.
        if (position)
            error_by_number(41);
        position = true;
        // COL gives a column with no row. In a DISPLAY it is reported, but the operand is still
        // read so that parsing stays in step.
        if (t != w.at_sign) {
            if (!print)
                error_by_number(5);
            return column_operand(rec, 0);
        }
        st.any_row = true;
        if (!print) {
            if (compile_coordinates(rec, true))
                return -1;
            check_review_position(rec, true);
            // From the DETAIL section on, rows are marked as relative, since the same item is
            // shown at more than one place.
            if (detail_or_after())
                attr |= D::attr_row_relative;
            return 0;
        }
        uint32_t row = 0;
        int literal = 0;
        double value = 0;
        if (compile_operand24(row, 999, literal, value))
            return -1;
        // A literal row of 0 is refused here because 0 in the record stands for no row given.
        if (literal && row == 0)
            error_by_number(3);
        set_u24(rec, D::row, row);
        return column_operand(rec, 1);
    };
    // A position may lead the item; any other token belongs to the value and is given back.
    uint32_t first = get_token();
    if (first == w.at_sign || first == w.col || first == w.in) {
        if (position_clause(first))
            return -1;
    } else {
        push_back_token();
    }

    uint32_t chain = 0;
    expr_summary sum;
    if (compile_value(chain, sum)) {
        skip_statement();
        return -1;
    }
    set_u24(rec, D::value, chain);
    uint16_t tw = value_type_word(chain, sum);
    const char kind = value_kind(chain, sum);
    // A lone field in a PRINT also gets its default drill-back. A lone text literal becomes a text
    // item, with the letter 'P' for print or 'D' for display.
    if (lone_op(chain, op_push_field)) {
        if (print)
            default_drill_back(u24_at(code_at(chain), op_args::push_field::field));
    } else if (!sum.numeric() && lone_op(chain, op_push_literal)) {
        op_to_text_item(chain, print ? 'P' : 'D');
    }
    rec[D::kind] = static_cast<uint8_t>(kind);
    set_u16(rec, D::type_word, tw);
    // The record has one byte for the width, so a width above 255 is stored as 0. A type word of
    // 0, a plain text, gives 0 as well.
    auto set_width = [&](uint16_t type_word) {
        int width = type_word ? fld_disp_width(type_word, kind, kind) : 0;
        rec[D::width] = static_cast<uint8_t>(width > 255 ? 0 : width);
    };
    set_width(tw);

    bool seen_pic = false, blank_zero = false, blank_decimals = false;
    bool seen_colour = false, seen_scale = false, seen_tag = false, seen_font = false;
    title_state titles;
    // Where neither BACKGROUND nor FOREGROUND is given, items in a DETAIL section, or in a unit
    // that is neither screen nor menu, count as foreground. The rest keep bg_default, which is
    // settled after the loop, once DATA is known.
    enum { bg_default, bg_foreground, bg_background } background =
        detail_section() || (unit_kind() != proc_header::kind_screen && unit_kind() != proc_header::kind_menu)
            ? bg_foreground
            : bg_default;
    // Reports error 41 when a clause doesn't fit and returns the test, so a caller can skip the
    // effect. Clauses with operands ignore the result and still read them.
    auto only = [&](bool allowed) {
        if (!allowed)
            error_by_number(41);
        return allowed;
    };
    // A repeated clause is reported, yet it is still parsed and its value replaces the earlier
    // one.
    auto once = [&](bool& seen) {
        if (seen)
            error_by_number(41);
        seen = true;
    };
    auto justify = [&](uint16_t code) { attr |= code; };

    while (true) {
        uint32_t t = get_token();
        if (is_statement_word(t))
            break;
        // The two-word form of NO-NEW-LINE. Unlike the one-word form, it ends the item's clause
        // list.
        if (t == w.no) {
            if (get_token() != w.new_line) {
                error_by_number(0);
                skip_statement();
                return -1;
            }
            if (only(print))
                st.new_line = false;
            break;
        }
        // A word that is no clause starts the next value in the list, so it is given back for the
        // loop in compile_display_print.
        if (!is_clause_word(t)) {
            push_back_token();
            break;
        }
        // Brings the record up to date first, because title_clause adds its bit to the attributes
        // stored there.
        set_u16(rec, D::attributes, attr);
        if (t == w.at_sign || t == w.col || t == w.in) {
            if (position_clause(t))
                return -1;
        } else if (t == w.pic || t == w.picture) {
            // A picture and the blank-when-zero clauses would fill the same place in the record,
            // so they exclude each other.
            if (seen_pic || blank_zero || blank_decimals)
                error_by_number(41);
            seen_pic = true;
            picture_clause pic;
            int r = parse_picture_clause(pic, true);
            // A result of 1 is a picture computed at run time: it is stored with the expression
            // bit, and the type test below can't be made for it.
            if (r == 1) {
                set_u24(rec, D::picture, pic.expression | operand_expr_bit);
            } else if (r == 0) {
                const bool pic_numeric = pic.type_word & tw_numeric;
                if (pic_numeric != bool(tw & tw_numeric))
                    error_by_number(46);
                // The picture's type replaces the value's even after error 46, and later steps,
                // such as the width bookkeeping, use the new one.
                tw = pic.type_word;
                set_u16(rec, D::type_word, tw);
                // An alphanumeric type word below 256 is itself the width. Numeric pictures store
                // 0 here and save the picture text instead.
                rec[D::width] = static_cast<uint8_t>(pic_numeric || tw >= 256 ? 0 : tw);
                if (pic_numeric)
                    set_u24(rec, D::picture, save_string(pic.text.c_str()));
            }
        } else if (t == w.blank_when_zero || t == w.blank_decimals_when_zero) {
            // Only noted here; blank_zero_picture builds the picture after the loop, when it is
            // known whether one or both clauses were given.
            bool& seen = t == w.blank_when_zero ? blank_zero : blank_decimals;
            if (seen || seen_pic)
                error_by_number(41);
            seen = true;
            if (!(tw & tw_numeric))
                error_by_number(86);
        } else if (t == w.colour || t == w.color) {
            once(seen_colour);
            attr |= D::attr_long;
            uint32_t fg = 0, bg = 0;
            if (compile_colour_clause(fg, &bg, false, false) < 0)
                return -1;
            set_u24(rec, D::colour_fg, fg);
            set_u24(rec, D::colour_bg, bg);
        } else if (t == w.scale) {
            once(seen_scale);
            attr |= D::attr_long;
            optional_is();
            uint32_t scale = 0;
            if (compile_num_operand(scale, -2))
                return -1;
            set_u24(rec, D::scale, scale);
        } else if (t == w.tag) {
            once(seen_tag);
            attr |= D::attr_long;
            optional_is();
            // TAG differs by statement: PRINT takes a text expression, while DISPLAY takes a
            // literal number that must fit the record's 16 bits.
            if (print) {
                uint32_t tag = 0;
                if (compile_chain(tag, false))
                    return -1;
                if (expr().sum.numeric())
                    error_by_number(51);
                set_u24(rec, D::print_tag, tag);
            } else {
                uint32_t tag = 0;
                int literal = 0;
                double value = 0;
                if (compile_operand24(tag, 65535, literal, value))
                    return -1;
                if (!literal || (tag & operand_expr_bit))
                    error_by_number(10);
                set_u16(rec, D::tag, static_cast<int>(tag & 0xFFFF));
            }
        } else if (t == w.title || t == w.column_title) {
            only(!print);
            if (title_clause(rec, t, titles))
                return -1;
            attr |= D::attr_long;
        } else if (t == w.no_title) {
            // Suppresses the dictionary's title, and also the text of a TITLE that comes later in
            // the item.
            only(!print);
            titles.none = true;
        } else if (t == w.font) {
            only(print);
            once(seen_font);
            attr |= D::attr_long;
            uint32_t n = get_token();
            if (n == w.is)
                n = get_token();
            int font = 0;
            if (n != tok_number)
                error_by_number(9);
            else if (!whole_number_token(1, 15, font))
                error_by_number(10);
            else if (print)  // a DISPLAY item's record has no font byte (error 41 above)
                rec[D::font] = static_cast<uint8_t>(font);
        } else if (t == w.section) {
            only(print);
            // The section is kept in the statement's state and not in the item's record, so a
            // second one is refused even if it comes from another item.
            if (st.section_given)
                error_by_number(41);
            optional_is();
            uint32_t section = 0;
            if (compile_chain(section, false))
                return -1;
            if (expr().sum.numeric())
                error_by_number(51);
            st.section = section;
            st.section_given = true;
        } else if (t == w.on) {
            only(takes_report_clause(opcode));
            // Like SECTION, the report belongs to the whole statement. Once either is given,
            // compile_display_print reports any further item.
            if (st.report_given)
                error_by_number(41);
            if (get_token() != tok_name) {
                error_by_number(117);
            } else {
                st.report = find_report(lex.token_text);
                st.report_given = true;
            }
        } else if (t == w.no_new_line) {
            if (only(print))
                st.new_line = false;
        } else if (t == w.point || t == w.pitch) {
            if (only(print))
                comp_error("Clause not implemented", lex.token_text);
            // Passes over the clause's operand, which would otherwise be read as the next value to
            // print.
            skip_to_clause();
        } else if (t == w.left) {
            justify(D::attr_left);
        } else if (t == w.right) {
            justify(D::attr_right);
        } else if (t == w.centre) {
            justify(D::attr_centre);
        } else if (t == w.right_coordinate) {
            only(!print);
            justify(D::attr_right_coordinate);
        } else if (t == w.centre_coordinate) {
            only(!print);
            justify(D::attr_centre_coordinate);
        } else if (t == w.bold) {
            attr |= D::attr_bold;
        } else if (t == w.italic) {
            attr |= D::attr_italic;
        } else if (t == w.underline) {
            attr |= D::attr_underline;
        } else if (t == w.inverse) {
            attr |= D::attr_inverse;
        } else if (t == w.dim) {
            attr |= D::attr_dim;
        } else if (t == w.fixed_width_font) {
            attr |= D::attr_fixed_font;
        } else if (t == w.bell) {
            attr |= D::attr_bell;
        } else if (t == w.blink) {
            if (only(!print))
                attr |= D::attr_blink;
        } else if (t == w.prompt) {
            // PROMPT on one side and DATA or SUNKEN on the other exclude each other. Each side
            // tests for the other, so the order in the source doesn't matter and the first one
            // given stays.
            if (only(!print) && only(!(attr & (D::attr_data | D::attr_sunken_part))))
                attr |= D::attr_prompt;
        } else if (t == w.data) {
            if (only(!print) && only(!(attr & D::attr_prompt)))
                attr |= D::attr_data;
        } else if (t == w.sunken) {
            if (only(!print) && only(!(attr & D::attr_prompt)))
                attr |= D::attr_sunken;
        } else if (t == w.static_) {
            if (only(print))
                attr |= D::attr_static;
        } else if (t == w.super_script) {
            if (only(print))
                attr |= D::attr_superscript;
        } else if (t == w.sub_script) {
            if (only(print))
                attr |= D::attr_subscript;
        } else if (t == w.background || t == w.foreground) {
            // The last of the two to be given wins; the attribute bit is set after the loop.
            if (only(!print))
                background = t == w.background ? bg_background : bg_foreground;
        } else {
            error_by_number(0);
            skip_statement();
            return -1;
        }
    }

    // The end of the item.
    if (blank_zero || blank_decimals)
        set_u24(rec, D::picture, blank_zero_picture(tw, blank_zero, blank_decimals));
    if (!print) {
        // Background is stored as the dim bit. It is set by BACKGROUND, or by default for an item
        // without DATA; in a DETAIL section the starting value is foreground, so no bit is added
        // there.
        if (background == bg_background || (background == bg_default && !(attr & D::attr_data)))
            attr |= D::attr_dim;
        // The first item of a DISPLAY must have a position. Later ones may do without, because
        // positioned is set just below.
        if (!st.positioned && !position)
            error_by_number(65);
    }
    st.positioned = true;
    set_u16(rec, D::attributes, attr);

    // Column and row bookkeeping for the report bounds of PRINT.
    uint32_t column = u24_at(rec, D::column);
    // A literal column restarts the count; without one, the item follows on from where the
    // previous item ended.
    if (column && !(column & operand_expr_bit))
        st.current_column = static_cast<int>(column);
    // The end of the item is its column plus its width: column 10 with width 8 gives 18. A text
    // has type word 0, so its length comes from the expression summary.
    int width = tw ? fld_disp_width(tw, kind, kind) : sum.length;
    st.current_column += width;
    st.largest_column = std::max(st.largest_column, st.current_column);
    uint32_t row = u24_at(rec, D::row);
    // A computed row can't be compared, so it just makes sure that at least one row counts as
    // used.
    if (row & operand_expr_bit) {
        if (st.largest_row == 0)
            st.largest_row = 1;
    } else if (static_cast<int>(row) > st.largest_row) {
        st.largest_row = static_cast<int>(row);
    }

    // An automatic column title from the dictionary for a field of a
    // data-grid row.
    if (!print && !titles.seen && !titles.none && detail_or_after() && data_grid_unit() &&
        lone_op(chain, op_push_field) && row && !(row & operand_expr_bit)) {
        // The title is taken from the dictionary only if the row lies in the review area: with
        // first row 5, 2 lines and 6 rows, that is rows 5 to 16.
        uint32_t unit = program().current_unit;
        uint32_t first = u16_at(code_at(unit), proc_header::review_first_row);
        uint32_t lines = std::max<uint16_t>(1, u16_at(code_at(unit), proc_header::review_lines));
        uint32_t rows = u16_at(code_at(unit), proc_header::review_rows);
        std::string text = dict_column_title(u24_at(code_at(chain), op_args::push_field::field));
        if (first <= row && row < first + lines * rows && !text.empty()) {
            // The literal is emitted in a level of its own, so that its op isn't linked into
            // another expression's chain.
            push_expr_level();
            uint32_t lit = emit_text_literal(text.c_str(), static_cast<int>(text.size()));
            pop_expr_level();
            op_to_text_item(lit, 'D');
            set_u24(rec, D::title, lit);
            // The long mark is needed, or the record would be saved at its short size as one
            // without a title.
            set_u16(rec, D::attributes, attr | D::attr_long);
        }
    }
    return 0;
}

// Handles both statements. BOX and BITMAP go to their own routines; otherwise each value in the
// list becomes one op with its own record, until a statement word ends the list.
void compile_display_print()
{
    const word_codes& w = words();
    program_state& ps = program();
    display_statement_state& st = g_statement;
    const uint32_t word = lexer().token_code;
    const bool print = word == w.print;
    const int opcode = print ? op_print_line : op_display_item;
    accept_token();
    if (print)
        ps.report_used = true;
    uint32_t t = get_token();
    if (t == w.box || t == w.bitmap) {
        if (print) {
            comp_warning("Statement not implemented", lexer().token_text);
            skip_statement();
        } else if (t == w.box) {
            compile_box();
        } else {
            compile_display_bitmap();
        }
        return;
    }
    push_back_token();
    // Reset here and not per item, as rows, columns and the report carry over from one item to the
    // next.
    st = display_statement_state{};

    while (!is_statement_word(t = get_token())) {
        push_back_token();
        if (print) {
            // ON and SECTION must come with the last item. The extra item is reported but still
            // compiled.
            if (st.report_given || st.section_given)
                comp_error("No further expressions can be printed", lexer().token_text);
            emit_debug_op(word);
            // The print op goes out before its item is parsed, so the ops of the item's
            // expressions come after it; its operand is filled in once the record is complete.
            uint32_t op = emit_op(op_print_line);
            if (!st.first_print)
                st.first_print = op;
            st.last_print = op;
            uint8_t rec[D::print_size] = {};
            int bad = compile_display_item(rec, opcode);
            // Saved before the failure test, so an op already emitted has a record to point at.
            set_u24(code_at(op), op_args::print_line::item, save_bytes(rec, D::print_size));
            if (bad)
                return;
        } else {
            // DISPLAY works the other way round from PRINT: the record is parsed first, because it
            // may turn out that no display op is wanted.
            uint8_t rec[D::long_size] = {};
            if (compile_display_item(rec, opcode))
                return;
            // In a data grid the item is first offered to accept_from_display; when that returns 0
            // it has dealt with the item, and no display op is emitted.
            if (data_grid_unit() && accept_from_display(rec) == 0)
                continue;
            emit_debug_op(word);
            uint32_t op = emit_op(op_display_item);
            // The short form leaves out the part that colours, titles, scale and tag need, which
            // is why those clauses set attr_long.
            uint32_t length = (u16_at(rec, D::attributes) & D::attr_long) ? D::long_size : D::short_size;
            set_u24(code_at(op), op_args::one_record::record, save_bytes(rec, length));
        }
    }
    // Finishes the statement as a whole once all its items are known. An empty PRINT, or one given
    // up earlier, doesn't get here with ops to finish.
    if (print && st.first_print)
        finish_print_statement(st);
}

// Serves both BOX and DISPLAY BOX. The record is allocated at once and filled as the clauses are
// read; the flags are collected and stored at the end.
void compile_box()
{
    const word_codes& w = words();
    uint32_t word = lexer().token_code;
    accept_token();
    // Makes the debug op carry BOX even if the current word is DISPLAY.
    emit_debug_op(word == w.display ? w.box : word);
    uint32_t op = emit_op(op_box);
    uint32_t box = alloc_code(box_record::size);
    set_u24(code_at(op), op_args::box::record, box);
    uint16_t flags = 0;
    bool corner = false, seen_colour = false, seen_title = false;
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        if (t == w.at_sign) {
            if (corner)
                error_by_number(41);
            corner = true;
            // Both corners are read into local buffers and copied together, so a failure at the
            // second doesn't leave the record with one corner.
            uint8_t first[6] = {}, second[6] = {};
            if (compile_coordinates(first, true))
                return;
            // The second token is read only if the first was TO, so the error quotes the word that
            // actually broke the pair.
            if (get_token() != w.to || get_token() != w.at_sign) {
                error_by_number(0);
                skip_statement();
                return;
            }
            if (compile_coordinates(second, true))
                return;
            std::memcpy(code_at(box) + box_record::row1, first, 6);
            std::memcpy(code_at(box) + box_record::row2, second, 6);
        } else if (t == w.colour || t == w.color) {
            if (seen_colour)
                error_by_number(41);
            seen_colour = true;
            int r = colour_into_record(box, box_record::colour_fg, box_record::colour_bg, true);
            if (r < 0)
                return;
            // Bit 0x0008 records that a background other than 0 was given.
            if (r > 0)
                flags |= 0x0008;
        } else if (t == w.double_ || t == w.sunken) {
            flags |= 0x0001;
        } else if (t == w.no_cross) {
            flags |= 0x0002;
        } else if (t == w.absolute_coordinates) {
            flags |= 0x0004;
            max_opt_ver(7);
        } else if (t == w.title) {
            if (seen_title)
                error_by_number(41);
            seen_title = true;
            optional_is();
            uint32_t chain = 0;
            if (compile_chain(chain, false))
                return;
            // The chain isn't stored, so the box stays without a title, and the clauses that
            // follow are still read.
            if (expr().sum.numeric()) {
                error_by_number(8);
            } else {
                if (lone_op(chain, op_push_literal))
                    op_to_text_item(chain, 'D');
                set_u24(code_at(box), box_record::title, chain);
            }
        } else {
            error_by_number(0);
            skip_statement();
            return;
        }
    }
    // Without corners the box follows the edges of the unit's window. The operands are copied as
    // they stand, so computed edges work as well as literal ones; a unit with no first window row
    // leaves the corners at their allocated values.
    if (!corner && unit_operand(proc_header::window_row1)) {
        uint8_t* b = code_at(box);
        set_u24(b, box_record::row1, unit_operand(proc_header::window_row1));
        set_u24(b, box_record::column1, unit_operand(proc_header::window_col1));
        set_u24(b, box_record::row2, unit_operand(proc_header::window_row2));
        set_u24(b, box_record::column2, unit_operand(proc_header::window_col2));
    }
    set_u8(code_at(op), op_args::box::flags, flags);
}

// The operands are stored in a different order from the source: the character is read first but
// goes third, after row and column.
void compile_box_character()
{
    const word_codes& w = words();
    uint32_t word = lexer().token_code;
    accept_token();
    emit_debug_op(word);
    uint32_t op = emit_op(op_box_character);
    uint32_t character = 0;
    if (compile_num_operand(character, 255)) {
        skip_statement();
        return;
    }
    set_u24(code_at(op), op_args::three_operands::third, character);
    // The position is required here, unlike in compile_box, which has a window to fall back on.
    if (get_token() != w.at_sign) {
        error_by_number(34);
        skip_statement();
        return;
    }
    uint8_t position[6] = {};
    if (compile_coordinates(position, true))
        return;
    set_u24(code_at(op), op_args::three_operands::first, u24_at(position, D::row));
    set_u24(code_at(op), op_args::three_operands::second, u24_at(position, D::column));
}

// The picture's name is a text expression held as the third operand; the first two point to area
// records, one for each corner.
void compile_display_bitmap()
{
    const word_codes& w = words();
    accept_token();
    emit_debug_op(w.display);
    uint32_t op = emit_op(op_display_picture);
    uint32_t name = 0;
    if (compile_chain(name, false)) {
        skip_statement();
        return;
    }
    if (expr().sum.numeric())
        error_by_number(51);
    set_u24(code_at(op), op_args::three_operands::third, name);
    uint16_t flags = 0;
    // Holds the first corner's place and doubles as the sign that a position was given, 0 meaning
    // none.
    uint32_t first = 0;
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        if (t == w.at_sign) {
            if (first)
                error_by_number(41);
            first = alloc_code(area_record::size);
            if (compile_coordinates(code_at(first), true))
                return;
            set_u24(code_at(op), op_args::three_operands::first, first);
            // A second corner is optional. Without TO, the second operand stays unset and the
            // token is given back to the clause loop.
            if (get_token() == w.to) {
                if (get_token() != w.at_sign) {
                    error_by_number(0);
                    skip_statement();
                    return;
                }
                uint32_t second = alloc_code(area_record::size);
                if (compile_coordinates(code_at(second), true))
                    return;
                set_u24(code_at(op), op_args::three_operands::second, second);
            } else {
                push_back_token();
            }
        } else if (t == w.background || t == w.foreground) {
            // The two low bits exclude each other, and the test catches a repeat of either word
            // too.
            if (flags & 0x0003)
                error_by_number(41);
            flags |= t == w.background ? 0x0001 : 0x0002;
        } else if (t == w.no_aspect_ratio || t == w.absolute_coordinates) {
            uint16_t bit = t == w.no_aspect_ratio ? 0x0004 : 0x0008;
            if (flags & bit)
                error_by_number(41);
            flags |= bit;
            max_opt_ver(7);
        } else {
            error_by_number(0);
            skip_statement();
            return;
        }
    }
    // The statement needs at least one "@" position; this is checked last, as the position may
    // follow other clauses.
    if (!first)
        error_by_number(0);
    set_u8(code_at(op), op_args::three_operands::flags, flags);
}

void compile_clear()
{
    const word_codes& w = words();
    accept_token();
    emit_debug_op(w.clear);
    uint32_t op = emit_op(op_clear);
    uint32_t t = get_token();
    uint16_t flags = 0;
    if (t == w.data) {
        t = get_token();
        if (is_statement_word(t))
            return;
        flags |= 0x0002;
    }
    if (is_statement_word(t))
        return;
    push_back_token();
    // Both area records exist before any clause is read, since rows and coordinates both write
    // into this pair.
    uint32_t first = alloc_code(area_record::size);
    uint32_t second = alloc_code(area_record::size);
    set_u24(code_at(op), op_args::clear::first, first);
    set_u24(code_at(op), op_args::clear::second, second);
    bool rows = false;
    while (!is_statement_word(t = get_token())) {
        if (t == w.prompt || t == w.data) {
            uint16_t bit = t == w.prompt ? 0x0001 : 0x0002;
            // Masks out the clause's own bit, so what is tested is whether the other one of PROMPT
            // and DATA was given.
            if (flags & (0x0003 & ~bit))
                error_by_number(41);
            flags |= bit;
        } else if (t == w.absolute_coordinates) {
            flags |= 0x0004;
            max_opt_ver(7);
        } else if (t == w.line || t == w.row || t == tok_number) {
            // Takes "LINE n", "ROW n" or just a number, each with an optional "TO m".
            if (t != tok_number) {
                // LINE or ROW without a number has no effect by itself; the token is given back
                // and read as the next clause.
                if (get_token() != tok_number) {
                    push_back_token();
                    continue;
                }
            }
            int low = 0;
            if (rows)
                error_by_number(41);
            rows = true;
            if (!whole_number_token(1, 255, low)) {
                error_by_number(10);
                continue;
            }
            int high = low;
            if (get_token() == w.to) {
                if (get_token() != tok_number) {
                    error_by_number(10);
                    skip_statement();
                    return;
                }
                // A reversed range such as 8 TO 3 brings error 10, and the end falls back to the
                // start, leaving row 8 alone.
                if (!whole_number_token(1, 255, high) || high < low) {
                    error_by_number(10);
                    high = low;
                }
            } else {
                push_back_token();
            }
            // Only the rows are written: "5 TO 8" stores 5 and 8, and a single "5" stores 5 in
            // both records.
            set_u24(code_at(first), area_record::row, static_cast<uint32_t>(low));
            set_u24(code_at(second), area_record::row, static_cast<uint32_t>(high));
        } else if (t == w.at_sign) {
            // The form with two corners writes rows and columns straight into the same pair of
            // records.
            if (compile_coordinates(code_at(first), true))
                return;
            if (get_token() != w.to || get_token() != w.at_sign) {
                error_by_number(0);
                skip_statement();
                return;
            }
            if (compile_coordinates(code_at(second), true))
                return;
        } else {
            error_by_number(0);
            skip_statement();
            return;
        }
    }
    set_u8(code_at(op), op_args::clear::flags, flags);
}

// Names what to refresh either by a mode (1 DATA, 2 PROMPT, 3 REVIEW) or, with mode 0, by a link
// to the ACCEPT of one field.
void compile_refresh()
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    accept_token();
    emit_debug_op(w.refresh);
    uint32_t op = emit_op(op_refresh);
    uint32_t t = get_token();
    uint16_t kind = 0;
    if (t == w.data) {
        kind = 1;
    } else if (t == w.prompt) {
        kind = 2;
    } else if (t == w.review) {
        kind = 3;
        // A warning, not an error: the mode is still stored.
        if (!(unit_word(proc_header::screen_flags) & (proc_header::screen_review | proc_header::screen_data_grid)))
            comp_warning("Not in a REVIEW screen", "");
    } else if (t == tok_name) {
        // The name is copied because reading the subscript replaces the lexer's token text, and a
        // pending entry needs it later.
        char name[lex_token_size];
        std::strcpy(name, lex.token_text);
        uint32_t object = 0;
        uint32_t field = get_field(name, &object);
        if (!field) {
            skip_statement();
            return;
        }
        uint32_t subscript = check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs));
        // Looks through the ACCEPTs compiled so far. If the field isn't among them, its ACCEPT may
        // still come later in the unit, so the op is noted for resolve_refresh_fields.
        uint32_t accept = find_accept(program().accept_chain, field, object, true);
        if (accept)
            set_u24(code_at(op), op_args::refresh::accept, accept);
        else
            g_refresh.push_back({field, subscript, op, name});
    } else if (is_statement_word(t)) {
        return;
    } else {
        error_by_number(0);
        skip_statement();
        return;
    }
    set_u16(code_at(op), op_args::refresh::mode, kind);
}

// Has to run when the unit's ACCEPTs are all compiled and accept_chain still belongs to that unit;
// run earlier, it would report fields whose ACCEPT is yet to come.
void resolve_refresh_fields()
{
    // Goes from the newest entry to the oldest, which is also the order in which the errors
    // appear.
    for (auto it = g_refresh.rbegin(); it != g_refresh.rend(); ++it) {
        // Searches with object 0, because the entry doesn't keep the object that get_field found.
        uint32_t accept = find_accept(program().accept_chain, it->field, 0, true);
        if (accept)
            set_u24(code_at(it->op), op_args::refresh::accept, accept);
        else
            comp_error("REFRESHed field not ACCEPTed", it->name.c_str());
    }
    // Emptied whether or not the fields were found, so the entries can't be matched against the
    // next unit.
    g_refresh.clear();
}

// Drops the entries without looking them up or reporting them, for when the unit's ops are not to
// be patched.
void free_refresh_list() { g_refresh.clear(); }

// Compiles one value and its clauses into a part record that the caller has allocated and linked.
// It sets no_bell but doesn't clear it, and returns -1 after giving up the rest of the statement.
int compile_message_part(uint32_t part, bool& no_bell)
{
    const word_codes& w = words();
    uint32_t chain = 0;
    expr_summary sum;
    if (compile_value(chain, sum)) {
        skip_statement();
        return -1;
    }
    set_u24(code_at(part), message_part::value, chain);
    uint16_t tw = value_type_word(chain, sum);
    if (!lone_op(chain, op_push_field) && !sum.numeric() && lone_op(chain, op_push_literal))
        op_to_text_item(chain, 'M');
    set_u16(code_at(part), message_part::type_word, tw);
    set_u16(code_at(part), message_part::kind, value_kind(chain, sum));
    uint32_t t;
    while (true) {
        t = get_token();
        // A part ends at a statement word, at PROMPT, which belongs to ACKNOWLEDGE, or at a word
        // that begins the next part.
        if (is_statement_word(t) || t == w.prompt || !is_clause_word(t))
            break;
        if (t == w.no_bell) {
            no_bell = true;
        } else if (t == w.pic || t == w.picture) {
            picture_clause pic;
            if (parse_picture_clause(pic, true) == 0) {
                // As in a display item, a picture of the other kind is reported and its type taken
                // all the same; the text is saved for numeric pictures only.
                const bool pic_numeric = pic.type_word & tw_numeric;
                if (pic_numeric != bool(tw & tw_numeric))
                    error_by_number(46);
                tw = pic.type_word;
                set_u16(code_at(part), message_part::type_word, tw);
                if (pic_numeric)
                    set_u24(code_at(part), message_part::picture, save_string(pic.text.c_str()));
            }
        } else {
            error_by_number(5);
            skip_statement();
            return -1;
        }
    }
    // The two-word form of NO-BELL, met once the clause loop has stopped.
    if (t == w.no) {
        if (get_token() != w.bell) {
            error_by_number(0);
            skip_to_clause();
        } else {
            no_bell = true;
            accept_token();
            return 0;
        }
    }
    // Gives back the word that ended the part, so the caller's loop can decide whether another
    // part follows.
    push_back_token();
    return 0;
}

// MESSAGE and ABORT share this code and differ in the op and in what follows. Each part is a
// record linked to the one before it, and the first one hangs from the op.
void compile_message_abort()
{
    const word_codes& w = words();
    program_state& ps = program();
    const uint32_t word = lexer().token_code;
    const bool abort = word == w.abort;
    accept_token();
    emit_debug_op(word);
    uint32_t op = emit_op(abort ? op_abort : op_message);
    // 0 is the plain form, 1 is no bell, and 2 is no bell together with PAUSE.
    uint16_t option = 0;
    uint32_t last = 0;
    uint32_t t;
    while (!is_statement_word(t = get_token())) {
        push_back_token();
        uint32_t part = alloc_code(message_part::size);
        if (last)
            set_u24(code_at(last), message_part::next, part);
        else
            set_u24(code_at(op), op_args::message::text, part);
        last = part;
        bool no_bell = false;
        // Leaves the loop instead of the routine, so that the mode is still stored and ABORT still
        // marks the end of the flow.
        if (compile_message_part(part, no_bell))
            break;
        if (no_bell)
            option = 1;
    }
    // PAUSE is tested on the token that stopped the loop. It changes the mode only if no bell was
    // asked for; otherwise the word is accepted and the mode stays 0.
    if (lexer().token_code == w.pause) {
        accept_token();
        if (option == 1)
            option = 2;
    }
    set_u16(code_at(op), op_args::message::mode, option);
    // Tells the rest of the compiler that control doesn't go on past an ABORT.
    if (abort)
        ps.flow_ended = true;
}

// Builds the same chain of parts as MESSAGE, then takes an optional PROMPT text, at which the loop
// also stops.
void compile_acknowledge()
{
    const word_codes& w = words();
    accept_token();
    emit_debug_op(w.acknowledge);
    uint32_t op = emit_op(op_acknowledge);
    uint32_t last = 0;
    uint32_t t;
    while (!is_statement_word(t = get_token()) && t != w.prompt) {
        push_back_token();
        uint32_t part = alloc_code(message_part::size);
        if (last)
            set_u24(code_at(last), message_part::next, part);
        else
            set_u24(code_at(op), op_args::acknowledge::text, part);
        last = part;
        bool no_bell = false;
        if (compile_message_part(part, no_bell))
            return;
        // The op has no place for a bell option, so the clause is refused here, though parsing
        // goes on.
        if (no_bell)
            error_by_number(41);
    }
    if (t != w.prompt)
        return;
    optional_is();
    uint32_t chain = 0;
    if (compile_chain(chain, false))
        return;
    // The prompt must be text. A numeric one is reported and the operand stays unset.
    if (expr().sum.numeric()) {
        error_by_number(51);
        return;
    }
    if (lone_op(chain, op_push_literal))
        op_to_text_item(chain, 'D');
    set_u24(code_at(op), op_args::acknowledge::prompt, chain);
}

}  // namespace quo

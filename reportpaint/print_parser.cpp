/*
 * Reads a print statement of a section body and turns its items into literals and expressions with
 * a row, a column and a width on the canvas. parse_print_statement peeks at a token, pushes it
 * back and lets parse_print_item take the expression and the clauses after it, until a clause or
 * statement word ends the list. Both work on the shared walk, canvas, scanner and expression
 * states. While collect is set the items are stored and placed; otherwise they are just numbered,
 * and a caller that names a target kind is stopped at the item whose number equals target_seq.
 */
#include <algorithm>
#include <cstring>

#include "base/pictures.h"
#include "base/verbs.h"
#include "compiler/helpers.h"
#include "reportpaint/body.h"
#include "reportpaint/canvas.h"
#include "reportpaint/expr.h"
#include "reportpaint/model.h"
#include "reportpaint/parser.h"
#include "reportpaint/scanner.h"

namespace quo::report {

namespace {

// Reads and discards the two position expressions after @.
void skip_at_clause()
{
    // The item before the @ has left its results in the same analysis state, so they are saved and
    // put back around the two positions, and gather returns to what the caller had.
    const expr_analysis_state saved = expr_analysis();
    const bool gather = rp_expr().gather;
    rp_expr().gather = false;
    analyse_expr(1);
    analyse_expr(1);
    expr_analysis() = saved;
    rp_expr().gather = gather;
}

// The column after col, column or in: 1 with the column when it is a plain
// whole number.
int parse_col_clause(int& column)
{
    // The caller has already taken col or in. For "in col 10" the col is consumed here; for "col
    // 10" the token read is the 10, which goes back for the expression.
    const uint16_t v = verb_of(rpaint_read_token());
    if (v != VERB_COL) rpaint_push_back();
    const expr_analysis_state saved = expr_analysis();
    const bool gather = rp_expr().gather;
    rp_expr().gather = false;
    expr_analysis().text[0] = 0;
    analyse_expr(1);
    // This is a reference to the shared state, so the verdict and the value must be taken out
    // before the saved analysis overwrites them.
    const expr_analysis_state& e = expr_analysis();
    const bool plain = e.term_count == 1 && e.number_count == 1 && e.decimals == 0 && e.literal_count == 0;
    const double value = e.value;
    expr_analysis() = saved;
    rp_expr().gather = gather;
    if (!plain) return 0;
    // Rounds to the nearest whole column, halves away from zero, so a value held as 11.9999 gives
    // 12 and not 11.
    column = int(value < 0 ? value - 0.5 : value + 0.5);
    return 1;
}

// Takes one item: its expression first, then clauses in whatever order they come until a token
// that is none of them, which is pushed back for the statement loop.
void parse_print_item()
{
    walk_state& w = walk();
    canvas_state& c = canvas();
    rpaint_state& rp = rpaint();
    expr_analysis_state& e = expr_analysis();
    rp_expr_state& rx = rp_expr();
    e.text[0] = 0;
    e.text_len = 0;
    e.literal[0] = 0;
    rx.unknown_name = false;
    rx.picture_width = 0;
    rx.gather = w.collect;
    w.picture.clear();
    w.attributes = 0;
    analyse_expr(1);
    rx.gather = false;
    // Copied now because a column or @ clause below runs the analyser again over the same buffers.
    const std::string text = e.text;
    const std::string literal = e.literal;
    const char quote = e.quote;
    const int16_t terms = e.term_count, literals = e.literal_count;
    const char kind_letter = e.kind;
    uint16_t type = item_type_word();
    // Leaves one blank between items: "abc" at column 1 moves the column to 4, and the next item
    // starts at 5. A column clause replaces this value.
    ++w.column;
    bool unpaintable = false;
    uint16_t pic_type = 0;
    int pic_width = -1;
    for (;;) {
        const uint32_t code = rpaint_read_token();
        const uint16_t v = verb_of(code);
        if (code == rtok::end) {
            rpaint_push_back();
            break;
        }
        if (v == VERB_NO) {
            if (!w.attribute_met) {
                w.attribute_met = true;
                w.mark_line = rscan().token_line;
                w.mark_col = rscan().token_col;
            }
            // Only the first such clause of the statement is recorded; nnl_line is reset per
            // statement, while attribute_met and the mark start afresh with each item.
            if (w.nnl_line < 0) {
                w.nnl_line = rscan().token_line;
                w.nnl_col = rscan().token_col;
            }
            if (verb_of(rpaint_read_token()) == VERB_NEW_LINE) {
                w.no_new_line = true;
            } else {
                count_paint_error(0);
                rpaint_push_back();
            }
        } else if (v == VERB_NO_NEW_LINE) {
            if (w.nnl_line < 0) {
                w.nnl_line = rscan().token_line;
                w.nnl_col = rscan().token_col;
            }
            if (!c.m_option) {
                w.no_new_line = true;
                if (!w.attribute_met) {
                    w.attribute_met = true;
                    w.mark_line = rscan().token_line;
                    w.mark_col = rscan().token_col;
                }
            }
        } else if (code == VERB_CODE_AT_SIGN) {
            unpaintable = true;
            skip_at_clause();
        } else if (v == VERB_COL || v == VERB_IN) {
            int column = 0;
            if (parse_col_clause(column)) {
                w.column = column;
            } else {
                // A column that is not a plain number can't be placed, so the item is dropped and
                // the items after it count from 0 again.
                unpaintable = true;
                w.column = 0;
            }
        } else if (v == VERB_PIC) {
            uint16_t t = 0;
            if (parse_picture_clause(t) == 0) {
                pic_type = t;
                pic_width = picture_width;
                w.picture = picture_text;
            }
        } else if (v == VERB_BOLD) {
            w.attributes |= attr::bold;
            if (!w.attribute_met && !c.m_option) {
                w.attribute_met = true;
                w.mark_line = rscan().token_line;
                w.mark_col = rscan().token_col;
            }
        } else if (v == VERB_UNDERLINE) {
            w.attributes |= attr::underline;
            if (!w.attribute_met && !c.m_option) {
                w.attribute_met = true;
                w.mark_line = rscan().token_line;
                w.mark_col = rscan().token_col;
            }
        } else if (v == VERB_FONT) {
            if (rpaint_read_token() != rtok::number) rpaint_push_back();
        } else if (v == VERB_BLINK || v == VERB_DIM || v == VERB_INVERSE || v == VERB_ITALIC ||
                   v == VERB_SUB_SCRIPT || v == VERB_SUPER_SCRIPT || v == VERB_BELL) {
            if (!w.attribute_met && !c.m_option) {
                w.attribute_met = true;
                w.mark_line = rscan().token_line;
                w.mark_col = rscan().token_col;
            }
        } else {
            rpaint_push_back();
            break;
        }
    }
    // Items left out here get no number. Numbering happens before the collect test below, so a
    // collecting walk and a searching walk give an item the same number.
    if (unpaintable || (terms == 0 && literals == 0)) return;
    const bool is_text = terms == 1 && literals > 0;
    if (is_text)
        ++w.text_seq;
    else
        ++w.expr_seq;
    if (!w.collect) return;
    char kind = kind_letter;
    // A name found nowhere has no kind of its own; with a picture whose type has none of the
    // 0x7800 bits it is handled as kind A.
    if (rx.unknown_name && pic_width >= 0 && !(pic_type & 0x7800)) kind = 'A';
    const int row = w.canvas_line;
    const int col = w.column + rp.margin;
    if (is_text) {
        literal_item item;
        // The column later advances by the shortened text, so a literal of 200 characters takes
        // 180 columns.
        item.text = literal.substr(0, 180);
        item.attributes = w.attributes;
        item.seq = int16_t(w.text_seq);
        item.flags = int16_t((quote == '\'' ? literal_flag::single_quote : 0) | (literals == 2 ? literal_flag::repeat : 0));
        c.texts.push_back(item);
        ++w.display_lines;
        place_item(row, col, item_kind::text, int(c.texts.size()) - 1);
        w.column += int(item.text.size());
    } else {
        expr_item item;
        std::string t = text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        item.text = t.substr(0, 60);
        if (pic_width >= 0)
            item.width = int16_t(pic_width);
        else if (rx.picture_width > 0 && (kind == 'A' || kind == 'S'))
            item.width = int16_t(std::max(rx.picture_width, int(fld_disp_width(type, kind, 0))));
        else
            item.width = int16_t(fld_disp_width(type, kind, 0));
        // Every expression takes at least one column, so the item after it never lands on the same
        // place.
        if (item.width <= 0) item.width = 1;
        item.seq = int16_t(w.expr_seq);
        c.exprs.push_back(item);
        ++w.expressions;
        place_item(row, col, item_kind::expr, int(c.exprs.size()) - 1);
        w.column += item.width;
    }
}

}  // namespace

// Returns 1 as soon as the target item has been read, leaving the walk state describing it and
// skipping the end-of-line steps, and 0 otherwise. The current token must still be the statement's
// own word on entry, as its position becomes the statement's. The first item keeps that position
// too; later ones get that of their first token.
int parse_print_statement(uint16_t target_kind)
{
    walk_state& w = walk();
    const rpaint_scan_state& r = rscan();
    w.stmt_line = w.last_print_line = r.token_line;
    w.stmt_col = w.last_print_col = r.token_col;
    w.item_line = w.stmt_line;
    w.item_col = w.stmt_col;
    w.nnl_line = w.nnl_col = -1;
    w.attribute_met = false;
    w.mark_line = w.mark_col = -1;
    clear_last_token();
    uint32_t code = rpaint_read_token();
    if (verb_of(code) == VERB_BOX) return 0;
    while (code != rtok::end && !is_clause_code(code)) {
        rpaint_push_back();
        // An item may be dropped without a number, so the target is tested only when this item has
        // raised the count; otherwise an earlier match could be reported again.
        const int texts = w.text_seq, exprs = w.expr_seq;
        parse_print_item();
        if (target_kind == item_kind::text && w.text_seq != texts && w.text_seq == w.target_seq) return 1;
        if (target_kind == item_kind::expr && w.expr_seq != exprs && w.expr_seq == w.target_seq) return 1;
        code = rpaint_read_token();
        w.item_line = r.token_line;
        w.item_col = r.token_col;
        if (!(code != rtok::end && !is_clause_code(code))) break;
        w.attribute_met = false;
        w.mark_line = w.mark_col = -1;
    }
    if (code != rtok::end && !is_statement_code(code)) {
        // A clause word no item takes: the rest of the statement is passed.
        skip_to_next_statement();
    } else {
        rpaint_push_back();
    }
    // Without "no new line" the next print starts on a fresh row at column 0. With it the row and
    // column stay, and the next statement's items go on after these.
    if (!w.no_new_line) {
        ++w.canvas_line;
        w.column = 0;
        w.line_open = false;
    } else {
        w.line_open = true;
    }
    w.no_new_line = false;
    return 0;
}

}  // namespace quo

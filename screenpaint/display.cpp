// Display statements as the block parser and the statement lookup read
// them: each item an expression or a literal text at an "@" position.
#include <cstring>

#include "base/verbs.h"
#include "compiler/helpers.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {



}  // namespace

// Walks a display statement item by item, numbering each positioned expression or literal and,
// when collecting, filing it in the model's tables and on the cells. The same walk serves as a
// lookup: given a kind and a sought number it stops at that item and returns 1, with stmt_line and
// stmt_col left on it. The counters live in the shared parse state and are not reset here, so
// numbers run on from one statement to the next. Each item's expression is analysed first, then
// its clauses gather in the shared clause state, and only then is the item counted and stored.
int parse_display(int kind)
{
    parse_state& p = parse();
    p.stmt_line = pscan().token_line;
    p.stmt_col = pscan().token_col;
    const bool kept_quotes = pscan().keep_quotes;
    pscan().keep_quotes = true;
    // A guard object, because the walk can leave by the return inside the loop as well as by its
    // end; the caller's quote setting comes back either way.
    struct restore_quotes {
        bool value;
        ~restore_quotes() { pscan().keep_quotes = value; }
    } restore{kept_quotes};
    uint32_t code = token_code();
    if (word_of(code) == VERB_DISPLAY) code = read_token();
    for (;;) {
        if (word_of(code) == VERB_BOX) {
            accept_word();
            parse_box();
        } else {
            push_back();
            parse_display_item();
        }
        // Tested before the next token is read, while stmt_line and stmt_col still belong to the
        // item just parsed. With kind 4096 and sought_seq 2, the second counted expression ends
        // the walk.
        if ((kind == 8192 && p.literal_count == p.sought_seq) || (kind == 4096 && p.expr_count == p.sought_seq) ||
            (kind == 2048 && p.box_count == p.sought_seq))
            return 1;
        code = read_token();
        p.stmt_line = pscan().token_line;
        p.stmt_col = pscan().token_col;
        if (code == tok::end || (code > tok::defined && (code & 0x10000000u))) {
            push_back();
            break;
        }
    }
    return 0;
}

void parse_display_item()
{
    clause_state& c = clauses();
    parse_state& p = parse();
    expr_analysis_state& e = expr_analysis();
    c.row = c.col = 0;
    c.width_letter = 0;
    c.attributes = 0;
    c.kind = 0;
    c.pic_type = 0;
    c.type = 0;
    c.width_override = 0;
    c.accept_flags = 0;
    c.column_flag = false;
    c.picture.clear();
    // field_operand adds the unknown bit to these flags, so every item has to start from the bare
    // section.
    c.item_flags = p.section;
    e.text[0] = 0;
    const bool kept_quotes = pscan().keep_quotes;
    pscan().keep_quotes = true;
    analyse_expr(1);
    pscan().keep_quotes = kept_quotes;
    c.type = expr_type_word();
    c.kind = e.kind;
    // Held in locals because the clauses are read through the same shared analysis;
    // parse_coordinates, for one, runs both coordinates through it before putting it back.
    const std::string text = e.text;
    const int16_t terms = e.term_count, literals = e.literal_count;
    const std::string literal = e.literal;
    const char quote = e.quote;
    for (;;) {
        const uint32_t code = read_token();
        if (code == tok::end || code <= tok::defined || !(code & 0x10000000u) || (code & 0x20000000u)) {
            push_back();
            break;
        }
        const uint16_t n = verb_number(code);
        if (const uint16_t bit = attribute_bit(code)) {
            c.attributes |= bit;
            continue;
        }
        switch (n) {
        case VERB_AT_SIGN:
            parse_coordinates();
            if (p.section == item_flag::detail && current_block().review_row == 0) current_block().review_row = c.row;
            break;
        case VERB_BELL: c.attributes |= attr::bell; break;
        case VERB_BLANK_WHEN_ZERO: c.accept_flags |= 0x10; break;
        case VERB_BLANK_DECIMALS_WHEN_ZERO: c.accept_flags |= 0x20; break;
        case VERB_PIC: parse_pic_clause(); break;
        case VERB_COL: case VERB_IN: c.column_flag = true; break;
        default: break;
        }
    }
    // parse_coordinates leaves a coordinate it cannot use at 0, so such an item gets neither a
    // number nor a cell.
    if (c.column_flag || c.row == 0 || c.col == 0 || (terms == 0 && literals == 0)) return;
    if ((c.item_flags & item_flag::unknown) && c.pic_type && !(c.pic_type & 0x7800)) c.kind = 'A';
    const block_rec& b = current_block();
    // Statement coordinates are relative to the block's window: "@3,1" in a window with window_row
    // 2 lands on canvas row 5, counted from 1.
    const int row = c.row + b.window_row, col = c.col + b.window_col;
    paint_model& m = model();
    if (terms) {
        // Counted before the collect and room tests, so a pass that only looks items up arrives at
        // the same numbers as the one that stored them.
        ++p.expr_count;
        if (!p.collect || !table_has_room(m.displays.size())) return;
        display_entry d;
        d.text = text.substr(0, 70);
        d.width = c.width_override ? c.width_override : int16_t(fld_disp_width(c.type, char(c.kind), char(c.width_letter)));
        d.seq = p.expr_count;
        d.attributes = c.attributes;
        d.type = c.type;
        d.kind = c.kind;
        d.picture = c.picture;
        d.flags = p.section;
        m.displays.push_back(d);
        place_item(row, col, kind::display, int(m.displays.size()) - 1);
    } else {
        ++p.literal_count;
        if (!p.collect || !table_has_room(m.texts.size())) return;
        text_entry t;
        t.text = unquoted(literal.c_str()).substr(0, 132);
        t.attributes = c.attributes;
        t.seq = p.literal_count;
        // read_operand sets the literal count to 2 for a repeated literal, to 1 for a plain one.
        t.flags = int16_t(p.section | (literals == 2 ? item_flag::repeated : 0) | (quote == '\'' ? item_flag::single_quote : 0));
        m.texts.push_back(t);
        place_item(row, col, kind::text, int(m.texts.size()) - 1);
    }
}

}  // namespace quo

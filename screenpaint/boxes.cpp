// Box and confirm statements as the parsers read them, and a box's cells
// and frame on the canvas.
#include "screenpaint/boxes.h"

#include <algorithm>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/verbs.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/painter.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {



}  // namespace

// Changes a border cell only if it holds exactly the from value. That lets enter_box go round
// other items without overwriting them, and leave_box clear a box without touching foreign cells.
// Corners are visited more than once, which does no harm as the first visit already changed them.
// Cells off the canvas are passed over, and fill_preview decides which of the two maps is written.
void set_box_cells(int index, uint16_t from, uint16_t to)
{
    if (index < 0 || index >= int(model().boxes.size())) return;
    const box_entry& b = model().boxes[size_t(index)];
    const block_rec& blk = current_block();
    const int r1 = b.top + blk.window_row - 1, r2 = b.bottom + blk.window_row - 1;
    const int c1 = b.left + blk.window_col - 1, c2 = b.right + blk.window_col - 1;
    cell_map_state& m = cells();
    auto cell = [&](int r, int c) -> uint16_t* {
        if (r < 0 || r >= canvas_rows || c < 0 || c >= canvas_cols) return nullptr;
        return m.fill_preview ? &m.preview_map[r][c] : &m.paint_map[r][c];
    };
    auto test = [&](int r, int c) {
        if (uint16_t* p = cell(r, c); p && *p == from) *p = to;
    };
    for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r) {
        test(r, c1);
        test(r, c2);
    }
    for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) {
        test(r1, c);
        test(r2, c);
    }
}

// Where two boxes cross, the shared cell keeps the index of the one that entered first. Both calls
// read the corners from the table, so leave_box has to come before a corner is changed and
// enter_box after.
void enter_box(int index) { set_box_cells(index, 0, uint16_t(kind::box | index)); }
void leave_box(int index) { set_box_cells(index, uint16_t(kind::box | index), 0); }

void draw_box_frame(int index)
{
    win_rec* w = painter().canvas;
    if (!w || index < 0 || index >= int(model().boxes.size())) return;
    const box_entry& b = model().boxes[size_t(index)];
    const block_rec& blk = current_block();
    int r1 = b.top + blk.window_row - 1, r2 = b.bottom + blk.window_row - 1;
    int c1 = b.left + blk.window_col - 1, c2 = b.right + blk.window_col - 1;
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    // Columns past the cap are pulled back to it, so a box that is too wide is drawn with its
    // right side at the cap; the entry itself keeps its real corners.
    const int cap = canvas().wide_mode ? 132 : canvas().last_col;
    c1 = std::min(c1, cap);
    c2 = std::min(c2, cap);
    // Each side is a box one cell thick. Both ends count, hence the + 1: columns 4 to 9 are 6
    // wide.
    draw_box(w, 0, r1, c1, 1, c2 - c1 + 1);
    draw_box(w, 0, r2, c1, 1, c2 - c1 + 1);
    draw_box(w, 0, r1, c1, r2 - r1 + 1, 1);
    draw_box(w, 0, r1, c2, r2 - r1 + 1, 1);
}

// Takes canvas coordinates counted from 1, the corner plus the window offset, and lowers them
// itself; draw_box_frame works from the entry instead. Only the four sides are blanked, so what
// stands inside the frame remains.
void erase_box_frame(int r1, int r2, int c1, int c2)
{
    win_rec* w = painter().canvas;
    if (!w) return;
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    --r1, --r2, --c1, --c2;
    clear_window_area(w, r1, c1, 1, c2 - c1 + 1, 1);
    clear_window_area(w, r2, c1, 1, c2 - c1 + 1, 1);
    clear_window_area(w, r1, c1, r2 - r1 + 1, 1, 1);
    clear_window_area(w, r1, c2, r2 - r1 + 1, 1, 1);
    refresh_window(w);
}

void parse_box()
{
    clause_state& c = clauses();
    parse_state& p = parse();
    const uint32_t code = read_token();
    int16_t top, left, bottom, right;
    const block_rec& blk = current_block();
    if (word_of(code) == VERB_AT_SIGN) {
        parse_coordinates();
        // A coordinate that is not a constant becomes 0; without a window offset it then fails the
        // range test below, and the box is counted but not painted.
        top = c.row_const ? c.row : 0;
        left = c.col_const ? c.col : 0;
        if (!take_word(VERB_TO) || !take_word(VERB_AT_SIGN)) {
            report_error(0);
            skip_paint_statement();
            return;
        }
        parse_coordinates();
        bottom = c.row_const ? c.row : 0;
        right = c.col_const ? c.col : 0;
    } else {
        // No at sign: the token belongs to what follows and is given back. The box then takes the
        // block's window as its corners, and without a window the statement is skipped uncounted.
        push_back();
        if (blk.window_top <= 0) {
            skip_paint_statement();
            return;
        }
        top = blk.window_top;
        left = blk.window_left;
        bottom = blk.window_bottom;
        right = blk.window_right;
    }
    // Counted before the range and collect tests, so seq follows the statements in the source and
    // not the boxes on the canvas. If the second of three boxes lies off the canvas, the third
    // still gets seq 3.
    ++p.box_count;
    const int last = canvas().last_row + 1;
    const int r1 = top + blk.window_row, r2 = bottom + blk.window_row;
    const int c1 = left + blk.window_col, c2 = right + blk.window_col;
    if (r1 <= 0 || r1 > last || r2 <= 0 || r2 > last || c1 <= 0 || c1 > 132 || c2 <= 0 || c2 > 132 || !p.collect)
        return;
    paint_model& m = model();
    if (!table_has_room(m.boxes.size())) return;
    box_entry b;
    b.top = top;
    b.left = left;
    b.bottom = bottom;
    b.right = right;
    b.seq = p.box_count;
    b.flags = int16_t(p.section | (cells().fill_preview ? item_flag::reserved | item_flag::free_slot : 0));
    m.boxes.push_back(b);
    // Comes after push_back, because set_box_cells looks the corners up in the table by this
    // index.
    enter_box(int(m.boxes.size()) - 1);
}

void parse_confirm()
{
    clause_state& c = clauses();
    parse_state& p = parse();
    confirm_state& cf = model().confirm;
    p.stmt_line = pscan().token_line;
    p.stmt_col = pscan().token_col;
    const bool kept_quotes = pscan().keep_quotes;
    pscan().keep_quotes = true;
    // Both the model's confirm values and the shared clause state are cleared, so that nothing
    // from an earlier statement passes for a clause of this one. Zero then means not given for row
    // and column.
    cf.row = cf.col = 0;
    cf.flags = 0;
    cf.prompt.clear();
    cf.default_letter = 0;
    cf.when.clear();
    c.row = c.col = 0;
    c.prompt.clear();
    for (;;) {
        const uint32_t code = read_token();
        if (code == tok::end || (code & 0x20000000u)) break;
        switch (word_of(code)) {
        case VERB_AUTO: cf.flags |= 0x1000; break;
        case VERB_AT_SIGN:
            parse_coordinates();
            cf.row = c.row;
            cf.col = c.col;
            break;
        case VERB_NO_PROMPT: cf.flags |= 0x0800; break;
        case VERB_PROMPT:
            parse_prompt_clause();
            cf.prompt = c.prompt;
            break;
        case VERB_DEFAULT: {
            take_word(VERB_IS);
            if (read_token() == tok::string && !unquoted(token()).empty()) {
                cf.default_letter = unquoted(token())[0];
            } else {
                report_error(8);
                push_back();
            }
            break;
        }
        case VERB_WHEN:
            parse_when_clause();
            cf.when = c.when;
            break;
        default:
            skip_to_next_clause();
            break;
        }
    }
    // The token that ended the clauses is not part of them and goes back for the next read; the
    // quote setting is restored for the same reader.
    push_back();
    pscan().keep_quotes = kept_quotes;
    // The prompt is settled first, since the default column depends on its length: with last_col
    // 79 and 20 characters, 79 - 20 - 3 = 56.
    if (cf.prompt.empty()) cf.prompt = message_text(SP_CONFIRM_PROMPT);
    if (cf.row == 0) cf.row = 23;
    if (cf.col == 0) cf.col = int16_t(canvas().last_col - int(cf.prompt.size()) - 3);
    c.row = cf.row;
    c.col = cf.col;
    c.prompt = cf.prompt;
    if (p.collect) place_item(cf.row, cf.col, kind::confirm, 0);
}

void parse_option()
{
    clause_state& c = clauses();
    parse_state& p = parse();
    p.stmt_line = pscan().token_line;
    p.stmt_col = pscan().token_col;
    expr_analysis_state& e = expr_analysis();
    const bool kept_quotes = pscan().keep_quotes;
    pscan().keep_quotes = true;
    // Emptied first, so that text left by an earlier expression cannot be taken for this option's.
    e.text[0] = 0;
    analyse_expr(0);
    std::string text = e.text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Trailing blanks are dropped before the cut, so they do not use up any of the 79 characters.
    text = text.substr(0, 79);
    c.help.clear();
    c.has_help = 0;
    c.security.clear();
    c.when.clear();
    c.log.clear();
    c.row = c.col = 0;
    c.attributes = 0;
    bool hidden = false;
    uint32_t code;
    for (;;) {
        code = read_token();
        if (code == tok::end || code <= tok::defined || !(code & 0x10000000u) || (code & 0x20000000u)) break;
        switch (verb_number(code)) {
        case VERB_AT_SIGN: parse_coordinates(); break;
        case VERB_HELP: parse_help_clause(); break;
        case VERB_LOG:
            if (read_token() == tok::string)
                c.log = unquoted(token()).substr(0, 79);
            else
                push_back();
            break;
        case VERB_SECURITY:
            take_word(VERB_LEVEL);
            take_word(VERB_IS);
            read_token();
            // Only the first character of the level is kept, without its quotes; "level" and "is"
            // may each be left out.
            c.security = unquoted(token()).substr(0, 1);
            break;
        case VERB_WHEN: parse_when_clause(); break;
        case VERB_HIDDEN: hidden = true; break;
        // A clause the canvas does not show (hot-key, bitmap, colour ...):
        // kept as it stands, its value passed over.
        default: skip_to_next_clause(); break;
        }
    }
    if (code & 0x20000000u) push_back();
    pscan().keep_quotes = kept_quotes;
    // A hidden option needs no position (nothing shows it): it is not
    // painted, and kept as it stands.
    if (c.row == 0 || c.col == 0) {
        if (!hidden) report_error_at(65, p.stmt_line, text.c_str());
        return;
    }
    // Options without a position have returned above, so they take no number. The count also rises
    // when nothing is collected or the table is full, which keeps seq tied to the source.
    ++p.option_count;
    const block_rec& b = current_block();
    const int row = c.row + b.window_row, col = c.col + b.window_col;
    if (!p.collect) return;
    paint_model& m = model();
    if (!table_has_room(m.options.size())) return;
    option_entry o;
    // Help, security, log and condition are not copied into the entry; they stay in the shared
    // clause state.
    o.text = text;
    o.attributes = 2048;
    o.seq = p.option_count;
    o.flags = p.section;
    m.options.push_back(o);
    // The index is that of the entry just added, so the cells on the canvas lead back to it.
    place_item(row, col, kind::option, int(m.options.size()) - 1);
}

}  // namespace quo

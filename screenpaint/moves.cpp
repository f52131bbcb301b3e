// Moving items and lines on the canvas: the transfer of one item, the swap
// of two, the transfer of a rectangle, opening and deleting lines, the
// attributes of a display text, and the statement helpers they share.
#include <algorithm>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/commands.h"
#include "screenpaint/items.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/rewrite.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"
#include "screenpaint/texts.h"

namespace quo {

namespace {

// The item being moved, and for a swap the second one.
struct moved_item {
    int index = 0;
    uint16_t kind = 0;
    int line = 0, col = 0;   // its statement
    int start_col = 0, row = 0;  // its run
};
struct transfer_state {
    moved_item first, second;
    int corner1_row = 0, corner1_col = 0;
};
transfer_state transfer;

int lookup_kind(uint16_t k) { return k == kind::prompt ? lookup::accept : k; }

// Finds the statement of the item under the cursor into an item record.
bool take_item(moved_item& item)
{
    canvas_state& cv = canvas();
    const uint16_t cell = cells().paint_map[cv.row][cv.col];
    item.index = index_of(cell);
    item.kind = kind_of(cell);
    item.row = cv.row;
    item.start_col = run_start(cv.row, cv.col);
    if (item.kind == kind::confirm) {
        position_detail_end();
        item.line = pscan().token_line;
        item.col = pscan().token_col;
        parse().found_code = 0;
        return word_of(token_code()) == VERB_CONFIRM;
    }
    if (!find_statement(item.index, lookup_kind(item.kind))) return false;
    item.line = parse().stmt_line;
    item.col = parse().stmt_col;
    return true;
}

// The item's statement gets the cursor's position, and the item its place.
void put_item_at_cursor(const moved_item& item)
{
    canvas_state& cv = canvas();
    bool moved;
    if (item.kind == kind::confirm) {
        confirm_state& cf = model().confirm;
        cf.row = int16_t(cv.row + 1);
        cf.col = int16_t(cv.col + 1);
        seek_line(item.line, item.col);
        read_token();
        rewrite_confirm_statement();
        moved = true;
    } else {
        moved = move_statement(item.line, item.col, cv.row, cv.col);
    }
    parse().found_code = 0;
    if (moved)
        place_item(cv.row + 1, cv.col + 1, item.kind, item.index);
    else
        place_item(item.row + 1, item.start_col + 1, item.kind, item.index);
}

}  // namespace

void show_help_line(const char* text)
{
    win_rec* w = painter().canvas;
    const int row = canvas().last_row + 2;
    clear_window_area(w, row, 0, 1, canvas_width(), 1);
    print_at(w, 0, row, 2, text);
}

void lift_item_at_cursor()
{
    const canvas_state& cv = canvas();
    remove_item_at(cv.row, cv.col);
}

void erase_item_at_cursor(int index, uint16_t k)
{
    clear_item_run(index, k);
    lift_item_at_cursor();
    canvas().changed = true;
}

uint32_t skip_statements_to(uint32_t code, std::initializer_list<uint16_t> stops)
{
    for (;;) {
        const uint16_t n = word_of(code);
        if (code == tok::end || is_block_end(code) || std::find(stops.begin(), stops.end(), n) != stops.end()) return code;
        skip_body_statement(code);
        code = read_token();
    }
}

void start_transfer()
{
    canvas_state& cv = canvas();
    moved_item& item = transfer.first;
    if (!take_item(item)) return;
    while (cv.col > item.start_col) cursor_left();
    clear_item_run(item.index, item.kind);
    lift_item_at_cursor();
    cv.redraw = 1;
    show_help_line(message_text(SP_PRESS_T_TRANSFER));
    cv.move_pending = true;
    cv.status_reshow = cv.mode_reshow = true;
}

void finish_transfer()
{
    canvas_state& cv = canvas();
    put_item_at_cursor(transfer.first);
    cv.move_pending = false;
    cv.status_reshow = cv.mode_reshow = true;
    cv.changed = true;
}

void start_swap()
{
    canvas_state& cv = canvas();
    if (!take_item(transfer.first)) return;
    show_help_line(message_text(SP_PRESS_S_SWAP));
    cv.move_pending = true;
    cv.swap_pending = true;
    cv.status_reshow = cv.mode_reshow = true;
}

void finish_swap()
{
    canvas_state& cv = canvas();
    moved_item& a = transfer.first;
    moved_item& b = transfer.second;
    if (!cells().paint_map[cv.row][cv.col] || !take_item(b)) return;
    // The run ends: where each item's cells stop.
    auto run_length = [](const moved_item& m) { return std::max(1, item_run_length(m.kind, m.index)); };
    int a_target = b.start_col, b_target = a.start_col;
    if (a.row == b.row) {
        const moved_item& left = a.start_col < b.start_col ? a : b;
        const moved_item& right = a.start_col < b.start_col ? b : a;
        bool blank_between = true;
        for (int c = left.start_col + run_length(left); c < right.start_col; ++c)
            if (cells().paint_map[left.row][c]) blank_between = false;
        if (blank_between) {
            const int right_end = right.start_col + run_length(right) - 1;
            const int right_target = left.start_col, left_target = right_end + 1 - run_length(left);
            if (&left == &a) {
                a_target = left_target;
                b_target = right_target;
            } else {
                b_target = left_target;
                a_target = right_target;
            }
        }
    }
    const int a_row = b.row, b_row = a.row;
    // Both come off the canvas, then each goes to its target.
    cv.row = int16_t(b.row);
    cv.col = int16_t(b.start_col);
    clear_item_run(b.index, b.kind);
    cv.row = int16_t(a.row);
    cv.col = int16_t(a.start_col);
    clear_item_run(a.index, a.kind);
    // The first item's place: off come the second item's old entries.
    cv.row = int16_t(b.row);
    cv.col = int16_t(b.start_col);
    lift_item_at_cursor();
    cv.row = int16_t(a.row);
    cv.col = int16_t(a.start_col);
    lift_item_at_cursor();
    cv.row = int16_t(a_row);
    cv.col = int16_t(a_target);
    put_item_at_cursor(a);
    // The second item's statement moved with the first one's edit: find it
    // again.
    moved_item again = b;
    if (b.kind != kind::confirm && find_statement(b.index, lookup_kind(b.kind))) {
        again.line = parse().stmt_line;
        again.col = parse().stmt_col;
    }
    cv.row = int16_t(b_row);
    cv.col = int16_t(b_target);
    put_item_at_cursor(again);
    redraw_canvas(0);
    cv.move_pending = false;
    cv.swap_pending = false;
    cv.changed = true;
}

void block_transfer()
{
    canvas_state& cv = canvas();
    switch (cv.block_stage) {
    case 0:
        transfer.corner1_row = cv.row;
        transfer.corner1_col = cv.col;
        show_help_line(message_text(SP_BLOCK_OTHER_CORNER));
        cv.move_pending = true;
        cv.block_stage = 1;
        break;
    case 1: {
        const int r1 = std::min<int>(transfer.corner1_row, cv.row), r2 = std::max<int>(transfer.corner1_row, cv.row);
        const int c1 = std::min<int>(transfer.corner1_col, cv.col), c2 = std::max<int>(transfer.corner1_col, cv.col);
        transfer.corner1_row = r1;
        transfer.corner1_col = c1;
        transfer.second.row = r2;
        transfer.second.start_col = c2;
        cv.row = int16_t(r1);
        cv.col = int16_t(c1);
        show_help_line(message_text(SP_BLOCK_TRANSFER));
        cv.block_stage = 2;
        break;
    }
    default:
        if (shift_block_items(transfer.corner1_row, transfer.corner1_col, transfer.second.row, transfer.second.start_col,
                              cv.row - transfer.corner1_row, cv.col - transfer.corner1_col))
            cv.changed = true;
        cv.move_pending = false;
        cv.block_stage = 0;
        break;
    }
    cv.status_reshow = cv.mode_reshow = true;
}

void open_lines(int key)
{
    canvas_state& cv = canvas();
    const int from = key == 'O' ? cv.row : cv.row + 1;
    shift_block_items(from, 0, cv.last_row, 199, cv.repeat_count, 0);
}

int delete_lines()
{
    canvas_state& cv = canvas();
    const int rows = std::max<int>(1, cv.repeat_count);
    const int last = std::min<int>(cv.row + rows - 1, cv.last_row);
    bool occupied = false;
    for (int r = cv.row; r <= last; ++r)
        for (int c = 0; c <= cv.last_col; ++c)
            if (cells().paint_map[r][c]) occupied = true;
    if (occupied) {
        const int answer = painter_yes_no(1, SP_CONFIRM_QUESTION);
        cv.status_reshow = true;
        if (answer != 0) return answer == 1 ? 1 : -1;
    }
    parse().found_code = 0;
    const int16_t row = cv.row, col = cv.col;
    for (int r = row; r <= last; ++r) {
        for (int c = 0; c <= cv.last_col;) {
            const uint16_t cell = cells().paint_map[r][c];
            const uint16_t k = kind_of(cell);
            const int index = index_of(cell);
            int end = c + 1;
            while (end <= cv.last_col && cells().paint_map[r][end] == cell) ++end;
            int done = -1;
            switch (k) {
            case kind::field: done = unlink_accept(index); break;
            case kind::text: done = delete_text_statement(index); break;
            case kind::option: done = unlink_option(index); break;
            case kind::display: done = unlink_expression(index); break;
            default: break;
            }
            if (done == 0) {
                cv.row = row;
                cv.col = col;
                return 0;
            }
            c = end;
        }
    }
    cv.row = row;
    cv.col = col;
    cv.changed = true;
    return shift_block_items(row + rows, 0, cv.last_row, 199, -rows, 0) ? 1 : 0;
}

void set_text_attributes()
{
    canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    if (!find_statement(index, lookup::text)) return;
    text_entry& t = model().texts[size_t(index)];
    const uint16_t before = clauses().attributes;
    std::string letters = attribute_letters(before);
    enter_attribute_letters(painter().canvas, cv.last_row + 1, 13, letters);
    cv.status_reshow = true;
    const uint16_t after = clauses().attributes;
    if (after != before) {
        t.attributes = after;
        set_attribute_clauses(parse().stmt_line, parse().stmt_col, after);
        parse().found_code = 0;
        cv.changed = true;
    }
    if (cv.show_attributes) {
        int c = cv.col;
        while (c > 0 && cells().paint_map[cv.row][c - 1] == (kind::text | index)) --c;
        print_at(painter().canvas, 0x40000 | window_attrs(after), cv.row, c, t.text.c_str());
    }
}

int delete_text_statement(int index)
{
    if (!find_statement(index, lookup::text)) return 0;
    parse_state& p = parse();
    p.found_code = 0;
    text_entry& t = model().texts[size_t(index)];
    t.flags |= item_flag::free_slot;
    delete_statement_item(p.stmt_line, p.stmt_col);
    renumber_after(model().texts, p.section, t.seq);
    return 1;
}

bool grow_text_table(int n) { return table_has_room(model().texts.size() + size_t(n) - 1); }

void goto_before_end()
{
    uint32_t code = skip_statements_to(read_to_body(), {VERB_BEFORE});
    if (word_of(code) != VERB_BEFORE) {
        const int at = code == tok::end ? line_count() : pscan().token_line;
        insert_line(at, "\tbefore");
        seek_line(at, 0);
        code = read_token();
    }
    accept_word();
    for (;;) {
        code = read_token();
        const uint16_t n = word_of(code);
        if (code == tok::end || is_block_end(code) || n == VERB_DETAIL || n == VERB_AFTER) break;
        skip_body_statement(code);
    }
    push_back();
}

}  // namespace quo

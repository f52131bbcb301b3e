/*
 * Keeps the grid of cells that tells which item is seen where, and moves the cursor and the window
 * over it. Placing an item records it in the occupant list of its start cell and then draws the
 * head of that list, so stacked items share a place and turning the list changes the one shown.
 * The chosen heads are remembered by kind and text, which allows them to be found again after the
 * tables are refilled. Cells, tables, cursor and view all belong to the one canvas_state, counted
 * from 0, while place_item takes rows and columns from 1.
 */
#include "reportpaint/canvas.h"

#include <algorithm>

#include "base/textwin/entry.h"

namespace quo::report {

namespace {

const std::string& text_of(uint16_t ref) { return canvas().texts[size_t(index_of(ref))].text; }

int item_width(uint16_t ref)
{
    canvas_state& c = canvas();
    if (kind_of(ref) == item_kind::text) return int(text_of(ref).size());
    if (kind_of(ref) == item_kind::expr) return c.exprs[size_t(index_of(ref))].width;
    return 0;
}

// Returns a reference, so that the renumbering functions can change the number in place whichever
// table it is in.
int16_t& seq_of(uint16_t kind, int index)
{
    canvas_state& c = canvas();
    if (kind == item_kind::text) return c.texts[size_t(index)].seq;
    if (kind == item_kind::expr) return c.exprs[size_t(index)].seq;
    return c.skips[size_t(index)].seq;
}

// Deleted records are included in the size, so loops over a table have to test the deleted flag
// themselves.
int table_size(uint16_t kind)
{
    canvas_state& c = canvas();
    if (kind == item_kind::text) return int(c.texts.size());
    if (kind == item_kind::expr) return int(c.exprs.size());
    return int(c.skips.size());
}

bool deleted(uint16_t kind, int index)
{
    canvas_state& c = canvas();
    if (kind == item_kind::text) return c.texts[size_t(index)].flags & item_deleted;
    if (kind == item_kind::expr) return c.exprs[size_t(index)].flags & item_deleted;
    return c.skips[size_t(index)].flags & item_deleted;
}

void ring() { ring_bell(); }

}  // namespace

// Clears from the given column only. Cells of the same run further left stay, which is how
// place_item cuts a run short where a new item begins.
void clear_run(int row, int column, uint16_t ref)
{
    uint16_t* cells = canvas().cells[row];
    for (int c = column; c < canvas_cols && cells[c] == ref; ++c) cells[c] = 0;
}

int run_start(int row, int column)
{
    const uint16_t* cells = canvas().cells[row];
    const uint16_t ref = cells[column];
    while (column > 0 && cells[column - 1] == ref) --column;
    return column;
}

// Counts from the given column, so a call from the middle of a run gives only the rest; pass the
// result of run_start for the full length.
int run_length(int row, int column)
{
    const uint16_t* cells = canvas().cells[row];
    const uint16_t ref = cells[column];
    int n = 0;
    while (column + n < canvas_cols && cells[column + n] == ref) ++n;
    return n;
}

void place_item(int row, int column, uint16_t kind, int index)
{
    if (row < 1 || row > canvas_rows || column < 1 || column > canvas_cols) return;
    canvas_state& c = canvas();
    const int r = row - 1, col = column - 1;
    uint16_t ref = uint16_t(kind | index);
    if (kind == item_kind::text || kind == item_kind::expr) {
        item_queue& q = c.occupants[r][col];
        list_add_unique(q, ref);
        // The item drawn is the head of the list, which need not be the one just added.
        ref = uint16_t(q.head->code);
    }
    // What was shown from this cell on gives way. A run that began further left keeps its cells up
    // to here.
    if (c.cells[r][col] != 0) clear_run(r, col, c.cells[r][col]);
    if (kind_of(ref) == item_kind::skip) {
        const int lines = c.skips[size_t(index_of(ref))].lines;
        // A skip takes whole rows and overwrites whatever was in them. It enters no occupant list,
        // and rows past the canvas are dropped.
        for (int k = r; k < r + lines && k < canvas_rows; ++k)
            for (uint16_t& cell : c.cells[k]) cell = ref;
        return;
    }
    const int width = item_width(ref);
    for (int k = col; k < col + width && k < canvas_cols; ++k) {
        // The run stops at the first cell in use. A text of 5 placed at column 10 with another
        // item at 13 gets only cells 10 to 12.
        if (c.cells[r][k] != 0) break;
        c.cells[r][k] = ref;
    }
}

int next_sequence_number(int row, int column, uint16_t kind)
{
    canvas_state& c = canvas();
    int seq = 0;
    // Searches backwards in reading order, leftwards from the cell and then up row by row, for the
    // nearest item of the kind. With none found the new number is 1.
    for (int r = row; r >= 0 && !seq; --r) {
        for (int col = r == row ? column : canvas_cols - 1; col >= 0; --col) {
            const uint16_t ref = c.cells[r][col];
            if (kind_of(ref) == kind) {
                int best = seq_of(kind, index_of(ref));
                // The last of the items stacked at a start cell counts.
                for (const cell_entry* e = c.occupants[r][col].head; e; e = e->next)
                    if (kind_of(uint16_t(e->code)) == kind) best = std::max<int>(best, seq_of(kind, index_of(uint16_t(e->code))));
                seq = best;
                break;
            }
        }
    }
    const int number = seq + 1;
    // Makes room for the number. If the nearest item has 2, the new one gets 3 and the old 3
    // becomes 4. Deleted records keep their numbers.
    for (int i = 0; i < table_size(kind); ++i)
        if (!deleted(kind, i) && seq_of(kind, i) >= number) ++seq_of(kind, i);
    return number;
}

void drop_sequence_number(uint16_t kind, int seq)
{
    // Closes the hole: removing 2 from 1, 2, 3 turns the 3 into 2.
    for (int i = 0; i < table_size(kind); ++i)
        if (!deleted(kind, i) && seq_of(kind, i) > seq) --seq_of(kind, i);
}

void render_canvas_text()
{
    canvas_state& c = canvas();
    for (int r = 0; r < canvas_rows; ++r) {
        // Marks the column just left of the first report column; without a margin there is no
        // place for the mark.
        if (c.margin_col() > 0) c.background[r][c.margin_col() - 1] = '>';
        for (int col = 0; col < canvas_cols; ++col) {
            const uint16_t ref = c.cells[r][col];
            if (kind_of(ref) == item_kind::expr) {
                c.background[r][col] = '_';
            } else if (kind_of(ref) == item_kind::text && (col == 0 || c.cells[r][col - 1] != ref)) {
                const std::string& t = text_of(ref);
                // A text is written once, from the first cell of its run. Nothing is cleared here,
                // so cells without an item keep what the background already holds.
                for (size_t k = 0; k < t.size() && col + int(k) < canvas_cols; ++k) c.background[r][col + int(k)] = t[k];
            }
        }
    }
}

// A result equal to the table's size means a record that does not exist yet, so the caller
// compares it with the table limit before adding.
int free_text_slot()
{
    canvas_state& c = canvas();
    for (size_t i = 0; i < c.texts.size(); ++i)
        if (c.texts[i].flags & item_deleted) return int(i);
    return int(c.texts.size());
}
int free_expr_slot()
{
    canvas_state& c = canvas();
    for (size_t i = 0; i < c.exprs.size(); ++i)
        if (c.exprs[i].flags & item_deleted) return int(i);
    return int(c.exprs.size());
}
int free_skip_slot()
{
    canvas_state& c = canvas();
    for (size_t i = 0; i < c.skips.size(); ++i)
        if (c.skips[i].flags & item_deleted) return int(i);
    return int(c.skips.size());
}

std::string attributes_letters(uint16_t a)
{
    std::string s;
    if (a & attr::bold) s += "B";
    if (a & attr::underline) s += "U";
    return s;
}

std::string attributes_words(uint16_t a)
{
    std::string s;
    if (a & attr::bold) s += "bold ";
    if (a & attr::underline) s += "underlined";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int first_visible_column()
{
    const canvas_state& c = canvas();
    return std::max(c.offset, c.margin_col());
}

int last_visible_column()
{
    // The last column is inclusive: offset 100 with 80 columns shown gives 179, the last column of
    // the canvas.
    const canvas_state& c = canvas();
    return std::min(c.offset + c.visible - 1, canvas_cols - 1);
}

void start_view()
{
    canvas_state& c = canvas();
    c.visible = c.screen_width;
    c.row = 0;
    c.top = 0;
    c.col = c.margin_col();
    int offset = 0;
    // Finds the largest multiple of the screen width not beyond the margin column, which is then
    // mapped to a view the cursor keys also use. At width 80 a margin column of 90 gives 80 and so
    // offset 52, showing columns 52 to 131.
    for (int k = 5; k >= 1; --k)
        if (k * c.screen_width <= c.col) {
            offset = k * c.screen_width;
            break;
        }
    if (c.screen_width == 80)
        offset = offset >= 100 ? 100 : offset >= 52 ? 52 : 0;
    else
        offset = offset >= 48 ? 48 : 0;
    // A margin within the first screen width starts at the left.
    c.offset = offset;
}

void cursor_left()
{
    canvas_state& c = canvas();
    if (c.col - 1 < c.margin_col()) {
        // At the margin the cursor wraps to the right edge of the view; row and offset stay.
        c.col = last_visible_column();
        return;
    }
    --c.col;
    if (c.col < c.offset) {
        // The views overlap, so the cursor lands inside the new one. At width 80, moving from
        // column 52 to 51 changes the offset from 52 to 0.
        if (c.screen_width == 80)
            c.offset = c.offset == 100 ? 52 : 0;
        else
            c.offset = 0;
    }
}

void cursor_right()
{
    canvas_state& c = canvas();
    ++c.col;
    if (c.col >= canvas_cols) {
        // Past column 179 the cursor returns to the first visible column, not to the margin, so
        // the view does not jump.
        c.col = first_visible_column();
        return;
    }
    if (c.col > c.offset + c.visible - 1) {
        if (c.screen_width == 80)
            c.offset = c.offset == 0 ? 52 : 100;
        else
            c.offset = 48;
    }
}

void cursor_up()
{
    canvas_state& c = canvas();
    // A transfer changes only the item's column, so the cursor is held on its row.
    if (c.transfer) {
        ring();
        return;
    }
    if (c.row == 0) {
        c.row = canvas_view_rows - 1;
        c.top = 0;
        // Taking the maximum keeps a stronger redraw request that is already waiting.
        c.redraw = std::max(c.redraw, 1);
        return;
    }
    --c.row;
    if (c.row < c.top) {
        c.top = c.row;
        c.redraw = std::max(c.redraw, 1);
    }
}

void cursor_down()
{
    canvas_state& c = canvas();
    if (c.transfer) {
        ring();
        return;
    }
    ++c.row;
    if (c.row >= canvas_rows) {
        // Below the last row the cursor goes to the top of the window, without scrolling.
        c.row = c.top;
        return;
    }
    if (c.row > c.top + canvas_view_rows - 1) {
        ++c.top;
        c.redraw = std::max(c.redraw, 1);
    }
}

void cursor_next_line()
{
    canvas_state& c = canvas();
    c.col = first_visible_column();
    cursor_down();
}

void page_down()
{
    canvas_state& c = canvas();
    // The last full page starts at 154, which is 176 rows less the 22 shown. From there only the
    // cursor moves, to the last row.
    if (c.top > 153) {
        c.row = canvas_rows - 1;
        return;
    }
    c.top = std::min(c.top + canvas_view_rows, canvas_rows - canvas_view_rows);
    c.row = c.top;
    c.redraw = std::max(c.redraw, 1);
}

void page_up()
{
    canvas_state& c = canvas();
    if (c.top == 0) {
        c.row = 0;
        return;
    }
    c.top = std::max(0, c.top - canvas_view_rows);
    // The cursor goes to the bottom of the new page. From top 30 the page starts at 8 and the
    // cursor stands on 29, just above the old first row.
    c.row = c.top + canvas_view_rows - 1;
    c.redraw = std::max(c.redraw, 1);
}

void move_to_next_item(int direction)
{
    canvas_state& c = canvas();
    const int start_row = c.row, start_col = c.col;
    const uint16_t start_ref = c.cells[c.row][c.col];
    int row = c.row, col = c.col;
    const int bottom = std::min(c.top + canvas_view_rows - 1, canvas_rows - 1);
    for (;;) {
        col += direction;
        // The search wraps inside the visible window, so the cursor has to be in view for the walk
        // to meet its start cell again and end. In a transfer it stops at the row's edge instead.
        if (col > last_visible_column()) {
            if (c.transfer) return;
            col = first_visible_column();
            row = row >= bottom ? c.top : row + 1;
        } else if (col < first_visible_column()) {
            if (c.transfer) return;
            col = last_visible_column();
            row = row <= c.top ? bottom : row - 1;
        }
        if (row == start_row && col == start_col) return;
        const uint16_t ref = c.cells[row][col];
        const uint16_t k = kind_of(ref);
        // Going left, this meets the last cell of an item first, so the cursor lands on the item's
        // right end.
        if ((k == item_kind::text || k == item_kind::expr) && ref != start_ref) {
            c.row = row;
            c.col = col;
            return;
        }
    }
}

bool move_to_click(int row, int column)
{
    canvas_state& c = canvas();
    if (row < 0 || row >= canvas_view_rows) return false;
    const int r = c.top + row, col = c.offset + column;
    if (col < c.margin_col() || column >= c.visible || col >= canvas_cols || r >= canvas_rows) return false;
    if (c.transfer && r != c.row) {
        ring();
        return false;
    }
    c.row = r;
    c.col = col;
    return true;
}

namespace {

std::string item_text(uint16_t ref)
{
    const canvas_state& c = canvas();
    if (kind_of(ref) == item_kind::text) return c.texts[size_t(index_of(ref))].text;
    return c.exprs[size_t(index_of(ref))].text;
}

shown_head* head_at(int row, int column)
{
    for (shown_head& h : canvas().heads)
        if (h.row == row && h.col == column) return &h;
    return nullptr;
}

}  // namespace

bool rotate_stack(int row, int column)
{
    canvas_state& c = canvas();
    item_queue& q = c.occupants[row][column];
    // With fewer than two items there is nothing to turn.
    if (q.count < 2) return false;
    queue_rotate(q, 1);
    const uint16_t head = uint16_t(q.head->code);
    place_item(row + 1, column + 1, kind_of(head), index_of(head));
    shown_head* h = head_at(row, column);
    if (!h) {
        c.heads.push_back({row, column, 0, {}});
        h = &c.heads.back();
    }
    // Kind and text are kept and not the reference, because an index can mean another item once
    // the tables are refilled.
    h->kind = kind_of(head);
    h->text = item_text(head);
    return true;
}

void restore_shown_heads()
{
    canvas_state& c = canvas();
    std::vector<shown_head> kept;
    for (const shown_head& h : c.heads) {
        item_queue& q = c.occupants[h.row][h.col];
        bool found = false;
        // Turns the stack until the remembered item is at its head. Without a match the list has
        // gone full circle, back to its old order, and the remembered choice is dropped.
        for (int turn = 0; turn < q.count && !found; ++turn) {
            const uint16_t ref = uint16_t(q.head->code);
            if (kind_of(ref) == h.kind && item_text(ref) == h.text)
                found = true;
            else
                queue_rotate(q, 1);
        }
        if (!found) continue;
        const uint16_t head = uint16_t(q.head->code);
        place_item(h.row + 1, h.col + 1, kind_of(head), index_of(head));
        kept.push_back(h);
    }
    c.heads.swap(kept);
}

void follow_shown_head(uint16_t ref, const std::string& text)
{
    canvas_state& c = canvas();
    for (shown_head& h : c.heads) {
        item_queue& q = c.occupants[h.row][h.col];
        // Compares with the present head, so this has to be called before the canvas is rebuilt.
        if (q.count == 0 || uint16_t(q.head->code) != ref) continue;
        if (!text.empty()) {
            h.text = text;
        } else if (q.count > 1) {
            // The next of the stack takes the shown place.
            const uint16_t next = uint16_t(q.head->next->code);
            h.kind = kind_of(next);
            h.text = item_text(next);
        }
    }
}

}  // namespace quo

#include "screenpaint/cell_map.h"

#include <cstdio>
#include <cstring>

#include "screenpaint/canvas.h"
#include "screenpaint/model.h"

namespace quo {

namespace {

cell_map_state state;

// The option text without its enclosing quotes.
std::string unquoted(const std::string& text)
{
    if (!text.empty() && (text[0] == '\'' || text[0] == '"')) {
        const size_t last = text.rfind(text[0]);
        if (last > 0) return text.substr(1, last - 1);
        return text.substr(1);
    }
    return text;
}

uint16_t& map_cell(int row, int col)
{
    return state.fill_preview ? state.preview_map[row][col] : state.paint_map[row][col];
}

}  // namespace

cell_map_state& cells() { return state; }

void clear_paint_map()
{
    std::memset(state.paint_map, 0, sizeof state.paint_map);
    for (auto& row : state.stacks)
        for (item_queue& q : row) queue_init(q);
}

void clear_preview_map() { std::memset(state.preview_map, 0, sizeof state.preview_map); }

int item_run_length(uint16_t k, int index)
{
    paint_model& m = model();
    switch (k) {
    case kind::prompt:
        return index < int(m.accepts.size()) ? int(m.accepts[size_t(index)].prompt.size()) : 0;
    case kind::field:
        return index < int(m.accepts.size()) ? m.accepts[size_t(index)].width : 0;
    case kind::display:
        return index < int(m.displays.size()) ? m.displays[size_t(index)].width : 0;
    case kind::text:
        return index < int(m.texts.size()) ? int(m.texts[size_t(index)].text.size()) : 0;
    case kind::option: {
        if (index >= int(m.options.size())) return 0;
        const int16_t w = current_block().option_width;
        if (w != 0 && w != -1) return w;
        return int(unquoted(m.options[size_t(index)].text).size());
    }
    case kind::confirm:
        return int(m.confirm.prompt.size()) + 1 + (m.confirm.default_letter ? 1 : 0);
    default:
        return 0;
    }
}

const char* item_shown_text(uint16_t k, int index, char* buffer, int size)
{
    paint_model& m = model();
    std::string text;
    switch (k) {
    case kind::prompt:
        text = m.accepts[size_t(index)].prompt;
        break;
    case kind::text:
        text = m.texts[size_t(index)].text;
        break;
    case kind::option:
        text = unquoted(m.options[size_t(index)].text);
        break;
    case kind::confirm:
        text = m.confirm.prompt + " ";
        if (m.confirm.default_letter) text += m.confirm.default_letter;
        break;
    default:
        break;
    }
    std::snprintf(buffer, size_t(size), "%s", text.c_str());
    return buffer;
}

bool item_repeated(uint16_t k, int index)
{
    const block_rec& b = current_block();
    if (!(b.flags & block_kind::review) || b.review_count < 2) return false;
    const paint_model& m = model();
    if (k == kind::field && index < int(m.accepts.size())) return m.accepts[size_t(index)].flags & item_flag::detail;
    if (k == kind::display && index < int(m.displays.size())) return m.displays[size_t(index)].flags & item_flag::detail;
    return false;
}

int16_t* item_mark(int index, uint16_t k)
{
    paint_model& m = model();
    if (k & kind::field) return index < int(m.accepts.size()) ? &m.accepts[size_t(index)].overlap_mark : nullptr;
    if (k & kind::text) return index < int(m.texts.size()) ? &m.texts[size_t(index)].overlap_mark : nullptr;
    if (k & kind::display) return index < int(m.displays.size()) ? &m.displays[size_t(index)].overlap_mark : nullptr;
    if (k & kind::option) return index < int(m.options.size()) ? &m.options[size_t(index)].overlap_mark : nullptr;
    if (k & kind::confirm) return &m.confirm.overlap_mark;
    return nullptr;
}

void set_item_mark(int index, uint16_t k)
{
    if (int16_t* mark = item_mark(index, k)) *mark = 1;
}

void clear_item_mark(int index, uint16_t k)
{
    if (int16_t* mark = item_mark(index, k)) *mark = 0;
}

void mark_cell_items(int row, int col)
{
    for (const cell_entry* e = state.stacks[row][col].head; e; e = e->next)
        set_item_mark(index_of(uint16_t(e->code)), kind_of(uint16_t(e->code)));
}

bool item_on_top(int row, int col)
{
    const cell_entry* top = state.stacks[row][col].head;
    if (!top) return false;
    for (int c = top->start_col; c < top->start_col + top->length && c < canvas_cols; ++c) {
        const cell_entry* h = state.stacks[top->row][c].head;
        if (!h || h->code != top->code) return false;
    }
    return true;
}

void fill_map_run(int row, int col, uint16_t code, int length)
{
    const uint16_t k = kind_of(code);
    const int index = index_of(code);
    if (state.fill_preview && (k & kind::texts)) {
        char text[300];
        item_shown_text(k, index, text, sizeof text);
        for (int i = 0; text[i] && i < length && col + i < canvas_cols; ++i) {
            uint16_t& cell = state.preview_map[row][col + i];
            if (cell) break;
            cell = uint16_t(k | static_cast<unsigned char>(text[i]));
        }
        return;
    }
    for (int i = 0; i < length && col + i < canvas_cols; ++i) map_cell(row, col + i) = code;
    if ((k == kind::field || k == kind::display) && item_repeated(k, index)) copy_review_rows(row, col, k, index);
}

void clear_covered_runs(int row, int col, int length)
{
    if (length <= 0) return;
    int last = col + length - 1;
    if (last >= canvas_cols) last = canvas_cols - 1;
    const int from = state.paint_map[row][col] ? run_start(row, col) : col;
    const int to = state.paint_map[row][last] ? run_end(row, last) : last;
    for (int c = from; c <= to; ++c)
        if (!(state.paint_map[row][c] & kind::box)) state.paint_map[row][c] = 0;
}

void place_item(int row, int col, uint16_t k, int index)
{
    --row;
    --col;
    if (row < 0 || row > canvas().last_row || col < 0 || col >= canvas_cols) return;
    const int length = item_run_length(k, index);
    if (length <= 0) return;
    const uint16_t code = uint16_t(k | index);
    if (!state.fill_preview) clear_covered_runs(row, col, length);
    const int end = col + length < canvas_cols ? col + length : canvas_cols;
    for (int c = col; c < end; ++c) queue_push_new(state.stacks[row][c], code, row, col, length);
    bool shared = false;
    for (int c = col; c < end; ++c)
        if (state.stacks[row][c].count > 1) shared = true;
    if (!shared) {
        clear_item_mark(index, k);
        fill_map_run(row, col, code, length);
        return;
    }
    for (int c = col; c < end; ++c)
        if (state.stacks[row][c].count > 1) mark_cell_items(row, c);
    for (int c = col; c < end;) {
        if (item_on_top(row, c)) {
            const cell_entry* top = state.stacks[row][c].head;
            fill_map_run(top->row, top->start_col, uint16_t(top->code), top->length);
            c = top->start_col + top->length;
        } else {
            ++c;
        }
    }
}

void replace_visible(int row, int from, int n)
{
    const int end = from + n < canvas_cols ? from + n : canvas_cols;
    for (int c = from; c < end;) {
        const cell_entry* top = state.stacks[row][c].head;
        if (top && item_on_top(row, c)) {
            const uint16_t code = uint16_t(top->code);
            const int next = top->start_col + top->length;
            if (kind_of(code) == kind::box) {
                state.paint_map[row][c] = code;
                ++c;
                continue;
            }
            place_item(top->row + 1, top->start_col + 1, kind_of(code), index_of(code));
            canvas().redraw = 1;
            c = next > c ? next : c + 1;
        } else {
            ++c;
        }
    }
}

void remove_item_at(int row, int col)
{
    const cell_entry* top = state.stacks[row][col].head;
    if (!top) return;
    const int s = top->start_col, n = top->length;
    const int end = s + n < canvas_cols ? s + n : canvas_cols;
    for (int c = s; c < end; ++c) queue_drop_head(state.stacks[row][c]);
    replace_visible(row, s, n);
}

void raise_next_item()
{
    canvas_state& cv = canvas();
    const int row = cv.row;
    if (!state.paint_map[row][cv.col]) return;
    const int first = run_start(row, cv.col);
    const cell_entry* top = state.stacks[row][first].head;
    if (!top) return;
    const int s = top->start_col, n = top->length;
    const int end = s + n < canvas_cols ? s + n : canvas_cols;
    bool shared = false;
    for (int c = s; c < end; ++c)
        if (state.stacks[row][c].count > 1) shared = true;
    if (!shared) return;
    const uint16_t code = state.paint_map[row][s];
    for (int c = s; c < canvas_cols && state.paint_map[row][c] == code; ++c) state.paint_map[row][c] = 0;
    const uint16_t top_code = uint16_t(top->code);
    if (item_repeated(kind_of(top_code), index_of(top_code)))
        clear_review_copies(row, s, kind_of(top_code), index_of(top_code));
    for (int c = s; c < end; ++c)
        if (state.stacks[row][c].count > 1) queue_rotate(state.stacks[row][c], 1);
    replace_visible(row, s, n);
    cv.redraw = 1;
}

void copy_review_rows(int row, int col, uint16_t k, int index)
{
    if (!state.fill_preview) return;
    const block_rec& b = current_block();
    const int count = b.review_count, step = b.review_step ? b.review_step : 1, first = b.review_row;
    if (count < 2) return;
    if (first && (row + 1 < first || row + 1 > first + count * step - 1)) return;
    const uint16_t code = uint16_t(k | index);
    for (int i = 1; i < count; ++i) {
        const int r = row + i * step;
        if (r >= canvas_rows) break;
        for (int c = col; c <= canvas().last_col && state.preview_map[row][c] == code; ++c) state.preview_map[r][c] = code;
    }
}

void clear_review_copies(int row, int col, uint16_t k, int index)
{
    const block_rec& b = current_block();
    const int count = b.review_count, step = b.review_step ? b.review_step : 1;
    const uint16_t code = uint16_t(k | index);
    for (int i = 1; i < count; ++i) {
        const int r = row + i * step;
        if (r >= canvas_rows) break;
        for (int c = col; c <= canvas().last_col && state.preview_map[r][c] == code; ++c) state.preview_map[r][c] = 0;
    }
}

int run_start(int row, int col) { return run_start_col(state.paint_map[row], col); }

int run_end(int row, int col)
{
    const uint16_t code = state.paint_map[row][col];
    while (col + 1 < canvas_cols && state.paint_map[row][col + 1] == code) ++col;
    return col;
}

int room_at(int row, int col, uint16_t code)
{
    int c = state.paint_map[row][col] ? run_start(row, col) : col;
    int n = 0;
    for (; c < canvas_cols; ++c, ++n) {
        const uint16_t cell = state.paint_map[row][c];
        if (cell && cell != code) break;
    }
    return n;
}

}  // namespace quo

// The canvas redraw: the window is cleared and every item drawn again from
// the maps and the item tables, the preview map first (another block's
// layout beneath, as underscores and characters), then the paint map.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/textwin/drawing.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "screenpaint/boxes.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/commands.h"
#include "screenpaint/model.h"
#include "screenpaint/painter.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {

// Object flags of the text windows.
namespace flag {
constexpr uint32_t dim = 0x10, inverse = 0x20, underline = 0x40, bold = 0x80, flash = 0x100, in_region = 0x2000,
                   right = 0x20000, left = 0x40000, fixed = 0x2000000;
}

// What one redraw carries between its passes; redraw_canvas resets it before drawing, so nothing
// is left over from the redraw before.
struct redraw_run {
    // Indices of the boxes already framed, shared by both passes: a box may fill cells on many
    // rows, but its frame is drawn once.
    std::vector<int> boxes_drawn;
    screen_obj* region = nullptr;
    // The shared width of a menu's options; with 0 each option is drawn at its own length, as in
    // blocks that are no menu.
    int option_width = 0;
};
redraw_run run;

int canvas_limit() { return canvas_width(); }

// Strips the quotes of a literal option: 'Exit' gives Exit, and whatever follows the closing quote
// goes too. With no closing quote just the first character is dropped, and text that starts with
// no quote comes back whole.
std::string unquoted_option(const std::string& text)
{
    if (!text.empty() && (text[0] == '\'' || text[0] == '"')) {
        const size_t last = text.rfind(text[0]);
        return last > 0 ? text.substr(1, last - 1) : text.substr(1);
    }
    return text;
}

// A text object already at a cell that does not begin with a blank.
bool occupied_cell(int row, int col)
{
    screen_obj* o = find_screen_obj_size(painter().canvas, obj_type::text, 0, row, col, 0, 0, 0);
    if (!o) return false;
    char text[8] = {};
    get_obj_text(o, text, sizeof text);
    return text[0] && text[0] != ' ';
}

// A window with both its columns 0 is taken as the full screen width. This must happen before
// mark_review, which sizes the scroll region from these columns: with zeros it would be one column
// wide and start at column -1.
void widen_window_rectangle()
{
    block_rec& b = current_block();
    if (b.window_left == 0 && b.window_right == 0) {
        b.window_left = 1;
        b.window_right = int16_t(screen().screen_columns);
    }
}

// Tells whether a repeated item lies in the rows that the review occurrences cover. row counts
// from 0 and review_row from 1, so with review_row 5, review_count 3 and a step of 2 the rows 5 to
// 10 count, which are 4 to 9 here. A review_row of 0 sets no row limit, and a count below 2 is no
// review at all.
bool in_review_area(int row, uint16_t k, int index)
{
    const block_rec& b = current_block();
    if (!item_repeated(k, index) || b.review_count < 2) return false;
    const int step = b.review_step ? b.review_step : 1;
    return !b.review_row || (row + 1 >= b.review_row && row + 1 <= b.review_row + b.review_count * step - 1);
}

// Notes the columns of a review item for the scroll region. The first such item creates the region
// with its top at that item's row, and the column marks are cleared at that moment, so older marks
// don't mix in. A count of 3 with step 2 gives a height of 6 rows.
void mark_review(int row, int col, int width, uint16_t k, int index)
{
    if (!in_review_area(row, k, index)) return;
    const block_rec& b = current_block();
    if (!run.region) {
        const int step = b.review_step ? b.review_step : 1;
        run.region = new_screen_obj(obj_type::scroll_region, painter().canvas, 0, 0, b.review_count * step,
                                    b.window_right - b.window_left + 1, row, b.window_left - 1);
        clear_column_marks();
    }
    mark_column_span(col, width);
}

void draw_pass_one()
{
    win_rec* w = painter().canvas;
    const canvas_state& cv = canvas();
    const cell_map_state& m = cells();
    for (int r = 0; r <= cv.last_row; ++r) {
        for (int c = 0; c <= cv.last_col;) {
            const uint16_t cell = m.preview_map[r][c];
            if (!cell) {
                ++c;
                continue;
            }
            const uint16_t k = kind_of(cell);
            if (k & kind::texts) {
                // Neighbouring text cells join into one string whatever item they belong to, since
                // here the low byte of a cell is the character itself.
                std::string text;
                int e = c;
                while (e <= cv.last_col && (m.preview_map[r][e] & kind::texts)) text += char(m.preview_map[r][e++] & 0xFF);
                put_padded_line(w, 0, r, c, text.c_str(), std::min<int>(int(text.size()), canvas_limit() - c));
                c = e;
            } else if (k == kind::box) {
                const int index = index_of(cell);
                if (std::find(run.boxes_drawn.begin(), run.boxes_drawn.end(), index) == run.boxes_drawn.end()) {
                    run.boxes_drawn.push_back(index);
                    draw_box_frame(index);
                }
                while (c <= cv.last_col && m.preview_map[r][c] == cell) ++c;
            } else {
                int e = c;
                while (e <= cv.last_col && m.preview_map[r][e] == cell) ++e;
                std::string underscores(80, '_');
                underscores.resize(size_t(e - c), ' ');
                put_padded_line(w, flag::fixed, r, c, underscores.c_str(), e - c);
                c = e;
            }
        }
    }
}

// Draws a field or display item as a sample of its picture, and below it the further occurrences
// of a review item. The overlap mark is cleared once it has had its effect on the flags, so the
// inverse look lasts for one redraw unless the mark is set again.
void draw_picture_sample(int r, int c, uint16_t k, int index, int n, bool highlight)
{
    win_rec* w = painter().canvas;
    paint_model& m = model();
    uint16_t type;
    int letter;
    uint16_t attributes;
    int width;
    int16_t* mark;
    if (k == kind::field) {
        accept_entry& a = m.accepts[size_t(index)];
        // default_picture gets no picture as an argument, so the item's own is put in the shared
        // clause state first.
        clauses().picture = a.picture;
        type = a.pic_type ? a.pic_type : a.type;
        letter = a.width_letter ? a.width_letter : a.kind;
        attributes = a.attributes;
        width = a.width;
        mark = &a.overlap_mark;
    } else {
        display_entry& d = m.displays[size_t(index)];
        clauses().picture = d.picture;
        type = d.type;
        letter = d.kind;
        attributes = d.attributes;
        width = d.width;
        mark = &d.overlap_mark;
    }
    std::string sample = default_picture(type, letter, true);
    for (char& ch : sample)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    width = std::min(width, canvas_limit() - c);
    const uint32_t flags = canvas().show_attributes ? flag::left | window_attrs(attributes)
                           : (highlight || *mark) ? flag::inverse : 0;
    put_padded_line(w, flags, r, c, sample.c_str(), width);
    *mark = 0;
    if (in_review_area(r, k, index)) {
        const block_rec& b = current_block();
        const int step = b.review_step ? b.review_step : 1;
        // Occurrence 0 was drawn above; with r 4, step 2 and count 3 the copies go to rows 6 and
        // 8.
        for (int i = 1; i < b.review_count; ++i) {
            const int row = r + i * step;
            if (row > canvas().last_row + 1) break;
            if (k == kind::field) {
                std::string underscores(80, '_');
                underscores.resize(size_t(width), ' ');
                put_padded_line(w, flag::fixed, row, c, underscores.c_str(), width);
            } else {
                put_padded_line(w, 0, row, c, sample.c_str(), width);
            }
        }
    }
    (void)n;
}

void draw_field_run(int r, int c, uint16_t cell, int n)
{
    win_rec* w = painter().canvas;
    const uint16_t k = kind_of(cell);
    const int index = index_of(cell);
    paint_model& m = model();
    const canvas_state& cv = canvas();
    if ((k == kind::field && index >= int(m.accepts.size())) || (k == kind::display && index >= int(m.displays.size())))
        return;
    const int full = k == kind::field ? m.accepts[size_t(index)].width : m.displays[size_t(index)].width;
    int16_t& mark = k == kind::field ? m.accepts[size_t(index)].overlap_mark : m.displays[size_t(index)].overlap_mark;
    // Highlighted when the map shows fewer cells than the item is wide (7 of 10, say, because
    // another item covers the rest), when the item is marked, or when text already stands both
    // here and in the cell to the left. The test must come before the item is drawn, else it would
    // find the item's own text.
    const bool highlight = n < full || mark || (c > 0 && occupied_cell(r, c - 1) && occupied_cell(r, c));
    if (cv.show_pictures) {
        draw_picture_sample(r, c, k, index, n, highlight);
        return;
    }
    widen_window_rectangle();
    const int width = std::min(full, canvas_limit() - c);
    if (k == kind::field) {
        const accept_entry& a = m.accepts[size_t(index)];
        const uint32_t flags = cv.show_attributes ? window_attrs(a.attributes) : highlight ? flag::inverse : 0;
        clear_window_area(w, r, c, 1, width, 1);
        screen_obj* o = new_screen_obj(obj_type::edit_field, w, 0, flags, 1, width, r, c);
        if (o) show_screen_obj(o, "", 0);
        mark = 0;
    } else {
        const display_entry& d = m.displays[size_t(index)];
        const uint32_t flags = cv.show_attributes ? window_attrs(d.attributes) : highlight ? flag::left | flag::inverse : 0x1;
        put_padded_line(w, flags, r, c, d.text.c_str(), width);
        mark = 0;
    }
    mark_review(r, c, width, k, index);
}

// Draws a text, option, prompt or confirm run from its item's text and not from the map, whose run
// length n just serves to see whether part of the item is covered.
void draw_text_run(int r, int c, uint16_t cell, int n)
{
    win_rec* w = painter().canvas;
    const uint16_t k = kind_of(cell);
    const int index = index_of(cell);
    paint_model& m = model();
    const canvas_state& cv = canvas();
    std::string text;
    int16_t* mark = nullptr;
    uint16_t attributes = 0;
    switch (k) {
    case kind::text:
        if (index >= int(m.texts.size())) return;
        text = m.texts[size_t(index)].text;
        mark = &m.texts[size_t(index)].overlap_mark;
        attributes = m.texts[size_t(index)].attributes;
        break;
    case kind::option:
        if (index >= int(m.options.size())) return;
        text = unquoted_option(m.options[size_t(index)].text);
        mark = &m.options[size_t(index)].overlap_mark;
        attributes = m.options[size_t(index)].attributes;
        break;
    case kind::prompt:
        if (index >= int(m.accepts.size())) return;
        text = m.accepts[size_t(index)].prompt;
        break;
    case kind::confirm:
        text = m.confirm.prompt + " " + (m.confirm.default_letter ? std::string(1, m.confirm.default_letter) : "");
        mark = &m.confirm.overlap_mark;
        attributes = m.confirm.attributes;
        break;
    default:
        return;
    }
    // The mark is read before it is cleared, as the highlight below still needs its old value.
    const bool marked = mark && *mark;
    if (mark) *mark = 0;
    const bool highlight = n < int(text.size()) || occupied_cell(r, c) || marked;
    const int length = std::min<int>(int(text.size()), canvas_limit() - c);
    const std::string shown = text.substr(0, size_t(std::max(0, length)));
    switch (k) {
    case kind::text: {
        std::string shortened;
        // A text ending in a colon is held by the colon's column: the blanks before the colon are
        // dropped and the start moves right by as many.
        const int anchored = ends_with_colon(text) ? anchor_colon_text(text, c, shortened) : -1;
        if (cv.show_attributes) {
            if (anchored >= 0 && (attributes == 0 || (attributes & (attr::dim | attr::background))))
                print_at(w, flag::right | window_attrs(attributes), r, anchored, shortened.c_str());
            else
                print_at(w, flag::left | window_attrs(attributes), r, c, shown.c_str());
        } else if (highlight) {
            // 0x20020 is right with inverse and 0x40020 left with inverse. Highlighted text keeps
            // its blanks and its own column even when it is anchored.
            print_at(w, anchored >= 0 ? 0x20020 : 0x40020, r, c, shown.c_str());
        } else if (cv.show_length) {
            print_at(w, anchored >= 0 ? 0x20001 : 0x40001, r, c, shown.c_str());
        } else if (anchored >= 0) {
            print_at(w, flag::right, r, anchored, shortened.c_str());
        } else {
            print_at(w, flag::left, r, c, shown.c_str());
        }
        break;
    }
    case kind::option: {
        // In a menu the options take the common width, so a short one is padded and a longer one
        // cut; the width passed on is never below 1.
        const int width = run.option_width > 0 ? run.option_width : length;
        const uint32_t flags = cv.show_attributes ? flag::left | window_attrs(attributes) : highlight ? 0x40020 : 0x40080;
        put_padded_line(w, flags, r, c, shown.substr(0, size_t(std::max(0, width))).c_str(), std::max(1, std::min(width, canvas_limit() - c)));
        break;
    }
    case kind::prompt:
        print_at(w, highlight && !cv.show_attributes ? 0x40020 : 0, r, c, shown.c_str());
        break;
    default:
        print_at(w, cv.show_attributes ? flag::left | window_attrs(attributes) : highlight ? 0x40020
                                                                               : cv.show_length ? 0x40001 : 0x40000,
                 r, c, shown.c_str());
        break;
    }
}

// Draws the paint map in runs of equal cells. The cell value names the kind and the item, so two
// items side by side stay separate runs.
void draw_pass_two(int reenter_boxes)
{
    const canvas_state& cv = canvas();
    cell_map_state& m = cells();
    for (int r = 0; r <= cv.last_row; ++r) {
        for (int c = 0; c <= cv.last_col;) {
            const uint16_t cell = m.paint_map[r][c];
            if (!cell) {
                ++c;
                continue;
            }
            int e = c;
            while (e <= cv.last_col && m.paint_map[r][e] == cell) ++e;
            const uint16_t k = kind_of(cell);
            if (k == kind::box) {
                const int index = index_of(cell);
                if (std::find(run.boxes_drawn.begin(), run.boxes_drawn.end(), index) == run.boxes_drawn.end()) {
                    run.boxes_drawn.push_back(index);
                    if (reenter_boxes) enter_box(index);
                    draw_box_frame(index);
                }
            } else if (k == kind::field || k == kind::display) {
                draw_field_run(r, c, cell, e - c);
            } else {
                draw_text_run(r, c, cell, e - c);
            }
            c = e;
        }
    }
}

// The review entry fields, drawn again over the region.
void draw_review_fields()
{
    win_rec* w = painter().canvas;
    const canvas_state& cv = canvas();
    const cell_map_state& m = cells();
    // The marks gathered by mark_review are handed to the region before it is shown; the fields
    // come afterwards, or the region would cover them.
    save_column_marks(run.region);
    show_screen_obj(run.region, nullptr, 0);
    for (int r = 0; r <= cv.last_row; ++r)
        for (int c = 0; c <= cv.last_col;) {
            const uint16_t cell = m.paint_map[r][c];
            const uint16_t k = kind_of(cell);
            int e = c + 1;
            while (e <= cv.last_col && m.paint_map[r][e] == cell) ++e;
            if ((k == kind::field || k == kind::display) && in_review_area(r, k, index_of(cell))) {
                // 0x2020 is in_region with inverse and 0x2040 in_region with underline; display
                // items are drawn as entry fields here too.
                const int16_t mark = *item_mark(index_of(cell), k);
                screen_obj* o = new_screen_obj(obj_type::edit_field, w, 0, mark ? 0x2020 : 0x2040, 1, e - c, r, c);
                if (o) show_screen_obj(o, "", 0);
            }
            c = e;
        }
}

}  // namespace

// Maps an item's attribute bits to window flags one by one; background shares the flag of dim, and
// foreground sets none.
uint32_t window_attrs(uint16_t a)
{
    uint32_t f = 0;
    if (a & attr::bold) f |= flag::bold;
    if (a & (attr::dim | attr::background)) f |= flag::dim;
    if (a & attr::blink) f |= flag::flash;
    if (a & attr::inverse) f |= flag::inverse;
    if (a & attr::underline) f |= flag::underline;
    return f;
}

bool ends_with_colon(const std::string& text)
{
    const size_t last = text.find_last_not_of(' ');
    return last != std::string::npos && text[last] == ':';
}

// Moves a label towards its colon so that the colon keeps its column. "Name   :" at column 10 has
// its colon at 17; shortened becomes "Name:" and the result is 13, so the five characters end at
// 17 again. A text that doesn't end in a colon gives -1 and leaves shortened alone.
int anchor_colon_text(const std::string& text, int col, std::string& shortened)
{
    const size_t colon = text.find_last_not_of(' ');
    if (colon == std::string::npos || text[colon] != ':') return -1;
    size_t start = colon;
    while (start > 0 && text[start - 1] == ' ') --start;
    shortened = text.substr(0, start) + text.substr(colon);
    return col + int(colon - start);
}

// Finds the longest option text on the paint map, counted without its quotes; 0 when there is
// none.
int common_option_width()
{
    const canvas_state& cv = canvas();
    const cell_map_state& m = cells();
    const paint_model& pm = model();
    int widest = 0;
    for (int r = 0; r <= cv.last_row; ++r)
        for (int c = 0; c <= cv.last_col;) {
            const uint16_t cell = m.paint_map[r][c];
            int e = c + 1;
            while (e <= cv.last_col && m.paint_map[r][e] == cell) ++e;
            if (kind_of(cell) == kind::option && index_of(cell) < int(pm.options.size())) {
                const option_entry& o = pm.options[size_t(index_of(cell))];
                std::string text = unquoted_option(o.translation_state == 1 ? o.default_text : o.text);
                std::string first = text.substr(0, 8);
                for (char& ch : first)
                    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
                // An option that is a concat expression is left out, as the length of its source
                // says nothing about the width of its result.
                if (first != "concat (") widest = std::max<int>(widest, int(text.size()));
            }
            c = e;
        }
    return widest;
}

// Clears the canvas window and runs the passes in order; the result is 0 in each case. A nonzero
// reenter_boxes makes the second pass enter each box it draws just before drawing the frame.
int redraw_canvas(int reenter_boxes)
{
    win_rec* w = painter().canvas;
    if (!w) return 0;
    run = redraw_run{};
    const block_rec& b = current_block();
    if (b.is_menu()) run.option_width = b.option_width > 0 ? b.option_width : common_option_width();
    clear_window(w);
    canvas().redraw = 0;
    cells().fill_preview = 1;
    draw_pass_one();
    cells().fill_preview = 0;
    draw_pass_two(reenter_boxes);
    if (run.region && !canvas().show_pictures) draw_review_fields();
    canvas().status_reshow = canvas().mode_reshow = true;
    canvas().kind_shown = -1;
    return 0;
}

}  // namespace quo

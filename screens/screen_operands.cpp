/*
 * Turns the row, label, box and colour operands of the current activation into what the window
 * layer draws. map_scroll_row shifts a detail row to the review row being worked on and records
 * its answer in g_remembered, which in_scroll_region consults before it works an answer out from
 * the unit's record. Boxes pass from display_text_area, which reads the title operand, to
 * draw_text_area, which converts the corners to window cells and applies the customisation.
 */
#include "screens/screen_operands.h"

#include <algorithm>
#include <cmath>

#include "base/optable/optable.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "engine/code.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/customisation.h"
#include "screens/display_items.h"
#include "screens/grid_filters.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

// The row map_scroll_row or in_scroll_region answered for last.
struct remembered_row {
    // Compared with the current activation and not followed; after forget_scroll_row it is null,
    // which in_scroll_region matches to no row.
    const activation* a = nullptr;
    long row = 0;
    int answer = 0;
} g_remembered;

const uint8_t* unit_record(uint32_t unit) { return code_at(unit, proc_header::size); }

}  // namespace

int review_row_lines(uint32_t unit) { return std::max<int>(1, u16_at(unit_record(unit), proc_header::review_lines)); }

double map_scroll_row(uint32_t unit, uint32_t row_operand)
{
    activation* a = rs().current_activation;
    if (!a)
        return get_count_operand(row_operand);
    if (!unit)
        unit = a->unit;
    const uint8_t* u = unit_record(unit);
    long row = get_count_operand(row_operand);
    int answer = 0;
    if (a->flags & act_row_pass) {
        const long first = u16_at(u, proc_header::review_first_row);
        const long lines = review_row_lines(unit);
        const long rows = u16_at(u, proc_header::review_rows);
        // With first row 5, 2 lines per review row and 10 rows, the area is 5 to 24. On scroll row
        // 3, row 6 becomes 6 + 2 * 3 = 12. Row 9 lies past the first review row, so it is taken as
        // row 5 and becomes 11.
        if (row >= first && row < first + lines * rows) {
            if (row >= first + lines)
                row = first;
            const screen_act* s = screen_of(a);
            row += lines * std::max<int>(s->scroll_row, 0);
            answer = 1;
        } else if (current_mode_flags(a) & 0x0180) {
            // Leaves before the offset is added and before the memory is written, so
            // in_scroll_region still answers for the earlier row.
            return -1;
        }
    }
    row += a->row_offset;
    g_remembered = {a, row, answer};
    return double(row);
}

int in_scroll_region(double row)
{
    activation* a = rs().current_activation;
    const long whole = long(std::trunc(row));
    if (a && a == g_remembered.a && whole == g_remembered.row)
        return g_remembered.answer;
    if (!a)
        return 0;
    const uint8_t* u = unit_record(a->unit);
    if (!(u16_at(u, proc_header::screen_flags) & (proc_header::screen_review | proc_header::screen_data_grid)))
        return 0;
    const long first = u16_at(u, proc_header::review_first_row);
    const long span = long(review_row_lines(a->unit)) * u16_at(u, proc_header::review_rows);
    const long r = whole - a->row_offset;
    // The end is exclusive: with first row 5, 2 lines, 10 rows and an offset of 3, screen rows 8
    // to 27 give 1 and row 28 gives 0.
    const int answer = r >= first && r < first + span ? 1 : 0;
    g_remembered = {a, whole, answer};
    return answer;
}

void forget_scroll_row() { g_remembered = remembered_row{}; }

int visible_text_length(const std::string& text)
{
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // "&Find" counts 4 and "A & B" counts 5; an '&' at the very end counts too.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != ' ')
            continue;
        ++n;
    }
    return n;
}

std::string get_option_text(uint32_t option_block, const item_custom* custom, bool no_width)
{
    const screen_act* s = screen_of(rs().current_activation);
    const int width = no_width || !s || s->option_width <= 0 ? 0 : s->option_width;
    if (!custom || !custom->has_text)
        return get_text_operand(u24_at(code_at(option_block, option_block::size), option_block::text), width);
    const std::string& label = custom->text;
    const int visible = visible_text_length(label);
    if (width <= 0 || visible >= width)
        return label;
    // Padding goes by the visible length: "&Find" at width 8 gets 4 blanks and is 9 characters
    // long.
    std::string out = label.substr(0, 199);
    out.append(size_t(std::min(199, width - visible)), ' ');
    return out;
}

void display_text_area(win_rec* window, uint32_t title_operand, double row1, double row2, double column1,
                       double column2, uint32_t flags, uint16_t fg, uint16_t bg, bool keep_suppressed)
{
    if (messages_state().batch_mode || !window)
        return;
    std::string title;
    if (title_operand) {
        title = get_text_operand(title_operand, 0);
        if (title.size() > 299)
            title.resize(299);
    }
    draw_text_area(window, title, row1, row2, column1, column2, flags, fg, bg, keep_suppressed);
}

void draw_text_area(win_rec* window, std::string title, double row1, double row2, double column1, double column2,
                    uint32_t flags, uint16_t fg, uint16_t bg, bool keep_suppressed)
{
    if (messages_state().batch_mode || !window)
        return;
    uint32_t style = 0;
    if (flags & 0x0001)
        style |= 2;
    if (flags & 0x0004)
        style |= 0x8000;
    if (row1 == 0) {
        draw_titled_box(window, title.c_str(), style, 0, 0, 0, 0);
        return;
    }
    // Window cells count from 0: row 5 in a window whose row is 2 becomes 5 - 2 - 1 = 2. Corners
    // above or left of the window are clamped to 0 first, then swapped if given in reverse.
    double r1 = std::max(0.0, row1 - window->row - 1), r2 = std::max(0.0, row2 - window->row - 1);
    double c1 = std::max(0.0, column1 - window->column - 1), c2 = std::max(0.0, column2 - window->column - 1);
    if (r2 < r1)
        std::swap(r1, r2);
    if (c2 < c1)
        std::swap(c1, c2);
    // The customisation's box at that first corner may retitle or hide it.
    const activation* a = rs().current_activation;
    // The lookup adds the window's origin back, since the entries are found by screen coordinates.
    if (const custom_entry* e =
            a && a->custom_group
                ? find_box_entry(static_cast<const custom_screen*>(a->custom_group), int(r1 + window->row + 1),
                                 int(c1 + window->column + 1))
                : nullptr) {
        if ((e->flags & custom_flag::suppress) && !keep_suppressed)
            return;
        if (e->has_title)
            title = e->title;
        else if (e->has_text)
            title = e->text;
    }
    // Both corners belong to the box, so rows 2 to 6 give a height of 5.
    draw_box_real(window, title.c_str(), style, r1, c1, r2 - r1 + 1, c2 - c1 + 1, fg, bg);
}

void get_highlight_colours(uint32_t item_id, uint16_t& fg, uint16_t& bg)
{
    uint16_t text = 0, background = 0;
    if (highlight_colours(int32_t(item_id), text, background)) {
        fg = text;
        bg = background;
    }
}

}  // namespace quo

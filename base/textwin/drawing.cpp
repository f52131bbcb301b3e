#include "base/textwin/drawing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/textwin/bridge.h"
#include "base/textwin/frontend.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
bool batch() { return messages_state().batch_mode; }

// The cursor goes to row and column; a negative one stays where it is.
void place_cursor(win_rec* w, double row, double column)
{
    if (row >= 0)
        w->cursor_row = whole_cells(row);
    if (column >= 0)
        w->cursor_column = whole_cells(column);
}

bool is_control(unsigned char c) { return c < 32 || c == 127; }

// Moves the cursor to column 0 of the next row, and to row 0 after the
// window's last row.
void next_row(win_rec* w)
{
    int row = w->cursor_row + 1;
    if (row >= w->lines)
        row = 0;
    w->cursor_row = static_cast<uint8_t>(row);
    w->cursor_column = 0;
}

// Writes one segment that ends in a newline or the end of the text.
screen_obj* write_segment(win_rec* w, uint32_t flags, const std::string& seg, bool has_control, double width,
                          int percent, uint16_t colour1, uint16_t colour2)
{
    if (has_control) {
        put_padded_line(w, flags, w->cursor_row, w->cursor_column, seg.c_str(),
                        width > 0 ? static_cast<int>(width) : static_cast<int>(seg.size()));
        return w->newest_obj;
    }
    const double obj_width = width > 0 ? width : static_cast<double>(seg.size());
    const bool all_blank = std::all_of(seg.begin(), seg.end(), [](char c) { return c == ' '; });
    if (!all_blank || (flags & ~obj_flag::cuttable) != 0) {
        screen_obj* o = new_screen_obj_real(obj_type::text, w, 0, flags, 1, obj_width, w->cursor_row,
                                            w->cursor_column, percent, colour1, colour2);
        if (!o)
            return nullptr;
        show_screen_obj(o, seg.c_str(), 0);
        w->cursor_column = whole_cells(w->cursor_column + o->real_width);
        return o;
    }
    // Blanks without flags only clear that stretch of the row.
    clear_window_area_real(w, w->cursor_row, w->cursor_column, 1, static_cast<double>(seg.size()), 1, 0, 0);
    w->cursor_column = whole_cells(w->cursor_column + static_cast<double>(seg.size()));
    return w->newest_obj;
}
}  // namespace

screen_obj* print_at(win_rec* window, uint32_t flags, int row, int column, const char* text)
{
    return print_text_real(window, flags, row, column, text, 0, 0, 0, 0);
}

screen_obj* print_at_fmt(win_rec* window, uint32_t flags, int row, int column, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return print_text_real(window, flags, row, column, buffer, 0, 0, 0, 0);
}

screen_obj* print_at_width(win_rec* window, uint32_t flags, int row, int column, const char* text, int width,
                           int percent, uint16_t colour1, uint16_t colour2)
{
    return print_text_real(window, flags, row, column, text, width, percent, colour1, colour2);
}

screen_obj* print_std(uint32_t flags, const char* text) { return print_at(nullptr, flags, -1, -1, text); }

screen_obj* print_std_fmt(uint32_t flags, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return print_at(nullptr, flags, -1, -1, buffer);
}

screen_obj* print_text_real(win_rec* window, uint32_t flags, double row, double column, const char* text,
                            double width, int percent, uint16_t colour1, uint16_t colour2)
{
    win_rec* w = resolve_window(window);
    if (!w || !text)
        return nullptr;
    place_cursor(w, row, column);
    screen_obj* last = nullptr;
    std::string seg;
    bool has_control = false;
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (c == '\n') {
            if (!seg.empty())
                put_padded_line(w, flags, w->cursor_row, w->cursor_column, seg.c_str(),
                                width > 0 ? static_cast<int>(width) : static_cast<int>(seg.size()));
            next_row(w);
            seg.clear();
            has_control = false;
            continue;
        }
        if (c == '\0')
            break;
        if (c == '\t' && seg.empty()) {
            w->cursor_column = whole_cells(w->cursor_column + 4);
            continue;
        }
        if (is_control(static_cast<unsigned char>(c)))
            has_control = true;
        seg += c;
    }
    if (!seg.empty())
        last = write_segment(w, flags, seg, has_control, width, percent, colour1, colour2);
    refresh_window(w);
    return last;
}

int put_padded_line(win_rec* window, uint32_t flags, int row, int column, const char* text, int length)
{
    win_rec* w = resolve_window(window);
    if (!w)
        return 0;
    length = std::min(length, 511);
    std::string line;
    for (const char* p = text ? text : ""; *p && *p != '\n' && *p != '\r' && static_cast<int>(line.size()) < length;
         ++p)
        line += is_control(static_cast<unsigned char>(*p)) ? ' ' : *p;
    if (static_cast<int>(line.size()) < length)
        line.append(length - line.size(), ' ');
    place_cursor(w, row, column);
    if (!line.empty()) {
        screen_obj* o = new_screen_obj_real(obj_type::text, w, 0, flags, 1, static_cast<double>(line.size()),
                                            w->cursor_row, w->cursor_column, 0, 0, 0);
        if (o) {
            show_screen_obj(o, line.c_str(), 0);
            w->cursor_column = whole_cells(w->cursor_column + o->real_width);
        }
    }
    return w->cursor_column;
}

void set_window_cursor(win_rec* window, int row, int column)
{
    if (win_rec* w = resolve_window(window))
        place_cursor(w, row, column);
}

void set_std_cursor(int row, int column) { set_window_cursor(nullptr, row, column); }

void clear_window(win_rec* window)
{
    if (batch())
        return;
    win_rec* w = window ? window : screen().std_window;
    if (!w)
        return;
    while (w->oldest_obj)
        free_screen_obj(w->oldest_obj, 0);
    w->cursor_row = w->cursor_column = 0;
}

void clear_std_window() { clear_window(nullptr); }

void clear_window_area(win_rec* window, int row, int column, int lines, int width, int delete_option)
{
    clear_window_area_real(window, row, column, lines, width, delete_option, 0, 0);
}

void clear_window_area_col(win_rec* window, int row, int column, int lines, int width, int delete_option,
                           uint16_t colour1, uint16_t colour2)
{
    clear_window_area_real(window, row, column, lines, width, delete_option, colour1, colour2);
}

void clear_window_area_real(win_rec* window, double row, double column, double lines, double width,
                            int delete_option, uint16_t colour1, uint16_t colour2)
{
    if (batch())
        return;
    win_rec* w = window ? window : screen().std_window;
    if (!w)
        return;
    const bool whole_window = row == 0 && column == 0 && lines == 0 && width == 0;
    const double last_row = row + lines - 1;
    const double end_column = column + width;

    // The objects to treat are chosen first and treated after, since a data
    // grid takes its columns with it.
    std::vector<screen_obj*> treated;
    for (screen_obj* o = w->oldest_obj; o; o = o->newer) {
        if (!whole_window) {
            if (o->type == obj_type::grid_column)
                continue;
            const double o_last_row = o->real_row + o->real_lines - 1;
            if (compare_cells(o->real_row, row) < 0 || compare_cells(o_last_row, last_row) > 0)
                continue;
            const double o_end = o->real_column + o->real_width;
            const bool inside = compare_cells(o->real_column, column) >= 0 && compare_cells(o_end, end_column) <= 0;
            if (!inside) {
                const bool touches =
                    compare_cells(o->real_column, end_column) < 0 && compare_cells(column, o_end) < 0;
                if (delete_option > 0 || o->type == obj_type::box || o->type == obj_type::no_control || !touches ||
                    (delete_option == 0 && !(o->flags & obj_flag::cuttable)))
                    continue;
            }
        }
        treated.push_back(o);
    }
    if (delete_option != 0) {
        std::vector<screen_obj*> columns;
        for (screen_obj* o : treated)
            if (o->type == obj_type::data_grid)
                for (screen_obj* c = w->oldest_obj; c; c = c->newer)
                    if (c->type == obj_type::grid_column && c->grid_id == static_cast<int32_t>(o->id))
                        columns.push_back(c);
        treated.insert(treated.end(), columns.begin(), columns.end());
    }
    std::set<screen_obj*> done;
    for (screen_obj* o : treated) {
        if (!done.insert(o).second)
            continue;
        const bool frees = delete_option != 0 || o->type == obj_type::button || o->type == obj_type::box ||
                           o->type == obj_type::no_control || o->type == obj_type::label ||
                           (o->type == obj_type::text && !(o->flags & obj_flag::attributes));
        if (frees) {
            free_screen_obj(o, 0);
        } else if (o->type != obj_type::scroll_region && o->type != obj_type::data_grid) {
            change_obj_colours(o, 2, obj_flag::edit_attributes, -1, -1, colour1 ? colour1 : 0x4000,
                               colour2 ? colour2 : 0x4000, "");
        }
    }
}

void scroll_window_lines(win_rec* window, int first, int last, int up)
{
    if (batch())
        return;
    win_rec* w = resolve_window(window);
    if (!w || last < first)
        return;
    auto move_row = [w](int from, int to) {
        std::vector<screen_obj*> on_row;
        for (screen_obj* o = w->oldest_obj; o; o = o->newer)
            if (o->row == from && o->type != obj_type::scroll_region && o->type != obj_type::data_grid)
                on_row.push_back(o);
        for (screen_obj* o : on_row) {
            // The front end stores the new place of a control it moves; an
            // object without a control (never shown, or of a type that has
            // none) has its stored row changed here.
            if (screen_code().row_building || !o->ctrl) {
                o->row = static_cast<uint8_t>(to);
                o->real_row = to;
            } else {
                change_screen_obj_real(o, 0, 0, to, o->real_column, 0, 0, nullptr);
            }
        }
    };
    if (up) {
        clear_window_area_real(w, first, 0, 1, w->width, 11, 0, 0);
        for (int r = first + 1; r <= last; ++r)
            move_row(r, r - 1);
        clear_window_area_real(w, last, 0, 1, w->width, 11, 0, 0);
    } else {
        clear_window_area_real(w, last, 0, 1, w->width, 11, 0, 0);
        for (int r = last - 1; r >= first; --r)
            move_row(r, r + 1);
        clear_window_area_real(w, first, 0, 1, w->width, 11, 0, 0);
    }
    if (front_end* fe = installed_front_end())
        fe->set_region_scroll_pos(w, nullptr, 50);
}

void draw_box(win_rec* window, uint32_t flags, int row, int column, int lines, int width)
{
    draw_box_real(window, nullptr, flags, row, column, lines, width, 0, 0);
}

void draw_titled_box(win_rec* window, const char* title, uint32_t flags, int row, int column, int lines,
                     int width)
{
    draw_box_real(window, title, flags, row, column, lines, width, 0, 0);
}

void draw_box_real(win_rec* window, const char* title, uint32_t flags, double row, double column, double lines,
                   double width, uint16_t colour1, uint16_t colour2)
{
    if (batch() || lines <= 0 || width <= 0)
        return;
    win_rec* w = resolve_window(window);
    if (!w)
        return;
    if (row == 0 && column == 0 && lines >= w->real_lines && width >= w->real_width)
        return;
    clear_window_area_real(w, row, column, 1, width, 1, 0, 0);
    if (lines > 1)
        clear_window_area_real(w, row + lines - 1, column, 1, width, 2, 0, 0);
    screen_obj* o = new_screen_obj_real(obj_type::box, w, 0, flags, lines, width, row, column, 0, colour1, colour2);
    if (o)
        show_screen_obj(o, title ? title : "", 0);
}

void update_screen() {}
void refresh_window(win_rec*) {}
void refresh_std_window() {}
void redraw_screen(int) {}
void resume_screen(int) {}
void before_mail_tool(int) {}

}  // namespace quo

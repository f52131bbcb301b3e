/*
 * Makes a region of ordinary objects and a data grid answer to the same row operations. Each
 * operation first settles which region or grid is meant, then hands a grid's rows to the gui_
 * calls, while for a region it works on the window's own objects that start within the region's
 * columns. The column marks are separate state, one table shared by the whole program: clear it,
 * mark the spans of one region, then save them into that region. Saving does not clear the table,
 * so marks left over would reach the next region saved.
 */
#include "base/textwin/region_rows.h"

#include <new>
#include <vector>

#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
std::array<uint8_t, column_mark_count> the_marks{};

bool batch() { return messages_state().batch_mode; }

// A region passed in is returned without a look at its type, even with grid_only, so callers that
// need a grid check the type themselves.
screen_obj* find_region(win_rec* window, screen_obj* given, bool grid_only)
{
    if (given)
        return given;
    if (!window)
        return nullptr;
    for (screen_obj* o = window->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::data_grid || (!grid_only && o->type == obj_type::scroll_region))
            return o;
    return nullptr;
}

// Only the object's first column counts: a region at column 10 with width 20 takes objects
// starting at 10 to 29.
bool in_columns(const screen_obj* region, const screen_obj* o)
{
    return o->column >= region->column && o->column <= region->column + region->width - 1;
}

void clear_row(win_rec* w, const screen_obj* region, int row)
{
    clear_window_area_col(w, row, region->column, 1, region->width, 11, region->colour1, region->colour2);
}

// Every object of the region's columns on row from (regions excepted) goes
// to row to, in the same column.
void move_row(win_rec* w, const screen_obj* region, int from, int to)
{
    // The objects are gathered first, so the walk along the list is over before change_screen_obj
    // is called on them.
    std::vector<screen_obj*> on_row;
    for (screen_obj* o = w->oldest_obj; o; o = o->newer)
        if (o->row == from && o->type != obj_type::scroll_region && in_columns(region, o))
            on_row.push_back(o);
    for (screen_obj* o : on_row) {
        // In batch mode just the stored rows change and change_screen_obj is not called; row and
        // real_row must be set together.
        if (batch()) {
            o->row = static_cast<uint8_t>(to);
            o->real_row = to;
        } else {
            change_screen_obj(o, 0, 0, to, o->column, nullptr);
        }
    }
}
}  // namespace

void set_current_row(win_rec* window, screen_obj* region, int row)
{
    region = find_region(window, region, false);
    if (!region)
        return;
    if (region->type == obj_type::data_grid) {
        if (row < 0 || row >= region->lines)
            row = 0;
        gui_mark_row(region, row);
        return;
    }
    win_rec* w = region->window ? region->window : window;
    const int first = region->row, last = region->row + region->lines - 1;
    // For a region, percent holds the current window row, with 0 for none. With rows 5 to 14,
    // going from 6 to 8 marks 6 and then 8; going to 15 stores 0 and marks only 6.
    const int old_row = region->percent;
    const int new_row = row >= first && row <= last ? row : 0;
    region->percent = static_cast<int16_t>(new_row);
    if (old_row > 0)
        gui_mark_row(region, old_row);
    if (new_row > 0 && new_row != old_row)
        gui_mark_row(region, new_row);
    if (!w)
        return;
    std::vector<screen_obj*> touched;
    for (screen_obj* o = w->oldest_obj; o; o = o->newer) {
        if (!in_columns(region, o))
            continue;
        // A row of 0 or more only adds the flag. Going from row 6 to row 8 leaves it on the fields
        // of row 6 until a call with a negative row removes it.
        if (row < 0 ? (o->flags & current_row_flag) != 0
                    : o->row == row && (o->type == obj_type::edit_field || o->type == obj_type::text))
            touched.push_back(o);
    }
    for (screen_obj* o : touched) {
        if (row < 0)
            o->flags &= ~current_row_flag;
        else
            o->flags |= current_row_flag;
        change_screen_obj(o, 0, 0, -1, -1, nullptr);
    }
}

void mark_grid_row(win_rec* window, screen_obj* grid, int row, int mark)
{
    grid = find_region(window, grid, true);
    // The type is tested again because find_region may have handed back a plain region given by
    // the caller.
    if (grid && grid->type == obj_type::data_grid)
        gui_change_obj(grid, mark ? 0 : 2, 0x20, row, -1, 0, 0, nullptr);
}

void set_region_scroll_pos(win_rec* window, screen_obj* region, int percent)
{
    if ((region = find_region(window, region, false)))
        gui_set_scroll_pos(region, percent);
}

void shift_region_rows(win_rec* window, screen_obj* region, int first, int last, int delete_row)
{
    region = find_region(window, region, false);
    if (!region)
        return;
    if (region->type == obj_type::data_grid) {
        gui_shift_grid_rows(region, first, last, delete_row);
    } else if (win_rec* w = region->window ? region->window : window) {
        if (delete_row) {
            clear_row(w, region, first);
            // Upwards from first, so each row moves into one already emptied: deleting 5 in 5 to 8
            // moves 6 to 5, 7 to 6, 8 to 7.
            for (int r = first + 1; r <= last; ++r)
                move_row(w, region, r, r - 1);
            clear_row(w, region, last);
        } else {
            clear_row(w, region, last);
            // Downwards from last, for the same reason: inserting at 5 moves 7 to 8, 6 to 7, 5 to
            // 6. In the other order the objects of row 5 would be carried along to row 8.
            for (int r = last - 1; r >= first; --r)
                move_row(w, region, r, r + 1);
            clear_row(w, region, first);
        }
    }
    set_region_scroll_pos(window, region, 50);
}

void clear_region_rows(win_rec* window, screen_obj* region, int first, int last)
{
    region = find_region(window, region, false);
    if (!region)
        return;
    if (region->type == obj_type::data_grid)
        gui_clear_grid_rows(region, first, last);
    else if (win_rec* w = region->window ? region->window : window)
        clear_window_area(w, first, region->column, last - first + 1, region->width, 0);
}

std::array<uint8_t, column_mark_count>& column_marks() { return the_marks; }
void clear_column_marks() { the_marks.fill(column_mark::none); }

void mark_column_span(int column, int width)
{
    if (column < 0 || column >= column_mark_count)
        return;
    if (the_marks[column] == column_mark::none)
        the_marks[column] = column_mark::start;
    // Starts inside the span are overwritten: column 10 with width 5 covers 11 to 14, and a field
    // marked earlier at 12 no longer counts as a start. The span is cut at column 131.
    for (int c = column + 1; c < column + width && c < column_mark_count; ++c)
        the_marks[c] = column_mark::covered;
}

void save_column_marks(screen_obj* region)
{
    if (!region)
        return;
    // When memory runs out the region keeps the list it had.
    auto* list = new (std::nothrow) region_columns;
    if (!list)
        return;
    for (int c = 1; c < column_mark_count; ++c)
        if (the_marks[c] == column_mark::start)
            list->starts.push_back(static_cast<uint8_t>(c));
    // The scroll bar is copied before the old list is deleted. The region owns its list, and
    // pointers to the old one are invalid afterwards.
    if (region->columns) {
        list->scroll_bar = region->columns->scroll_bar;
        delete region->columns;
    }
    region->columns = list;
}

}  // namespace quo

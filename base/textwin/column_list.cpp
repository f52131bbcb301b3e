// The multi-column list: pages of cells, filled down each column and then
// the next; column k of a page stands at first column + k x column width.
// The painter marks and unmarks the current entry itself.
#include <algorithm>
#include <new>

#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/lists.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
column_list the_columns;

int page_size() { return std::max(1, the_columns.rows_per_column * the_columns.visible_columns); }
int rows() { return std::max(1, the_columns.rows_per_column); }
bool has_current() { return the_columns.current >= 0 && the_columns.current < the_columns.count; }

// The cell of a place on the current page.
void cell_of(int place, int& row, int& column)
{
    const column_list& l = the_columns;
    row = l.first_row + place % rows();
    column = l.first_column + (place / rows()) * l.column_width;
}

void paint_cell(int mark, int entry, int place, int count)
{
    const column_list& l = the_columns;
    int row = 0, column = 0;
    cell_of(place, row, column);
    if (l.painter)
        l.painter(mark, entry >= 0 && entry < count ? entry : -1, row, column, l.window);
}

// The current entry becomes entry, on the current page.
void place_current(int entry)
{
    column_list& l = the_columns;
    l.current = entry;
    cell_of(entry - l.page * page_size(), l.current_row, l.current_column);
}

void mark(int flag)
{
    const column_list& l = the_columns;
    if (has_current() && l.painter)
        l.painter(flag, l.current, l.current_row, l.current_column, l.window);
}

// The current entry becomes entry and is marked; the current entry.
int show_current(int entry)
{
    place_current(entry);
    mark(1);
    return the_columns.current;
}

void paint_page()
{
    const column_list& l = the_columns;
    for (int place = 0; place < page_size(); ++place)
        paint_cell(0, l.page * page_size() + place, place, l.count);
}

void say(int message) { set_message_fmt("%s", message_text(message)); }
}  // namespace

column_list& column_list_state() { return the_columns; }

void set_column_list(win_rec* window, int first_row, int first_column, int column_width, int rows_per_column,
                     int visible_columns, int count,
                     void (*painter)(int mark, int entry, int row, int column, win_rec* window))
{
    column_list& l = the_columns;
    l.window = resolve_window(window);
    l.first_row = first_row;
    l.first_column = first_column;
    l.column_width = column_width;
    l.rows_per_column = rows_per_column;
    l.visible_columns = visible_columns;
    l.count = count;
    l.painter = painter;
    l.page = 0;
    l.current_row = first_row;
    l.current_column = first_column;
    l.current = -1;
}

column_list* save_column_list() { return new (std::nothrow) column_list(the_columns); }

void restore_column_list(column_list* copy)
{
    if (!copy)
        return;
    the_columns = *copy;
    delete copy;
}

int show_column_list_page(int page, int last)
{
    column_list& l = the_columns;
    if (l.count <= 0)
        return -1;
    const int size = page_size();
    if (page < 0 || l.count <= size) {
        page = 0;
        last = 0;
    } else {
        const int last_page = l.count / size - (l.count % size == 0 ? 1 : 0);
        if (page > last_page) {
            page = last_page;
            last = 1;
        }
    }
    l.page = page;
    paint_page();
    return show_current(last ? std::min(l.count - 1, page * size + size - 1) : page * size);
}

int column_list_page_down(int last) { return show_column_list_page(the_columns.page + 1, last); }
int column_list_page_up(int last) { return show_column_list_page(the_columns.page - 1, last); }

int show_column_list_at(int entry)
{
    column_list& l = the_columns;
    if (entry < 0 || entry >= l.count)
        return -1;
    l.page = entry / page_size();
    paint_page();
    return show_current(entry);
}

int column_list_next()
{
    column_list& l = the_columns;
    if (l.count <= 0)
        return -1;
    if (!has_current())
        return show_column_list_page(0, 0);
    if (l.current >= l.count - 1) {
        say(MSG_AT_END);
        mark(1);
        return l.current;
    }
    mark(0);
    if (l.current + 1 - l.page * page_size() >= page_size())
        return show_column_list_page(l.page + 1, 0);
    return show_current(l.current + 1);
}

int column_list_prev()
{
    column_list& l = the_columns;
    if (l.count <= 0)
        return -1;
    if (!has_current())
        return show_column_list_page(0, 0);
    if (l.current <= 0) {
        say(MSG_AT_START);
        mark(1);
        return l.current;
    }
    mark(0);
    if (l.current - 1 < l.page * page_size())
        return show_column_list_page(l.page - 1, 1);
    return show_current(l.current - 1);
}

int column_list_right()
{
    column_list& l = the_columns;
    if (!has_current() || l.visible_columns <= 1 || l.current + rows() >= l.count)
        return l.count <= 0 ? -1 : l.current;
    const int column = (l.current - l.page * page_size()) / rows();
    if (column >= l.visible_columns - 1)
        return show_column_list_page(l.page + 1, 0);
    mark(0);
    return show_current(l.current + rows());
}

int column_list_left()
{
    column_list& l = the_columns;
    if (!has_current() || l.visible_columns <= 1 || l.current - rows() < 0)
        return l.count <= 0 ? -1 : l.current;
    const int column = (l.current - l.page * page_size()) / rows();
    if (column == 0)
        return show_column_list_page(l.page - 1, 1);
    mark(0);
    return show_current(l.current - rows());
}

int redraw_column_list()
{
    column_list& l = the_columns;
    if (l.count <= 0)
        return -1;
    paint_page();
    mark(1);
    return l.current;
}

int mark_column_entry(int flag)
{
    mark(flag);
    return the_columns.count <= 0 ? -1 : the_columns.current;
}

// The new entry is not yet in the caller's data: the entries from the
// current one on are painted one cell further, and the current cell is
// left empty and marked for the new entry.
int column_list_open_entry()
{
    column_list& l = the_columns;
    ack_message();
    if (!has_current()) {
        l.page = 0;
        place_current(0);
    }
    const int old_count = l.count;
    const int base = l.page * page_size();
    for (int place = l.current - base + 1; place < page_size(); ++place)
        paint_cell(0, base + place - 1, place, old_count);
    ++l.count;
    paint_cell(1, -1, l.current - base, l.count);
    return l.current;
}

// The entry is gone from the caller's data already: the cells from the
// current one on are painted with the entries that now stand there.
int column_list_delete_entry()
{
    column_list& l = the_columns;
    if (!has_current())
        return l.count <= 0 ? -1 : l.current;
    ack_message();
    --l.count;
    const int base = l.page * page_size();
    for (int place = l.current - base; place < page_size(); ++place)
        paint_cell(0, base + place, place, l.count);
    if (l.count == 0) {
        l.current = -1;
        return -1;
    }
    if (has_current()) {
        mark(1);
        return l.current;
    }
    // The last entry went: the one before becomes current.
    l.current = l.count;
    if (l.current - 1 < base)
        return show_column_list_page(l.page - 1, 1);
    return show_current(l.current - 1);
}

int go_column_mouse_cell()
{
    column_list& l = the_columns;
    if (l.count <= 0 || !l.window || l.column_width <= 0)
        return -1;
    const int row = events().clicked_row - l.window->row;
    const int column = events().clicked_column - l.window->column;
    if (row < l.first_row || column < l.first_column || row > l.first_row + rows() - 1 ||
        column > l.first_column + l.visible_columns * l.column_width - 1)
        return -1;
    const int k = (column - l.first_column) / l.column_width;
    if (has_current() && row == l.current_row && l.first_column + k * l.column_width == l.current_column)
        return l.current;
    const int entry = l.page * page_size() + k * rows() + (row - l.first_row);
    if (entry >= l.count)
        return -1;
    mark(0);
    return show_current(entry);
}

int get_column_current() { return the_columns.current; }
int get_column_count() { return the_columns.count; }
int get_column_page() { return the_columns.page; }
int get_column_row() { return the_columns.current_row; }
int get_column_col() { return the_columns.current_column; }
int get_column_width() { return the_columns.column_width; }
int get_column_page_size() { return the_columns.rows_per_column * the_columns.visible_columns; }

}  // namespace quo

// The single-column list. Every operation unmarks the current entry first
// and marks it at the end, unless it says otherwise; the mark is the front
// end's current row of the window's scrolled region with the scroll
// position of the current entry in percent.
#include <algorithm>
#include <new>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/frontend.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/lists.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
list_view the_list;

front_end* marking_front_end()
{
    if (messages_state().batch_mode || !the_list.window)
        return nullptr;
    return installed_front_end();
}

bool has_current() { return the_list.current >= 0 && the_list.current < the_list.count; }

void mark()
{
    if (!has_current())
        return;
    if (front_end* fe = marking_front_end()) {
        fe->set_current_row(the_list.window, nullptr, the_list.current_row);
        const int percent = the_list.current == 0 ? 1 : (the_list.current + 1) * 100 / the_list.count;
        fe->set_region_scroll_pos(the_list.window, nullptr, percent);
    }
}

void unmark()
{
    if (front_end* fe = marking_front_end())
        fe->set_current_row(the_list.window, nullptr, -1);
}

void paint(int entry, int row)
{
    if (the_list.painter)
        the_list.painter(entry >= 0 && entry < the_list.count ? entry : -1, row, the_list.window);
}

// Rows first to last get the entries from top on (-1 past either end).
void paint_rows(int top, int first, int last)
{
    for (int r = first; r <= last; ++r)
        paint(top + (r - first), r);
}

// Blanks rows of the list across the whole window.
void clear_rows(int first, int last, int delete_option)
{
    if (last < first || !the_list.window)
        return;
    clear_window_area(the_list.window, first, 0, last - first + 1, the_list.window->width, delete_option);
}

int rows() { return the_list.last_row - the_list.first_row + 1; }

void say(int message) { set_message_fmt("%s", message_text(message)); }
}  // namespace

list_view& list_view_state() { return the_list; }

void set_list_view(win_rec* window, int first_row, int last_row, int count,
                   void (*painter)(int entry, int row, win_rec* window))
{
    the_list.window = resolve_window(window);
    the_list.first_row = first_row;
    the_list.current_row = first_row;
    the_list.last_row = last_row;
    the_list.count = count;
    the_list.current = -1;
    the_list.painter = painter;
}

list_view* save_list_view() { return new (std::nothrow) list_view(the_list); }

void restore_list_view(list_view* copy)
{
    if (!copy)
        return;
    the_list = *copy;
    delete copy;
}

int list_page_down(int first)
{
    list_view& l = the_list;
    if (l.current >= l.count - 1)
        return l.current;
    unmark();
    int entry = l.current + 1;
    int row = l.first_row;
    int painted = 0;
    for (; row <= l.last_row && entry < l.count; ++row, ++entry, ++painted)
        paint(entry, row);
    clear_rows(row, l.last_row, 0);
    if (painted == 0) {
        say(MSG_AT_END);
    } else if (first) {
        l.current = l.current + 1;
        l.current_row = l.first_row;
    } else {
        l.current = entry - 1;
        l.current_row = row - 1;
    }
    mark();
    return l.current;
}

int list_page_up(int last)
{
    list_view& l = the_list;
    if (l.current <= 0)
        return l.current;
    unmark();
    int entry = l.current - 1;
    int row = l.last_row;
    int painted = 0;
    for (; row >= l.first_row && entry >= 0; --row, --entry, ++painted)
        paint(entry, row);
    clear_rows(l.first_row, row, 1);
    if (painted == 0) {
        say(MSG_AT_START);
    } else if (last) {
        l.current = l.current - 1;
        l.current_row = l.last_row;
    } else {
        l.current = entry + 1;
        l.current_row = row + 1;
    }
    mark();
    return l.current;
}

int list_line_down()
{
    list_view& l = the_list;
    if (l.current >= l.count - 1) {
        say(MSG_AT_END);
        return l.current;
    }
    unmark();
    if (l.current < 0) {
        // No current entry yet: the first one, on the first row.
        l.current = 0;
        l.current_row = l.first_row;
    } else {
        ++l.current;
        if (++l.current_row > l.last_row) {
            l.current_row = l.last_row;
            paint_rows(l.current - (rows() - 1), l.first_row, l.last_row);
        }
    }
    mark();
    return l.current;
}

namespace {
int line_up(bool marking)
{
    list_view& l = the_list;
    if (l.current <= 0) {
        say(MSG_AT_START);
        return l.current;
    }
    unmark();
    --l.current;
    if (--l.current_row < l.first_row) {
        l.current_row = l.first_row;
        paint_rows(l.current, l.first_row, l.last_row);
    }
    if (marking)
        mark();
    return l.current;
}
}  // namespace

int list_line_up() { return line_up(true); }
int list_line_up_quiet() { return line_up(false); }

int show_list_at(int entry, int row_mode)
{
    list_view& l = the_list;
    unmark();
    clear_rows(l.first_row, l.last_row, 0);
    if (l.count <= 0) {
        for (int r = l.first_row; r <= l.last_row; ++r)
            paint(-1, r);
        return 0;
    }
    entry = std::clamp(entry, 0, l.count - 1);
    if (row_mode < 0) {
        l.current_row = l.last_row;
        for (int r = l.last_row, e = entry; r >= l.first_row && e >= 0; --r, --e)
            paint(e, r);
    } else {
        l.current_row = row_mode == 0 ? l.first_row + std::min((l.last_row - l.first_row) / 2, entry) : l.first_row;
        paint_rows(entry - (l.current_row - l.first_row), l.first_row, l.last_row);
    }
    l.current = entry;
    paint(l.current, l.current_row);
    mark();
    return l.current;
}

int redraw_list_entry()
{
    list_view& l = the_list;
    if (!has_current())
        return l.current;
    unmark();
    paint(l.current, l.current_row);
    mark();
    return l.current;
}

int delete_list_entry()
{
    list_view& l = the_list;
    if (!has_current())
        return l.current;
    unmark();
    ack_message();
    scroll_window_lines(l.window, l.current_row, l.last_row, 1);
    --l.count;
    if (l.current == l.count) {
        if (l.current_row > l.first_row) {
            --l.current;
            --l.current_row;
        } else {
            // Nothing stays in view: the caller shows the list again.
            l.current = -1;
        }
    } else {
        const int into_view = l.last_row - l.current_row + l.current;
        if (into_view < l.count)
            paint(into_view, l.last_row);
    }
    mark();
    return l.current;
}

int list_append_entry()
{
    list_view& l = the_list;
    unmark();
    scroll_window_lines(l.window, l.first_row, l.last_row, 1);
    l.current = l.count;
    l.current_row = l.last_row;
    ++l.count;
    mark();
    return l.current;
}

int go_list_mouse_row()
{
    list_view& l = the_list;
    if (!l.window)
        return -1;
    const int row = events().clicked_row - l.window->row;
    if (row < l.first_row || row > l.last_row)
        return -1;
    if (!has_current())
        return -1;
    unmark();
    for (int steps = row - l.current_row; steps > 0; --steps) {
        if (l.current >= l.count - 1) {
            say(MSG_AT_END);
            break;
        }
        ++l.current;
        l.current_row = std::min(l.current_row + 1, l.last_row);
    }
    for (int steps = l.current_row - row; steps > 0; --steps) {
        if (l.current <= 0) {
            say(MSG_AT_START);
            break;
        }
        --l.current;
        l.current_row = std::max(l.current_row - 1, l.first_row);
    }
    paint(l.current, l.current_row);
    mark();
    return l.current;
}

int get_list_current() { return the_list.current; }
int get_list_count() { return the_list.count; }
int get_list_row() { return the_list.current_row; }

}  // namespace quo

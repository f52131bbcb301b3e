// The two-pane list: a master pane and a detail pane whose contents depend
// on the master's current entry. When the master's current entry changes,
// the detail follows: it is repainted keeping its current row and its
// current entry marked again. The painter marks and unmarks entries itself.
#include <algorithm>

#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/lists.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
pane_list* the_pane_list = nullptr;

pane* select_pane(int selector)
{
    pane_list* l = the_pane_list;
    if (!l)
        return nullptr;
    if (selector == pane_select::master)
        return &l->master;
    if (selector == pane_select::detail)
        return &l->detail;
    return l->current ? l->current : &l->master;
}

bool is_master(const pane* p) { return the_pane_list && p == &the_pane_list->master; }
bool has_current(const pane* p) { return p->current >= 0 && p->current < p->count; }
int last_row(const pane* p) { return p->first_row + p->rows - 1; }

void paint_row(pane* p, int mark, int entry, int row)
{
    if (p->painter)
        p->painter(mark, entry >= 0 && entry < p->count ? entry : -1, row, p->column, the_pane_list->window);
}

void mark(pane* p, int flag)
{
    if (has_current(p))
        paint_row(p, flag, p->current, p->current_row);
}

void changed(pane* p, int after)
{
    if (p->change)
        p->change(p, after);
}

void focused(pane* p, int entering)
{
    if (p->focus)
        p->focus(p, entering);
}

// Paints every row of a pane. Mode 1 keeps the current entry on its row,
// mode 2 puts it on the last row, any other mode on the first row; near
// the start the entries begin on the first row and the current row moves.
void paint_pane(pane* p, int mode)
{
    if (mode == 2)
        p->current_row = last_row(p);
    else if (mode != 1)
        p->current_row = p->first_row;
    int top = p->current - (p->current_row - p->first_row);
    if (top < 0) {
        p->current_row = p->first_row + std::max(p->current, 0);
        top = 0;
    }
    for (int r = 0; r < p->rows; ++r) {
        const int entry = top + r;
        paint_row(p, entry == p->current ? 1 : 0, entry, p->first_row + r);
    }
}

void detail_follows(pane* p)
{
    if (!is_master(p))
        return;
    pane* d = &the_pane_list->detail;
    mark(d, 0);
    paint_pane(d, 1);
    mark(d, 1);
}

// Moves the current entry of a pane to entry within the rows on screen,
// the change callbacks around it.
void move_within(pane* p, int entry, int row)
{
    changed(p, 0);
    p->current = entry;
    p->current_row = row;
    changed(p, 1);
}

// A page move has set the current entry: the pane is painted in the given
// mode, its current entry marked, and the detail follows.
int show_page(pane* p, int mode)
{
    changed(p, 1);
    mark(p, 0);
    paint_pane(p, mode);
    mark(p, 1);
    detail_follows(p);
    return p->current;
}

// Moves the current entry one line (step 1 down, -1 up); when it stood on
// the edge row the rows move one entry instead of the current row.
int step_line(pane* p, int step, bool on_edge_row)
{
    mark(p, 0);
    changed(p, 0);
    p->current += step;
    if (on_edge_row)
        paint_pane(p, 1);
    else
        p->current_row += step;
    mark(p, 1);
    changed(p, 1);
    detail_follows(p);
    return p->current;
}

// A field of the selected pane, -1 without a pane list.
int pane_value(int selector, int pane::*field)
{
    const pane* p = select_pane(selector);
    return p ? p->*field : -1;
}
}  // namespace

pane_list* set_pane_list(pane_list* list)
{
    the_pane_list = list;
    return list;
}

pane_list* get_pane_list() { return the_pane_list; }

void start_pane_list(pane_list* list, int entry)
{
    set_pane_list(list);
    if (!list)
        return;
    pane* m = &list->master;
    m->current = entry;
    m->current_row = m->first_row + std::min(m->rows, entry + 1) - 1;
    list->current = m;
    changed(m, 1);
}

void reset_pane_list()
{
    if (!the_pane_list)
        return;
    the_pane_list->current = &the_pane_list->master;
    changed(&the_pane_list->master, 0);
}

int pane_page_down(int selector, int mode)
{
    pane* p = select_pane(selector);
    if (!p || p->count <= 0 || p->current >= p->count - 1)
        return -1;
    changed(p, 0);
    const int top = p->current - (p->current_row - p->first_row);
    p->current += std::min(p->rows, p->count);
    if (p->current >= p->count) {
        p->current = p->count - 1;
        p->current_row = std::min(p->first_row + (p->current - top), last_row(p));
        mode = 1;
    }
    return show_page(p, mode);
}

int pane_page_up(int selector, int mode)
{
    pane* p = select_pane(selector);
    if (!p || p->count <= 0)
        return -1;
    changed(p, 0);
    p->current -= std::min(p->rows, p->count);
    if (p->current <= 0 || p->current < p->rows) {
        p->current = 0;
        p->current_row = p->first_row;
        mode = 1;
    }
    return show_page(p, mode);
}

int pane_line_down(int selector)
{
    pane* p = select_pane(selector);
    if (!p || p->count <= 0)
        return -1;
    if (p->current >= p->count - 1) {
        set_message_fmt("%s", message_text(MSG_AT_END));
        return p->current;
    }
    return step_line(p, 1, p->current_row >= last_row(p));
}

int pane_line_up(int selector)
{
    pane* p = select_pane(selector);
    if (!p || p->count <= 0)
        return -1;
    if (p->current <= 0) {
        set_message_fmt("%s", message_text(MSG_AT_START));
        return p->current;
    }
    return step_line(p, -1, p->current_row <= p->first_row);
}

// The new entry is not yet in the caller's data: the entries from the
// current one on move down one row, and the current row is left empty and
// marked for the new entry.
int pane_open_entry(int selector)
{
    pane* p = select_pane(selector);
    if (!p || p->count <= 0)
        return -1;
    if (!has_current(p)) {
        p->current = 0;
        p->current_row = p->first_row;
    }
    for (int row = p->current_row + 1; row <= last_row(p); ++row)
        paint_row(p, 0, p->current + (row - p->current_row) - 1, row);
    ++p->count;
    changed(p, 1);
    if (p->painter)
        p->painter(1, -1, p->current_row, p->column, the_pane_list->window);
    return p->current;
}

// The entry is gone from the caller's data already: the rows from the
// current one down show the entries that now stand there.
int pane_delete_entry(int selector)
{
    pane* p = select_pane(selector);
    if (!p || p->count <= 0)
        return -1;
    if (!has_current(p))
        return p->current;
    mark(p, 0);
    --p->count;
    for (int row = p->current_row; row <= last_row(p); ++row)
        paint_row(p, 0, p->current + (row - p->current_row), row);
    if (p->count > 0) {
        if (has_current(p)) {
            changed(p, 1);
            detail_follows(p);
        } else {
            // The last entry went: the one before it becomes current.
            pane_line_up(selector);
        }
    } else {
        p->current = -1;
        if (!is_master(p))
            the_pane_list->current = &the_pane_list->master;
    }
    pane* now = select_pane(pane_select::current);
    mark(now, 1);
    return now->current;
}

int pane_to_detail()
{
    pane_list* l = the_pane_list;
    if (!l)
        return -1;
    if (l->current != &l->detail && l->detail.count > 0) {
        focused(&l->master, 0);
        l->current = &l->detail;
        focused(&l->detail, 1);
        mark(&l->detail, 1);
    }
    return select_pane(pane_select::current)->current;
}

int pane_to_master()
{
    pane_list* l = the_pane_list;
    if (!l)
        return -1;
    if (l->current == &l->detail) {
        focused(&l->detail, 0);
        l->current = &l->master;
        focused(&l->master, 1);
        mark(&l->master, 1);
    }
    return select_pane(pane_select::current)->current;
}

int pane_in_detail() { return the_pane_list && the_pane_list->current == &the_pane_list->detail ? 1 : 0; }

int repaint_panes()
{
    pane_list* l = the_pane_list;
    if (!l)
        return -1;
    paint_pane(&l->master, 1);
    mark(&l->master, 1);
    paint_pane(&l->detail, 1);
    mark(&l->detail, 1);
    return select_pane(pane_select::current)->current;
}

int go_pane_mouse_row()
{
    pane_list* l = the_pane_list;
    if (!l || !l->window)
        return -1;
    const int row = events().clicked_row;
    const int column = events().clicked_column;
    pane* hit = nullptr;
    for (pane* p : {&l->master, &l->detail}) {
        const int top = l->window->row + p->first_row;
        const int left = l->window->column + p->column - 1;
        if (p->count > 0 && row >= top && row <= top + std::min(p->rows, p->count) - 1 && column >= left &&
            column <= left + p->width) {
            hit = p;
            break;
        }
    }
    if (!hit)
        return -1;
    pane* current = select_pane(pane_select::current);
    const int target_row = row - l->window->row;
    if (hit == current) {
        if (target_row == hit->current_row)
            return hit->current;
    } else {
        focused(current, 0);
        l->current = hit;
        focused(hit, 1);
    }
    if (target_row != hit->current_row) {
        const int entry = std::clamp(hit->current + (target_row - hit->current_row), 0, hit->count - 1);
        move_within(hit, entry, target_row);
    }
    repaint_panes();
    return hit->current;
}

int get_pane_row(int selector) { return pane_value(selector, &pane::current_row); }
int get_pane_column(int selector) { return pane_value(selector, &pane::column); }
int get_pane_current(int selector) { return pane_value(selector, &pane::current); }
int get_pane_count(int selector) { return pane_value(selector, &pane::count); }
int get_pane_first_row(int selector) { return pane_value(selector, &pane::first_row); }
int get_pane_rows(int selector) { return pane_value(selector, &pane::rows); }
int get_pane_width(int selector) { return pane_value(selector, &pane::width); }

void reset_list_state()
{
    list_view_state() = list_view{};
    column_list_state() = column_list{};
    the_pane_list = nullptr;
}

}  // namespace quo

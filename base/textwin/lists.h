// Scrolling lists: three controllers that browse more entries than fit in a
// window without holding the entries. The caller keeps its data and gives a
// painter that draws entry n at a place (-1 for an empty place); the
// controllers keep the geometry, the current entry and its place, page and
// scroll by repainting through the painter, mark the current entry, say
// "At end" and "At start" on the message line, and map the front end's
// clicks to entries.
//
// - The single-column list: one entry per row between a first and a last
//   row. Its current entry is marked by the front end (the current row of
//   the window's scrolled region and the scroll position).
// - The multi-column list: pages of cells, rows per column times visible
//   columns, filled down each column, then the next.
// - The two-pane list: a master pane and a detail pane, each a single
//   column, the detail following the master's current entry.
//
// The single- and multi-column lists keep their state in one record each;
// a caller that nests lists saves and restores it. A two-pane list lives in
// the caller's record; one pointer names the current one. Operations give
// the current entry, or -1 where stated.
#pragma once

#include "base/textwin/windows.h"

namespace quo {

// ------------------------------------------------------ single column --

struct list_view {
    win_rec* window = nullptr;
    int first_row = 0;
    int current_row = 0;
    int last_row = 0;
    int count = 0;
    int current = -1;  // -1 none
    void (*painter)(int entry, int row, win_rec* window) = nullptr;
};
list_view& list_view_state();

void set_list_view(win_rec* window, int first_row, int last_row, int count,
                   void (*painter)(int entry, int row, win_rec* window));
// A copy of the state (null when out of memory); restore puts it back and
// frees the copy.
list_view* save_list_view();
void restore_list_view(list_view* copy);

int list_page_down(int first);
int list_page_up(int last);
int list_line_down();
int list_line_up();
int list_line_up_quiet();  // without marking
// Row mode below 0 puts the entry on the last row, 0 centres it, above 0
// puts it on the first row.
int show_list_at(int entry, int row_mode);
int redraw_list_entry();
int delete_list_entry();
// The rows scroll up and the new entry (index = old count) becomes current
// on the last row; the caller paints it.
int list_append_entry();
// -1 for a click outside the list.
int go_list_mouse_row();
int get_list_current();
int get_list_count();
int get_list_row();

// ------------------------------------------------------- multi column --

struct column_list {
    win_rec* window = nullptr;
    int first_row = 0;
    int first_column = 0;
    int column_width = 0;  // distance between columns
    int rows_per_column = 1;
    int visible_columns = 1;
    int page = 0;
    int current_row = 0;
    int current_column = 0;
    int count = 0;
    int current = -1;  // -1 none
    void (*painter)(int mark, int entry, int row, int column, win_rec* window) = nullptr;
};
column_list& column_list_state();

void set_column_list(win_rec* window, int first_row, int first_column, int column_width, int rows_per_column,
                     int visible_columns, int count,
                     void (*painter)(int mark, int entry, int row, int column, win_rec* window));
column_list* save_column_list();
void restore_column_list(column_list* copy);

// Each gives the current entry, or -1 for an empty list or a click outside.
int column_list_page_down(int last);
int column_list_page_up(int last);
int show_column_list_page(int page, int last);
int show_column_list_at(int entry);
int column_list_next();
int column_list_prev();
int column_list_right();
int column_list_left();
int redraw_column_list();
int mark_column_entry(int mark);
int column_list_open_entry();
int column_list_delete_entry();
int go_column_mouse_cell();
int get_column_current();
int get_column_count();
int get_column_page();
int get_column_row();
int get_column_col();
int get_column_width();
int get_column_page_size();

// ----------------------------------------------------------- two panes --

struct pane {
    int first_row = 0;
    int column = 0;
    int rows = 1;
    int width = 0;
    int current_row = 0;
    int count = 0;
    int current = -1;
    void (*painter)(int mark, int entry, int row, int column, win_rec* window) = nullptr;
    void (*focus)(pane* p, int entering) = nullptr;  // 0 leaving, 1 entering; may be null
    void (*change)(pane* p, int after) = nullptr;    // 0 before, 1 after a change of the current entry
};

struct pane_list {
    win_rec* window = nullptr;
    pane master;
    pane detail;
    pane* current = nullptr;  // &master or &detail
};

// Pane selectors.
namespace pane_select {
inline constexpr int master = 0;
inline constexpr int detail = 1;
inline constexpr int current = 2;
}  // namespace pane_select

// Makes a list the current one and gives it back; callers keep the
// previous one from get_pane_list and put it back afterwards.
pane_list* set_pane_list(pane_list* list);
pane_list* get_pane_list();
// Makes the list current with the master's current entry at entry, the
// master the current pane, and runs the master's change callback with 1.
void start_pane_list(pane_list* list, int entry);
// The master becomes the current pane; its change callback runs with 0.
void reset_pane_list();

// Painting modes: 1 keeps the current entry on its row, 2 puts it on the
// last row, any other on the first row.
int pane_page_down(int selector, int mode);
int pane_page_up(int selector, int mode);
int pane_line_down(int selector);
int pane_line_up(int selector);
int pane_open_entry(int selector);
int pane_delete_entry(int selector);
int pane_to_detail();
int pane_to_master();
int pane_in_detail();
int go_pane_mouse_row();  // -1 outside both panes
int repaint_panes();
int get_pane_row(int selector);
int get_pane_column(int selector);
int get_pane_current(int selector);
int get_pane_count(int selector);
int get_pane_first_row(int selector);
int get_pane_rows(int selector);
int get_pane_width(int selector);

// Forgets every list state (for tests).
void reset_list_state();

}  // namespace quo

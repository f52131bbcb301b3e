// A scrolled screen moving through its select: one row forward or back with
// the current-row mark, a page forward or back, a page that begins or ends
// at the current row, and a fresh start of the select. Every row comes
// through fetch_filtered_row, so the grid's filters apply to paging. A
// screen without a review area takes the same row steps without marks.
// Each routine takes the screen's unit (proc_header) and works on the
// current activation (its window, select, review row and modes).
#pragma once

#include <cstdint>

#include "screens/grid_filters.h"

namespace quo {

struct select_rec;

// The review area of a unit as the paging reads it.
struct review_area {
    bool region = false;      // the screen has a review area (scroll region or data grid)
    bool reverse = false;     // REVIEW-BOTTOM-TO-TOP: rows shown in reverse order
    bool from_end = false;    // REVIEW-FROM-END: starts at the last row
    bool grid = false;        // a data grid
    int rows = 0;
    int lines = 1;            // lines per row
    int first_line = 0;       // first row of the area (as the heading gives it, from 1)
};
review_area review_of(uint32_t unit);

// 1 moved, 0 not (no select, no such row).
int scroll_next_row(uint32_t unit);
int scroll_next_row_reported(uint32_t unit);
int scroll_previous_row(uint32_t unit);
int step_row_forward(uint32_t unit, bool report);
int step_row_back(uint32_t unit);

// Pages: downwards (from the current row with from_row), upwards (ending
// at it with to_row). -1 without a select, else the opcode a display pass
// met (20, 21, 61) or 0.
int show_page_from_row(uint32_t unit, int use_current, int from_row);
int show_page_to_row(uint32_t unit, int use_current, int to_row);
int count_page_rows(uint32_t unit, int direction, int from_current);
int fill_page_forward(uint32_t unit, int use_current, int n);
int fill_page_backward(uint32_t unit, int use_current, int n);

// The page after or before the one shown (NEXT-SCR, PREV-SCR); at the end
// or the start the page stays and "At end" or "At start" is reported. The
// opcode a display pass met, or 0.
int next_page(uint32_t unit);
int previous_page(uint32_t unit);

void mark_current_row(uint32_t unit);
void unmark_current_row(uint32_t unit);
// Blanks rows first to last of the review area (0-based).
void clear_scroll_rows(uint32_t unit, int first, int last);
// The review rows shift by one (up: the first goes, the last is freed).
void scroll_rows_up(uint32_t unit);
void scroll_rows_down(uint32_t unit);

// "At start" / "At end" with the scroll bar at the top or bottom.
void report_at_start();
void report_at_end();
// The text on the message line, or what the select's last error says.
void report_paging_end(const char* text);
// After a lost position: find a record, reposition at the start, or not.
void ask_reposition();
// Runs the select again from its start (key: open_select's rerun flag) and
// shows its first page or record.
int reselect_screen(uint32_t unit, int key);

// fetch_filtered_row and check_row_filters: screens/grid_filters.h.

}  // namespace quo

// Rows of a scrolled screen, whether the screen shows them in a scrolled
// region (type 5: each row's fields are ordinary objects on window rows
// inside the region) or in a data grid (type 10: the grid keeps its rows
// itself, counted from 0). The runtime's scrolling works in rows and calls
// these; each takes the window and the region or grid, or null to use the
// window's first one (oldest first). Without one nothing happens.
//
// Beside them, the column marks from which a region being built learns where
// its fields start: one mark per screen column 0 to 131.
#pragma once

#include <array>
#include <cstdint>

#include "base/textwin/windows.h"

namespace quo {

// Object flag of the fields on the current row of their region (coloured
// as the current row).
inline constexpr uint32_t current_row_flag = 0x8000000;

// A row becomes the current one. In a data grid a row outside the grid is
// row 0. In a region a row outside it makes no row current; a negative row
// takes the current-row flag off the fields in the region's columns, a row
// of 0 or more gives it to the edit fields and texts on that row.
void set_current_row(win_rec* window, screen_obj* region, int row);
// A data grid row is marked (mark 1) or unmarked (mark 0).
void mark_grid_row(win_rec* window, screen_obj* grid, int row, int mark);
void set_region_scroll_pos(win_rec* window, screen_obj* region, int percent);
// Inserts (delete_row 0: at first, the rows below move down to last) or
// deletes (the row first goes, the rows below move up to last) one row.
void shift_region_rows(win_rec* window, screen_obj* region, int first, int last, int delete_row);
void clear_region_rows(win_rec* window, screen_obj* region, int first, int last);

namespace column_mark {
inline constexpr uint8_t none = 0;
inline constexpr uint8_t start = 1;    // a field starts here
inline constexpr uint8_t covered = 2;  // inside a field
}  // namespace column_mark
inline constexpr int column_mark_count = 132;

std::array<uint8_t, column_mark_count>& column_marks();
void clear_column_marks();
// Marks a field of width cells starting at column (0 to 131; others are
// ignored). A column already covered stays covered.
void mark_column_span(int column, int width);
// The region's column list from the marks, replacing any it has (its scroll
// bar stays).
void save_column_marks(screen_obj* region);

}  // namespace quo

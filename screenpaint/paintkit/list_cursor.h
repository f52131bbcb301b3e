// The cursor of a two-column paged list (the painters' block, object and
// field lists, the program generator's and the development menu's choosers):
// moves within the cursor's column, whose rows each program chooses (2 to
// 13 in the report painter, 2 to 14 in the program generator, 3 to 13 in the
// development menu).
#pragma once

namespace quo {

struct list_rows {
    int first;  // the column's first row
    int last;   // its last row
};

// The row one down: from the last row, or from the last entry of the column
// (entries: how many rows of the cursor's column hold an entry), back to
// the first row.
int list_cursor_down(int row, int entries, list_rows rows);
// The row one up: from the first row to the lowest row that holds an entry.
int list_cursor_up(int row, int entries, list_rows rows);
// How many rows of a column hold an entry: the column's first entry index
// and the list's entry count.
int column_entries(int first_index, int entry_count, list_rows rows);

}  // namespace quo

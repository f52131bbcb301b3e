// The left and right moves and the mouse pick of a two-column paged list:
// the report painter's field chooser (columns of twelve rows) and the
// program generator's dictionary chooser (columns of thirteen). The list
// shows its entries from first_shown down the left column, then down the
// right column, which begins one column's height further on; the cursor
// stands on a row of either column, at the column's right end (38 on the
// left, 78 on the right). The row moves up and down are the painters' list
// cursor (screenpaint/paintkit/list_cursor.h).
#pragma once

namespace quo {

struct paged_list {
    static constexpr int left_column = 38;
    static constexpr int right_column = 78;
    int first_row = 2;      // the columns' first row
    int height = 12;        // rows a column holds
    int first_shown = 0;    // index of the entry on the left column's first row
    int entry_count = 0;
    int row = 2;            // the cursor
    int column = left_column;

    int last_row() const { return first_row + height - 1; }
    bool in_right_column() const { return column == right_column; }
    // The entry under the cursor (it may lie beyond the last entry).
    int index() const { return first_shown + row - first_row + (in_right_column() ? height : 0); }
    bool holds(int index) const { return index >= 0 && index < entry_count; }
};

// Right: from the left column to the same row of the right column when it
// holds an entry, else one row down when a next entry exists; from the
// right column to the left column one row down (not from the last row).
void list_move_right(paged_list& list);
// Left: from the left column to the right column one row up (the same row
// from the first row) when that holds an entry; from the right column to
// the same row of the left column.
void list_move_left(paged_list& list);
// A click at a row and column of the list's window: the cursor goes to the
// entry there and the result is 1; 0 (the cursor stays) for a click below
// the last row, at column 80 or beyond, right of an empty right column, or
// on a row without an entry.
int list_pick_at(paged_list& list, int click_row, int click_column);

}  // namespace quo

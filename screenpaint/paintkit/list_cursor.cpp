/*
 * Computes cursor rows that wrap within the filled part of a column: with rows 2 to 13 and 5
 * entries, down from row 6 gives 2 and up from row 2 gives 6.
 */
#include "screenpaint/paintkit/list_cursor.h"

namespace quo {

int list_cursor_down(int row, int entries, list_rows rows)
{
    if (row >= rows.last || row - rows.first + 1 >= entries) return rows.first;
    return row + 1;
}

int list_cursor_up(int row, int entries, list_rows rows)
{
    if (row > rows.first) return row - 1;
    // An empty column counts as one entry, which keeps the cursor on the first row.
    const int lowest = rows.first + (entries > 0 ? entries : 1) - 1;
    return lowest > rows.last ? rows.last : lowest;
}

int column_entries(int first_index, int entry_count, list_rows rows)
{
    const int n = entry_count - first_index;
    const int height = rows.last - rows.first + 1;
    return n < 0 ? 0 : n > height ? height : n;
}

}  // namespace quo

/*
 * Moves the cursor of a two-column list by working out the target entry's index first and changing
 * row and column only when the list holds that entry. The page shown never changes here.
 */
#include "screenpaint/paintkit/paged_list.h"

namespace quo {

void list_move_right(paged_list& list)
{
    if (!list.in_right_column()) {
        // The entry beside the cursor lies one column height further on: with 12 rows, entry 3 is
        // next to entry 15.
        if (list.holds(list.index() + list.height)) {
            list.column = paged_list::right_column;
        } else if (list.row < list.last_row() && list.holds(list.index() + 1)) {
            ++list.row;
        }
        return;
    }
    if (list.row < list.last_row()) {
        list.column = paged_list::left_column;
        ++list.row;
    }
}

void list_move_left(paged_list& list)
{
    if (list.in_right_column()) {
        list.column = paged_list::left_column;
        return;
    }
    const int row = list.row > list.first_row ? list.row - 1 : list.row;
    if (list.holds(list.first_shown + row - list.first_row + list.height)) {
        list.column = paged_list::right_column;
        list.row = row;
    }
}

int list_pick_at(paged_list& list, int click_row, int click_column)
{
    if (click_row > list.last_row() || click_column >= 80)
        return 0;
    bool right = click_column > 39;
    if (right && !list.holds(list.first_shown + list.height))
        return 0;
    if (click_row < list.first_row)
        return 0;
    // With first_shown 24, first_row 2 and height 12, a click on row 4 in the right half gives 24
    // + 2 + 12 = 38.
    const int index = list.first_shown + click_row - list.first_row + (right ? list.height : 0);
    if (!list.holds(index))
        return 0;
    list.row = click_row;
    list.column = right ? paged_list::right_column : paged_list::left_column;
    return 1;
}

}  // namespace quo

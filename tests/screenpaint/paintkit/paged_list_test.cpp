// The left and right moves and the mouse pick of the two-column paged list,
// with the report painter's columns of twelve and the program generator's
// of thirteen.
#include <gtest/gtest.h>

#include "screenpaint/paintkit/paged_list.h"

namespace quo {
namespace {

paged_list list_of(int height, int entries, int first_shown = 0)
{
    paged_list l;
    l.height = height;
    l.entry_count = entries;
    l.first_shown = first_shown;
    return l;
}

struct move_case {
    const char* what;
    int height, entries, first_shown, row, column;
    bool right;  // list_move_right, else list_move_left
    int want_row, want_column;
};

TEST(PagedList, MovesLeftAndRight)
{
    constexpr int L = paged_list::left_column, R = paged_list::right_column;
    const move_case cases[] = {
        {"right to the entry twelve on", 12, 25, 0, 2, L, true, 2, R},
        {"right without one there: a row down", 12, 5, 0, 2, L, true, 3, L},
        {"right on the last entry: stays", 12, 5, 0, 6, L, true, 6, L},
        {"right from the right column: left, a row down", 12, 25, 0, 4, R, true, 5, L},
        {"right from the right column's last row: stays", 12, 25, 0, 13, R, true, 13, R},
        {"right column of the last page: entry 25 alone", 12, 25, 12, 2, L, true, 2, R},
        {"left from the right column: same row", 12, 25, 0, 7, R, false, 7, L},
        {"left from the left column: right, a row up", 12, 25, 0, 5, L, false, 4, R},
        {"left from the first row: right, same row", 12, 25, 0, 2, L, false, 2, R},
        {"left with an empty right column: stays", 12, 10, 0, 5, L, false, 5, L},
        {"thirteen rows: right to the entry thirteen on", 13, 27, 0, 14, L, true, 14, R},
        {"thirteen rows: from the right column's last row", 13, 27, 0, 14, R, true, 14, R},
        {"thirteen rows: a row down to 14", 13, 13, 0, 13, L, true, 14, L},
    };
    for (const move_case& c : cases) {
        paged_list l = list_of(c.height, c.entries, c.first_shown);
        l.row = c.row;
        l.column = c.column;
        c.right ? list_move_right(l) : list_move_left(l);
        EXPECT_EQ(l.row, c.want_row) << c.what;
        EXPECT_EQ(l.column, c.want_column) << c.what;
    }
}

TEST(PagedList, AClickPicksTheEntryUnderIt)
{
    paged_list l = list_of(12, 15);
    EXPECT_EQ(list_pick_at(l, 4, 10), 1);
    EXPECT_EQ(l.row, 4);
    EXPECT_EQ(l.column, paged_list::left_column);
    EXPECT_EQ(l.index(), 2);
    EXPECT_EQ(list_pick_at(l, 3, 50), 1);  // entry 13 in the right column
    EXPECT_EQ(l.index(), 13);
    EXPECT_EQ(list_pick_at(l, 6, 50), 0);  // right of the right column's last entry
    EXPECT_EQ(list_pick_at(l, 14, 10), 0); // below the list
    EXPECT_EQ(list_pick_at(l, 4, 80), 0);
    EXPECT_EQ(list_pick_at(l, 1, 10), 0);
    EXPECT_EQ(l.index(), 13);

    paged_list short_list = list_of(12, 5);
    EXPECT_EQ(list_pick_at(short_list, 3, 60), 0);  // an empty right column
    EXPECT_EQ(list_pick_at(short_list, 9, 10), 0);  // a row without an entry
    paged_list tall = list_of(13, 30);
    EXPECT_EQ(list_pick_at(tall, 14, 45), 1);
    EXPECT_EQ(tall.index(), 25);
}

}  // namespace
}  // namespace quo

// The wizards' scrolling text lists: a list of texts in a window over the
// screens' list moves (helpers.h), drawn row by row in a scrolled region,
// with "*" before the items it marks and its name above it, lit while the
// list has the focus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "enquiry/helpers.h"

namespace quo {

struct win_rec;

struct pick_list {
    enq_list view;
    int width = 0;
    std::vector<std::string> items;
    std::vector<bool> marks;   // "*" before the item (a list with marks only)
    bool marked = false;       // the list shows a mark column
    std::string name;          // shown one row above the list, or empty
    int name_column = 0;
    uint32_t region_id = 0;    // the scrolled region's object id
    bool focus = true;
    // Draws one row of the list (item -1: an empty row); empty: the item's text.
    std::function<void(win_rec* window, int row, int item)> draw_row;
};

// The list at its place: row, column, lines and width in the window.
void place_pick_list(pick_list& list, int row, int column, int lines, int width, uint32_t region_id);
// Draws the list: the rows that changed, or all of them when forced or
// scrolled; the region's current row and scroll position follow.
void draw_pick_list(win_rec* window, pick_list& list, bool force);
// A list move by key (up, down, page up, page down, the front end's scroll
// request): true when the key was one.
bool move_pick_list(pick_list& list, int key);
// A click on an item makes it current: true when it fell on one.
bool click_pick_list(win_rec* window, pick_list& list);

}  // namespace quo

/*
 * Turns key codes into moves of the shared list and repaints it around its current entry.
 */
#include "printmgr/list_keys.h"

#include <algorithm>

#include "base/textwin/keys.h"
#include "base/textwin/lists.h"

namespace quo {

// With entry 12 current on row 7 and the first row 3, painting starts at entry 8 and four steps
// down return to 12.
void repaint_list()
{
    const list_view& v = list_view_state();
    // Copied, because v refers to the live state that the painting below changes.
    const int current = v.current;
    if (current < 0)
        return;
    const int top = std::max(0, current - (v.current_row - v.first_row));
    show_list_at(top, 1);
    for (int i = top; i < current; ++i)
        list_line_down();
}

int move_list_by_key(int code)
{
    switch (code) {
    case key::down:
        list_line_down();
        return list_key::moved;
    case key::up:
        list_line_up();
        return list_key::moved;
    case key::page_down:
        list_page_down(0);
        return list_key::moved;
    case key::page_up:
        list_page_up(0);
        return list_key::moved;
    case key::cell_click:
    case key::focus_moved:
    case key::region_click:
        go_list_mouse_row();
        return list_key::moved;
    case key::text_double_click:
    case key::region_double_click:
        // A double click that hits no row does not activate anything.
        return go_list_mouse_row() >= 0 ? list_key::activated : list_key::moved;
    default:
        return list_key::not_a_list_key;
    }
}

}  // namespace quo

/*
 * Keeps a scrolling list of texts in a window and moves through it. Placing the list comes first,
 * as it sets the geometry and region id that drawing uses. Keys and clicks then work on the view,
 * and a draw compares the view with what it last drew to decide which rows to paint.
 */
#include "enquiry/pick_list.h"

#include <algorithm>

#include "base/textwin/drawing.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/windows.h"

namespace quo {

namespace {

constexpr uint32_t highlighted = 0x40040;

void draw_item(win_rec* w, pick_list& list, int row, int item)
{
    if (list.draw_row) {
        list.draw_row(w, row, item);
        return;
    }
    const int column = list.view.column;
    if (list.marked) {
        // marks may be shorter than items: an item past its end counts as unmarked.
        const bool mark = item >= 0 && size_t(item) < list.marks.size() && list.marks[size_t(item)];
        put_padded_line(w, 0, row, column, mark ? "*" : " ", 1);
    }
    const int text_column = column + (list.marked ? 1 : 0);
    const int width = list.width - (list.marked ? 1 : 0);
    if (item < 0) {
        put_padded_line(w, 0, row, text_column, "", width);
        return;
    }
    const uint32_t flags = item == list.view.current && list.focus ? highlighted : 0;
    put_padded_line(w, flags, row, text_column, list.items[size_t(item)].c_str(), width);
}

}  // namespace

// Starts the view afresh, so the old position is lost; items, marks, name and focus stay.
void place_pick_list(pick_list& list, int row, int column, int lines, int width, uint32_t region_id)
{
    list.view = enq_list{};
    list.view.row = row;
    list.view.column = column;
    list.view.height = lines;
    list.width = width;
    list.region_id = region_id;
}

void draw_pick_list(win_rec* w, pick_list& list, bool force)
{
    enq_list& v = list.view;
    const int count = int(list.items.size());
    screen_obj* region = find_screen_obj(w, obj_type::scroll_region, list.region_id, -1, -1);
    if (!region) {
        region = new_screen_obj(obj_type::scroll_region, w, list.region_id, 0, v.height, list.width, v.row, v.column);
        show_screen_obj(region, nullptr, 0);
        force = true;
    }
    if (!list.name.empty())
        put_padded_line(w, list.focus ? highlighted : 0x20, v.row - 1, list.name_column, list.name.c_str(),
                        int(list.name.size()));
    // std::clamp needs its bounds in order, so the upper one is held at 0 for an empty list.
    v.current = std::clamp(v.current, 0, std::max(0, count - 1));
    if (count == 0) {
        for (int i = 0; i < v.height; ++i)
            draw_item(w, list, v.row + i, -1);
    } else if (!force && v.top == v.drawn_top) {
        // Just the row losing the highlight and the row gaining it are painted, so a caller that
        // changed other items must force the draw.
        for (int item : {v.drawn_current, v.current})
            if (item >= v.top && item < v.top + v.height && item < count)
                draw_item(w, list, v.row + item - v.top, item);
    } else {
        for (int i = 0; i < v.height; ++i)
            draw_item(w, list, v.row + i, v.top + i < count ? v.top + i : -1);
    }
    v.drawn_top = v.top;
    v.drawn_current = v.current;
    set_current_row(w, region, count ? v.row + v.current - v.top : -1);
    // A percentage of at least 1: item 0 of 200 gives 100 / 200 = 0, raised to 1; item 49 gives
    // 25.
    set_region_scroll_pos(w, region, count ? std::max(1, (v.current + 1) * 100 / count) : 1);
}

bool move_pick_list(pick_list& list, int code)
{
    const int count = int(list.items.size());
    if (code == key::wheel_paging) {
        const int moves[] = {0, key::up, key::down, key::page_up, key::page_down};
        // The direction indexes moves, so a value outside 1 to 4 moves nothing, yet the key counts
        // as handled.
        const int d = events().scroll_direction;
        if (d < 1 || d > 4)
            return true;
        code = moves[d];
    }
    if (code == key::up)
        enq_list_up(list.view);
    else if (code == key::down)
        enq_list_down(list.view, count);
    else if (code == key::page_up)
        enq_list_page_up(list.view);
    else if (code == key::page_down)
        enq_list_page_down(list.view, count);
    else
        return false;
    return true;
}

bool click_pick_list(win_rec* w, pick_list& list)
{
    return enq_list_click(w, list.view, int(list.items.size()), list.width);
}

}  // namespace quo

// The selection loops over menu entries: the text menu, the button row of a
// pop-up, and the button row beside a list or a field group, which hands
// the keys of its neighbour back to the caller.
#include <cstdint>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
// The first permitted entry from start on, round the array; -1 when none.
int first_permitted(menu_button* entries, int count, int start)
{
    if (start < 0 || start >= count)
        start = 0;
    for (int step = 0; step < count; ++step) {
        const int i = (start + step) % count;
        if (menu_permitted(entries[i]))
            return i;
    }
    return -1;
}

// The next (direction 1) or previous (-1) permitted entry in array order,
// wrapping round.
int array_step(menu_button* entries, int count, int index, int direction)
{
    for (int step = 1; step <= count; ++step) {
        const int i = ((index + direction * step) % count + count) % count;
        if (menu_permitted(entries[i]))
            return i;
    }
    return index;
}

// The entry's help text becomes the pending help text of the next wait.
void post_help(menu_button& e)
{
    if (!e.help_text && e.help > 0)
        e.help_text = message_text(e.help);
    if (e.help_text && *e.help_text)
        entry().pending_help = e.help_text;
    else
        entry().pending_help.clear();
}

// The wait of a selection loop, the selecting flag set around it.
int wait_selecting(win_rec* window, const menu_button& e)
{
    entry_state& es = entry();
    const int saved = es.selecting;
    es.selecting = 1;
    const int code = wait_button_key(window, static_cast<uint16_t>(e.id));
    es.selecting = saved;
    return code;
}

// The entry a loop starts on: start, the first entry when start is out of
// range. With place the start moves on to the first permitted entry and
// the entries are placed and drawn, the start lit; -1 when none is
// permitted.
int start_entry(win_rec* window, menu_button* entries, int count, int start, int place, int button_row, int width)
{
    if (start < 0 || start >= count)
        start = 0;
    if (!place)
        return start;
    start = first_permitted(entries, count, start);
    if (start >= 0)
        menu_place_and_draw(window, entries, count, start, button_row, width);
    return start;
}

// The current entry is drawn lit, the one lit before it plain.
void light_current(win_rec* window, menu_button* entries, int& shown, int current, int button_row, int width)
{
    if (current == shown)
        return;
    if (shown >= 0)
        draw_menu_item(window, entries, shown, 0, button_row, width);
    draw_menu_item(window, entries, current, 1, button_row, width);
    shown = current;
}

// The chosen entry is drawn chosen, the current one plain when it differs.
int settle_choice(win_rec* window, menu_button* entries, int current, int chosen, int button_row, int width)
{
    if (current >= 0 && current != chosen)
        draw_menu_item(window, entries, current, 0, button_row, width);
    draw_menu_item(window, entries, chosen, -1, button_row, width);
    refresh_window(window);
    return chosen;
}
}  // namespace

int choose_menu_item(win_rec* window, menu_button* entries, int count, int start, int place, int width)
{
    window = resolve_window(window);
    if (!window || !entries || count <= 0)
        return key::home;
    int current = start_entry(window, entries, count, start, place, 0, width);
    if (current < 0)
        return key::home;
    int shown = place ? current : -1;  // the entry drawn lit
    int last_key = 0;
    for (;;) {
        light_current(window, entries, shown, current, 0, width);
        if (last_key != key::focus_moved)
            post_help(entries[current]);
        refresh_window(window);
        const int code = wait_selecting(window, entries[current]);
        last_key = code;
        int chosen = -1;
        switch (code) {
        case key::right:
        case key::blank:
            current = menu_next_item(entries, count, current);
            continue;
        case key::left:
        case key::backtab:
        case key::backspace:
            current = menu_prev_item(entries, count, current);
            continue;
        case key::down:
            current = menu_item_down(entries, count, current);
            continue;
        case key::up:
            current = menu_item_up(entries, count, current);
            continue;
        case key::focus_moved:
            current = find_clicked_item(entries, count, current, 1);
            continue;
        case key::control_click:
            chosen = find_clicked_item(entries, count, current, 0);
            if (chosen < 0)
                continue;
            break;
        case key::enter:
        case key::end:
        case key::page_down:
            chosen = current;
            break;
        case key::home:
        case key::page_up:
            return code;
        case key::text_double_click:
            continue;
        default: {
            int found = 0;
            const int i = find_menu_letter(entries, count, current, code, found);
            if (!found) {
                current = i;
                continue;
            }
            chosen = i;
            break;
        }
        }
        return settle_choice(window, entries, current, chosen, 0, width);
    }
}

int choose_button(win_rec* window, menu_button* entries, int count, int start, int place, int width)
{
    window = resolve_window(window);
    if (!window || !entries || count <= 0)
        return key::home;
    int current = start_entry(window, entries, count, start, place, 1, width);
    if (current < 0)
        return key::home;
    int shown = place ? current : -1;  // the entry drawn lit
    int helped = -1;
    int last_key = 0;
    for (;;) {
        light_current(window, entries, shown, current, 1, width);
        screen_code().current_button = current;
        if (current != helped) {
            if (last_key != key::focus_moved)
                post_help(entries[current]);
            helped = current;
        } else {
            entry().pending_help.clear();
        }
        refresh_window(window);
        const int code = wait_selecting(window, entries[current]);
        last_key = code;
        int chosen = -1;
        switch (code) {
        case key::right:
        case key::blank:
            current = array_step(entries, count, current, 1);
            continue;
        case key::left:
        case key::backtab:
        case key::backspace:
            current = array_step(entries, count, current, -1);
            continue;
        case key::up:
        case key::down:
        case key::page_up:
        case key::home:
            return code;
        case key::end:
        case key::page_down:
            return key::page_down;
        case key::text_double_click:
            return code;
        case key::focus_moved:
            current = find_clicked_item(entries, count, current, 1);
            continue;
        case key::control_click:
            chosen = find_clicked_item(entries, count, current, 0);
            if (chosen < 0)
                return key::cell_click;
            break;
        case key::enter:
            chosen = current;
            break;
        default: {
            int found = 0;
            const int i = find_menu_letter(entries, count, current, code, found);
            if (!found) {
                current = i;
                continue;
            }
            chosen = i;
            break;
        }
        }
        return settle_choice(window, entries, current, chosen, 1, width);
    }
}

int choose_button_key(win_rec* window, menu_button* entries, int count, int start, int place, int width)
{
    window = resolve_window(window);
    if (!window || !entries || count <= 0)
        return key::home;
    if (start < 0 || start >= count)
        start = 0;
    if (place) {
        start = first_permitted(entries, count, start);
        if (start < 0)
            return key::home;
        if (!(window->flags & win_flag::button_row))
            set_window_flags(window, 0, win_flag::button_row, -1, -1, 0);
        menu_place_and_draw(window, entries, count, -1, 1, width);
    }
    // The start entry stays plain until the user moves to an entry.
    int current = start;
    bool lit = false;
    auto move_to = [&](int i) {
        if (lit && i == current)
            return;
        if (lit)
            draw_menu_item(window, entries, current, 0, 1, width);
        current = i;
        draw_menu_item(window, entries, current, 1, 1, width);
        lit = true;
    };
    auto unlight = [&] {
        if (lit)
            draw_menu_item(window, entries, current, 0, 1, width);
        lit = false;
    };
    for (;;) {
        refresh_window(window);
        const int code = wait_selecting(window, entries[current]);
        switch (code) {
        case key::wheel_paging:
        case key::backtab:
        case key::cell_click:
        case key::left:
        case key::right:
        case key::down:
        case key::up:
        case key::help:
        case key::page_down:
        case key::page_up:
        case key::home:
        case key::text_double_click:
            return code;
        case key::enter:
            return key::end;
        case key::control_click: {
            const int i = find_clicked_item(entries, count, current, 0);
            if (i < 0)
                return key::cell_click;
            return settle_choice(window, entries, lit ? current : -1, i, 1, width);
        }
        case key::focus_moved: {
            const int i = find_clicked_item(entries, count, current, 0);
            if (i < 0) {
                unlight();
                return key::focus_moved;
            }
            move_to(i);
            continue;
        }
        default: {
            int found = 0;
            const int i = find_menu_letter(entries, count, -1, code, found);
            if (found)
                return settle_choice(window, entries, lit ? current : -1, i, 1, width);
            if (i >= 0)
                move_to(i);
            else
                unlight();
            continue;
        }
        }
    }
}

}  // namespace quo

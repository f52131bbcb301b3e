// Pop-up dialogs: a field group, a list or a text menu with the fixed
// texts of a pop-up, and the button loops that run beside them.
#include "base/textwin/keys.h"
#include "base/textwin/popup_window.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
// The field group's own entry modes.
constexpr int enter_with_buttons = 1;
// Any other mode only shows the fields before the buttons run.
constexpr int enter_alone = -1;

// Other results send run_field_group back to its buttons.
bool ends_field_group(int result) { return result == 0 || result == -1 || result == key::end || result == key::page_down; }

// The loop of run_list_loop and run_button_row_loop over one chooser.
template <typename Choose>
int run_buttons(win_rec* window, menu_button* buttons, int count, int width, popup_callback callback, int stop,
                Choose choose)
{
    int start = 0;
    for (;;) {
        const int chosen = choose(window, buttons, count, start, 1, width);
        const int result = callback ? callback(window, chosen) : chosen;
        // Without a callback the first choice ends the loop; with one, -1 ends it whatever stop
        // says.
        if (result == -1 || !callback)
            return result;
        if (stop && (result == 0 || result == key::end))
            return result;
        // A result of 2 puts the next round on the button at index 2; a negative one other than
        // -1, such as -2, leaves the start where it was.
        if (result >= 0)
            start = result;
    }
}
}  // namespace

int run_field_group(win_rec* window, group_field* fields, int field_count, menu_button* buttons, int button_count,
                    int button_w, field_group_callback callback, int mode)
{
    place_buttons(window, buttons, button_count, button_w);
    // Stays -1 when the fields are only shown, so that the test below lets the buttons run.
    int result = -1;
    if (mode == enter_with_buttons || mode == enter_alone)
        result = enter_field_group(window, fields, field_count, mode == enter_with_buttons);
    else
        show_field_group(window, fields, field_count);
    // End and page down leave the dialog straight from the fields, without the buttons being
    // asked.
    if (mode == enter_alone || result == key::end || result == key::page_down)
        return result;
    for (;;) {
        // Each round starts on the first button, whatever the callback gave; run_buttons instead
        // starts on the callback's result.
        const int chosen = choose_button(window, buttons, button_count, 0, 1, button_w);
        if (!callback)
            return chosen;
        result = callback(window, fields, field_count, chosen);
        if (ends_field_group(result))
            return result;
    }
}

// Takes its arguments in the order in which run_field_group calls its callback. Used as that
// callback, button 0 ends the dialog, button 1 enters the fields and hands on their result, and
// button 2 comes back as 2, which returns to the buttons.
int run_field_group_once(win_rec* window, group_field* fields, int count, int button)
{
    if (button == 1)
        return enter_field_group(window, fields, count, 0);
    return button;
}

int popup_fields(int lines, int width, int row, int column, const char* title, popup_text_item* items,
                 int item_count, group_field* fields, int field_count, menu_button* buttons, int button_count,
                 int button_w, field_group_callback callback, int mode)
{
    win_rec* w = open_popup(0, lines, width, row, column, title, items, item_count);
    // The caller cannot tell this -1 from one that the dialog itself ended with.
    if (!w)
        return -1;
    const int result = run_field_group(w, fields, field_count, buttons, button_count, button_w, callback, mode);
    free_window(w);
    return result;
}

int run_list_loop(win_rec* window, menu_button* buttons, int count, int width, popup_callback callback, int stop)
{
    return run_buttons(window, buttons, count, width, callback, stop, choose_button);
}

int run_button_row_loop(win_rec* window, menu_button* buttons, int count, int width, popup_callback callback,
                        int stop)
{
    return run_buttons(window, buttons, count, width, callback, stop, choose_button_key);
}

int popup_list(int lines, int width, int row, int column, const char* title, popup_text_item* items,
               int item_count, menu_button* buttons, int button_count, int button_w, int first_row, int last_row,
               int entry_count, int start_entry, int row_mode, void (*painter)(int entry, int row, win_rec* window),
               popup_callback callback, int stop)
{
    win_rec* w = open_popup(0, lines, width, row, column, title, items, item_count);
    if (!w)
        return -1;
    // The list view is shared state, so the one in use is set aside for the pop-up's run. This
    // follows the window check, so that the early return has nothing to put back.
    list_view* saved = save_list_view();
    set_list_view(w, first_row, last_row, entry_count, painter);
    show_list_at(start_entry, row_mode);
    const int result = run_list_loop(w, buttons, button_count, button_w, callback, stop);
    // Put back before the window is freed, so that the pop-up's view is no longer the current one
    // when its window goes.
    restore_list_view(saved);
    free_window(w);
    return result;
}

int popup_column_list(int lines, int width, int row, int column, const char* title, popup_text_item* items,
                      int item_count, menu_button* buttons, int button_count, int button_w, int first_row,
                      int first_column, int column_width, int rows_per_column, int visible_columns,
                      int entry_count, int page, int last,
                      void (*painter)(int mark, int entry, int row, int column, win_rec* window),
                      popup_callback callback, int stop)
{
    win_rec* w = open_popup(0, lines, width, row, column, title, items, item_count);
    if (!w)
        return -1;
    column_list* saved = save_column_list();
    set_column_list(w, first_row, first_column, column_width, rows_per_column, visible_columns, entry_count,
                    painter);
    // The page can be shown only after set_column_list has given the list its window, measures and
    // painter.
    show_column_list_page(page, last);
    const int result = run_button_row_loop(w, buttons, button_count, button_w, callback, stop);
    restore_column_list(saved);
    free_window(w);
    return result;
}

int popup_pane_list(int lines, int width, int row, int column, const char* title, popup_text_item* items,
                    int item_count, menu_button* buttons, int button_count, int button_w, pane_list* list,
                    int start_entry, popup_callback callback, int stop)
{
    win_rec* w = open_popup(win_flag::pane_list, lines, width, row, column, title, items, item_count);
    if (!w)
        return -1;
    pane_list* previous = get_pane_list();
    // Set before start_pane_list, which runs the master's change callback; the pane painters are
    // handed list->window.
    if (list)
        list->window = w;
    // With a master whose first row is 3 and which has 10 rows, entry 4 starts on row 7 and entry
    // 25 on row 12, the last. A null list leaves no pane list set.
    start_pane_list(list, start_entry);
    const int result = run_button_row_loop(w, buttons, button_count, button_w, callback, stop);
    // set_pane_list only swaps the pointer: no callback runs, and the earlier list keeps its
    // current pane and entry.
    set_pane_list(previous);
    free_window(w);
    return result;
}

int popup_menu(int lines, int width, int row, int column, const char* title, popup_text_item* items,
               int item_count, menu_button* entries, int entry_count, int entry_width, popup_callback callback,
               int start_entry)
{
    const uint32_t flags = title && *title ? win_flag::titled_menu : 0;
    win_rec* w = open_popup(flags, lines, width, row, column, title, items, item_count);
    if (!w)
        return -1;
    int result;
    // Results below -1 start the choice again on start_entry, so only -1 or an entry's index gets
    // past the loop.
    do
        result = choose_menu_item(w, entries, entry_count, start_entry, 1, entry_width);
    while (result < -1);
    // The window goes first, so the callback works on the window that has the focus afterwards,
    // and its result becomes the caller's. A result of -1 is returned without calling it.
    free_window(w);
    if (result < 0 || !callback)
        return result;
    return callback(screen().focus, result);
}

}  // namespace quo

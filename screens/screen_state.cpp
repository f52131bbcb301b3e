#include "screens/screen_state.h"

#include "base/textwin/key_queue.h"
#include "base/textwin/windows.h"
#include "engine/run_state.h"

namespace quo {

namespace {

field_entry_state g_entry;

}  // namespace

screen_act* screen_of(activation* a)
{
    if (!a) return nullptr;
    if (!a->screen_state) a->screen_state = new screen_act;
    return static_cast<screen_act*>(a->screen_state);
}

screen_act* find_screen_of(const activation* a) { return a ? static_cast<screen_act*>(a->screen_state) : nullptr; }

screen_act* current_screen() { return screen_of(rs().current_activation); }

void free_screen_act(activation* a)
{
    delete static_cast<screen_act*>(a->screen_state);
    a->screen_state = nullptr;
}

field_entry_state& field_entry() { return g_entry; }
void reset_field_entry() { g_entry = field_entry_state{}; }

void click_cell(const win_rec* window, int& row, int& column)
{
    // The key queue keeps the click's absolute place: the window's origin,
    // added up through its parents, is taken off.
    int top = 0, left = 0;
    for (const win_rec* w = window; w && w->parent; w = w->parent) {
        top += w->row;
        left += w->column;
    }
    row = events().clicked_row - top;
    column = events().clicked_column - left;
    g_entry.click_row = row;
    g_entry.click_col = column;
}

}  // namespace quo

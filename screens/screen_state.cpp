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

const mode_entry* current_mode(const activation* a)
{
    const screen_act* st = find_screen_of(a);
    return st ? st->current_mode : nullptr;
}

uint16_t current_mode_flags(const activation* a)
{
    const mode_entry* m = current_mode(a);
    return m ? m->flags : 0;
}

bool has_screen_modes(const activation* a)
{
    const screen_act* st = find_screen_of(a);
    return st && st->modes;
}

modes_set_aside::modes_set_aside(activation* a) : st_(find_screen_of(a))
{
    if (!st_)
        return;
    modes_ = st_->modes;
    current_ = st_->current_mode;
    st_->modes = nullptr;
    st_->current_mode = nullptr;
}

modes_set_aside::~modes_set_aside()
{
    if (!st_)
        return;
    st_->modes = modes_;
    st_->current_mode = current_;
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

void clear_click_cell()
{
    events().clicked_row = -1;
    events().clicked_column = -1;
    g_entry.click_row = -1;
    g_entry.click_col = -1;
}

}  // namespace quo

#include "screens/drivers.h"

#include "data/select.h"
#include "data/select_sync.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "screens/menu_run.h"
#include "screens/paging.h"
#include "screens/screen_modes.h"
#include "screens/screen_pass.h"
#include "screens/scroll_screen.h"
#include "screens/screen_state.h"
#include "screens/unit_windows.h"

namespace quo {

namespace {

// The activation whose scrolled screen runs: the nearest one with a select.
activation* screen_activation()
{
    for (activation* a = rs().current_activation; a; a = a->previous)
        if (a->select) return a;
    return nullptr;
}

}  // namespace

void register_screen_drivers()
{
    engine_hooks& h = engine();
    h.open_window = open_unit_window;
    h.close_window = close_unit_window;
    h.run_menu = run_menu;
    h.run_screen = run_scroll_screen;
    h.init_screen_modes = init_screen_modes;
    h.entry_deferrable = entry_deferrable;
    h.defer_unit_entry = enter_unit_deferred;
    h.enter_leaf = enter_leaf;
    h.leave_leaf = leave_leaf;
    h.run_field_chain = run_field_chain_of;
    h.free_screen_state = free_screen_act;
    h.screen_notes = [](const activation* a) {
        const screen_act* st = find_screen_of(a);
        if (!st) return 0;
        return (st->sort_keys.empty() ? 0 : screen_note::user_sort) |
               (st->column_filters.empty() && st->custom_filters.empty() ? 0 : screen_note::filtered);
    };
    sel_hooks().screen_select = [] {
        activation* a = screen_activation();
        return a ? static_cast<select_rec*>(a->select) : nullptr;
    };
    sel_hooks().row_filter = check_row_filters;
    select_sync().reselect = [] {
        if (activation* a = screen_activation()) {
            activation* saved = rs().current_activation;
            rs().current_activation = a;
            reselect_screen(a->unit, 1);
            rs().current_activation = saved;
        }
    };
    select_sync().set_refresh = [](bool on) {
        if (activation* a = screen_activation()) {
            if (on)
                a->flags |= act_refresh;
            else
                a->flags &= ~act_refresh;
        }
    };
    select_sync().refresh_marked = [] {
        activation* a = screen_activation();
        return a && (a->flags & act_refresh) != 0;
    };
}

}  // namespace quo

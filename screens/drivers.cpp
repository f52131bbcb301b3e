#include "screens/drivers.h"

#include "data/objects.h"
#include "data/select.h"
#include "data/select_sync.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "base/textwin/keys.h"
#include "base/textwin/region_rows.h"
#include "engine/code.h"
#include "engine/operands.h"
#include "screens/menu_run.h"
#include "screens/screen_parts.h"
#include "screens/sort_columns.h"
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

// What the field entry, the display and CONFIRM call of the drivers.
void register_screen_parts()
{
    screen_part_table& p = screen_parts();
    p.refresh_field_states = refresh_field_states;
    p.check_all_fields = check_all_fields;
    p.wait_ok_cancel = wait_ok_cancel;
    p.show_ok_cancel = show_ok_cancel;
    p.write_pass_record = [](uint32_t unit, uint16_t flags) { return write_pass_record(unit, flags); };
    p.release_pass_record = release_pass_record;
    // A function key or a click on an option button during field entry:
    // the option runs in the mode the entry is in.
    p.run_option_by_key = [](uint32_t, int key) -> uint32_t {
        int ran = 0;
        const int64_t r = run_option_by_key(key == key::control_click ? 0 : key, false, ran);
        return r > 0 ? uint32_t(r) : 0;
    };
    p.run_option = [](uint32_t unit, uint32_t option_op) {
        return run_option(unit, option_op, u24_at(op_at(option_op), op_record::next));
    };
    p.reset_option_buttons = reset_option_buttons;
    p.option_allowed = [](uint32_t block) { return option_allowed(block) ? 1 : 0; };
    p.layout_mode_buttons = [](uint32_t unit) { layout_mode_buttons(unit, false); };
    p.mark_review_row = mark_current_row;
    p.clear_review_rows = [](uint32_t unit) { clear_scroll_rows(unit, 0, review_of(unit).rows - 1); };
    p.resync_select = [](activation* a) {
        const uint32_t object = u24_at(code_at(a->unit, proc_header::size), proc_header::primary_object);
        if (object && a->select) resync_sel_position(object, static_cast<select_rec*>(a->select));
    };
    // REFRESH REVIEW: the screen runs its select again after the pass.
    p.refresh_review = [](activation* a) {
        a->flags |= act_reselect;
        const uint32_t object = u24_at(code_at(a->unit, proc_header::size), proc_header::primary_object);
        if (object) info_of(object).flags |= objf::backward_mark | objf::forward_mark;
    };
    // A sort key of the screen's object was entered.
    p.mark_resort = [](uint32_t object) { info_of(object).flags |= objf::backward_mark | objf::forward_mark; };
    p.sort_direction = [](uint32_t unit, uint32_t block) {
        for (uint32_t op = u24_at(code_at(unit, proc_header::size), proc_header::detail_chain); op;
             op = u24_at(op_at(op), op_record::next))
            if (opcode_at(op) == op_accept && u24_at(op_at(op), op_args::accept::block) == block)
                return get_sort_direction(unit, op);
        return 0;
    };
    p.is_select_field = [](uint32_t field) {
        activation* a = screen_activation();
        const select_rec* s = a ? static_cast<const select_rec*>(a->select) : nullptr;
        return s && is_sel_field(s->def, field) != 0;
    };
    p.clear_column_marks = clear_column_marks;
    p.mark_column_span = [](double column, int width) { mark_column_span(int(column), width); };
    p.save_column_marks = save_column_marks;
}

void register_screen_drivers()
{
    register_screen_parts();
    engine_hooks& h = engine();
    h.open_window = open_unit_window;
    h.close_window = close_unit_window;
    h.run_menu = run_menu;
    h.run_screen = run_scroll_screen;
    h.init_screen_modes = init_screen_modes;
    h.run_field_chain = run_field_chain_of;
    h.free_screen_state = free_screen_act;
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

// The driver of SCREEN units: it sets up the screen's list (its select,
// ordered by the data grid's sort columns when the grid handed some over,
// and the sort marks of the grid's columns), shows the first record or
// runs the mode the call asked for first, and then runs the screen's modes
// until the user leaves the screen.
#include "screens/scroll_screen.h"

#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "base/textwin/grid_handover.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "data/objects.h"
#include "data/select.h"
#include "engine/code.h"
#include "engine/select_loops.h"
#include "engine/operands.h"
#include "engine/quick_links.h"
#include "screens/grid_filters.h"
#include "screens/neighbours.h"
#include "screens/paging.h"
#include "screens/screen_modes.h"
#include "screens/screen_state.h"
#include "screens/sort_columns.h"

namespace quo {

namespace {

activation* act() { return rs().current_activation; }
const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }
uint32_t next_of(uint32_t op) { return u24_at(op_at(op), op_record::next); }

// The grid's columns of the screen's sort keys get their sort marks.
void mark_sort_columns(uint32_t unit)
{
    activation* a = act();
    win_rec* w = static_cast<win_rec*>(a->window);
    if (!w) return;
    const review_area r = review_of(unit);
    for (uint32_t op = u24_at(unit_rec(unit), proc_header::detail_chain); op; op = next_of(op)) {
        if (opcode_at(op) != op_accept) continue;
        const uint32_t block = u24_at(op_at(op), op_args::accept::block);
        const uint8_t* b = code_at(block, accept_block::min_size);
        const uint16_t entry = u16_at(b, accept_block::entry_flags);
        if (entry & accept_block::entry_suppress) continue;
        if ((entry & accept_block::entry_read_only) && !u24_at(b, accept_block::field)) continue;
        const int row = int(get_real_operand(u24_at(b, accept_block::row)));
        if (row < r.first_line || row >= r.first_line + r.rows * r.lines) continue;
        const int direction = get_sort_direction(unit, op);
        if (!direction) continue;
        // The grid's column at the field's place (window cells from 0).
        const int32_t grid = int32_t(u16_at(unit_rec(unit), proc_header::unit_number)) + 1;
        const double column = get_real_operand(u24_at(b, accept_block::column)) + a->col_offset - w->column - 1;
        if (screen_obj* c = find_grid_column(w, grid, int(column))) mark_column_sort(c, direction);
    }
}

mode_entry* entry_for(screen_act& st, uint32_t record, mode_entry& spare)
{
    for (mode_entry* m = st.modes; m; m = m->next)
        if (m->record == record) return m;
    spare.record = record;
    spare.button_id = record;
    spare.flags = u16_at(code_at(record, mode_record::size), mode_record::flags);
    return &spare;
}

}  // namespace

int run_line_action(uint32_t unit, uint32_t mode_record_offset)
{
    activation* a = act();
    screen_act& st = *current_screen();
    if (check_mode_allowed(unit, mode_record_offset) != 1) return 0;
    mode_entry spare;
    mode_entry* mode = entry_for(st, mode_record_offset, spare);
    select_rec* s = static_cast<select_rec*>(a->select);
    const bool keep_marks = mode->flags & mode_flag::find;
    if (s && !keep_marks)
        for (sel_node* n = s->nodes; n; n = n->next) info_of(n->object).flags &= ~(objf::backward_mark | objf::forward_mark);
    const uint32_t saved_accept = st.current_accept;
    mode_entry* saved_mode = st.current_mode;
    st.current_accept = 0;
    st.current_mode = mode;
    const int r = run_standard_mode(unit, mode, true, 0, true);
    st.current_accept = saved_accept;
    if (st.current_mode == mode) st.current_mode = saved_mode;
    if (s && !keep_marks) {
        bool moved = false;
        for (sel_node* n = s->nodes; n; n = n->next)
            if (info_of(n->object).flags & (objf::backward_mark | objf::forward_mark)) moved = true;
        if (moved) reverse_select(s, 0, 1, 1);
    }
    return r;
}

int run_scroll_screen(uint32_t unit)
{
    activation* a = act();
    if (!a) return 0;
    screen_act& st = *screen_of(a);
    const uint8_t* u = unit_rec(unit);
    const uint32_t detail = u24_at(u, proc_header::detail_chain);
    win_rec* w = static_cast<win_rec*>(a->window);
    a->flags |= act_row_pass;
    struct leave_inside {
        activation* a;
        ~leave_inside() { a->flags &= ~act_row_pass; }
    } on_exit{a};
    if (!st.modes) {
        // No mode: the screen is only shown, and a window of its own waits
        // for OK.
        display_screen(unit, detail);
        if (w && (!a->previous || a->previous->window != a->window)) wait_ok_button(w);
        return 0;
    }
    const review_area r = review_of(unit);
    st.first_line_base = a->row_offset;
    if (r.region) create_scroll_region(unit);
    const uint16_t options = u16_at(u, proc_header::screen_flags);
    const uint16_t kind = u16_at(u, proc_header::unit_flags);
    const uint16_t entry = u16_at(u, proc_header::entry_flags);
    if (r.region) clear_scroll_rows(unit, 0, r.rows - 1);
    const uint32_t def = u24_at(u, proc_header::select);
    if (def && !a->select) {
        if (grid_handover().sort.column_ids[0])
            apply_sort_columns();
        else
            a->select = new_select(checked_select(def), nullptr, false);
        // The site's filters, and a stored view's filters handed over.
        if (a->select && a->custom_group) apply_custom_filters();
        if (a->select && grid_handover().filters.count() > 0) apply_column_filters();
    }
    select_rec* s = static_cast<select_rec*>(a->select);
    if (s && (options & proc_header::screen_data_grid) && (a->flags & act_has_find)) mark_sort_columns(unit);
    // A screen that enters its fields in its own window shows OK and Cancel.
    if (!(entry & proc_header::entry_no_ok_cancel) && !(options & (proc_header::screen_review | proc_header::screen_data_grid)) &&
        w && w->lines > 3)
        a->flags |= act_ok_cancel;
    bool on_row = false;
    if (s && (kind & proc_header::unit_start_on_current)) {
        // On the first row at or after the record the object holds.
        mark_sel_current(s);
        on_row = fetch_filtered_row(s, r.reverse ? seld::previous : seld::next) == 0;
        if (!on_row) open_select(s, 0, 0, 0);
    }
    int result = 0;
    if (st.initial_mode) {
        result = run_line_action(unit, st.initial_mode);
    } else if (!r.region && s) {
        // The first record of the list, or the one it starts on.
        if (on_row || scroll_next_row(unit)) display_screen(unit, detail);
    }
    if (s) load_quick_links(s, 0, false);
    bool reentered = false;
    while (result != op_exit) {
        result = do_screen_mode(unit, reentered, false);
        if (result != op_break) break;
        reentered = true;
    }
    if (a->select) {
        free_select(static_cast<select_rec*>(a->select));
        a->select = nullptr;
    }
    return 0;
}

}  // namespace quo

#include "screens/screen_modes.h"

#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/optable/header.h"
#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "data/access/remote.h"
#include "data/objects.h"
#include "data/select.h"
#include "engine/code.h"
#include "engine/operands.h"
#include "engine/quick_links.h"
#include "screens/display_items.h"
#include "screens/custom_triggers.h"
#include "screens/customisation.h"
#include "screens/find_key.h"
#include "screens/grid_aggregates.h"
#include "screens/grid_export.h"
#include "screens/grid_filters.h"
#include "screens/menu_run.h"
#include "screens/neighbours.h"
#include "screens/paging.h"
#include "screens/screen_pass.h"
#include "screens/sort_columns.h"

#include <algorithm>
#include <cstring>

namespace quo {

namespace {

constexpr int max_modes = 100;
// Privileges of the operator's registration.
constexpr uint16_t no_column_sort = 0x0010;

activation* act() { return rs().current_activation; }
screen_act& state() { return *current_screen(); }
win_rec* window_of() { return act() ? static_cast<win_rec*>(act()->window) : nullptr; }
select_rec* select_of() { return act() ? static_cast<select_rec*>(act()->select) : nullptr; }
const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }
const uint8_t* mode_rec(uint32_t record) { return code_at(record, mode_record::size); }
uint16_t kind_word(uint32_t unit) { return u16_at(unit_rec(unit), proc_header::unit_flags); }
uint16_t options_of(uint32_t unit) { return u16_at(unit_rec(unit), proc_header::screen_flags); }
uint32_t detail_of(uint32_t unit) { return u24_at(unit_rec(unit), proc_header::detail_chain); }
uint32_t primary_of(uint32_t unit) { return u24_at(unit_rec(unit), proc_header::primary_object); }

constexpr uint16_t navigation = mode_flag::next | mode_flag::prev | mode_flag::next_scr | mode_flag::prev_scr;

bool is_screen(uint32_t unit) { return (kind_word(unit) & proc_header::kind_mask) == proc_header::kind_screen; }

// Modes without a button on the bar: the navigation modes and SHOW, unless
// PROMPT-FOR-SEARCH; NEXT-SCR and PREV-SCR with NO-PROMPT-FOR-SEARCH.
bool without_button(uint32_t unit, const mode_entry* m, bool every_navigation)
{
    const uint16_t kind = kind_word(unit);
    if (!every_navigation && !(kind & 0x0800) &&
        (m->flags & (mode_flag::show | mode_flag::next | mode_flag::prev | mode_flag::next_scr | mode_flag::prev_scr)))
        return true;
    if ((kind & 0x0400) && (m->flags & (mode_flag::next_scr | mode_flag::prev_scr))) return true;
    return !(m->flags & mode_flag::always_show) && !mode_condition_holds(m);
}

bool has_button(const mode_entry* m) { return m->button_row > 0; }

screen_obj* button_of(const mode_entry* m)
{
    win_rec* w = window_of();
    return w && m ? find_screen_obj(w, obj_type::button, m->button_id, -1, -1) : nullptr;
}

bool greyed(const mode_entry* m)
{
    const screen_obj* o = button_of(m);
    return o && (o->flags & 0x1400000);
}

int count_modes()
{
    int n = 0;
    for (mode_entry* m = state().modes; m; m = m->next) ++n;
    return n;
}

// A button's state: current, pressed, or plain.
void show_mode_button(uint32_t unit, mode_entry* m, int button_state)
{
    if (!m || !has_button(m)) return;
    const uint8_t* r = mode_rec(m->record);
    const uint16_t fg = uint16_t(get_int_operand(u24_at(r, mode_record::colour_fg), 0));
    const uint16_t bg = uint16_t(get_int_operand(u24_at(r, mode_record::colour_bg), 0));
    const int icon = r[mode_record::icon] ? r[mode_record::icon] : 4;
    const int kind = (m->flags & 0xD5FE) ? 1 : 2;
    std::string label = mode_label(m);
    if (label.size() > 79) label.resize(79);
    const std::string help = m->has_help ? m->help : get_text_operand(u24_at(r, mode_record::help), 0);
    const screen_obj* o = button_of(m);
    const int shown_state = o && (o->flags & 0x1000000) && button_state == 0 ? 99 : button_state;
    show_option_button(window_of(), m->button_row, m->button_column, double(label_width(label.c_str())), label,
                       shown_state, kind, m->button_id, icon, fg, bg, help, true);
    (void)unit;
}

void first_mode_with_button()
{
    screen_act& st = state();
    if (st.current_mode && has_button(st.current_mode)) return;
    for (mode_entry* m = st.modes; m; m = m->next)
        if (has_button(m)) {
            st.current_mode = m;
            return;
        }
}

// Runs a mode with the other buttons hidden or greyed.
int run_current_mode(uint32_t unit, uint32_t start_field)
{
    screen_act& st = state();
    mode_entry* m = st.current_mode;
    if (!m) {
        ring_bell();
        return 0;
    }
    show_mode_button(unit, m, -1);
    const custom_screen* group = act() ? static_cast<const custom_screen*>(act()->custom_group) : nullptr;
    if (!mode_condition_holds(m)) {
        ring_bell();
        show_mode_button(unit, m, 1);
        return 0;
    }
    if (group && run_trigger(group, custom_flag::validate_mode, m->name, "", 0, nullptr, 0) < 0) {
        show_mode_button(unit, m, 1);
        return 0;
    }
    if (!(m->flags & navigation)) {
        const bool hide = (m->flags & (mode_flag::entry | mode_flag::correct)) && act() &&
                          (act()->flags & act_ok_cancel);
        set_mode_button_states(hide ? -1 : 1);
        update_screen();
    }
    int r = 0;
    if (m->customised) {
        // A mode the site added runs its trigger; the record it may have
        // changed is read again.
        run_trigger(group, custom_flag::confirmed, m->name, "", 0, nullptr, 0);
        select_rec* s = select_of();
        const uint32_t object = primary_of(unit);
        if (object && s && get_sel_status(s) == sel_positioned && sel_reread(object, s, 0, 1) == 0)
            display_screen(unit, detail_of(unit));
    } else {
        r = run_standard_mode(unit, m, false, start_field, false);
    }
    if (st.current_mode == m) show_mode_button(unit, m, 1);
    return r;
}

// Makes the first mode with the bits current and runs it; the current
// mode comes back afterwards.
int run_mode_of(uint32_t unit, uint16_t bits)
{
    screen_act& st = state();
    mode_entry* saved = st.current_mode;
    if (choose_mode_by_flags(bits, false) < 0) return 0;
    const int r = run_standard_mode(unit, st.current_mode, false, 0, false);
    st.current_mode = saved;
    return r;
}

// A fresh start of the select at its first row (or its last) with a page.
void restart_list(uint32_t unit, bool at_end)
{
    select_rec* s = select_of();
    if (!s) return;
    const review_area r = review_of(unit);
    open_select(s, 0, (r.reverse != at_end) ? 1 : 0, 0);
    if (r.region) {
        // The page begins at the first row, which is current (or ends at
        // the last, which is current).
        state().scroll_row = -1;
        if (at_end)
            show_page_to_row(unit, 1, 1);
        else
            show_page_from_row(unit, 1, 1);
    } else {
        run_mode_of(unit, at_end ? mode_flag::prev : mode_flag::next);
    }
    if (at_end)
        report_at_end();
    else
        report_at_start();
}

// After the select changed: the first page, or the record shown again.
void refill(uint32_t unit, bool backwards_for_reverse)
{
    const review_area r = review_of(unit);
    if (r.region) {
        state().scroll_row = -1;
        if (backwards_for_reverse && r.reverse)
            show_page_to_row(unit, 1, 1);
        else
            show_page_from_row(unit, 1, 1);
    } else {
        display_screen(unit, detail_of(unit));
    }
}

int pick_mode_by_click(uint32_t unit, int key)
{
    screen_act& st = state();
    const uint32_t id = events().clicked_control;
    for (mode_entry* m = st.modes; m; m = m->next)
        if (has_button(m) && m->button_id == id) {
            if (st.current_mode != m) show_mode_button(unit, st.current_mode, 0);
            st.current_mode = m;
            return key == key::focus_moved ? 0 : run_current_mode(unit, 0);
        }
    if (key == key::focus_moved) return 0;
    int ran = 0;
    const int64_t r = run_option_by_key(key::is_function_key(key) ? key : 0, true, ran);
    if (r > 0 && (opcode_at(uint32_t(r)) == op_break || opcode_at(uint32_t(r)) == op_exit))
        return int(opcode_at(uint32_t(r)));
    return 0;
}

// A click in the review area: the rows are stepped to the clicked row.
int pick_region_row(uint32_t unit)
{
    const review_area r = review_of(unit);
    win_rec* w = window_of();
    if (!r.region || !w) return 0;
    int row = 0, column = 0;
    click_cell(w, row, column);
    if (column < 0 || column >= w->width) return 0;
    int index;
    if (r.grid) {
        index = events().clicked_row - 1;  // the grid's row, from 1
    } else {
        const int first = state().first_line_base + r.first_line - 1;
        if (row < first || row >= first + r.rows * r.lines) return 0;
        index = (row - first) / r.lines;
    }
    if (index < 0 || index >= r.rows) return 0;
    screen_act& st = state();
    mode_entry* saved = st.current_mode;
    int steps = index - st.scroll_row;
    const uint16_t bulk = steps < 0 ? mode_flag::prev_scr : mode_flag::next_scr;
    const uint16_t last = steps < 0 ? mode_flag::prev : mode_flag::next;
    while (steps != 0) {
        select_screen_mode(std::abs(steps) == 1 ? last : bulk, true);
        const int moved = steps < 0 ? step_row_back(unit) : step_row_forward(unit, false);
        if (!moved) break;
        display_screen(unit, detail_of(unit));
        steps += steps < 0 ? 1 : -1;
    }
    unmark_current_row(unit);
    mark_current_row(unit);
    st.current_mode = saved;
    return 0;
}

void refuse(const char* text)
{
    show_message_fmt("%s", text);
    ack_message();
}

}  // namespace

bool mode_condition_holds(const mode_entry* m)
{
    return !m || condition_true(u24_at(mode_rec(m->record), mode_record::when));
}

std::string mode_label(const mode_entry* m)
{
    if (m->has_label) return m->label;
    return get_text_operand(u24_at(mode_rec(m->record), mode_record::prompt), 0);
}

bool has_current_record(uint32_t unit)
{
    if (select_rec* s = select_of()) return get_sel_status(s) == sel_positioned;
    const uint32_t object = primary_of(unit);
    return object && !(info_of(object).flags & 0x1C000);
}

namespace {

// The modes a customisation adds, after the compiled ones: each uses the
// program's "~-custom" record. True when one was added.
template <typename Add>
bool add_custom_modes(const custom_screen& group, Add add)
{
    uint32_t custom = 0;
    bool searched = false, any = false;
    int index = 0;
    for (const auto& e : group.entries) {
        if (e->kind != custom_kind::mode || !(e->flags & custom_flag::add) || (e->flags & custom_flag::suppress))
            continue;
        if (!searched) {
            searched = true;
            for (uint32_t m = u24_at(rs().code, op_table_header::first_mode); m;
                 m = u24_at(mode_rec(m), mode_record::next))
                if (std::string(code_text(u24_at(mode_rec(m), mode_record::name))) == "~-custom") {
                    custom = m;
                    break;
                }
            if (!custom) show_message_fmt("Could not find ~-custom definition - custom modes not shown");
        }
        if (!custom) return false;
        if (!e->has_text && e->name.empty()) continue;
        mode_entry m;
        m.record = custom;
        m.name = e->name;
        m.label = e->has_text ? e->text : e->name;
        m.has_label = true;
        if (e->has_help_line) m.help = e->help_line, m.has_help = true;
        m.button_id = custom + uint32_t(index++);
        m.customised = 1;
        m.flags = u16_at(mode_rec(custom), mode_record::flags) | ((e->flags & custom_flag::currency) ? mode_flag::currency : 0);
        add(m);
        any = true;
    }
    return any;
}

}  // namespace

int check_mode_allowed(uint32_t unit, uint32_t record)
{
    if (!is_screen(unit)) return 1;
    const uint8_t* u = unit_rec(unit);
    const uint8_t* r = mode_rec(record);
    const uint16_t flags = u16_at(r, mode_record::flags);
    const uint32_t object = u24_at(u, proc_header::primary_object);
    const uint32_t def = u24_at(u, proc_header::select);
    const char letter = object ? char(code_at(object, op_object::size)[op_object::file_type]) : def ? 'I' : 0;
    if ((flags & 0x01F8) && !letter) return 0;
    if ((flags & (mode_flag::next_scr | mode_flag::prev_scr)) && !(options_of(unit) & proc_header::screen_review))
        return 0;
    if (flags & mode_flag::find) {
        const uint16_t kind = u16_at(u, proc_header::unit_flags);
        if (kind & 0x0008) return 0;
        if ((kind & proc_header::unit_primary_same) && u[proc_header::primary_key_parts] == 0) return 0;
        if (letter != 'I' && letter != 'M') return 0;
        if (def) {
            const uint8_t* d = code_at(def, select_def::size);
            if (u24_at(d, select_def::group_by) || u24_at(d, select_def::having) || u24_at(d, select_def::first_aggr))
                return 0;
        }
    }
    if ((flags & mode_flag::remove) && (!object || (letter != 'I' && letter != 'M'))) return 0;
    if (flags & (mode_flag::entry | mode_flag::correct | mode_flag::remove | mode_flag::duplicate)) {
        if ((flags & mode_flag::process) && def &&
            !(u16_at(code_at(def, select_def::size), select_def::flags) & select_def::flag_for_update))
            return 0;
        if (database_locked()) return 0;
        if (!(flags & mode_flag::remove) && act()) act()->flags |= act_may_change;
    }
    if (int(r[mode_record::security]) > login().security_level) return 0;
    if (!condition_true(u24_at(r, mode_record::when))) return -1;
    return 1;
}

void init_screen_modes(uint32_t unit, uint16_t call_flags, uint32_t mode_list, uint32_t initial_mode)
{
    activation* a = act();
    if (!a) return;
    screen_act& st = *screen_of(a);
    for (auto& m : st.mode_block) st.spare_modes.push_back(std::move(m));
    st.mode_block.clear();
    st.modes = st.current_mode = nullptr;
    st.initial_mode = initial_mode ? u24_at(code_at(initial_mode, list_entry::size), list_entry::item) : 0;
    if ((call_flags & mode_call::no_modes) || (a->previous && !has_screen_modes(a->previous))) return;
    build_mode_list(a, st, unit, call_flags, mode_list);
}

bool mode_list_readable(uint32_t entry)
{
    const uint32_t size = rs().code_size;
    for (int n = 0; entry && n < max_modes; ++n) {
        if (!code_fits(size, entry, list_entry::size)) return false;
        const uint8_t* e = rs().code + entry;
        const uint32_t record = u24_at(e, list_entry::item);
        if (!code_fits(size, record, mode_record::size)) return false;
        const uint32_t name = u24_at(rs().code + record, mode_record::name);
        if (name && (!code_fits(size, name, 1) || !std::memchr(rs().code + name, 0, size - name))) return false;
        entry = u24_at(e, list_entry::next);
    }
    return true;
}

void build_mode_list(activation* a, screen_act& st, uint32_t unit, uint16_t call_flags, uint32_t mode_list)
{
    const screen_act* caller = (call_flags & mode_call::inherit) ? find_screen_of(a->previous) : nullptr;
    const custom_screen* group = static_cast<const custom_screen*>(a->custom_group);
    auto link = [&](std::unique_ptr<mode_entry> e) {
        e->next = nullptr;
        if (!st.mode_block.empty()) st.mode_block.back()->next = e.get();
        st.mode_block.push_back(std::move(e));
    };
    auto add = [&](const mode_entry& from) { link(new_mode_entry(st, from)); };
    bool usable = false;
    if (call_flags & mode_call::inherit) {
        // The caller's current mode and the modes after it.
        if (caller->current_mode && check_mode_allowed(unit, caller->current_mode->record) == 1) {
            for (const mode_entry* m = caller->current_mode; m; m = m->next) add(*m);
            usable = true;
        }
    } else {
        uint32_t entry = mode_list ? mode_list : u24_at(unit_rec(unit), proc_header::allowed_modes);
        for (int n = 0; entry && n < max_modes; ++n) {
            const uint8_t* e = code_at(entry, list_entry::size);
            const uint32_t record = u24_at(e, list_entry::item);
            entry = u24_at(e, list_entry::next);
            const int allowed = check_mode_allowed(unit, record);
            if (allowed == 0) continue;
            usable = usable || allowed == 1;
            std::unique_ptr<mode_entry> entry_made = new_mode_entry(st, mode_entry{});
            mode_entry& m = *entry_made;
            m.record = record;
            m.name.assign(code_text(u24_at(mode_rec(record), mode_record::name)));
            m.button_id = record;
            m.flags = u16_at(mode_rec(record), mode_record::flags);
            // The site may take the mode away, rename it, give it another
            // help line, or make it need a current record.
            if (const custom_entry* c = find_custom_entry(group, custom_kind::mode, m.name, "", 0, 0, 0)) {
                if (c->flags & custom_flag::suppress) {
                    st.spare_modes.push_back(std::move(entry_made));
                    continue;
                }
                if (c->has_text) m.label = c->text, m.has_label = true;
                if (c->has_help_line) m.help = c->help_line, m.has_help = true;
                if (c->flags & custom_flag::currency) m.flags |= mode_flag::currency;
            }
            link(std::move(entry_made));
        }
        if (group) usable = add_custom_modes(*group, add) || usable;
    }
    if (!usable) {
        st.mode_block.clear();
        return;
    }
    st.modes = st.mode_block.front().get();
    // The first mode: the head with PROMPT-FOR-SEARCH, else the first that
    // does more than show or step.
    const uint16_t kind = kind_word(unit);
    st.current_mode = st.modes;
    if (!(kind & 0x0800))
        for (mode_entry* m = st.modes; m; m = m->next) {
            if (m->flags & (mode_flag::show | mode_flag::next | mode_flag::prev)) continue;
            if ((kind & 0x0400) && (m->flags & (mode_flag::next_scr | mode_flag::prev_scr))) continue;
            st.current_mode = m;
            break;
        }
    for (mode_entry* m = st.modes; m; m = m->next)
        if (m->flags & mode_flag::find) a->flags |= act_has_find;
    // The window's entry may name the mode to start in by its label.
    if (const custom_entry* w = find_window_entry(group); w && w->has_default)
        for (mode_entry* m = st.modes; m; m = m->next)
            if (mode_label(m) == w->default_text) st.current_mode = m;
}

void layout_mode_buttons(uint32_t unit, bool second_try)
{
    screen_act& st = state();
    win_rec* w = window_of();
    if (!w || count_modes() < 2) return;
    activation* a = act();
    const uint8_t* u = unit_rec(unit);
    // Button places are screen rows and columns from 1, as the unit's
    // positions are; the window's own edges are turned into them.
    const double last_row = double(w->row) + w->lines, right_edge = double(w->column) + w->width;
    double start_row, start_column;
    if (u24_at(u, proc_header::prompt_row)) {
        start_row = get_real_operand(u24_at(u, proc_header::prompt_row)) + a->row_offset;
        start_column = get_real_operand(u24_at(u, proc_header::prompt_col)) + a->col_offset;
    } else {
        start_row = last_row;  // the window's last line, one column in
        start_column = double(w->column) + 2;
    }
    double row = start_row, column = start_column;
    bool any = false;
    for (mode_entry* m = st.modes; m; m = m->next) {
        m->button_row = 0;
        if (without_button(unit, m, second_try)) continue;
        const double width = label_width(mode_label(m).c_str());
        if (column + width - 1 > right_edge && column > start_column && row < last_row) {
            row += 1;
            column = start_column;
        }
        m->button_row = row;
        m->button_column = column;
        column += width + 1;
        any = true;
    }
    if (!any && !second_try) {
        layout_mode_buttons(unit, true);
        return;
    }
    // The rectangle of the bar is cleared, then each button shown.
    if (any) {
        clear_window_area(w, int(start_row) - w->row - 1, int(start_column) - w->column - 1,
                          int(row - start_row) + 1, std::max(1, int(right_edge) - int(start_column) + 1), 1);
        for (mode_entry* m = st.modes; m; m = m->next) show_mode_button(unit, m, 0);
    }
    first_mode_with_button();
    if (!any) set_window_cursor(w, w->lines - 1, 0);
    show_mode_button(unit, st.current_mode, 1);
}

void set_mode_button_states(int how)
{
    win_rec* w = window_of();
    screen_act* st = current_screen();
    if (!w || !st) return;
    const uint32_t unit = act()->unit;
    bool correct_enabled = false;
    for (mode_entry* m = st->modes; m; m = m->next) {
        screen_obj* o = button_of(m);
        if (!o) continue;
        if (how == 1) {
            change_screen_obj(o, 0, 0x1000000, -1, -1, nullptr);
        } else if (how == -1) {
            change_screen_obj(o, 0, 0x400000, -1, -1, nullptr);
        } else {
            const bool needs_record = m->flags & (mode_flag::currency | mode_flag::lock);
            const bool grey = (needs_record && !has_current_record(unit)) || !mode_condition_holds(m);
            change_screen_obj(o, 2, 0x1400000, -1, -1, nullptr);
            if (grey) change_screen_obj(o, 0, 0x1000000, -1, -1, nullptr);
            if (!grey && (m->flags & mode_flag::correct)) correct_enabled = true;
        }
    }
    if (how == 0) set_window_flags(w, correct_enabled ? 0 : 2, 0x4000, -1, -1, 0);
}

void next_mode()
{
    screen_act& st = state();
    mode_entry* from = st.current_mode;
    if (!from) return;
    for (mode_entry* m = from->next ? from->next : st.modes; m != from; m = m->next ? m->next : st.modes)
        if (has_button(m) && !greyed(m)) {
            st.current_mode = m;
            return;
        }
}

void previous_mode()
{
    screen_act& st = state();
    mode_entry* from = st.current_mode;
    if (!from) return;
    mode_entry* found = nullptr;
    // The last usable mode before the current one, wrapping to the end.
    for (mode_entry* m = st.modes; m && m != from; m = m->next)
        if (has_button(m) && !greyed(m)) found = m;
    if (!found)
        for (mode_entry* m = from->next; m; m = m->next)
            if (has_button(m) && !greyed(m)) found = m;
    if (found) st.current_mode = found;
}

int choose_mode_by_flags(uint16_t bits, bool quiet)
{
    screen_act* st = current_screen();
    for (mode_entry* m = st ? st->modes : nullptr; m; m = m->next)
        if ((m->flags & bits) == bits) {
            st->current_mode = m;
            return 0;
        }
    if (!quiet) ring_bell();
    return -1;
}

int select_screen_mode(uint16_t bits, bool quiet) { return choose_mode_by_flags(bits, quiet); }

int choose_mode_by_letter(int letter)
{
    screen_act& st = state();
    if (!st.modes || letter <= 32 || letter > 255) {
        ring_bell();
        return 0;
    }
    auto accelerator = [](const std::string& label) -> char {
        for (size_t i = 0; i + 1 < label.size(); ++i)
            if (label[i] == '&' && uint8_t(label[i + 1]) > ' ') return label[i + 1];
        const size_t first = label.find_first_not_of(' ');
        return first == std::string::npos ? 0 : label[first];
    };
    auto fold = [](int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    mode_entry* start = st.current_mode ? st.current_mode : st.modes;
    mode_entry* first = nullptr;
    int matches = 0;
    mode_entry* m = start->next ? start->next : st.modes;
    for (int n = 0; n < count_modes(); ++n, m = m->next ? m->next : st.modes) {
        if (!has_button(m) || greyed(m)) continue;
        if (fold(uint8_t(accelerator(mode_label(m)))) != fold(letter)) continue;
        if (!first) first = m;
        ++matches;
    }
    if (!first) {
        ring_bell();
        return 0;
    }
    st.current_mode = first;
    return matches == 1 ? 1 : 0;
}

int do_screen_mode(uint32_t unit, bool reentered, bool keep_position)
{
    activation* a = act();
    if (!a) return 0;
    screen_act& st = state();
    select_rec* s = select_of();
    const review_area r = review_of(unit);
    const uint16_t kind = kind_word(unit);
    const uint16_t options = options_of(unit);
    if (r.region && !reentered) {
        st.scroll_row = -1;
        const bool same = kind & proc_header::unit_primary_same;
        if (options & 0x0010) {
            show_page_from_row(unit, 0, 0);
            set_region_scroll_pos(window_of(), nullptr, 1);
        } else if (options & 0x0006) {
            show_page_to_row(unit, 0, 0);
            set_region_scroll_pos(window_of(), nullptr, 100);
        } else if ((options & 0x0008) || (kind & proc_header::unit_start_on_current)) {
            show_page_from_row(unit, 1, 1);
            set_region_scroll_pos(window_of(), nullptr,
                                  same && !(kind & proc_header::unit_start_on_current) ? 1 : 50);
        } else {
            show_page_from_row(unit, keep_position ? 1 : 0, keep_position ? 1 : 0);
            set_region_scroll_pos(window_of(), nullptr, same ? 1 : 50);
        }
    }
    layout_mode_buttons(unit, false);
    if (messages_state().batch_mode && messages_state().no_input_mode == 0)
        misc_error("Screen mode entry in batch queue");
    bool redisplay = true;
    for (;;) {
        s = select_of();
        if (redisplay) {
            set_mode_button_states(0);
            if (s) load_quick_links(s, 0, false);
            if (u16_at(unit_rec(unit), proc_header::entry_flags) & proc_header::entry_form) {
                modes_set_aside aside(a);
                refresh_field_states(unit);
            }
        }
        redisplay = true;
        mode_entry* before = st.current_mode;
        bool navigation_key = false;
        int key;
        if (a->flags & act_find_requested) {
            key = key::find;
        } else if (a->flags & act_reselect) {
            a->flags &= ~act_reselect;
            key = key::go_start;
        } else {
            key = wait_button_key(window_of(), st.current_mode ? st.current_mode->button_id : 0);
        }
        int result = 0;
        switch (key) {
        case key::home: return 0;
        case key::left:
        case key::backtab:
        case key::backspace:
            previous_mode();
            redisplay = false;
            break;
        case key::right:
        case key::tab:
        case key::blank:
            next_mode();
            redisplay = false;
            break;
        case key::up: result = run_mode_of(unit, mode_flag::prev); break;
        case key::down: result = run_mode_of(unit, mode_flag::next); break;
        case key::page_up: result = run_mode_of(unit, r.region ? mode_flag::prev_scr : mode_flag::prev); break;
        case key::page_down: result = run_mode_of(unit, r.region ? mode_flag::next_scr : mode_flag::next); break;
        case key::find: {
            const bool requested = a->flags & act_find_requested;
            a->flags &= ~act_find_requested;
            if (choose_mode_by_flags(mode_flag::find, true) == 0) {
                mode_entry* find = st.current_mode;
                result = run_standard_mode(unit, find, false, 0, false);
                if (!requested) st.current_mode = before;
            } else if (find_by_key(unit) == 1) {
                refill(unit, true);
            }
            break;
        }
        case key::region_click: result = pick_region_row(unit); break;
        case key::control_click:
        case key::cell_click: result = pick_mode_by_click(unit, key); break;
        case key::region_double_click: {
            int row = 0, column = 0;
            click_cell(window_of(), row, column);
            const int index = r.grid ? events().clicked_row - 1
                                     : (row - (st.first_line_base + r.first_line - 1)) / std::max(1, r.lines);
            if (st.current_mode && index == st.scroll_row && (st.current_mode->flags & mode_flag::currency))
                result = run_current_mode(unit, 0);
            break;
        }
        case key::focus_moved: pick_mode_by_click(unit, key); break;
        case key::wheel_paging: {
            static const uint16_t by_kind[] = {0, mode_flag::prev, mode_flag::next, mode_flag::prev_scr,
                                               mode_flag::next_scr};
            const int k = events().scroll_direction;
            if (k >= 1 && k <= 4) result = run_mode_of(unit, by_kind[k]);
            break;
        }
        case key::go_start:
        case key::go_end:
            if (s) restart_list(unit, key == key::go_end);
            break;
        case key::end: result = run_current_mode(unit, 0); break;
        case key::refused_click:
            if (choose_mode_by_flags(mode_flag::correct, false) == 0 && events().clicked_control)
                result = run_current_mode(unit, events().clicked_control);
            break;
        case key::grid_sort:
            if (login().user_flags & no_column_sort) {
                refuse("Sorry, you do not have Column Sort/Filter privilege - see Administrator");
            } else {
                apply_sort_columns();
                refill(unit, true);
            }
            break;
        case key::grid_filter:
            if (login().user_flags & no_column_sort) {
                refuse("Sorry, you do not have Column Sort/Filter privilege - see Administrator");
            } else {
                apply_column_filters();
                refill(unit, true);
            }
            break;
        case key::aggregates:
            if (login().user_flags & no_column_sort) {
                refuse("Sorry, you do not have Column Sort/Filter/Aggregate privilege");
            } else if (r.region) {
                // The scan leaves the select at its end.
                show_column_aggregates();
                refill(unit, true);
                report_at_end();
            }
            break;
        case key::export_columns:
        case key::grid_report:
        case key::custom_process:
            // The export leaves the select at its end: it runs again from
            // its start.
            if (export_data_grid(key, nullptr) == 0) restart_list(unit, false);
            break;
        case -46: refuse("Sorry, column highlights are not supported in this version"); break;
        case key::interrupted:
        case key::enter: break;
        default:
            if (key::is_function_key(key)) {
                int ran = 0;
                const int64_t op = run_option_by_key(key, true, ran);
                if (op > 0 && (opcode_at(uint32_t(op)) == op_break || opcode_at(uint32_t(op)) == op_exit))
                    return int(opcode_at(uint32_t(op)));
            } else if (key > 32 && key < 256) {
                if (choose_mode_by_letter(key) == 1) result = run_current_mode(unit, 0);
                redisplay = before != st.current_mode || result != 0;
            } else {
                ring_bell();
            }
            break;
        }
        if (result == op_exit || result == op_break) return result;
        navigation_key = key == key::up || key == key::down || key == key::page_up || key == key::page_down ||
                         key == key::wheel_paging;
        if (navigation_key) st.current_mode = before;
        if (st.current_mode != before && before) show_mode_button(unit, before, 0);
        first_mode_with_button();
        if (!st.current_mode || !has_button(st.current_mode)) {
            if (win_rec* w = window_of()) set_window_cursor(w, w->lines - 1, 0);
        } else {
            show_mode_button(unit, st.current_mode, 1);
        }
        refresh_window(window_of());
        // A list positioned from outside (a GET of the program) is put back
        // on the object's position.
        const uint32_t object = primary_of(unit);
        if (s && object && info_of(object).positioned_by != s && (info_of(object).flags & objf::reread_needed)) {
            resync_sel_position(object, s);
            if (r.region)
                show_page_from_row(unit, 1, 1);
            else
                display_screen(unit, detail_of(unit));
        }
    }
}

int run_standard_mode(uint32_t unit, mode_entry* mode, bool once, uint32_t start_field, bool after_entry)
{
    if (!mode) return 0;
    activation* a = act();
    const uint16_t flags = mode->flags;
    const uint16_t kind = kind_word(unit);
    const review_area r = review_of(unit);
    const uint32_t detail = detail_of(unit);
    const uint32_t object = primary_of(unit);
    auto opcode_of = [](int result) { return result == op_exit || result == op_break ? result : 0; };
    switch (flags & 0x01F6) {
    case mode_flag::next_scr: return opcode_of(next_page(unit));
    case mode_flag::prev_scr: return opcode_of(previous_page(unit));
    case mode_flag::prev:
        if (scroll_previous_row(unit)) {
            if (display_screen(unit, detail) && scroll_next_row(unit)) display_screen(unit, detail);
            mark_current_row(unit);
        }
        return 0;
    case mode_flag::next:
        if (scroll_next_row_reported(unit)) {
            if (display_screen(unit, detail) && scroll_previous_row(unit)) display_screen(unit, detail);
            mark_current_row(unit);
        }
        return 0;
    case mode_flag::find:
        if (find_by_key(unit) == 1) refill(unit, true);
        if (a) a->flags &= ~act_find_requested;
        return 0;
    case mode_flag::entry: {
        if (window_of()) set_window_flags(window_of(), 2, 0x180000, -1, -1, 0);
        int entered = 0, result = 0;
        uint32_t start = start_field;
        const bool only_once = once || (flags & mode_flag::once);
        for (;;) {
            result = run_mode_pass(unit, flags, start);
            start = 0;
            if (result == 0) ++entered;
            if ((result == 0 && !only_once) || result == op_continue_entry) continue;
            break;
        }
        if (entered >= 1 && only_once && (r.region || count_modes() > 1 || after_entry))
            end_mode_pass(unit, 0, flags, false, false);
        if (!(entered == 1 && result == 0)) rs().escape_flag = 0;
        return opcode_of(result);
    }
    default: {
        int passes = 0, result = 0;
        const bool stay = kind & proc_header::unit_stay_in_correct;
        if ((kind & 0x1000) && object && (flags & mode_flag::currency)) {
            for (;;) {
                const int found = find_by_key(unit);
                if (found == -1) break;
                if (found != 1) continue;
                display_screen(unit, detail);
                result = run_mode_pass(unit, flags, 0);
                ++passes;
                if (result != 0 || stay) break;
            }
        } else {
            result = run_mode_pass(unit, flags, start_field);
            ++passes;
        }
        if (stay && object && (flags & mode_flag::correct) && (flags & mode_flag::currency)) {
            while (result == 0 && scroll_next_row(unit)) {
                display_screen(unit, detail);
                result = run_mode_pass(unit, flags, 0);
                ++passes;
            }
        }
        if (passes >= 1 && !(passes == 1 && result == 0)) rs().escape_flag = 0;
        return opcode_of(result);
    }
    }
}

}  // namespace quo

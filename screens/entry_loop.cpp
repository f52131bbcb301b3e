#include "screens/entry_loop.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "data/objects.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/run_state.h"
#include "screens/accept_fields.h"
#include "screens/customisation.h"
#include "screens/field_custom.h"
#include "screens/field_entry.h"
#include "screens/menu_run.h"
#include "screens/screen_display.h"
#include "screens/screen_operands.h"
#include "screens/screen_pass.h"
#include "screens/screen_state.h"
#include "screens/sort_columns.h"

namespace quo {

namespace {

using B = accept_block;

constexpr uint32_t ok_id = 0x7F000001, cancel_id = 0x7F000002;

activation* current() { return rs().current_activation; }
const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }
uint32_t detail_chain(uint32_t unit) { return unit ? u24_at(unit_rec(unit), proc_header::detail_chain) : 0; }
bool form_entry(uint32_t unit)
{
    return unit && (u16_at(unit_rec(unit), proc_header::entry_flags) & proc_header::entry_form);
}
uint32_t next_of(uint32_t op) { return op ? u24_at(op_at(op), op_record::next) : 0; }
// The op after a field: after an ACCEPT's ON ERROR statements; after the
// last button of a radio group, which is entered as one field.
uint32_t after_field(uint32_t op)
{
    const uint8_t* o = op_at(op);
    if (o[op_record::opcode] == op_radio_button) {
        const std::vector<uint32_t> group = radio_group_ops(u24_at(o, op_args::accept::radio_group));
        return next_of(group.empty() ? op : group.back());
    }
    const uint32_t end = o[op_record::opcode] == op_accept ? u24_at(o, op_args::accept::error_end) : 0;
    return next_of(end ? end : op);
}

// The statement chain of a field's ON-key entry for a key, 0 none.
uint32_t on_key_chain(const acc_field& acc, int key, bool& found)
{
    found = false;
    for (uint32_t e = acc.at(B::on_keys); e; e = u24_at(code_at(e, on_key_entry::size), on_key_entry::next)) {
        const uint8_t* entry = code_at(e, on_key_entry::size);
        if (s16_at(entry, on_key_entry::key) == key) {
            found = true;
            return u24_at(entry, on_key_entry::chain);
        }
    }
    return 0;
}

// A move candidate: its op and position.
struct item_place {
    uint32_t op;
    double row, column;
};

bool enterable_for_moves(const acc_field& acc)
{
    return test_condition(acc.at(B::when)) &&
           !(acc.flags & (B::entry_suppress | B::entry_read_only | B::entry_conditional | B::entry_from_display));
}

// The places of the chain's items of a kind; the current item's place in cur.
std::vector<item_place> items_of(uint32_t chain, uint32_t op, int kind, item_place& cur)
{
    std::vector<item_place> out;
    cur = {op, 0, 0};
    for (uint32_t o = chain; o; o = next_of(o)) {
        const unsigned c = opcode_at(o);
        if (kind == op_accept && is_accept_op(c)) {
            acc_field acc;
            get_acc(o, acc, false);
            if (o == op) {
                cur = {o, acc.row, acc.column};
                continue;
            }
            if (enterable_for_moves(acc))
                out.push_back({o, acc.row, acc.column});
        } else if (kind == op_option && c == op_option) {
            const uint32_t block = u24_at(op_at(o), op_args::option::block);
            double row = 0, column = 0;
            option_position(block, row, column);
            if (o == op) {
                cur = {o, row, column};
                continue;
            }
            const uint16_t styles = u16_at(code_at(block, option_block::size), option_block::styles);
            if (option_allowed(block) && !(styles & option_block::style_hidden))
                out.push_back({o, row, column});
        }
    }
    return out;
}

// Picks the best candidate: better(a, b) says a beats b; ties keep the
// earlier one.
template <typename Filter, typename Better>
uint32_t pick(const std::vector<item_place>& items, Filter filter, Better better)
{
    const item_place* best = nullptr;
    for (const item_place& i : items)
        if (filter(i) && (!best || better(i, *best)))
            best = &i;
    return best ? best->op : 0;
}

void set_event(uint16_t bits) { events().pending = bits; }

// The OPTION a screen function key (or, for any other key, the clicked
// button) chooses, run in the mode being entered: the op its statements
// returned, 0 when none ran or they ran to their end.
uint32_t option_of_key(int key)
{
    int ran = 0;
    const int64_t r = run_option_by_key(key::is_function_key(key) ? key : 0, false, ran);
    return r > 0 ? uint32_t(r) : 0;
}

}  // namespace

bool has_key_action(uint32_t op, int key)
{
    acc_field acc;
    get_acc(op, acc, false);
    bool found = false;
    on_key_chain(acc, key, found);
    return found;
}

int post_pending_key(int key)
{
    input_events& ev = events();
    switch (key) {
    case key::control_click:
        if (ev.clicked_control == cancel_id)
            return -1;
        set_event(ev.clicked_control == ok_id ? screen_event::ok_click : screen_event::control_click);
        return 1;
    case key::home: return -1;
    case key::backtab: set_event(screen_event::backtab); return 1;
    case key::cell_click: set_event(screen_event::cell_click); return 1;
    case key::left: set_event(screen_event::left); return 1;
    case key::right: set_event(screen_event::right); return 1;
    case key::down: set_event(screen_event::down); return 1;
    case key::up: set_event(screen_event::up); return 1;
    case key::end:
    case key::page_down: set_event(screen_event::finish); return 1;
    default:
        if (key::is_function_key(key)) {
            set_event(screen_event::stored_key);
            ev.stored_key = key_code(key);
            return 1;
        }
        return key;
    }
}

uint32_t move_right(uint32_t chain, uint32_t op, int kind)
{
    item_place c;
    const std::vector<item_place> items = items_of(chain, op, kind, c);
    uint32_t r = pick(items, [&](const item_place& i) { return i.row == c.row && i.column > c.column; },
                      [](const item_place& a, const item_place& b) { return a.column < b.column; });
    if (!r)
        r = pick(items, [&](const item_place& i) { return i.row > c.row; },
                 [](const item_place& a, const item_place& b) {
                     return a.row < b.row || (a.row == b.row && a.column < b.column);
                 });
    if (!r)
        r = pick(items, [&](const item_place& i) { return i.row <= c.row; },
                 [](const item_place& a, const item_place& b) {
                     return a.row < b.row || (a.row == b.row && a.column < b.column);
                 });
    return r ? r : op;
}

uint32_t move_left(uint32_t chain, uint32_t op, int kind)
{
    item_place c;
    const std::vector<item_place> items = items_of(chain, op, kind, c);
    uint32_t r = pick(items, [&](const item_place& i) { return i.row == c.row && i.column < c.column; },
                      [](const item_place& a, const item_place& b) { return a.column > b.column; });
    if (!r)
        r = pick(items, [&](const item_place& i) { return i.row < c.row; },
                 [](const item_place& a, const item_place& b) {
                     return a.row > b.row || (a.row == b.row && a.column > b.column);
                 });
    if (!r)
        r = pick(items, [&](const item_place& i) { return i.row >= c.row; },
                 [](const item_place& a, const item_place& b) {
                     return a.row > b.row || (a.row == b.row && a.column > b.column);
                 });
    return r ? r : op;
}

uint32_t move_up(uint32_t chain, uint32_t op, int kind)
{
    item_place c;
    const std::vector<item_place> items = items_of(chain, op, kind, c);
    auto same_column = [&](const item_place& i) { return kind != op_option || i.column == c.column; };
    auto better = [&](const item_place& a, const item_place& b) {
        return a.row > b.row || (a.row == b.row && std::fabs(a.column - c.column) < std::fabs(b.column - c.column));
    };
    uint32_t r = pick(items, [&](const item_place& i) { return same_column(i) && i.row < c.row; }, better);
    if (!r)
        r = pick(items, [&](const item_place& i) { return same_column(i) && i.row >= c.row; }, better);
    return r ? r : op;
}

uint32_t move_down(uint32_t chain, uint32_t op, int kind)
{
    item_place c;
    const std::vector<item_place> items = items_of(chain, op, kind, c);
    auto same_column = [&](const item_place& i) { return kind != op_option || i.column == c.column; };
    auto better = [&](const item_place& a, const item_place& b) {
        return a.row < b.row || (a.row == b.row && std::fabs(a.column - c.column) < std::fabs(b.column - c.column));
    };
    uint32_t r = pick(items, [&](const item_place& i) { return same_column(i) && i.row > c.row; }, better);
    if (!r)
        r = pick(items, [&](const item_place& i) { return same_column(i) && i.row <= c.row; }, better);
    return r ? r : op;
}

uint32_t find_clicked_item(uint32_t unit, uint32_t chain, uint32_t fallback, int kind)
{
    const input_events& ev = events();
    int row = 0, column = 0;
    click_cell(unit_window(), row, column);
    const bool grid = unit && (u16_at(unit_rec(unit), proc_header::screen_flags) & proc_header::screen_data_grid);
    win_rec* w = unit_window();
    for (uint32_t o = chain; o; o = next_of(o)) {
        const unsigned c = opcode_at(o);
        if (kind == op_accept && is_accept_op(c)) {
            acc_field acc;
            get_acc(o, acc, false);
            if (!enterable_for_moves(acc))
                continue;
            if (acc.block_offset == ev.clicked_control)
                return o;
            if (grid && in_scroll_region(acc.row))
                continue;
            const double wrow = acc.row - (w ? w->row : 0) - 1, wcol = acc.column - (w ? w->column : 0) - 1;
            if (row == int(wrow) && column >= wcol && column < wcol + acc.width)
                return o;
        } else if (kind == op_option && c == op_option) {
            const uint32_t block = u24_at(op_at(o), op_args::option::block);
            const uint16_t styles = u16_at(code_at(block, option_block::size), option_block::styles);
            if (block == ev.clicked_control && option_allowed(block) &&
                !(styles & option_block::style_hidden))
                return o;
        }
    }
    return fallback;
}

uint32_t resolve_pending_move(bool& clicked)
{
    activation* a = current();
    screen_act* s = screen_of(a);
    input_events& ev = events();
    if (!s || !s->current_accept)
        return 0;
    const uint32_t op = s->current_accept;
    acc_field acc;
    get_acc(op, acc, false);
    const uint32_t unit = a->unit;
    const uint32_t chain = detail_chain(unit);
    uint32_t result = 0;
    bool keep = false;
    const uint16_t pending = ev.pending;
    if (pending & 0x8000) {
        ev.pending = uint16_t(pending & ~0x8000u);
        return 0;
    }
    switch (pending) {
    case screen_event::backtab: result = acc.at(B::previous); break;
    case screen_event::stored_key:
        result = option_of_key(ev.stored_key);
        if (!result)
            result = op;
        break;
    case screen_event::control_click:
        if (ev.clicked_control != ok_id && ev.clicked_control != cancel_id) {
            result = option_of_key(0);
            if (!result)
                result = op;
        }
        break;
    case screen_event::cell_click:
        if (!(acc.flags & B::entry_conditional)) {
            result = find_clicked_item(unit, chain, 0, op_accept);
            clicked = result != 0;
        }
        break;
    case screen_event::down:
    case screen_event::up:
    case screen_event::left:
    case screen_event::right: {
        const int k = pending == screen_event::down ? key::down
                      : pending == screen_event::up ? key::up
                      : pending == screen_event::left ? key::left
                                                      : key::right;
        bool found = false;
        on_key_chain(acc, k, found);
        if (found) {
            ev.pending = uint16_t(pending | 0x8000);
            return op;
        }
        if (!(acc.flags & B::entry_conditional)) {
            if (k == key::down)
                result = move_down(chain, op, op_accept);
            else if (k == key::up)
                result = move_up(chain, op, op_accept);
            else if (k == key::left)
                result = move_left(chain, op, op_accept);
            else
                result = move_right(chain, op, op_accept);
        }
        break;
    }
    default: break;
    }
    if (result && !keep)
        ev.pending = 0;
    return result;
}

int64_t enter_fields(uint32_t unit, uint32_t start, int entry_mode, bool* entered_out, bool moving_back, bool clicked)
{
    bool ignored = false;
    bool& entered = entered_out ? *entered_out : ignored;
    activation* a = current();
    screen_act* s = screen_of(a);
    field_entry_state& fe = field_entry();
    input_events& ev = events();
    const bool sequential = entry_mode != 0;
    const bool form = form_entry(unit);
    const uint32_t chain = detail_chain(unit);
    uint32_t op = start;
    bool first_time = true, focus_moved = false;
    for (;;) {
        if (!op || !is_accept_op(opcode_at(op)))
            return op;
        acc_field acc;
        get_acc(op, acc, true);

        // A screen event that arrived meanwhile moves to its field first.
        if (ev.pending && s->current_accept) {
            if (fe.reenter_state == 1) {
                if (!((ev.pending & 0x0108) && sequential && !form))
                    ev.pending = 0;
            } else {
                fe.reenter_state = 0;
                bool c = false;
                if (const uint32_t to = resolve_pending_move(c)) {
                    if (to != op) {
                        op = to;
                        moving_back = true;
                        clicked = c;
                        continue;
                    }
                }
            }
        }

        // Fields that cannot be entered.
        if (!test_condition(acc.at(B::when)) || (acc.flags & B::entry_from_display) ||
            ((moving_back || fe.reenter_state) && (acc.flags & (B::entry_suppress | B::entry_read_only)))) {
            const uint32_t previous = acc.at(B::previous);
            if (moving_back) {
                if (previous)
                    op = previous;
                else
                    moving_back = false;
                continue;
            }
            if (fe.reenter_state) {
                if (previous) {
                    op = previous;
                    continue;
                }
                rs().escape_flag = 1;
                fe.reenter_state = 0;
                return -1;
            }
            display_field(acc, true, 0, show_value, false);
            op = after_field(op);
            continue;
        }

        // BEFORE-ACCEPT.
        if (acc.at(B::before_accept) && !(ev.pending & 0x0280)) {
            const int32_t r = run_field_chain(unit, acc.at(B::before_accept), 0);
            if (r < 0)
                return -1;
            if (r > 0) {
                op = uint32_t(r);
                a->flags &= ~(act_finish | act_ok_pressed);
                continue;
            }
        }

        // The remaining fields of a finished entry take their defaults.
        if ((a->flags & act_finish) && (acc.flags & (B::entry_optional | B::entry_suppress | B::entry_read_only))) {
            std::string text = default_value_text(acc);
            if (acc.block[B::fill] >= ' ')
                fill_entry_text(acc, text);
            field_trigger(acc, custom_flag::before_accept, text);
            const int stored = store_entered_value(acc, text, true, entry_mode);
            const uint32_t error_end = acc.opcode == op_accept ? u24_at(op_at(op), op_args::accept::error_end) : 0;
            if (stored >= 1 || (stored < 0 && error_end)) {
                display_field(acc, true, 0, show_value, false);
                int32_t r;
                if (stored >= 1 && acc.at(B::validations)) {
                    r = run_field_chain(unit, acc.at(B::validations), 0);
                    if (r > 0) {
                        op = uint32_t(r);
                        a->flags &= ~(act_finish | act_ok_pressed);
                        continue;
                    }
                    if (r < 0)
                        return -1;
                }
                std::string value = format_field_value(acc);
                if (stored >= 1 && field_trigger(acc, custom_flag::after_accept, value) < 0) {
                    fe.reenter_state = 1;
                    a->flags &= ~(act_finish | act_ok_pressed);
                    continue;
                }
                const uint32_t from = stored >= 1 ? after_field(op) : next_of(op);
                r = from ? execute_ops(from) : 0;
                if (r <= 0)
                    return r;
                if (uint32_t(r) < op)
                    a->flags &= ~(act_finish | act_ok_pressed);
                op = uint32_t(r);
                continue;
            }
        }

        if (form && first_time)
            refresh_field_states(unit);
        first_time = false;
        moving_back = false;
        a->flags &= ~act_finish;
        const uint32_t old_current = s->current_accept;
        s->current_accept = op;

        // Shown as the field being entered.
        if (sequential && fe.reenter_state >= 0)
            display_field(acc, true, 0, show_entry_trigger, true);
        else if (!(acc.flags & B::entry_blank))
            display_field(acc, true, (acc.attributes & 0x0200) | 0x0080, show_returned, true);

        // Its look-up and arrow keys.
        int arrow_mask = 0;
        bool custom_help = false;
        fe.help_available = acc.at(B::help_screen) ? 1 : 0;
        for (uint32_t e = acc.at(B::on_keys); e; e = u24_at(code_at(e, on_key_entry::size), on_key_entry::next)) {
            const int k = s16_at(code_at(e, on_key_entry::size), on_key_entry::key);
            if (k == -5)
                fe.help_available = 1;
            else if (!acc.at(B::help_screen))
                arrow_mask |= k == -10 ? 0x10 : k == -9 ? 0x20 : k == -8 ? 0x04 : k == -7 ? 0x08 : 0;
        }
        if (has_help_trigger(acc)) {
            fe.help_available = 1;
            custom_help = true;
        }
        entry().field_handles_help = fe.help_available != 0;

        // The key that ended the entry.
        int k;
        const uint32_t error_end = acc.opcode == op_accept ? u24_at(op_at(op), op_args::accept::error_end) : 0;
        // A click or key that arrived while another field waited: the user
        // was on the old current field, not on this one.
        bool from_event = false;
        if (ev.pending & 0x0280) {
            k = (ev.pending & 0x0080) ? key::control_click : ev.stored_key;
            from_event = true;
            ev.pending = 0;
        } else {
            fe.in_entry = true;
            k = accept_field(acc, entry_mode, error_end, focus_moved, clicked);
            fe.in_entry = false;
            if ((k == 0 || k == 1) &&
                ((ev.pending & arrow_mask) || ((ev.pending & 0x0108) && sequential && !form))) {
                int event_key = 0;
                switch (ev.pending) {
                case screen_event::down: event_key = key::down; break;
                case screen_event::up: event_key = key::up; break;
                case screen_event::left: event_key = key::left; break;
                case screen_event::right: event_key = key::right; break;
                case screen_event::backtab: event_key = key::backtab; break;
                default: break;
                }
                if (event_key) {
                    k = event_key;
                    ev.pending = 0;
                }
            }
        }
        clicked = false;
        focus_moved = false;
        fe.help_available = 0;
        entry().field_handles_help = false;

        // A field that must be entered again.
        bool on_key = false;
        on_key_chain(acc, k, on_key);
        if (fe.reenter_state == 1 && k <= 0 && k != key::help && k != key::home && k != key::page_up &&
            !(k == key::control_click && ev.clicked_control == cancel_id) &&
            !(sequential && (k == key::up || k == key::left || k == key::backtab)) && !acc.is_check_box() &&
            !acc.is_radio() && !on_key) {
            show_message_fmt("%s", message_text(MSG_REENTRY_MANDATORY));
            continue;
        }
        if (k < 0 && entry_mode == 2)
            show_field_default(acc);
        else if (k != key::focus_moved)
            display_field(acc, true, 0, show_value, false);
        fe.reenter_state = 0;

        // Negative keys: a double click on the field, the look-ups, ON keys.
        uint32_t target = 0;
        if (k == key::text_double_click) {
            int row = 0, column = 0;
            win_rec* w = unit_window();
            click_cell(w, row, column);
            // The field's row already is its review row's.
            const double wrow = acc.row - (w ? w->row : 0) - 1;
            const double wcol = acc.column - (w ? w->column : 0) - 1;
            if (ev.clicked_control == acc.block_offset ||
                (row == int(wrow) && column >= wcol && column < wcol + acc.width))
                k = key::help;
        }
        if (k == key::help && custom_help) {
            std::string text;
            run_help_trigger(acc, text);
            if (!text.empty())
                fe.reenter_state = -1;
            entered = true;
            first_time = true;
            continue;
        }
        if (k == key::help && acc.at(B::help_screen)) {
            s->searching = true;
            call_procedure(acc.at(B::help_screen), 0, 0, 0, 0, 0, nullptr);
            s = screen_of(current());
            s->searching = false;
            // The chosen value stands in the field: an empty entry keeps it.
            fe.reenter_state = -1;
            entered = true;
            first_time = true;
            continue;
        }
        if (k < 0 && on_key) {
            bool found = false;
            target = on_key_chain(acc, k, found);
            k = 3;
        }

        switch (k) {
        case key::control_click:
            if (ev.clicked_control == cancel_id) {
                if (screen_obj* b = find_screen_obj(unit_window(), obj_type::button, cancel_id, -1, -1))
                    change_screen_obj(b, 2, 0x1C00, -1, -1, nullptr);
                fe.reenter_state = 0;
                rs().escape_flag = 1;
                return -1;
            }
            if (ev.clicked_control == ok_id)
                goto finish_key;
            if (const uint32_t to = option_of_key(k))
                op = to;
            else if (from_event && old_current)
                op = old_current;
            continue;
        case key::backtab:
            if (const uint32_t previous = acc.at(B::previous)) {
                op = previous;
                moving_back = true;
            }
            continue;
        case key::cell_click:
        case key::focus_moved: {
            if (k == key::focus_moved)
                focus_moved = true;
            if (!sequential) {
                const uint32_t to = find_clicked_item(unit, chain, op, op_accept);
                if (to != op) {
                    display_field(acc, true, 0, show_value, false);
                    clicked = true;
                }
                a->flags |= act_clicked;
                op = to;
            } else if (acc.is_radio()) {
                const uint32_t to = find_clicked_item(unit, chain, op, op_accept);
                if (to != op && is_accept_op(opcode_at(to)) && opcode_at(to) == op_radio_button &&
                    u24_at(op_at(to), op_args::accept::radio_group) == acc.radio_group) {
                    display_field(acc, true, 0, show_value, false);
                    clicked = true;
                }
                op = to;
            }
            continue;
        }
        case key::left:
        case key::up:
            if (sequential || (acc.flags & B::entry_conditional)) {
                if (const uint32_t previous = acc.at(B::previous)) {
                    op = previous;
                    moving_back = true;
                }
            } else {
                op = k == key::left ? move_left(chain, op, op_accept) : move_up(chain, op, op_accept);
            }
            continue;
        case key::right:
        case key::down:
            if (!sequential && !(acc.flags & B::entry_conditional))
                op = k == key::right ? move_right(chain, op, op_accept) : move_down(chain, op, op_accept);
            continue;
        case key::end:
        case key::page_down:
        finish_key:
            if (a->flags & act_ok_cancel) {
                if (screen_obj* b = find_screen_obj(unit_window(), obj_type::button, ok_id, -1, -1))
                    change_screen_obj(b, 2, 0x1C00, -1, -1, nullptr);
                a->flags |= act_ok_pressed;
            }
            if (sequential) {
                a->flags |= act_finish;
                continue;
            }
            for (uint32_t o = next_of(op); o; o = next_of(o))
                if (opcode_at(o) == op_confirm)
                    return o;
            return 0;
        case key::home:
        case key::page_up: rs().escape_flag = 1; return -1;
        case 0:
        case 1: {
            if (k == 1 && (entry_mode == 0 || entry_mode == 4)) {
                const uint8_t* u = unit_rec(unit);
                const uint32_t object = u24_at(u, proc_header::primary_object);
                if (object && (u16_at(u, proc_header::screen_flags) & proc_header::screen_review) &&
                    get_sort_direction(unit, op) != 0)
                    info_of(object).flags |= objf::backward_mark | objf::forward_mark;  // sorted again
            }
            first_time = true;
            if (!(acc.flags & (B::entry_suppress | B::entry_read_only)))
                entered = entered || k == 1;
            if (acc.at(B::validations)) {
                const uint16_t saved_event = ev.pending;
                const uint32_t saved_id = ev.clicked_control;
                ev.pending = 0;
                const int32_t r = run_field_chain(unit, acc.at(B::validations), 0);
                if (r < 0)
                    return -1;
                if (r > 0) {
                    op = uint32_t(r);
                    if (fe.reenter_state < 1) {
                        ev.pending = saved_event;
                        ev.clicked_control = saved_id;
                        clear_click_cell();
                    }
                    continue;
                }
                ev.pending = saved_event;
                ev.clicked_control = saved_id;
                clear_click_cell();
            }
            std::string value = format_field_value(acc);
            if (field_trigger(acc, custom_flag::after_accept, value) < 0) {
                fe.reenter_state = 1;
                continue;
            }
            op = after_field(op);
            continue;
        }
        case 2: op = next_of(op); continue;
        case 3: {
            first_time = true;
            entered = true;
            const int32_t r = target ? run_field_chain(unit, target, 0) : 0;
            if (r < 0)
                return -1;
            op = r > 0 ? uint32_t(r) : after_field(op);
            continue;
        }
        default:
            if (key::is_function_key(k)) {
                if (const uint32_t to = option_of_key(k))
                    op = to;
                else if (from_event && old_current)
                    op = old_current;
            }
            continue;
        }
    }
}

}  // namespace quo

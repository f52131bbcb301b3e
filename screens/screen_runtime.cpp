#include "screens/screen_runtime.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"
#include "engine/code.h"
#include "engine/hooks.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/accept_fields.h"
#include "screens/confirm.h"
#include "screens/display_items.h"
#include "screens/entries.h"
#include "screens/entry_loop.h"
#include "screens/field_entry.h"
#include "screens/option_buttons.h"
#include "screens/screen_display.h"
#include "screens/screen_operands.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }

// The engine's enter_fields: a mode of 0 takes the current mode's flags;
// with ENTRY or CORRECT the fields are entered (ENTRY sequentially),
// otherwise the field is only shown and execution goes on after it.
int64_t engine_enter_fields(uint32_t unit, uint32_t op, int mode)
{
    activation* a = rs().current_activation;
    // The prompts of the unit's fields stand before its first field.
    if (screen_activation* s = screen_of(a); s && !s->prompts_shown) {
        s->prompts_shown = true;
        display_prompts(unit);
    }
    int bits = mode ? mode : current_mode_flags(a);
    if (bits & 0x0006) {
        bool entered = false;
        return enter_fields(unit, op, bits & 0x0002, entered);
    }
    acc_field acc;
    get_acc(op, acc, true);
    display_field(acc, true, 0, show_value, false);
    const uint8_t* o = op_at(op);
    const uint32_t end = o[op_record::opcode] == op_accept ? u24_at(o, op_args::accept::error_end) : 0;
    return u24_at(op_at(end ? end : op), op_record::next);
}

int64_t engine_run_confirm(uint32_t unit, uint32_t op) { return run_confirm(op, unit, 0x0002); }

// The window steps of a procedure call: the unit's own window from its
// corners, else its caller's, else the first unit's window of 23 by 80.
void open_window_for(activation* a)
{
    forget_scroll_row();
    const uint8_t* u = unit_rec(a->unit);
    const uint16_t unit_flags = u16_at(u, proc_header::unit_flags);
    const uint16_t screen_flags = u16_at(u, proc_header::screen_flags);
    const unsigned kind = unit_flags & proc_header::kind_mask;
    activation* previous = a->previous;
    win_rec* parent = previous ? static_cast<win_rec*>(previous->window) : nullptr;
    if (!parent && rs().top && rs().top->caller && rs().top->caller->current_activation)
        parent = static_cast<win_rec*>(rs().top->caller->current_activation->window);
    if (!parent)
        parent = screen().root;

    uint32_t flags = 0x42000;
    if (kind == proc_header::kind_screen) {
        flags = 0x62000;
        if (screen_flags & proc_header::screen_review)
            flags |= 0x40;
        if (u24_at(u, proc_header::select) && (screen_flags & proc_header::screen_data_grid))
            flags |= 0x10000;
    } else if (kind == proc_header::kind_menu) {
        flags = (unit_flags & proc_header::unit_tree_menu) ? 0x4B000
                : (unit_flags & proc_header::unit_always_show) ? 0x63000
                                                                : 0x43000;
    }
    if (unit_flags & proc_header::unit_always_show)
        flags |= 0x800;
    const uint32_t placement = u24_at(u, proc_header::window_position);
    const double placement_value = placement ? get_real_value(placement) : 0;
    if (placement_value < 0)
        flags |= win_flag::full_screen;

    win_rec* w = nullptr;
    bool shared = false;
    if (a->window_lines > 0) {
        w = new_window_real(parent, flags, a->window_lines, a->window_columns, a->window_top, a->window_left);
        if (w && w->row + w->lines < a->window_top + a->window_lines)
            a->flags |= act_own_window;
        if (u24_at(u, proc_header::relative_row))
            a->row_offset = get_count_operand(u24_at(u, proc_header::relative_row)) - 1;
        if (u24_at(u, proc_header::relative_col))
            a->col_offset = get_count_operand(u24_at(u, proc_header::relative_col)) - 1;
    } else if (previous && previous->window) {
        w = static_cast<win_rec*>(previous->window);
        shared = true;
        a->row_offset = previous->row_offset;
        a->col_offset = previous->col_offset;
        a->flags |= previous->flags & act_inherited;
    } else {
        w = new_window_real(screen().root, flags, 23, 80, 0, 0);
        if (!w)
            misc_error("Can't allocate initial window (%s)", std::strerror(errno));
        a->flags |= act_own_window;
    }
    if (!w)
        misc_error("Can't define new window - aborting");
    a->window = w;
    if (!shared) {
        w->colour1 = uint16_t(get_int_operand(u24_at(u, proc_header::colour_fg), 0));
        w->colour2 = uint16_t(get_int_operand(u24_at(u, proc_header::colour_bg), 0));
        if (placement_value >= 1 && placement_value <= 9)
            w->placement = int16_t(placement_value);
        const std::string name = code_text(u24_at(u, proc_header::name));
        set_screen_name(w, rs().current ? rs().current->path.c_str() : "", name.c_str());
        std::string title;
        if (const uint32_t t = u24_at(u, proc_header::title))
            title = get_text_operand(t, 0);
        if (open_window(w, title.empty() ? nullptr : title.c_str()) < 0)
            misc_error("Can't activate new window - aborting");
    } else if (const uint32_t missing = (flags & ~(0x40000000u | 0x800u)) & ~w->flags) {
        set_window_flags(w, 0, missing, -1, -1, 0);
    }
    // A review area must fit in the window.
    if (screen_flags & proc_header::screen_review) {
        const double last = a->row_offset + u16_at(u, proc_header::review_first_row) +
                            double(u16_at(u, proc_header::review_lines)) * u16_at(u, proc_header::review_rows);
        const double limit = w->lines + w->row + ((a->flags & act_own_window) || (screen_flags & 0x0080) ? 1 : 0);
        if (last > limit + 1)
            misc_error("Review area too large for window");
    }
    stand_in_screen_modes(a);
}

void close_window_for(activation* a)
{
    const uint8_t* u = unit_rec(a->unit);
    const bool own = u24_at(u, proc_header::window_row1) || !a->previous;
    if (own && a->window && (!a->previous || a->previous->window != a->window)) {
        ack_message();
        free_window(static_cast<win_rec*>(a->window));
        a->window = nullptr;
    }
    if (a->previous && messages_state().no_input_mode < 0 &&
        (u16_at(unit_rec(a->previous->unit), proc_header::unit_flags) & proc_header::unit_stop_exit_all))
        end_exit_all();
    update_screen();
}

bool ask_to_compile(const char* heading, const char* name)
{
    if (messages_state().batch_mode || input_not_interactive())
        return false;
    return ask_yes_no_cancel(heading, 0, name, 0, 0) == 1;
}

void option_listing_text(uint32_t op, char* text, int size)
{
    const uint32_t block = u24_at(op_at(op), op_args::option::block);
    std::string s = get_text_operand(u24_at(code_at(block, option_block::size), option_block::text), 0);
    std::snprintf(text, size_t(size), "%s", s.c_str());
}

void push_text_result(const std::string& s)
{
    char* p = alloc_str_work(unsigned(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    push_text(p, uint16_t(s.size()), 'A');
}

void do_mode_name(int)
{
    const screen_mode* m = current_mode(rs().current_activation);
    push_text_result(m ? m->name : std::string("show"));
}

void do_review_row(int)
{
    const activation* a = rs().current_activation;
    double row = 0;
    if (a && (code_at(a->unit, proc_header::size)[proc_header::unit_flags + 1] & 0x01)) {
        const screen_activation* s = screen_of(const_cast<activation*>(a));
        row = u16_at(unit_rec(a->unit), proc_header::review_first_row) + s->scroll_row + a->row_offset;
    }
    push_number(row);
}

double screen_mode_value()
{
    const screen_mode* m = current_mode(rs().current_activation);
    return m ? double(m->record) : -1;
}

void do_screen_mode(int) { push_number(screen_mode_value()); }

void do_search_mode(int)
{
    const screen_activation* s = screen_of(rs().current_activation);
    push_number(s && s->searching ? 0 : screen_mode_value());
}

void do_mouse_column(int) { push_number(events().clicked_column + 1); }
void do_mouse_row(int) { push_number(events().clicked_row + 1); }

void do_wait_for_input(int)
{
    entry_state& te = entry();
    const int saved = te.selecting;
    te.selecting = 1;
    const activation* a = rs().current_activation;
    const int k = wait_key(a ? static_cast<win_rec*>(a->window) : nullptr);
    te.selecting = saved;
    push_number(k);
}

void stop_field_input()
{
    field_entry().in_entry = false;
    field_entry().current_field = 0;
}

}  // namespace

uint32_t run_display_statement(uint32_t op)
{
    const uint8_t* o = op_at(op);
    activation* a = rs().current_activation;
    switch (o[op_record::opcode]) {
    case op_display_item:
    case op_clear:
    case op_refresh:
    case op_box: return run_display_op(op);
    case op_message: run_message(u24_at(o, op_args::message::text), u16_at(o, op_args::message::mode) != 1); break;
    case op_abort:
        run_message(u24_at(o, op_args::message::text), true);
        ack_message();
        break;
    case op_acknowledge: return run_acknowledge(op);
    case op_re_enter: {
        // Back to a field: OPTIONAL takes the field's value on an empty
        // entry, AUTO takes it without waiting, none must be entered again.
        const uint16_t mode = u16_at(o, op_args::re_enter::mode);
        field_entry().reenter_state = mode == 1 ? -1 : mode == 2 ? -2 : 1;
        if (a)
            a->flags &= ~act_finish;
        const uint32_t resume = u24_at(o, op_args::re_enter::resume);
        return resume ? resume : op;
    }
    case op_box_character: {
        const double row = get_real_operand(u24_at(o, op_args::three_operands::first)) + (a ? a->row_offset : 0);
        set_row_hook(row);
        break;
    }
    case op_display_picture: {
        const uint8_t flags = o[op_args::three_operands::flags];
        display_picture(u24_at(o, op_args::three_operands::first), u24_at(o, op_args::three_operands::second),
                        u24_at(o, op_args::three_operands::third), flags & 0x0001, flags & 0x0004, flags & 0x0008);
        break;
    }
    default: break;
    }
    return op;
}

void open_unit_window(activation* a) { open_window_for(a); }
void close_unit_window(activation* a) { close_window_for(a); }

void register_field_entry()
{
    screen_entries().display_statement = run_display_statement;
    engine_hooks& e = engine();
    e.enter_fields = engine_enter_fields;
    e.run_confirm = engine_run_confirm;
    e.build_message_text = build_message_text;
    e.open_window = open_unit_window;
    e.close_window = close_unit_window;
    e.free_screen_state = free_screen_activation;
    e.end_screen = [] { end_screen(); };
    e.stop_input = stop_field_input;
    e.ask_compile = ask_to_compile;
    e.option_text = option_listing_text;
    set_builtin_handler(builtin_code("mode_name"), do_mode_name);
    set_builtin_handler(builtin_code("review_row"), do_review_row);
    set_builtin_handler(builtin_code("screen_mode"), do_screen_mode);
    set_builtin_handler(builtin_code("search_mode"), do_search_mode);
    set_builtin_handler(builtin_code("mouse_column"), do_mouse_column);
    set_builtin_handler(builtin_code("mouse_row"), do_mouse_row);
    set_builtin_handler(builtin_code("wait_for_input"), do_wait_for_input);
}

}  // namespace quo

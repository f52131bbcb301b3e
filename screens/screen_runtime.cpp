/*
 * Connects the screens to the engine: register_field_entry fills the engine's hook table and the
 * built-in table with the functions here, and the executor reaches them through those tables. A
 * SCREEN unit comes in through show_and_run_screen, which prepares the window and then hands on to
 * the runner that was registered before it. Single statements come through run_display_statement,
 * which answers with the op to continue after. The built-ins push their results for the running
 * program, reading the current activation, its screen state and the last click. Prompts are drawn
 * once per screen state, under a flag that both the unit start and the field entry set.
 */
#include "screens/screen_runtime.h"

#include <algorithm>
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
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/help.h"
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

// The unit's own record stands directly behind its proc_header, so offsets such as
// review_first_row count from here and not from the start of the unit.
const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }

// The engine's enter_fields: a mode of 0 takes the current mode's flags;
// with ENTRY or CORRECT the fields are entered (ENTRY sequentially),
// otherwise the field is only shown and execution goes on after it.
int64_t engine_enter_fields(uint32_t unit, uint32_t op, int mode)
{
    activation* a = rs().current_activation;
    // The prompts of the unit's fields stand before its first field.
    if (screen_act* s = screen_of(a); s && !s->prompts_shown) {
        s->prompts_shown = true;
        display_prompts(unit);
    }
    // Bit 0x0002 is ENTRY and 0x0004 CORRECT. With no mode at all the flags are 0, so the field is
    // only shown.
    int bits = mode ? mode : current_mode_flags(a);
    if (bits & 0x0006) {
        return enter_fields(unit, op, bits & 0x0002, nullptr);
    }
    acc_field acc;
    get_acc(op, acc, true);
    display_field(acc, true, 0, show_value, false);
    const uint8_t* o = op_at(op);
    // An accept op may carry an error section. Going on from the op that ends it keeps a field
    // that was only shown from running its error statements; an error_end of 0 means there is
    // none.
    const uint32_t end = o[op_record::opcode] == op_accept ? u24_at(o, op_args::accept::error_end) : 0;
    return u24_at(op_at(end ? end : op), op_record::next);
}

// The mode passed is fixed to the ENTRY bit, whatever mode the activation is in.
int64_t engine_run_confirm(uint32_t unit, uint32_t op) { return run_confirm(op, unit, 0x0002); }

bool ask_to_compile(const char* heading, const char* name)
{
    // With nobody to answer, the result is no and no question is put up.
    if (messages_state().batch_mode || input_not_interactive())
        return false;
    // Only the answer 1 counts as yes; cancel is treated like no.
    return ask_yes_no_cancel(heading, 0, name, 0, 0) == 1;
}

void option_listing_text(uint32_t op, char* text, int size)
{
    // The op only points to its option block, and the text operand is read from the record behind
    // that block's header. A text longer than size - 1 is cut, and the result is still terminated.
    const uint32_t block = u24_at(op_at(op), op_args::option::block);
    std::string s = get_text_operand(u24_at(code_at(block, option_block::size), option_block::text), 0);
    std::snprintf(text, size_t(size), "%s", s.c_str());
}

void push_text_result(const std::string& s)
{
    // The text is copied because the caller's string ends with its statement. The copy includes
    // the terminator but the pushed length does not: "show" takes 5 bytes and is pushed with
    // length 4.
    char* p = alloc_str_work(unsigned(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    push_text(p, uint16_t(s.size()), 'A');
}

void do_mode_name(int)
{
    const mode_entry* m = current_mode(rs().current_activation);
    push_text_result(m ? m->name : std::string("show"));
}

void do_review_row(int)
{
    const activation* a = rs().current_activation;
    double row = 0;
    // The flag tested lies in the second byte of unit_flags. A unit without it, or no activation,
    // gives row 0.
    if (a && (code_at(a->unit, proc_header::size)[proc_header::unit_flags + 1] & 0x01)) {
        const screen_act* s = screen_of(const_cast<activation*>(a));
        // A negative scroll_row counts as 0: first row 5, scroll_row -1 and row_offset 2 give 7.
        row = u16_at(unit_rec(a->unit), proc_header::review_first_row) + std::max<int>(s->scroll_row, 0) +
              a->row_offset;
    }
    push_number(row);
}

double screen_mode_value()
{
    const mode_entry* m = current_mode(rs().current_activation);
    // Without a current mode the value is -1, which search_mode passes on too when no search is
    // running.
    return m ? double(m->record) : -1;
}

void do_screen_mode(int) { push_number(screen_mode_value()); }

void do_search_mode(int)
{
    const screen_act* s = screen_of(rs().current_activation);
    push_number(s && s->searching ? 0 : screen_mode_value());
}

// Clicks are kept counting from 0 and programs count from 1. A cleared click is stored as -1 and
// so comes out as 0, in the row as well.
void do_mouse_column(int) { push_number(events().clicked_column + 1); }
void do_mouse_row(int) { push_number(events().clicked_row + 1); }

void do_wait_for_input(int)
{
    entry_state& te = entry();
    // The earlier value is put back after the wait, so a call made while a selection is already
    // under way leaves that state as it was.
    const int saved = te.selecting;
    te.selecting = 1;
    const activation* a = rs().current_activation;
    const int k = wait_key(a ? static_cast<win_rec*>(a->window) : nullptr);
    te.selecting = saved;
    push_number(k);
}

// A SCREEN unit stands on its window before it runs: the scroll region or
// data grid of its review area, then the prompts of its fields.
int (*g_run_screen)(uint32_t unit) = nullptr;
int show_and_run_screen(uint32_t unit)
{
    activation* a = rs().current_activation;
    if (u16_at(unit_rec(unit), proc_header::screen_flags) & (proc_header::screen_review | proc_header::screen_data_grid))
        create_scroll_region();
    if (screen_act* s = screen_of(a)) {
        // Set here so that engine_enter_fields does not draw the prompts again at the first field.
        s->prompts_shown = true;
        display_prompts(unit);
    }
    // Without an earlier registered runner the unit's body is run directly.
    return g_run_screen ? g_run_screen(unit) : run_procedure_body(unit);
}

void stop_field_input()
{
    field_entry().in_entry = false;
    help().current_item = 0;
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
    // Only mode 1 passes false here; an abort passes true and then calls ack_message before
    // execution goes on.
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
        // Mode 1 is stored as -1, mode 2 as -2 and everything else as 1, so a negative state means
        // the field may be left without a new value being typed.
        field_entry().reenter_state = mode == 1 ? -1 : mode == 2 ? -2 : 1;
        // A finish already asked for is dropped, as the flag would otherwise still stand while the
        // field is entered again.
        if (a)
            a->flags &= ~act_finish;
        // A resume of 0 means no place was given, and execution goes on after this op.
        const uint32_t resume = u24_at(o, op_args::re_enter::resume);
        return resume ? resume : op;
    }
    case op_box_character: {
        // The row is moved by the activation's offset: operand 3 with row_offset 4 sets row 7.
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

void register_field_entry()
{
    screen_entries().display_statement = run_display_statement;
    engine_hooks& e = engine();
    // Guards against a second call, which would store show_and_run_screen as its own inner runner
    // and make it call itself without end. A runner has to be in place before this call to be
    // wrapped; one set later replaces the wrapper.
    if (e.run_screen != show_and_run_screen) {
        g_run_screen = e.run_screen;
        e.run_screen = show_and_run_screen;
    }
    e.enter_fields = engine_enter_fields;
    e.run_confirm = engine_run_confirm;
    e.build_message_text = build_message_text;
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

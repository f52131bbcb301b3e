/*
 * Asks whether a pass or a menu option should go ahead, and acts on the answer. run_confirm first
 * returns to a field if a move is pending or a check fails, then runs the block's before chain.
 * The answer comes from an OK already pressed, from waiting for OK or Cancel, or from ask_confirm,
 * which uses a text window or a popup. Yes writes the record or runs the option ahead of the
 * confirmed chain, and a failed write turns it into No. No sets escape_flag and releases the
 * record ahead of its own chain.
 */
#include "screens/confirm.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/frontend.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "engine/code.h"
#include "engine/help.h"
#include "engine/executor.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "engine/text_items.h"
#include "screens/accept_fields.h"
#include "screens/customisation.h"
#include "screens/entry_loop.h"
#include "screens/field_custom.h"
#include "screens/field_entry.h"
#include "screens/menu_run.h"
#include "screens/screen_display.h"
#include "screens/screen_pass.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

using C = confirm_block;

constexpr int mode_entry_bit = mode_flag::entry, mode_correct = mode_flag::correct, mode_remove = mode_flag::remove,
              mode_process = mode_flag::process;

// confirm_for_menu is -1, which has every mode bit set, so it must be ruled out before the bits
// are tested.
bool entry_or_correct(int flags) { return flags != confirm_for_menu && (flags & (mode_entry_bit | mode_correct)); }

// The default answer: the block's, or the customisation's.
char default_answer(const uint8_t* block, bool custom, char custom_answer)
{
    // Only a capital Y or N in the second byte counts as a default; anything else becomes 0, no
    // default. The customised letter may be in either case.
    char answer = char(block[C::default_answer + 1]);
    if (answer != 'Y' && answer != 'N')
        answer = 0;
    if (custom) {
        const char c = custom_answer;
        answer = c == 'y' || c == 'Y' ? 'Y' : c == 'n' || c == 'N' ? 'N' : 0;
    }
    return answer;
}

// The question: the PROMPT text, else the standard one.
std::string prompt_text(const uint8_t* block, const char* standard)
{
    const uint16_t item = u16_at(block, C::prompt);
    if (!item)
        return standard;
    int length = 0;
    const char* t = get_text_item(item, &length);
    return std::string(t, size_t(std::max(length, 0)));
}

// The question in a small text window with a one-letter entry.
int ask_in_window(const uint8_t* block, const std::string& custom_text, uint32_t custom_row, uint32_t custom_column,
                  char answer, bool back_allowed)
{
    activation* a = rs().current_activation;
    const uint16_t flags = u16_at(block, C::flags);
    const screen_state& scr = screen();
    entry_state& te = entry();
    if (scr.screen_columns > 59)
        te.pending_help = message_text(back_allowed ? MSG_CONFIRM_OR_UP : MSG_CONFIRM_OR_NOT);
    else
        te.pending_help.clear();
    help().pending = te.pending_help;
    help().current_item = 0;
    std::string text = custom_text.empty() ? prompt_text(block, message_text(MSG_CONFIRM_QUESTION)) : custom_text;
    const bool no_prompt = flags & C::flag_no_prompt;
    const int text_length = no_prompt ? 0 : int(text.size());
    int row, column;
    const uint32_t row_op = u24_at(block, C::row), column_op = u24_at(block, C::column);
    // A customised position counts only when both row and column are given, and it gets no window
    // offset. The block's position needs just one of them and is moved by the activation's
    // offsets.
    if (custom_row && custom_column) {
        row = int(custom_row);
        column = int(custom_column);
    } else if (row_op || column_op) {
        row = get_count_operand(row_op) + (a ? a->row_offset : 0);
        column = get_count_operand(column_op) + (a ? a->col_offset : 0);
    } else {
        // Without a position the question goes to the last line at the right. With 80 columns and
        // an 8-character question the column is 80 - 8 - 6 = 66, so the window is 15 wide and is
        // placed at 63.
        const win_rec* std = get_std_window(nullptr);
        row = std ? std->lines : scr.screen_lines;
        column = std::max(1, (std ? std->width : scr.screen_columns) - text_length - 6);
    }
    const int width = no_prompt ? 3 : text_length + 7;
    win_rec* parent = a ? static_cast<win_rec*>(a->window) : nullptr;
    win_rec* w = new_window(parent, 4, 1, width, std::max(0, row - 2), std::max(0, column - 3));
    if (!w)
        misc_error("Can't allocate window for CONFIRM - aborting");
    if (open_window(w, nullptr) < 0) {
        free_window(w);
        return -1;
    }
    // The text starts at column 1, so an 8-character question ends at 8, column 9 stays blank and
    // the letter is entered at 10.
    const int entry_column = no_prompt ? 1 : text_length + 2;
    int result = 0;
    for (;;) {
        if (!no_prompt)
            print_at(w, 0x20010, 0, 1, text.c_str());
        // The buffer is filled again on each round, so a wrong letter gives way to the default, or
        // to a blank without one.
        char buffer[2] = {answer ? answer : ' ', 0};
        if (messages_state().batch_mode && messages_state().no_input_mode == 0)
            misc_error("CONFIRM in batched program");
        help().new_request = true;
        const int k = accept_text(w, 0, 0, entry_column, buffer, 1);
        // Home and Page Up answer No and End answers Yes, whatever the letter. The keys have to be
        // tested before the general check for negative codes below, which only rings the bell.
        if (k == key::home || k == key::page_up) {
            result = 0;
            break;
        }
        if (back_allowed && (k == key::up || k == key::left || k == key::backtab)) {
            result = -1;
            break;
        }
        if (k == key::end) {
            result = 1;
            break;
        }
        if (k < 0) {
            ring_bell();
            continue;
        }
        // A positive result means a letter was entered; 0 takes the default. With no default, c is
        // then 0, which is neither Y nor N, so the message is shown and the question stays.
        char c = k > 0 ? buffer[0] : answer;
        if (c == 'N' || c == 'n') {
            result = 0;
            break;
        }
        if (c == 'Y' || c == 'y') {
            result = 1;
            break;
        }
        show_message_fmt("%s", message_text(MSG_ENTER_Y_OR_N));
    }
    free_window(w);
    return result;
}

}  // namespace

// Settles the answer without asking where it can: an automatic or suppressed CONFIRM and a false
// condition both give 1. Otherwise the question is put in a text window or a popup.
int ask_confirm(uint32_t confirm_block_offset, int mode_flags)
{
    const uint8_t* block = code_at(confirm_block_offset, C::size);
    confirm_custom custom;
    const bool customised = find_confirm_custom(mode_flags == confirm_for_menu, custom);
    char answer = default_answer(block, customised && custom.answer, custom.answer);
    const uint16_t flags = u16_at(block, C::flags);
    if ((flags & C::flag_auto) || custom.suppress) {
        // An automatic CONFIRM is still asked, with Y as default, when the pass has both the
        // PROCESS and REMOVE bits. The menu value has those bits too and is therefore tested
        // first.
        if (mode_flags == confirm_for_menu || (mode_flags & (mode_process | mode_remove)) != (mode_process | mode_remove))
            return 1;
        answer = 'Y';
    }
    if (!test_condition(u24_at(block, C::when)))
        return 1;
    if (messages_state().batch_mode && messages_state().no_input_mode == 0)
        misc_error("CONFIRM in batched program");
    const bool back_allowed = u24_at(block, C::back_target) && entry_or_correct(mode_flags);
    help().new_request = true;
    // The text window is used without an installed front end, when the block rules the popup out,
    // or when the block gives a position and does not insist on the popup.
    const bool text_window = !installed_front_end() || (flags & C::flag_no_window) ||
                             (!(flags & C::flag_window) && (u24_at(block, C::row) || u24_at(block, C::column)));
    if (text_window)
        return ask_in_window(block, custom.text, custom.row, custom.column, answer, back_allowed);
    const bool pass = mode_flags != confirm_for_menu;
    // With 0x4008 set in the flags the question names the removal. 0x4002 gives the entry
    // question, while 0x4006 has the CORRECT bit as well and gets the plain one.
    std::string text = custom.text.empty() ? prompt_text(block, pass && (mode_flags & 0x4008) == 0x4008 ? "Confirm Remove?"
                                                                : pass && (mode_flags & 0x4006) == 0x4002 ? "Confirm Entry?"
                                                                                                          : "Confirm?")
                                           : custom.text;
    const int default_button = answer == 'Y' ? 0 : answer == 'N' ? 1 : 2;
    for (;;) {
        const int r = ask_yes_no_cancel("Confirmation", default_button, text.c_str(), back_allowed || !answer, 0);
        // A negative result means neither Yes nor No. It is passed on as back where that is
        // allowed; otherwise the question is repeated, or taken as No when nobody can answer.
        if (r >= 0)
            return r;
        if (back_allowed || input_not_interactive())
            return back_allowed ? -1 : 0;
    }
}

int confirm_cancel_entry()
{
    // In batch mode, on a screen of 30 columns or fewer, or without interactive input the entry
    // counts as cancelled unasked.
    if (messages_state().batch_mode || screen().screen_columns <= 30 || input_not_interactive())
        return 1;
    end_exit_all();
    return ask_yes_no_cancel("Confirmation", 0, message_text(MSG_REALLY_CANCEL_ENTRY), 0, 0) == 1 ? 1 : 0;
}

int64_t run_confirm(uint32_t confirm_op, uint32_t unit, int mode_flags, uint32_t option_op)
{
    activation* a = rs().current_activation;
    screen_act* s = screen_of(a);
    const bool menu = mode_flags == confirm_for_menu;
    const uint32_t block_offset = u24_at(op_at(confirm_op), op_args::confirm::block);
    // The block is looked up from its offset at each use, so no pointer into the code area is held
    // across the chains, triggers and options run in between.
    auto block = [&] { return code_at(block_offset, C::size); };
    const bool form = unit && (u16_at(code_at(unit, proc_header::size), proc_header::entry_flags) &
                               proc_header::entry_form);
    if (entry_or_correct(mode_flags)) {
        bool clicked = false;
        // A pending move goes before the field checks. Finish and OK are cleared on the way back
        // to a field, or a later pass through here would take the old OK as the answer.
        if (events().pending) {
            if (const uint32_t to = resolve_pending_move(clicked)) {
                a->flags &= ~(act_finish | act_ok_pressed);
                return to;
            }
        }
        if (form) {
            if (const uint32_t to = check_all_fields(unit)) {
                a->flags &= ~(act_finish | act_ok_pressed);
                // The re-entry state is set only if nobody has set it yet, so a state chosen by
                // the check itself survives.
                if (is_accept_op(opcode_at(to)) && field_entry().reenter_state == 0)
                    field_entry().reenter_state = 1;
                return to;
            }
        }
    }
    // This must be read before the flags are cleared just below.
    const bool ok_pressed = a && (a->flags & act_ok_pressed);
    if (a)
        a->flags &= ~(act_finish | act_ok_pressed | act_clicked);
    if (s)
        s->current_accept = 0;
    int32_t r = run_field_chain(unit, u24_at(block(), C::before), 0);
    if (r != 0)
        return r;
    const uint32_t back = u24_at(block(), C::back_target);
    // The trigger is run before the mode and the back target are tested, so it also runs in passes
    // where its refusal has no effect.
    if (!menu && a && a->custom_group && current_mode(a) &&
        mode_trigger(custom_flag::before_confirm) < 0 && entry_or_correct(mode_flags) && back) {
        field_entry().reenter_state = -1;
        return back;
    }

    // The answer.
    const bool ok_cancel = a && (a->flags & act_ok_cancel);
    int answer;
    if (ok_pressed) {
        answer = 1;
    } else if (menu || !ok_cancel || !entry_or_correct(mode_flags)) {
        answer = ask_confirm(block_offset, mode_flags);
    } else {
        confirm_custom custom;
        find_confirm_custom(false, custom);
        // With OK and Cancel buttons, an automatic or suppressed CONFIRM, a false condition or a
        // pending event in the two low bits counts as Yes without waiting.
        if ((u16_at(block(), C::flags) & C::flag_auto) || custom.suppress || !test_condition(u24_at(block(), C::when)) ||
            (events().pending & 0x0003)) {
            answer = 1;
        } else {
            const char d = default_answer(block(), custom.answer != 0, custom.answer);
            bool moved = false;
            // A positive result is an op to continue at, 0 is OK and a negative one is Cancel.
            const int64_t w = wait_ok_cancel(d != 'N', moved);
            if (w > 0)
                return w;
            answer = w == 0 ? 1 : 0;
        }
    }
    if (answer == 1) {
        if (menu) {
            // A result of 0, or an op that is itself an option or a CONFIRM, counts as the option
            // having ended, and the confirmed chain follows. Other results leave at once, without
            // the chains.
            const int64_t o = run_option(unit, option_op, u24_at(op_at(option_op), op_record::next));
            if (o < 0 || (o > 0 && opcode_at(uint32_t(o)) != op_option && opcode_at(uint32_t(o)) != op_confirm))
                return o;
        } else if (write_pass_record(unit, mode_flags) != 1) {
            answer = 0;
        }
    } else if (answer < 0) {
        field_entry().reenter_state = -1;
        return back;
    }

    // Records that show_ok_cancel(1) took effect, so that it is not repeated for the after chain
    // and is undone once at the end.
    bool disabled = false;
    if (answer == 1) {
        if (ok_cancel && u24_at(block(), C::confirmed))
            disabled = show_ok_cancel(1) != 0;
        r = run_field_chain(unit, u24_at(block(), C::confirmed), 0);
        if (!menu)
            mode_trigger(custom_flag::confirmed);
    } else {
        if (ok_cancel && u24_at(block(), C::not_confirmed))
            disabled = show_ok_cancel(1) != 0;
        // The flag is set and the record released before the chain runs, so the not-confirmed
        // chain already sees the pass as escaped.
        rs().escape_flag = 1;
        if (!menu)
            release_pass_record(unit, uint16_t(mode_flags), true);
        r = run_field_chain(unit, u24_at(block(), C::not_confirmed), 0);
        if (!menu)
            mode_trigger(custom_flag::not_confirmed);
    }
    int64_t result = r;
    if (r == 0) {
        if (ok_cancel && u24_at(block(), C::after) && !disabled)
            disabled = show_ok_cancel(1) != 0;
        r = run_field_chain(unit, u24_at(block(), C::after), 0);
        result = r;
        // Only a No whose chains ran to their ends is recoded: with the CORRECT bit, as in 0x4004,
        // it gives -1, and without it, as in 0x4002, -2. An op returned by a chain is kept.
        if (r == 0 && answer == 0 && !menu)
            result = (mode_flags & mode_correct) ? -1 : -2;
    }
    if (disabled)
        show_ok_cancel(-1);
    return result;
}

}  // namespace quo

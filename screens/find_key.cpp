/*
 * Runs an entry loop over the sort-key fields of a screen, where the result of each entry decides
 * the next step: on to the next key, back to the previous one, the same field again, or out of the
 * find. Values reach the program's fields through accept_field or as stored defaults, and after
 * the last key the select is positioned from what those fields hold. Both functions work on the
 * current activation and share its help-context word: the loop keeps it at 0 and passes the old
 * value to the help function, which sets it just while help runs.
 */
#include "screens/find_key.h"

#include "base/messages.h"
#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "data/select.h"
#include "engine/code.h"
#include "base/textwin/bridge.h"
#include "engine/calls.h"
#include "engine/executor.h"
#include "screens/custom_triggers.h"
#include "screens/customisation.h"
#include "screens/accept_fields.h"
#include "screens/field_custom.h"
#include "screens/field_entry.h"
#include "screens/neighbours.h"
#include "screens/screen_display.h"
#include "screens/paging.h"
#include "screens/screen_state.h"
#include "screens/sort_columns.h"

#include <vector>

namespace quo {

namespace {

activation* act() { return rs().current_activation; }
// Offset of the operation after op; 0 ends the chain.
uint32_t next_of(uint32_t op) { return u24_at(op_at(op), op_record::next); }

}  // namespace

// The current activation must have a screen state, as neither is tested here. Just the trigger
// path gives -1; a look-up screen, a key statement or the manual gives 0, and the find then moves
// on to the next key.
int find_field_help(uint32_t unit, uint32_t op, int32_t slot)
{
    activation* a = act();
    screen_act& st = *screen_of(a);
    st.help_context = slot;
    acc_field acc;
    get_acc(op, acc, false);
    const uint8_t* b = acc.block;
    int result = 0;
    bool helped = false;
    // The trigger is searched by the field's name and goes first, so a site's own help replaces
    // the look-up screen and the key statements.
    if (const custom_screen* group = static_cast<const custom_screen*>(a->custom_group);
        group && find_trigger(group, custom_flag::on_help,
                              code_text(u24_at(code_at(acc.field(), op_field::size), op_field::name)), "", 0)) {
        // The site's help for the field, given its value; the field is
        // entered again.
        std::string text;
        run_help_trigger(acc, text);
        helped = true;
        result = -1;
    } else if (const uint32_t help_screen = u24_at(b, accept_block::help_screen)) {
        call_procedure(help_screen, 0, 0, 0, 0, 0, nullptr);
        helped = true;
    } else {
        // The statements of the field's ON HELP-KEY.
        for (uint32_t e = u24_at(b, accept_block::on_keys); e;
             e = u24_at(code_at(e, on_key_entry::size), on_key_entry::next)) {
            const uint8_t* k = code_at(e, on_key_entry::size);
            if (s16_at(k, on_key_entry::key) != key::help) continue;
            run_field_chain(unit, u24_at(k, on_key_entry::chain), 0);
            helped = true;
            // The first entry for the help key ends the search; a later one in the chain does not
            // run.
            break;
        }
    }
    st.help_context = 0;
    if (!helped) {
        const program_ctx* p = rs().current;
        if (p && !p->help_context.empty())
            open_manual(p->help_context.c_str(), p->help_context_number);
        else
            open_manual("quolan", 0);
    }
    return result;
}

int find_by_key(uint32_t unit)
{
    activation* a = act();
    if (!a) return -1;
    screen_act& st = *screen_of(a);
    const int32_t slot = st.help_context;
    st.help_context = 0;
    // The function returns from many places, some inside the key switch, so a destructor puts the
    // word back.
    struct restore_slot {
        screen_act& st;
        int32_t slot;
        ~restore_slot() { st.help_context = slot; }
    } restore{st, slot};
    const review_area r = review_of(unit);
    if (r.region) {
        st.scroll_row = 0;
        clear_scroll_rows(unit, 0, r.rows - 1);
        unmark_current_row(unit);
    }
    select_rec* s = static_cast<select_rec*>(a->select);
    if (!s) return -1;
    const uint16_t kind = u16_at(code_at(unit, proc_header::size), proc_header::unit_flags);
    // Taken before any field is entered or the select reopened, so that it describes the state the
    // find started from.
    const bool unpositioned = get_sel_status(s) != sel_positioned || (kind & 0x1000);
    if (win_rec* w = static_cast<win_rec*>(a->window)) set_window_flags(w, 2, 0x180000, -1, -1, 0);
    // The key fields of the screen, in chain order.
    std::vector<uint32_t> keys;
    // Collected in a vector because the chain is followed forwards, while the user may step back a
    // key. Without any key field the loop below is skipped and the fetch runs at once.
    for (uint32_t op = u24_at(code_at(unit, proc_header::size), proc_header::detail_chain); op; op = next_of(op))
        if (opcode_at(op) == op_accept && get_sort_direction(unit, op)) keys.push_back(op);
    // Ends the find without a search: the items are cleared when there was no position to return
    // to.
    auto left = [&]() {
        if (unpositioned) {
            clear_screen_items(unit);
            return -1;
        }
        return 1;
    };
    for (size_t i = 0; i < keys.size();) {
        const uint32_t op = keys[i];
        acc_field acc;
        get_acc(op, acc, true);
        const uint32_t entry = acc.flags;
        if (entry & (accept_block::entry_suppress | accept_block::entry_read_only)) {
            // A key the user does not enter takes its default, when it has
            // one; a read-only key without one is entered all the same.
            if (!acc.custom->default_text.empty() || acc.at(accept_block::default_value)) {
                store_entered_value(acc, default_value_text(acc), true, 0);
                display_field_value(acc, true, 0);
                ++i;
                continue;
            }
            if (entry & accept_block::entry_suppress) {
                ++i;
                continue;
            }
            // Clears the flag in this local acc, which is filled anew on each pass, so the field
            // is opened for this entry alone.
            acc.flags &= ~accept_block::entry_read_only;
        }
        const bool with_default = acc.at(accept_block::default_value) && acc.custom->default_text.empty();
        display_field(acc, true, 0, with_default ? show_entry_value : show_value, true);
        // The help key comes back here: find_field_help gives the field's
        // help, or the manual when it has none.
        field_entry().in_entry = 1;
        // The old setting is saved and put back, not just cleared, so an entry around this one
        // keeps its own.
        const bool handled = quo::entry().field_handles_help;
        quo::entry().field_handles_help = true;
        const int result = accept_field(acc, 0, 0, false, false);
        quo::entry().field_handles_help = handled;
        field_entry().in_entry = 0;
        // Unchanged, stored and refused (0, 1, 2) all move on to the next key; negative results go
        // to the switch.
        if (result >= 0) {
            display_field_value(acc, true, 0);
            ++i;
            continue;
        }
        switch (result) {
        case key::home: return left();
        case key::go_start:
            // Reopens the select, then shares the path of Down, so the scroll starts from the
            // beginning instead of the old position.
            open_select(s, 0, 0, 0);
            [[fallthrough]];
        case key::down:
        case key::page_down:
            if (r.region) {
                clear_scroll_rows(unit, 0, 0);
                st.scroll_row = -1;
            }
            return scroll_next_row_reported(unit);
        case key::go_end:
            // The mirror of the case above: reopened with the third argument 1, then scrolled
            // backwards.
            open_select(s, 0, 1, 0);
            [[fallthrough]];
        case key::up:
        case key::page_up:
            if (r.region) clear_scroll_rows(unit, 0, 0);
            return scroll_previous_row(unit);
        case key::text_double_click:
            // A double click on the field itself asks for its help.
            if (events().clicked_control != u24_at(op_at(op), op_args::accept::block)) break;
            [[fallthrough]];
        case key::help:
            // On -1 i stays as it is and the same field is entered again; otherwise the field is
            // redrawn, since help may have changed its value, and the next key follows.
            if (find_field_help(unit, op, slot) == -1) break;
            show_accept_field(unit, op);
            ++i;
            break;
        case key::cell_click:
        case key::focus_moved:
        case key::region_click:
        case key::region_double_click: break;  // the same field again
        default:
            // Back to the previous key field; before the first one the
            // find ends as Escape does.
            if (i == 0) return left();
            --i;
            break;
        }
    }
    // The first row at or after the key the fields now hold.
    mark_sel_current(s);
    // A reversed screen fetches with previous, so the search runs in the direction of its rows. A
    // result of 0 means a row was found.
    const bool positioned = fetch_filtered_row(s, review_of(unit).reverse ? seld::previous : seld::next) == 0;
    s->flags |= selr::found_by_find;
    if (win_rec* w = static_cast<win_rec*>(a->window)) set_region_scroll_pos(w, nullptr, 50);
    if (positioned) return 1;
    show_message_fmt("%s", message_text(10007));
    clear_screen_items(unit);
    return 0;
}

}  // namespace quo

/*
 * Carries one pass of a screen mode through a unit's detail chain, from finding the record to
 * writing it and repairing the display. run_mode_pass drives it: execute_ops runs the chain until
 * an op needs the screen, the pass enters or shows that field or runs the confirm op, then resumes
 * at the offset it gets back. A positive offset means go on there, 0 the end of the chain and a
 * negative one a cancel. A finished pass goes to write_pass_record (when the unit has no confirm
 * op) and refresh_after_pass, a cancelled one to end_mode_pass. The routines share the current
 * activation's flags, its screen_act and the marks in the object's info flags, which have to be
 * cleared before the walk so that the refresh sees those of this pass.
 */
#include "screens/screen_pass.h"

#include "base/fatal.h"
#include "base/messages.h"
#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/values/stack.h"
#include "data/access/am.h"
#include "data/fields.h"
#include "data/get.h"
#include "data/objects.h"
#include "data/records.h"
#include "data/scroll_log.h"
#include "data/select.h"
#include "data/select_sync.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/operands.h"
#include "screens/accept_fields.h"
#include "screens/custom_triggers.h"
#include "screens/field_entry.h"
#include "screens/screen_display.h"
#include "screens/customisation.h"
#include "screens/menu_run.h"
#include "screens/neighbours.h"
#include "screens/paging.h"
#include "screens/screen_modes.h"
#include "screens/screen_state.h"

#include <cstring>
#include <vector>

namespace quo {

namespace {

// Compared with clicked_control, which can also hold the offset of an accept block. Those offsets
// are read as 24-bit values, so ids this high cannot collide with one.
constexpr uint32_t ok_id = 0x7F000001;
constexpr uint32_t cancel_id = 0x7F000002;

activation* act() { return rs().current_activation; }
win_rec* window_of() { return act() ? static_cast<win_rec*>(act()->window) : nullptr; }
select_rec* select_of() { return act() ? static_cast<select_rec*>(act()->select) : nullptr; }
const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }
uint32_t detail_of(uint32_t unit) { return u24_at(unit_rec(unit), proc_header::detail_chain); }
uint32_t confirm_of(uint32_t unit) { return u24_at(unit_rec(unit), proc_header::confirm_op); }
uint32_t primary_of(uint32_t unit) { return u24_at(unit_rec(unit), proc_header::primary_object); }
uint16_t entry_options(uint32_t unit) { return u16_at(unit_rec(unit), proc_header::entry_flags); }
bool has_review(uint32_t unit) { return review_of(unit).region; }
uint32_t next_of(uint32_t op) { return u24_at(op_at(op), op_record::next); }

bool is_accept_at(uint32_t op)
{
    // 0 ends a chain and is no op, so it is tested before an opcode is read.
    if (!op) return false;
    const unsigned c = opcode_at(op);
    return c == op_accept || c == op_check_box || c == op_radio_button;
}

uint32_t block_of(uint32_t op) { return u24_at(op_at(op), op_args::accept::block); }

// The confirm_block of a CONFIRM op.
uint32_t confirm_block_of(uint32_t op) { return op ? u24_at(op_at(op), op_args::confirm::block) : 0; }

// Shows a message of a pass and waits until it is acknowledged.
void pass_message(const char* format, const char* text, const char* detail)
{
    show_message_fmt(format, text, detail);
    ack_message();
}

mode_entry* current_mode() { return current_screen() ? current_screen()->current_mode : nullptr; }

// Whether an accept op may be entered: not read-only, suppressed or made
// from a display, and its WHEN holds.
bool enterable(uint32_t op)
{
    // Check boxes and radio buttons have opcodes of their own and pass here without a look at
    // their flags or WHEN.
    if (opcode_at(op) != op_accept) return true;
    acc_field acc;
    get_acc(op, acc, false);
    return !(acc.flags & 0x6080) && condition_true(acc.at(accept_block::when));
}

}  // namespace

// Releases what a pass held of its record.
void release_pass_record(uint32_t unit, uint16_t flags, bool redisplay)
{
    const uint32_t object = primary_of(unit);
    if (!object) return;
    // A pass with both 0x4000 and 0x0004 ends in a reread with 0 as the lock argument, where
    // run_mode_pass may give 1, and does not go on to unlock_object. The redisplay replaces
    // abandoned input with the record's values, and is skipped when the reread fails.
    if ((flags & 0x4004) == 0x4004) {
        if (sel_reread(object, select_of(), 0, 1) == 0 && redisplay) display_screen(unit, detail_of(unit));
        return;
    }
    if ((flags & mode_flag::lock) || (flags & 0x4008) == 0x4008 || info_of(object).lock_flags)
        unlock_object(object);
}

namespace {

// A new record for an ENTRY pass: cleared, the key fields of the object's
// current index kept.
void clear_entry_record(uint32_t object)
{
    const uint8_t* o = code_at(object, op_object::size);
    const int size = u16_at(o, op_object::record_size);
    // Built beside the live record, because the key values have to be taken from the old contents
    // before those are overwritten.
    std::vector<uint8_t> fresh(size_t(size), 0);
    uint8_t* record = object_record(object);
    for (uint32_t link = u24_at(o, op_object::first_field); link;) {
        const uint8_t* l = code_at(link, op_obj_field::size);
        const uint32_t field = u24_at(l, op_obj_field::field);
        const int offset = u16_at(l, op_obj_field::offset);
        if (field) {
            const uint8_t* f = code_at(field, op_field::size);
            const uint16_t occurs = std::max<uint16_t>(1, u16_at(f, op_field::occurs));
            const int span = u16_at(f, op_field::element_size) * occurs;
            // A field that would run past the record keeps its zero bytes: 3 elements of 4 bytes
            // at offset 20 need a record of at least 32.
            if (offset + span <= size)
                init_field(fresh.data() + offset, u16_at(f, op_field::type_word), char(f[op_field::type_letter]), occurs);
        }
        link = u24_at(l, op_obj_field::next_of_object);
    }
    // A current key of 0 or less counts as index 1, so some key's fields are kept even when no
    // index was chosen.
    const int key_number = std::max<int>(1, info_of(object).current_key);
    for (uint32_t key = u24_at(o, op_object::first_key); key; key = u24_at(code_at(key, op_key::size), op_key::next)) {
        const uint8_t* k = code_at(key, op_key::size);
        if (k[op_key::index_number] != key_number) continue;
        for (uint32_t part = u24_at(k, op_key::first_part); part;
             part = u24_at(code_at(part, op_key_field::size), op_key_field::next)) {
            const uint32_t field = u24_at(code_at(part, op_key_field::size), op_key_field::field);
            const int offset = rec_offs(object, field);
            const int length = u16_at(code_at(field, op_field::size), op_field::element_size);
            // Copies one element, also for a field with several occurrences. A negative offset, or
            // a part that would end beyond the record, is left out.
            if (offset >= 0 && offset + length <= size) std::memcpy(fresh.data() + offset, record + offset, size_t(length));
        }
    }
    std::memcpy(record, fresh.data(), size_t(size));
    join_record(object);
}

}  // namespace

namespace {

// The accept ops of the DETAIL chain that a form's checks go through: a
// radio group at its first button only.
bool first_of_group(const acc_field& acc)
{
    // The group's value belongs to its buttons together, so handling it at the front button alone
    // keeps it from being stored or checked once per button.
    return !acc.is_radio() || radio_group_ops(acc.radio_group).front() == acc.op;
}

bool shown_only(const acc_field& acc)
{
    return (acc.flags & (accept_block::entry_read_only | accept_block::entry_from_display)) ||
           !test_condition(acc.at(accept_block::when));
}

}  // namespace

// Gives the fields of a form their starting values without user input. For each field the order is
// the before-accept chain, the default text, the fill, the customisation's trigger and the store;
// each step works on what the one before left.
void fill_entry_defaults(uint32_t unit)
{
    const custom_screen* group = current_custom_screen();
    // Follows the next links instead of calling execute_ops, so the ops between the fields do not
    // run here.
    for (uint32_t op = detail_of(unit); op; op = next_of(op)) {
        if (!is_accept_at(op)) continue;
        acc_field acc;
        get_acc(op, acc, false);
        if (!first_of_group(acc) || shown_only(acc)) continue;
        if (const uint32_t before = acc.at(accept_block::before_accept)) run_field_chain_of(unit, before, 0);
        std::string text = default_value_text(acc);
        if (acc.block[accept_block::fill]) fill_entry_text(acc, text);
        if (group) {
            // The trigger may change the text in place, and the buffer is read back afterwards.
            // With a customisation the text is therefore cut to 511 characters.
            char buffer[512] = {};
            std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
            run_field_trigger(group, op, custom_flag::before_accept, buffer, int(sizeof buffer - 1));
            text = buffer;
        }
        store_entered_value(acc, text, true, 0);
    }
}

// Returns 0 when the form passes, else the offset of the op to go back to. Unlike
// fill_entry_defaults it runs the chain through execute_ops, so the ops between the fields take
// effect again before the next field is checked.
uint32_t check_all_fields(uint32_t unit)
{
    const custom_screen* group = current_custom_screen();
    for (int64_t off = execute_ops(detail_of(unit)); off > 0;) {
        const uint32_t op = uint32_t(off);
        const unsigned code = opcode_at(op);
        // The checks end at the confirm op, so what follows it in the chain is not run.
        if (code == op_confirm) return 0;
        if (code == op_option) {
            off = next_of(op) ? execute_ops(next_of(op)) : 0;
            continue;
        }
        // An op that is neither confirm, option nor field goes to the caller as the place to
        // continue, and the remaining fields stay unchecked.
        if (!is_accept_at(op)) return op;
        acc_field acc;
        get_acc(op, acc, true);
        if (first_of_group(acc) && !shown_only(acc)) {
            // The value a text field holds, checked and stored as if
            // entered; a check box or radio group holds one of its values.
            if (code == op_accept && store_entered_value(acc, format_field_value(acc), true, 0) != 1) return op;
            if (const uint32_t checks = acc.at(accept_block::validations)) {
                // 0 passes the field. A positive result names the op the chain wants to go to; a
                // negative one sends the user back to this field.
                const int32_t r = run_field_chain_of(unit, checks, 0);
                if (r != 0) return r > 0 ? uint32_t(r) : op;
            }
            // No buffer is passed, so the trigger cannot replace the value here; its negative
            // result rejects the field.
            if (group && run_field_trigger(group, op, custom_flag::after_accept, nullptr, 0) < 0) return op;
        }
        display_field_value(acc, true, 0);
        // The ops up to error_end belong to the failure case and must be jumped over after a
        // success. For a field whose error_end is at 140 and links to 150, the walk resumes at
        // 150.
        const uint32_t error_end = code == op_accept ? u24_at(op_at(op), op_args::accept::error_end) : 0;
        const uint32_t next = next_of(error_end ? error_end : op);
        off = next ? execute_ops(next) : 0;
    }
    return 0;
}

// Evaluates the WHEN conditions again and passes the outcome on to the objects already in the
// window, up to the confirm op. It creates no objects and stores no values.
void refresh_field_states(uint32_t unit)
{
    win_rec* w = window_of();
    if (!w) return;
    for (uint32_t op = detail_of(unit); op && opcode_at(op) != op_confirm; op = next_of(op)) {
        uint32_t id = 0, when = 0;
        bool shown = false;
        if (is_accept_at(op)) {
            acc_field acc;
            get_acc(op, acc, false);
            if (!first_of_group(acc) || !(acc.flags & accept_block::entry_show_value)) continue;
            when = acc.at(accept_block::when);
            id = acc.block_offset;
            shown = when && test_condition(when);
        } else if (opcode_at(op) == op_option) {
            id = u24_at(op_at(op), op_args::option::block);
            when = u24_at(code_at(id, option_block::size), option_block::when);
            shown = when && option_allowed(id);
        }
        // Without a WHEN there is nothing to follow, so the object's state is left alone.
        if (!when) continue;
        // Goes through the whole object list without stopping at a match, since several objects
        // may carry the same id.
        for (screen_obj* o = w->oldest_obj; o; o = o->newer)
            if (o->id == id) change_screen_obj(o, shown ? 2 : 0, 0x1000000, -1, -1, nullptr);
    }
}

// With how 0 the two buttons are created, or changed back if they exist; with 1 and -1 existing
// ones are changed and none is made. The result is 1 when how was 1 and a button really changed,
// so a repeated call with 1 can give 0.
int show_ok_cancel(int how)
{
    win_rec* w = window_of();
    activation* a = act();
    if (!w || !a) return 0;
    int changed = 0;
    for (int i = 0; i < 2; ++i) {
        const uint32_t id = i == 0 ? ok_id : cancel_id;
        screen_obj* o = find_screen_obj(w, obj_type::button, id, -1, -1);
        if (how == 0) {
            if (!o) {
                const uint32_t prompt_row = u24_at(unit_rec(a->unit), proc_header::prompt_row);
                // A prompt row is a screen row, so offset and window origin are applied; without
                // one the buttons go on the last line. In a window 80 wide, OK starts at column 80
                // / 2 - 10 = 30 and Cancel at 40.
                const int row = prompt_row ? get_count_operand(prompt_row) + a->row_offset - w->row - 1 : w->lines - 1;
                const int column = w->width / 2 - 10 + (i == 0 ? 0 : 10);
                o = new_screen_obj(obj_type::button, w, id, 0x304000, 1, 8, row, column);
                if (o) show_screen_obj(o, message_text(i == 0 ? 3 : 7), 0);
            } else {
                change_screen_obj(o, 2, 0x1400000 | 0x1C00, -1, -1, nullptr);
            }
        } else if (o && how == 1) {
            // A button that already has one of these bits is left out and does not count as
            // changed.
            if (!(o->flags & 0x1400000)) {
                change_screen_obj(o, 0, 0x1000000, -1, -1, nullptr);
                changed = 1;
            }
        } else if (o && how == -1) {
            // Takes back what how 1 did, but leaves a button that also carries 0x400000 as it is.
            if ((o->flags & 0x1000000) && !(o->flags & 0x400000))
                change_screen_obj(o, 2, 0x1000000 | 0x1C00, -1, -1, nullptr);
        }
    }
    return changed;
}

// Returns 0 for OK, -1 for Cancel and a positive op offset when the user goes back to a field.
// moved becomes true when that field was reached by a mouse click, which the caller passes on to
// enter_fields.
int64_t wait_ok_cancel(bool ok_first, bool& moved)
{
    activation* a = act();
    if (!a) return -1;
    moved = false;
    // The answer was given while a field was being entered, so the buttons are not waited for.
    // act_finish is used up here, while act_ok_pressed stays set for later steps.
    if (a->flags & (act_finish | act_ok_pressed)) {
        a->flags &= ~act_finish;
        return 0;
    }
    show_ok_cancel(0);
    const uint32_t unit = a->unit;
    bool on_ok = ok_first;
    for (;;) {
        // Set just around the wait, so code run by the key handling sees that entry is going on.
        field_entry().in_entry = 1;
        const int key = wait_button_key(window_of(), on_ok ? ok_id : cancel_id);
        field_entry().in_entry = 0;
        switch (key) {
        case key::enter: return on_ok ? 0 : -1;
        // With two buttons, forward and backward movement both come to a switch to the other one.
        case key::backspace:
        case key::tab:
        case key::blank:
        case key::backtab:
        case key::left:
        case key::right: on_ok = !on_ok; break;
        case key::control_click: {
            const uint32_t id = events().clicked_control;
            if (id == ok_id) return 0;
            if (id == cancel_id) return -1;
            for (uint32_t op = detail_of(unit); op; op = next_of(op))
                if (is_accept_at(op) && block_of(op) == id) {
                    // Besides moved, the activation is told about the click, as run_mode_pass does
                    // for a start field.
                    a->flags |= act_clicked;
                    moved = true;
                    return op;
                }
            break;
        }
        case key::down:
            // Down goes to the first field of the chain, without testing whether it may be
            // entered.
            for (uint32_t op = detail_of(unit); op; op = next_of(op))
                if (is_accept_at(op)) return op;
            break;
        case key::up: {
            if (const uint32_t confirm = confirm_of(unit)) {
                field_entry().reenter_state = -1;
                const uint32_t back = u24_at(code_at(confirm_block_of(confirm), confirm_block::size),
                                             confirm_block::back_target);
                // With a target of 0 the loop goes on waiting, because 0 as a result would mean
                // OK.
                if (back) return back;
            } else if (current_screen() && current_screen()->current_accept) {
                return current_screen()->current_accept;
            }
            break;
        }
        case key::end: return 0;
        case key::home:
        case key::page_up: return -1;
        default: break;
        }
    }
}

// Runs a side chain such as validations or a not-confirmed block, handling the fields it meets
// itself. 0 means it ran to its end, a negative value a failure or cancel, and a positive one an
// op the caller has to continue at.
int32_t run_field_chain_of(uint32_t unit, uint32_t start, int mode_bits)
{
    if (!start) return 0;
    // The unit's before chain gets its prompts drawn first, so that its fields are not entered
    // next to missing labels.
    if (start == u24_at(unit_rec(unit), proc_header::before_chain)) display_prompt_chain(unit, start);
    bool took_flags = false;
    for (uint32_t off = start; off;) {
        const int32_t r = execute_ops(off);
        if (r <= 0) return r;
        reset_str_work();
        // An accept op lying before the start is a jump back out of this chain, so it is handed to
        // the caller instead of being entered here.
        if (!is_accept_at(uint32_t(r)) || uint32_t(r) < start) return r;
        // A caller passing 0 leaves the choice to the current mode, looked up when the first field
        // turns up. took_flags stops a second lookup when the mode's flags are 0 as well.
        if (mode_bits == 0 && !took_flags) {
            took_flags = true;
            if (mode_entry* m = current_mode()) mode_bits = m->flags;
        }
        if (mode_bits & (mode_flag::entry | mode_flag::correct)) {
            const int64_t n = enter_fields(unit, uint32_t(r), mode_bits & mode_flag::entry, nullptr, false, false);
            if (n < 0) return -1;
            off = uint32_t(n);
            continue;
        }
        // In modes that neither enter nor correct, the field is shown and its error ops are
        // skipped, just as after a successful entry.
        show_accept_field(unit, uint32_t(r));
        const uint32_t error_end = opcode_at(uint32_t(r)) == op_accept ? u24_at(op_at(uint32_t(r)), op_args::accept::error_end) : 0;
        off = next_of(error_end ? error_end : uint32_t(r));
    }
    return 0;
}

void reread_pass_record(uint32_t unit, uint32_t object)
{
    select_rec* s = select_of();
    // Reads into the work record, so the object's own record stays untouched if the read fails or
    // the row turns out not to belong.
    if (reread_object(object, work_record(), 0) < 0) return;
    bool belongs;
    if (s) {
        // The select decides whether the row still belongs. Without a select, the unit's own key
        // parts are compared, and a unit lacking unit_primary_same accepts the row.
        belongs = test_sel_row(s, 0) != 0;
    } else {
        const uint8_t* u = unit_rec(unit);
        belongs = !(u16_at(u, proc_header::unit_flags) & proc_header::unit_primary_same) ||
                  is_same(object, u[proc_header::primary_key_parts]);
    }
    if (!belongs) return;
    std::memcpy(object_record(object), work_record(), size_t(object_reclen(object)));
    join_record(object);
}

// Returns 1 for success or nothing to do and 0 for a failed write, which has already been reported
// and acknowledged.
int write_pass_record(uint32_t unit, int flags)
{
    // A pass without a PROCESS mode or an object writes nothing, and fails
    // at nothing.
    const uint32_t object = primary_of(unit);
    if (!object || !(flags & mode_flag::process)) return 1;
    int r = 0;
    const char* what = nullptr;
    // The masked bits choose one action: 0x4006 masks to 0x0006 and updates, 0x4002 masks to
    // 0x0002 and inserts. A mixture not listed, such as 0x000A, writes nothing and returns 1
    // without running the mode's procedure.
    switch (flags & 0x800E) {
    case 0x0002:
    case 0x8004:
        r = insert_in_select(object);
        what = message_text(10059);
        if (r == 0 && (info_of(object).flags & objf::insert_unfetched)) {
            // A table does not stand on the row it took: it is read by its
            // key, so that the screen goes on from it.
            std::memcpy(work_record(), object_record(object), size_t(object_reclen(object)));
            read_object_equal(object, 0, work_record(), 0);
        }
        break;
    case 0x0004:
    case 0x0006:
        r = update_in_select(object, 0, 0);
        what = message_text(10060);
        break;
    case 0x0008:
        r = delete_in_select(object);
        what = message_text(10061);
        // Without a review area nothing later replaces the deleted record on the screen; with one,
        // refresh_after_pass moves the rows.
        if (r == 0 && !has_review(unit)) clear_screen_items(unit);
        break;
    default: return 1;
    }
    if (r < 0) {
        if ((flags & 0x800E) == 0x0004 || (flags & 0x800E) == 0x0006) {
            // This error of an update has a message of its own, shown without the file error text.
            if (iserrno == 10011) {
                pass_message("%s%s", message_text(10091), "");
                return 0;
            }
        }
        pass_message("%s (%s)", what, file_error_text(iserrno));
        return 0;
    }
    // Reached after a successful write, so the mode's procedure does not run for a failed one.
    if (mode_entry* m = current_mode())
        if (const uint32_t perform = u24_at(code_at(m->record, mode_record::size), mode_record::perform))
            call_procedure(perform, 0, 0, 0, 0, 0, nullptr);
    return 1;
}

// Brings the review area in line with the marks the pass left on the object. The branches exclude
// one another and their order counts: a reselect or a direction mark rebuilds the page, which
// makes the single-row repairs for updated, inserted and deleted marks needless.
void refresh_after_pass(uint32_t unit, uint16_t flags)
{
    if (!has_review(unit)) return;
    activation* a = act();
    select_rec* s = select_of();
    const uint32_t object = primary_of(unit);
    // Ops of the pass may have asked for this through the activation's flags; the object's marks
    // can add to it below.
    bool reselect = (a->flags & (act_reselect | act_refresh)) != 0;
    uint32_t marks = 0;
    if (object) {
        obj_info& oi = info_of(object);
        marks = oi.flags;
        if (marks & objf::reread_needed) {
            reselect = true;
            restart_scroll_log(object, s);
        }
        // Both directions marked at once leave no single direction to follow, so the rows are
        // selected again.
        if ((marks & (objf::backward_mark | objf::forward_mark)) == (objf::backward_mark | objf::forward_mark))
            reselect = true;
    } else if (!s || !reselect) {
        return;
    }
    const uint32_t detail = detail_of(unit);
    screen_act& st = *current_screen();
    const review_area r = review_of(unit);
    if (reselect || (marks & (objf::backward_mark | objf::forward_mark))) {
        // A new record is redrawn in its own row; building the page again would take it from its
        // place.
        if ((flags & 0x0006) == 0x0002) {
            display_screen(unit, detail);
        } else {
            if (reselect && s) {
                if (a->flags & act_refresh)
                    refresh_sel_screen();
                else
                    reverse_select(s, 0, 1, 1);
            }
            show_page_from_row(unit, 1, 1);
        }
    } else if ((marks & objf::updated_mark) && !(flags & mode_flag::correct)) {
        // A correcting pass already shows its values in the row, so the redraw is for updates made
        // in other modes.
        display_screen(unit, detail);
    } else if ((marks & objf::inserted_mark) && !(flags & mode_flag::entry)) {
        // A record inserted outside an entry pass has no row yet, since run_mode_pass opens one
        // for entry passes. The rows move up and it takes the last one: with 10 rows, scroll_row
        // becomes 9.
        unmark_current_row(unit);
        scroll_rows_up(unit);
        st.scroll_row = int16_t(r.rows - 1);
        display_screen(unit, detail);
    } else if (marks & objf::deleted_mark) {
        scroll_rows_up(unit);
        // The following row fills the gap. If there is none, the previous one becomes current and
        // scroll_row goes back by one, stopping at 0.
        if (scroll_next_row(unit)) {
            display_screen(unit, detail);
        } else if (scroll_previous_row(unit)) {
            st.scroll_row = int16_t(std::max(0, st.scroll_row - 1));
            display_screen(unit, detail);
        }
    } else if ((flags & 0x4006) == 0x4002) {
        // An entry pass that left none of the marks above has an opened row without a record, so
        // it is cleared.
        clear_scroll_rows(unit, 0, st.scroll_row);
    }
    // A select is asked for its own status; without one, the object counts as positioned when the
    // 0x1C000 bits are clear.
    const bool positioned = s ? get_sel_status(s) == sel_positioned : (object && !(info_of(object).flags & 0x1C000));
    if (positioned)
        mark_current_row(unit);
    else
        unmark_current_row(unit);
    a->flags &= ~(act_reselect | act_refresh);
}

// Winds up a pass that did not complete. A positive result is an op of the not-confirmed chain
// where the pass goes on; 0 means leave, also when -1 came in. With interactive false, the
// release, the not-confirmed chain and its trigger are skipped.
int64_t end_mode_pass(uint32_t unit, int64_t op, int flags, bool interactive, bool changed)
{
    const uint32_t object = primary_of(unit);
    int64_t result = op;
    if (interactive) {
        release_pass_record(unit, uint16_t(flags), true);
        if (const uint32_t confirm = confirm_of(unit)) {
            const uint32_t not_confirmed =
                u24_at(code_at(confirm_block_of(confirm), confirm_block::size), confirm_block::not_confirmed);
            const int32_t r = run_field_chain_of(unit, not_confirmed, 0);
            // A chain that names an op overrides the cancel, and then the position is not restored
            // below.
            if (r > 0) result = r;
        }
        if (flags != -1)
            if (const custom_screen* group = current_custom_screen())
                if (mode_entry* m = current_mode()) run_trigger(group, custom_flag::not_confirmed, m->name, "", 0, nullptr, 0);
    }
    // Tells the user that stored changes were given up, unless the unit is one that stays in
    // correct mode.
    if ((flags & 0x4004) == 0x4004 && object && changed &&
        !(u16_at(unit_rec(unit), proc_header::unit_flags) & proc_header::unit_stay_in_correct))
        pass_message("%s%s", message_text(10057), "");
    select_rec* s = select_of();
    // Restores the row the select stood on before the pass, which an entry may have left.
    // Correcting passes stay on their row and need none of this.
    if ((result == 0 || result == -1) && !(flags & mode_flag::correct) && object && s) {
        obj_info& oi = info_of(object);
        // The log matters here when something other than this select positioned the object last.
        scroll_log* log = (s->log && oi.positioned_by != s) ? s->log : nullptr;
        const review_area r = review_of(unit);
        if (!db_connected() && log) {
            reset_scroll_log(log, false, 0);
            reread_pass_record(unit, object);
            // Makes the reread row the select's current one, so scroll_next_row continues from
            // there. The reread has to come first, as it puts the record in place.
            s->flags &= ~selr::first_pending;
            mark_sel_current(s);
            oi.positioned_by = s;
            const bool moved = scroll_next_row(unit) != 0;
            if (r.region) {
                if (r.reverse || r.from_end)
                    show_page_to_row(unit, moved ? 1 : 0, 1);
                else
                    show_page_from_row(unit, moved ? 1 : 0, 1);
            } else if (moved) {
                display_screen(unit, detail_of(unit));
            } else {
                clear_screen_items(unit);
            }
        } else {
            bool ok = sel_reread(object, s, 0, 1) == 0;
            // When the select can read its row again, its log restarts from it. Otherwise the row
            // is read through the object and the walk moves to the next one.
            if (ok) {
                restart_scroll_log(object, s);
            } else {
                if (log) reset_scroll_log(log, false, 0);
                reread_pass_record(unit, object);
                s->flags &= ~selr::first_pending;
                mark_sel_current(s);
                oi.positioned_by = s;
                ok = scroll_next_row(unit) != 0;
            }
            if (r.region) {
                // An entry pass worked on the last row, so the page is built to end at the record;
                // other modes start the page with it.
                if (flags & mode_flag::entry)
                    show_page_to_row(unit, ok ? 1 : 0, 1);
                else
                    show_page_from_row(unit, ok ? 1 : 0, 1);
            } else if (ok) {
                display_screen(unit, detail_of(unit));
            } else {
                clear_screen_items(unit);
            }
        }
    }
    return result == -1 ? 0 : result;
}

// Returns 0 when the pass met a field or confirm op and ran through, -1 when it was refused,
// cancelled or met neither, or the opcode of the break, exit or continue op that ended it. The
// activation's screen state must exist, as it is used without a test.
int run_mode_pass(uint32_t unit, uint16_t flags, uint32_t start_field)
{
    activation* a = act();
    if (!a) return -1;
    screen_act& st = *current_screen();
    const uint32_t object = primary_of(unit);
    select_rec* s = select_of();
    const uint32_t detail = detail_of(unit);
    const uint32_t confirm = confirm_of(unit);
    const uint16_t entry_opts = entry_options(unit);
    const bool form_entry = entry_opts & proc_header::entry_form;
    // A mode that needs a current record.
    if (flags & (mode_flag::currency | mode_flag::lock)) {
        // Checked before anything is cleared or redrawn, so a refused mode leaves screen and
        // record as they were.
        const bool current = s ? get_sel_status(s) == sel_positioned : (object && !(info_of(object).flags & 0x1C000));
        if (!current) {
            show_message_fmt("%s", message_text(10055));
            return -1;
        }
    }
    int entry_mode = 0;
    // The 0x0002 and 0x0004 bits give the entry mode: 0x0002 alone gives 2, both give 4, 0x0004
    // alone stays 0. A form has its defaults filled in and then goes back to 0, so its fields are
    // entered like those of an existing record.
    if ((flags & 0x0006) == 0x0002) {
        entry_mode = 2;
        if (object && (flags & mode_flag::process)) clear_entry_record(object);
        if (form_entry) {
            fill_entry_defaults(unit);
            entry_mode = 0;
        }
    } else if ((flags & 0x0006) == 0x0006) {
        entry_mode = 4;
    }
    if (object && (((flags & mode_flag::process) && (flags & (mode_flag::correct | mode_flag::remove))) ||
                   (flags & mode_flag::lock))) {
        // The record again, locked for a change or a removal on a table
        // whose rows may be locked: one changed meanwhile is shown as it
        // is now, and one gone is not changed.
        const uint8_t* o = code_at(object, op_object::size);
        const bool lock = (flags & (mode_flag::correct | mode_flag::remove)) && o[op_object::file_type] == 'I' &&
                          !(o[op_object::app_lock] & 1);
        // The reread comes before entry starts, so the user works on current values. If it fails,
        // the mode ends with nothing changed.
        if (sel_reread(object, s, lock ? 1 : 0, 1) != 0) {
            char text[300];
            std::snprintf(text, sizeof text, "%s (errno=%d)", message_text(10056), iserrno);
            show_message_fmt("%s", text);
            return -1;
        }
        display_screen(unit, detail);
    }
    // Marks left by an earlier pass would make refresh_after_pass repair rows for changes this
    // pass did not make.
    if (object) info_of(object).flags &= ~objf::any_mark;
    if ((flags & 0x0006) == 0x0002) {
        const review_area r = review_of(unit);
        if (r.region) {
            // The old row loses its mark while scroll_row still points to it; only then do the
            // rows move up and the last one become the new record's.
            if (st.scroll_row >= 0 && st.scroll_row < r.rows) unmark_current_row(unit);
            scroll_rows_up(unit);
            st.scroll_row = int16_t(r.rows - 1);
        }
        if (form_entry)
            display_screen(unit, detail);
        else
            clear_screen_items(unit);
    }
    // A finish, OK or click left from an earlier pass would otherwise end or redirect this one at
    // its first field.
    a->flags &= ~(act_finish | act_ok_pressed | act_clicked);
    st.current_accept = 0;
    bool met = false, changed = false, escape_reset = true;
    bool first_field = true, moving_back = false, clicked = false;
    int64_t off = execute_ops(detail);
    // end_mode_pass gives 0 for leaving, but 0 is the end of the chain in the loop below and would
    // lead on to the write. So anything but an op to continue at becomes -1.
    auto leave_interactively = [&](int64_t at) -> int64_t {
        const int64_t r = end_mode_pass(unit, at, flags, true, changed);
        return r > 0 ? r : -1;
    };
    if (off < 0) {
        off = leave_interactively(-1);
        if (off < 0) return -1;
    }
    // A start field: entered first, as if the user had clicked it.
    if (start_field && entry_mode == 0 && off > 0 && is_accept_at(uint32_t(off))) {
        for (uint32_t op = uint32_t(off); op; op = next_of(op))
            if (is_accept_at(op) && block_of(op) == start_field) {
                off = op;
                a->flags |= act_clicked;
                moving_back = clicked = true;
                break;
            }
    }
    if ((a->flags & act_ok_cancel) && (flags & 0x0006)) {
        show_ok_cancel(0);
        // Starts on the OK button in a plain correction, given a confirm op and no start field. At
        // least one field before the confirm op must be enterable, else there would be nothing to
        // go back to.
        if ((flags & 0x0006) == 0x0004 && confirm && (entry_opts & proc_header::entry_position_on_ok) && !start_field) {
            bool any = false;
            for (uint32_t op = detail; op && op != confirm; op = next_of(op))
                if (is_accept_at(op) && enterable(op)) any = true;
            if (any) {
                bool moved = false;
                const int64_t w = wait_ok_cancel(true, moved);
                if (w < 0) {
                    end_mode_pass(unit, -1, flags, true, changed);
                    return -1;
                }
                // OK goes straight to the confirm op and leaves the fields unentered; otherwise
                // entry begins at the field the user chose.
                off = w == 0 ? int64_t(confirm) : w;
                clicked = moved;
            }
        }
    }
    for (;;) {
        while (off > 0) {
            const uint32_t op = uint32_t(off);
            const unsigned code = opcode_at(op);
            // These ops end the pass with nothing more written or refreshed; the caller acts on
            // the opcode.
            if (code == op_break || code == op_exit || code == op_continue_entry) {
                release_pass_record(unit, flags, false);
                return int(code);
            }
            if (code == op_continue) {
                // CONTINUE starts the next round on the same screen, so the review rows are put
                // right first.
                if (has_review(unit) && st.modes) refresh_after_pass(unit, flags);
                release_pass_record(unit, flags, false);
                return int(code);
            }
            if (is_accept_at(op)) {
                met = true;
                if (flags & 0x0006) {
                    st.current_accept = op;
                    bool stored = false;
                    // The movement and click hints hold for the field the pass jumped to and are
                    // dropped after it, so the following fields are entered normally.
                    const int64_t n = enter_fields(unit, op, entry_mode, &stored, first_field && moving_back,
                                                   first_field && clicked);
                    changed = changed || stored;
                    first_field = false;
                    moving_back = clicked = false;
                    if (n < 0) {
                        // A new record with stored input may be kept on a cancel; the user then
                        // goes back to the field last entered.
                        if (object && (flags & 0x4002) == 0x4002 && changed && keep_entry_on_cancel()) {
                            off = st.current_accept;
                            continue;
                        }
                        // The not-confirmed chain may name an op to go on with, so a cancel does
                        // not necessarily end the pass.
                        off = leave_interactively(-1);
                        if (off < 0) return -1;
                        continue;
                    }
                    off = n ? execute_ops(uint32_t(n)) : 0;
                } else {
                    show_accept_field(unit, op);
                    // Modes without entry go directly to the confirm op, or to the end of the
                    // chain, after the first field met.
                    off = confirm ? int64_t(confirm) : 0;
                }
                continue;
            }
            if (code == op_option) {
                off = next_of(op) ? execute_ops(next_of(op)) : 0;
                continue;
            }
            if (code == op_confirm) {
                met = true;
                // -1 ends the pass as cancelled and -2 ends it with the escape flag kept. Another
                // value is the op to go on at, 0 being the end of the chain.
                const int64_t n = run_unit_confirm(unit, op, flags, 0, next_of(op));
                if (n == -1) {
                    end_mode_pass(unit, -1, flags, false, changed);
                    return -1;
                }
                if (n == -2) {
                    escape_reset = false;
                    off = 0;
                    break;
                }
                // A field reached from the confirm op is entered as one the user moved back to.
                moving_back = true;
                first_field = true;
                off = n ? execute_ops(uint32_t(n)) : 0;
                continue;
            }
            // Any other op the executor hands back: passed over.
            off = next_of(op) ? execute_ops(next_of(op)) : 0;
        }
        if (off < 0) {
            off = leave_interactively(-1);
            if (off < 0) return -1;
            continue;
        }
        // The end of the chain.
        if (rs().escape_propagation) {
            rs().escape_propagation = 0;
            off = leave_interactively(-1);
            if (off < 0) return -1;
            continue;
        }
        // With a confirm op the write is not done here, as run_unit_confirm has already had its
        // turn.
        if (!confirm) {
            if (flags & 0x0006) {
                if (const uint32_t to = resolve_pending_move(unit)) {
                    // The user asked for another field while finishing. The flags are cleared, or
                    // the finish would take effect again at once.
                    a->flags &= ~(act_finish | act_ok_pressed);
                    moving_back = first_field = true;
                    off = to;
                    continue;
                }
                if (form_entry)
                    if (const uint32_t to = check_all_fields(unit)) {
                        // A failed check reopens its field. A re-entry state that the check has
                        // set already is respected, and 0 becomes 1.
                        if (is_accept_at(to) && field_entry().reenter_state == 0) field_entry().reenter_state = 1;
                        moving_back = first_field = true;
                        off = to;
                        continue;
                    }
            }
            // A return of 1 includes a pass with nothing to write, so the confirmed trigger runs
            // then too. After a failed write the trigger is skipped, but the refresh below still
            // happens.
            if (write_pass_record(unit, flags) == 1)
                if (const custom_screen* group = current_custom_screen())
                    if (mode_entry* m = current_mode()) run_trigger(group, custom_flag::confirmed, m->name, "", 0, nullptr, 0);
        }
        break;
    }
    if (has_review(unit)) refresh_after_pass(unit, flags);
    if (escape_reset) rs().escape_flag = 0;
    // Taken after the reset, so it holds an escape just when the confirm step ended with -2 and
    // the flag was set.
    rs().last_escape = rs().escape_flag;
    return met ? 0 : -1;
}

}  // namespace quo

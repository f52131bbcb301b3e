// The window of a unit: its own when its heading gives corners (placed and
// checked by call_procedure), the previous activation's when it has none,
// and for the run's first unit a window of 23 lines by 80 columns.
#include "screens/unit_windows.h"

#include "base/fatal.h"
#include "base/messages.h"
#include "base/optable/records.h"
#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/hooks.h"
#include "engine/operands.h"
#include "screens/customisation.h"
#include "screens/screen_modes.h"
#include "screens/screen_state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quo {

namespace {

// Window flags of a unit by its kind and options.
inline uint32_t unit_window_flags(const uint8_t* u)
{
    const uint16_t kind_word = u16_at(u, proc_header::unit_flags);
    const uint16_t screen = u16_at(u, proc_header::screen_flags);
    const unsigned kind = kind_word & proc_header::kind_mask;
    uint32_t flags = 0x42000;
    if (kind == proc_header::kind_screen) {
        flags = 0x62000;
        if (screen & proc_header::screen_review) flags |= 0x40;
        if (u24_at(u, proc_header::select) && (screen & proc_header::screen_data_grid)) flags |= 0x10000;
    } else if (kind == proc_header::kind_menu) {
        flags = (kind_word & proc_header::unit_tree_menu) ? 0x4B000
                : (kind_word & proc_header::unit_always_show) ? 0x63000
                                                              : 0x43000;
    }
    // A unit's window starts hidden (the front end shows it when it first
    // shows something; a menu's stays hidden and offers its options as a
    // pop-up or in the menu tree), unless ALWAYS-SHOW.
    flags |= (kind_word & proc_header::unit_always_show) ? win_flag::standard : win_flag::root_or_freed;
    return flags;
}

uint16_t colour_of(uint32_t operand) { return operand ? uint16_t(get_int_operand(operand, 0)) : 0; }

// A review area must fit in the window it is shown in.
inline void check_review_fits(const activation* a, const uint8_t* u, const win_rec* w)
{
    const uint16_t screen_flags = u16_at(u, proc_header::screen_flags);
    if (!(screen_flags & proc_header::screen_review) || !w) return;
    const int lines = std::max<int>(1, u16_at(u, proc_header::review_lines));
    const double last = a->row_offset + u16_at(u, proc_header::review_first_row) +
                        double(lines) * u16_at(u, proc_header::review_rows);
    const int spare = (a->flags & act_own_window) || (screen_flags & proc_header::screen_data_grid) ? 1 : 0;
    if (last >= double(w->lines) + w->row + spare) misc_error("Review area too large for window");
}

// The customisation's title of the unit's window, else its compiled one
// (none: null).
bool window_title(const activation* a, const uint8_t* u, std::string& text)
{
    const custom_entry* e = find_window_entry(static_cast<const custom_screen*>(a->custom_group));
    if (e && e->has_title) {
        text = e->title;
        return true;
    }
    const uint32_t title = u24_at(u, proc_header::title);
    if (!title) return false;
    text = eval_text(title, 256);
    return true;
}

// What a unit's use of its caller's window does to the window and its
// callers, with these window flags; the window.
inline win_rec* lend_caller_window(activation* caller, uint32_t flags)
{
    win_rec* w = static_cast<win_rec*>(caller->window);
    // The callers that own this window learn it was drawn in (a menu
    // draws its options again when the option's call returns). A caller
    // told already had its callers told with it (a menu forgets it only
    // while it runs itself, before its callees), so nested calls stop
    // there instead of walking every caller.
    for (activation* p = caller; p && p->window == w; p = p->previous)
        if (lend_window(p)) break;
    w->flags |= flags & ~(win_flag::root_or_freed | win_flag::standard);
    return w;
}

// The unit shares its caller's window, with these window flags.
inline void share_window(activation* a, uint32_t flags)
{
    win_rec* w = lend_caller_window(a->previous, flags);
    a->row_offset = a->previous->row_offset;
    a->col_offset = a->previous->col_offset;
    a->flags |= a->previous->flags & act_inherited;
    a->window = w;
}

// A call that may take the deferred entry: not SAME, a caller with a
// window, a program without customisation (customisation_of's test, read
// inline: it runs on every call).
inline bool may_defer(const activation* caller, const program_ctx* program, uint16_t flags)
{
    return !(flags & mode_call::inherit) && caller && caller->window && !(program && program->customisation);
}

// Back in a caller that stops the exit-all state (F8), input goes on.
inline void end_exit_all_in(const activation* caller)
{
    if (caller && messages_state().no_input_mode < 0 &&
        (u16_at(code_at(caller->unit, proc_header::size), proc_header::unit_flags) & proc_header::unit_stop_exit_all)) {
        end_exit_all();
        rs().unit_ended_exit_all = 1;
    }
}

// The same, with the unit's review area checked against that window.
inline void share_caller_window(activation* a, const uint8_t* u, uint32_t flags)
{
    share_window(a, flags);
    check_review_fits(a, u, static_cast<win_rec*>(a->window));
}

// The window takes the unit's screen name and is opened with its title.
void name_and_open(activation* a, const uint8_t* u, win_rec* w)
{
    set_screen_name(w, a->program ? a->program->path.c_str() : "", code_text(u24_at(u, proc_header::name)));
    std::string text;
    const bool titled = window_title(a, u, text);
    if (open_window(w, titled ? text.c_str() : nullptr) < 0) misc_error("Can't activate new window - aborting");
}

}  // namespace

uint32_t entry_deferrable(uint32_t unit)
{
    // A review area is checked against the shared window: such a unit
    // takes the whole entry.
    const uint8_t* u = code_at(unit, proc_header::size);
    const bool deferrable =
        (u16_at(u, proc_header::unit_flags) & proc_header::kind_mask) == proc_header::kind_procedure &&
        !(u16_at(u, proc_header::screen_flags) & proc_header::screen_review) && !u24_at(u, proc_header::window_row1) &&
        !u24_at(u, proc_header::window_position) && mode_list_readable(u24_at(u, proc_header::allowed_modes));
    return deferrable ? unit_window_flags(u) : 0;
}

bool enter_unit_deferred(activation* a, uint16_t flags, uint32_t window_flags, bool unit_modes)
{
    // SAME takes the caller's current mode as it is at entry; a unit of a
    // customised program has its group and triggers; the run's first
    // window is made, not shared.
    activation* caller = a->previous;
    if (!may_defer(caller, a->program, flags)) return false;
    a->custom_group = nullptr;
    share_window(a, window_flags);
    // What init_screen_modes would find: a PROCEDURE allows every mode
    // of its list.
    const bool modes = unit_modes && !(flags & mode_call::no_modes) && has_screen_modes(caller);
    a->deferred_flags = flags;
    a->deferred_entry = deferred::pending | (modes ? deferred::modes : 0);
    return true;
}

bool enter_leaf(activation* caller, const program_ctx* program, uint16_t flags, uint32_t window_flags)
{
    if (!may_defer(caller, program, flags)) return false;
    lend_caller_window(caller, window_flags);
    return true;
}

void leave_leaf(const activation* caller) { end_exit_all_in(caller); }

void open_unit_window(activation* a)
{
    const uint8_t* u = code_at(a->unit, proc_header::size);
    const unsigned kind = u16_at(u, proc_header::unit_flags) & proc_header::kind_mask;
    screen_act* st = screen_of(a);
    uint32_t flags = unit_window_flags(u);
    // WINDOW-POSITION: below 0 the whole screen, 1 to 9 a corner, an edge
    // or the centre.
    const uint32_t position_operand = u24_at(u, proc_header::window_position);
    const int position = position_operand ? get_int_operand(position_operand, 0) : 0;
    if (position < 0) flags |= win_flag::full_screen;
    win_rec* parent = a->previous ? static_cast<win_rec*>(a->previous->window) : nullptr;
    if (!parent && rs().top && rs().top->caller && rs().top->caller->current_activation)
        parent = static_cast<win_rec*>(rs().top->caller->current_activation->window);
    if (!parent) {
        if (screen().not_started) init_screen();
        parent = screen().root;
    }
    win_rec* w = nullptr;
    if (a->window_lines > 0) {
        w = new_window_real(parent, flags, a->window_lines, a->window_columns, a->window_top, a->window_left);
        st->owns_window = true;
        if (w && w->row + w->lines < a->window_top + a->window_lines) a->flags |= act_own_window;
    } else if (a->previous && a->previous->window) {
        // A screen or menu sharing its caller's window names it and gives
        // it its title; a procedure leaves the window as it is.
        share_caller_window(a, u, flags);
        if (kind == proc_header::kind_procedure) return;
        name_and_open(a, u, static_cast<win_rec*>(a->window));
        return;
    } else {
        double lines = 23, columns = 80;
        if (engine().custom_window_size) engine().custom_window_size(a, &lines, &columns);
        w = new_window_real(parent, flags, lines, columns, 0, 0);
        if (!w) misc_error("Can't allocate initial window (%s)", std::strerror(errno));
        a->flags |= act_own_window;
        st->owns_window = true;
    }
    if (!w) misc_error("Can't define new window - aborting");
    a->window = w;
    w->colour1 = colour_of(u24_at(u, proc_header::colour_fg));
    w->colour2 = colour_of(u24_at(u, proc_header::colour_bg));
    if (position >= 1 && position <= 9) w->placement = int16_t(position);
    if (kind == proc_header::kind_procedure && !st->owns_window) return;
    name_and_open(a, u, w);
    check_review_fits(a, u, w);
}

void close_unit_window(activation* a)
{
    screen_act* st = made_screen_of(a);  // a deferred state never owns its window
    end_exit_all_in(a->previous);
    if (!st || !st->owns_window || !a->window) return;
    ack_message();
    free_window(static_cast<win_rec*>(a->window));
    a->window = nullptr;
    st->owns_window = false;
}

}  // namespace quo

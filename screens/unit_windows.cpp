// The window of a unit: its own when its heading gives corners (placed and
// checked by call_procedure), the previous activation's when it has none,
// and for the run's first unit a window of 23 lines by 80 columns.
#include "screens/unit_windows.h"

#include "base/fatal.h"
#include "base/optable/records.h"
#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/operands.h"
#include "screens/screen_state.h"

#include <cerrno>
#include <cstring>

namespace quo {

namespace {

// Window flags of a unit by its kind and options.
uint32_t unit_window_flags(const uint8_t* u)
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
    if (kind_word & proc_header::unit_always_show) flags |= win_flag::standard;
    return flags;
}

uint16_t colour_of(uint32_t operand) { return operand ? uint16_t(get_int_operand(operand, 0)) : 0; }

}  // namespace

void open_unit_window(activation* a)
{
    const uint8_t* u = code_at(a->unit, proc_header::size);
    const unsigned kind = u16_at(u, proc_header::unit_flags) & proc_header::kind_mask;
    screen_act* st = screen_of(a);
    const uint32_t flags = unit_window_flags(u);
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
    } else if (a->previous && a->previous->window) {
        // The unit shares its caller's window.
        w = static_cast<win_rec*>(a->previous->window);
        a->row_offset = a->previous->row_offset;
        a->col_offset = a->previous->col_offset;
        a->flags |= a->previous->flags & act_inherited;
        w->flags |= flags & ~(win_flag::root_or_freed | win_flag::standard);
        a->window = w;
        return;
    } else {
        w = new_window_real(parent, flags, 23, 80, 0, 0);
        if (!w) misc_error("Can't allocate initial window (%s)", std::strerror(errno));
        a->flags |= act_own_window;
        st->owns_window = true;
    }
    if (!w) misc_error("Can't define new window - aborting");
    a->window = w;
    w->colour1 = colour_of(u24_at(u, proc_header::colour_fg));
    w->colour2 = colour_of(u24_at(u, proc_header::colour_bg));
    if (kind == proc_header::kind_procedure && !st->owns_window) return;
    set_screen_name(w, a->program ? a->program->path.c_str() : "", code_text(u24_at(u, proc_header::name)));
    const uint32_t title = u24_at(u, proc_header::title);
    const std::string text = title ? eval_text(title, 256) : std::string();
    if (open_window(w, title ? text.c_str() : nullptr) < 0) misc_error("Can't activate new window - aborting");
}

void close_unit_window(activation* a)
{
    screen_act* st = find_screen_of(a);
    if (!st || !st->owns_window || !a->window) return;
    ack_message();
    free_window(static_cast<win_rec*>(a->window));
    a->window = nullptr;
    st->owns_window = false;
}

}  // namespace quo

// The drivers' forms of the display and field entry (screens/neighbours.h).
#include "screens/neighbours.h"

#include "base/textwin/windows.h"

#include "base/optable/optable.h"
#include "engine/code.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/accept_fields.h"
#include "screens/confirm.h"
#include "screens/field_entry.h"
#include "screens/screen_operands.h"
#include "screens/screen_state.h"

namespace quo {

bool condition_true(uint32_t chain) { return test_condition(chain); }

// The flag is turned round because get_option_text takes true for the label without padding.
std::string option_label(uint32_t block, bool padded) { return get_option_text(block, nullptr, !padded); }

void show_menu_option(uint32_t unit, uint32_t block, int state, bool disabled)
{
    (void)unit;
    // Width sign 1 keeps the label padded, as display_menu_option asks for the unpadded text only
    // on 0. The empty help string means a button made here gets no help text.
    display_menu_option(block, disabled, 1, std::string(), state);
}

screen_obj* show_option_button(win_rec* window, double row, double column, double width, const std::string& label,
                               int state, int kind, uint32_t id, int style, uint16_t foreground, uint16_t background,
                               const std::string& help, bool screen_unit)
{
    (void)window;
    option_button b;
    b.row = row;
    b.column = column;
    b.width = width;
    b.label = label;
    b.mark = state;
    b.kind = kind;
    b.id = id;
    b.style_character = style;
    b.fg = foreground;
    b.bg = background;
    b.help = help;
    b.screen_unit = screen_unit;
    // This makes show_option_button pick its flags by kind. Lines, percent and styles keep their
    // defaults, so the button is one line high and has no option styles.
    b.mode_button = true;
    return show_option_button(b);
}

void create_scroll_region(uint32_t unit)
{
    // The unit's runner may find the region already made before it ran.
    win_rec* w = unit_window();
    const bool grid = u16_at(code_at(unit, proc_header::size), proc_header::screen_flags) & proc_header::screen_data_grid;
    const uint32_t id = uint32_t(u16_at(code_at(unit, proc_header::size), proc_header::unit_number)) + 1;
    // A region's id is the unit number plus 1, so unit 4 looks for id 5. One already on the window
    // is left as it is.
    if (w && find_screen_obj(w, grid ? obj_type::data_grid : obj_type::scroll_region, id, -1, -1)) return;
    create_scroll_region();
}

int enter_one_field(uint32_t unit, uint32_t op)
{
    (void)unit;
    acc_field acc;
    get_acc(op, acc, true);
    display_field(acc, true, 0, show_value, true);
    // Only an ACCEPT op is read for an error_end operand; for other ops accept_field gets 0.
    const uint32_t error_end = acc.opcode == op_accept ? u24_at(op_at(op), op_args::accept::error_end) : 0;
    // in_entry is 1 just while accept_field runs and goes back to 0 whatever key ended the field.
    field_entry().in_entry = 1;
    const int r = accept_field(acc, 0, error_end, false, false);
    field_entry().in_entry = 0;
    return r;
}

void show_accept_field(uint32_t unit, uint32_t op)
{
    (void)unit;
    acc_field acc;
    get_acc(op, acc, true);
    display_field_value(acc, true, 0);
}

int64_t run_unit_confirm(uint32_t unit, uint32_t confirm_op, int flags, uint32_t option, uint32_t after)
{
    (void)after;
    return run_confirm(confirm_op, unit, flags, option);
}

// confirm_cancel_entry gives 0 for No, so the result is turned round here.
bool keep_entry_on_cancel() { return confirm_cancel_entry() == 0; }

uint32_t resolve_pending_move(uint32_t unit)
{
    (void)unit;
    // This form has no way to hand a click back, so the flag is filled and dropped.
    bool clicked = false;
    return resolve_pending_move(clicked);
}

}  // namespace quo

/*
 * Draws the fields, items, titles, buttons and boxes of the current screen, blanks them again, and
 * moves the rows of its scroll region or data grid. display_screen executes a chain and shows the
 * field of each accept op it is handed, while display_prompt_chain walks the same links without
 * executing them and writes titles or makes grid columns. Places are worked out in screen
 * coordinates and turned into window coordinates just before drawing. While the activation has its
 * output suppressed, texts that fall in a data grid go to the export writer instead of the window.
 * The place of the last item drawn and a value returned by a trigger are kept here, shared by all
 * screens.
 */
#include "screens/screen_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/pictures.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/drawing.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "base/values/field_format.h"
#include "base/values/stack.h"
#include "data/objects.h"
#include "data/select.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/accept_fields.h"
#include "screens/display_items.h"
#include "screens/custom_triggers.h"
#include "screens/customisation.h"
#include "screens/field_custom.h"
#include "screens/field_entry.h"
#include "screens/grid_export.h"
#include "screens/grid_filters.h"
#include "screens/option_buttons.h"
#include "screens/paging.h"
#include "screens/screen_operands.h"
#include "screens/screen_modes.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

using B = accept_block;
using D = display_record;

constexpr int max_text = 1024;

// The row of the last DISPLAY item drawn and the column after its end,
// used by an item whose row or column operand is 0.
struct last_item_place {
    // A screen row with the activation's offset already in it, so an item that takes it over must
    // not add the offset again.
    double row = 0;
    // An item drawn at column 10 with width 5 fills 10 to 14 and leaves 16 here, which keeps
    // column 15 blank between the two.
    double next_column = 0;
} g_last;

// Waits for the next display_field call that asks for a returned value, whichever field that is; a
// second value set before then replaces the first.
std::string g_returned;        // a value a trigger returned, for purpose 3
bool g_has_returned = false;

// Null when no program is active, so callers test it before they use offsets, flags or the unit.
activation* current() { return rs().current_activation; }
const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }
uint16_t screen_options(uint32_t unit) { return u16_at(unit_rec(unit), proc_header::screen_flags); }
bool has_region(uint32_t unit) { return screen_options(unit) & (proc_header::screen_review | proc_header::screen_data_grid); }
bool is_data_grid(uint32_t unit) { return screen_options(unit) & proc_header::screen_data_grid; }
// With no activation at all the output counts as wanted.
bool no_output()
{
    const activation* a = current();
    return a && (a->flags & act_output_suppressed);
}
uint32_t unit_kind(uint32_t unit) { return u16_at(unit_rec(unit), proc_header::unit_flags) & proc_header::kind_mask; }

// The object a screen's review area is read from: its PRIMARY object, else
// the first object of its select.
uint32_t review_object(const activation* a)
{
    if (const uint32_t primary = u24_at(unit_rec(a->unit), proc_header::primary_object))
        return primary;
    // The result is 0 when there is no select or it has no nodes; callers take 0 as nothing to act
    // on.
    const select_rec* s = static_cast<const select_rec*>(a->select);
    return s && s->nodes ? s->nodes->object : 0;
}

// A field of the screen's select (its column of a data grid can be sorted
// and filtered).
bool is_screen_select_field(uint32_t field)
{
    const activation* a = current();
    if (!a)
        return false;
    // The select named in the unit's record comes first; the running select's definition is used
    // only when the unit has none. With neither, no field qualifies.
    uint32_t def = u24_at(unit_rec(a->unit), proc_header::select);
    if (!def && a->select)
        def = static_cast<const select_rec*>(a->select)->def;
    return def && is_sel_field(def, field);
}

// REFRESH DATA of a screen without a scroll region: its select stands on
// the current row again first.
void resync_current_row(activation* a)
{
    // review_object can find a primary object without looking at the select, so the caller must
    // have checked that a->select is set, as run_display_op does.
    if (const uint32_t object = review_object(a))
        resync_sel_position(object, static_cast<select_rec*>(a->select));
}

// REFRESH REVIEW: the screen runs its select again after the pass.
void mark_review_reread(activation* a)
{
    // The reselect flag is set even when no object is found; the two marks on the object are extra
    // and need one.
    a->flags |= act_reselect;
    if (const uint32_t object = review_object(a))
        info_of(object).flags |= objf::backward_mark | objf::forward_mark;
}

// Window coordinates of a screen position.
double window_row(const win_rec* w, double row) { return row - (w ? w->row : 0) - 1; }
// Screen positions count from 1 and window positions from 0, with w->column the number of columns
// to the left of the window. In a window with column 4, screen column 5 becomes 5 - 4 - 1 = 0.
double window_column(const win_rec* w, double column) { return column - (w ? w->column : 0) - 1; }

// The region object of the unit's window (a data grid or a scroll region).
screen_obj* region_object(uint32_t unit)
{
    win_rec* w = unit_window();
    // The id is the unit number plus one, the same number create_scroll_region gives the object
    // and grid columns keep as their grid_id. The three must change together or the lookups stop
    // matching.
    const uint32_t id = uint32_t(u16_at(unit_rec(unit), proc_header::unit_number)) + 1;
    screen_obj* o = find_screen_obj(w, obj_type::data_grid, id, -1, -1);
    return o ? o : find_screen_obj(w, obj_type::scroll_region, id, -1, -1);
}

// The region's review colours.
void review_colours(uint32_t unit, uint16_t& fg, uint16_t& bg)
{
    fg = uint16_t(get_int_operand(u24_at(unit_rec(unit), proc_header::review_fg), 0));
    bg = uint16_t(get_int_operand(u24_at(unit_rec(unit), proc_header::review_bg), 0));
}

void refresh_unit(uint32_t unit)
{
    refresh_window(unit_window());
    if (has_screen_modes(current()))
        update_screen();
    (void)unit;
}

// The value of a field's place as text, by its type word and kind.
std::string field_text(uint32_t field, uint32_t object, uint32_t subscript, uint16_t type_word,
                       const std::string& picture)
{
    const uint8_t* f = checked_field(field);
    const char letter = char(f[op_field::type_letter]);
    const uint16_t field_tw = u16_at(f, op_field::type_word);
    // The check is off just while the address is worked out. The earlier value is put back rather
    // than 0, so a caller that had already switched the check off keeps it off.
    const int16_t saved = rs().subscript_check_off;
    rs().subscript_check_off = 1;
    const uint8_t* place = field_address(field, object, subscript);
    rs().subscript_check_off = saved;
    char buffer[max_text + 2];
    int n;
    if (is_numeric_type(field_tw)) {
        double value = 0;
        load_field_number(place, field_tw, &value);
        // A type word of 0 means that no display format was given, and the field's own type word
        // is used. format_field_value passes 0 unless the field has a picture.
        n = picture.empty() ? format_value(buffer, value, type_word ? type_word : field_tw, letter)
                            : format_picture(buffer, value, type_word, picture, letter);
    } else {
        n = format_field(buffer, place, field_tw, letter);
    }
    // The clamp keeps the string inside the buffer whatever count the formatter returned.
    return std::string(buffer, size_t(std::clamp(n, 0, max_text)));
}

// The alignment rules of a value shown without an explicit one.
uint32_t value_alignment(uint32_t flags, bool numeric, char kind, uint32_t attributes)
{
    // Text, and numbers with a justification of their own, pass through unchanged. Otherwise kinds
    // D, T, J and L take 0x4000 and the remaining kinds 0x20000, the same two flags that
    // map_display_attrs sets for an explicit justification.
    if (numeric && !(attributes & D::attr_justify_mask) && !(flags & 0x20000)) {
        if (kind == 'D' || kind == 'T' || kind == 'J' || kind == 'L')
            flags |= 0x4000;
        else
            flags |= 0x20000;
    }
    return flags;
}

// One prompt or column title written to the left of a field (or above
// the region).
void show_title(uint32_t unit, const std::string& title, double field_row, double field_column, double title_row,
                double title_column, int scale, bool in_region)
{
    win_rec* w = unit_window();
    if (!w || title.empty() || no_output())
        return;
    const activation* a = current();
    // A title with a row of its own goes exactly there. Its row and column come straight from
    // operands, so the activation's offsets are added here, whereas field_row and field_column are
    // used as the caller passed them.
    if (title_row > 0) {
        print_text_real(w, 0x0010, window_row(w, title_row + (a ? a->row_offset : 0)),
                        window_column(w, title_column + (a ? a->col_offset : 0)), title.c_str(),
                        double(title.size()), 0, 0, 0);
        return;
    }
    // The width counts visible characters, not bytes, and follows the scale as a percentage: 10
    // characters at scale 150 take 15 columns.
    double width = double(visible_text_length(title));
    if (scale > 0)
        width = width * scale / 100.0;
    if (in_region) {
        // A column heading: over its column, on the row above the region.
        const double row = u16_at(unit_rec(unit), proc_header::review_first_row) - 1 + (a ? a->row_offset : 0);
        print_text_real(w, 0x0010, window_row(w, row), window_column(w, field_column), title.c_str(), width, 0, 0, 0);
        return;
    }
    const double row = field_row;
    // The title ends two columns before the field so that one blank column separates them. A title
    // 8 wide for a field at column 20 starts at 20 - 1 - 8 = 11 and ends at 18.
    double column = field_column - 1 - width;
    // A title that would start left of column 1 gives up width instead. For a field at column 6
    // and a title 8 wide the start is -3, so the width drops by 4 to 4 and the title fills columns
    // 1 to 4. A field at column 1 or 2 leaves a width of 0 or less and shows no title.
    if (column < 1) {
        width -= 1 - column;
        column = 1;
    }
    if (width <= 0)
        return;
    print_text_real(w, 0x0010 | 0x20000, window_row(w, row), window_column(w, column), title.c_str(), width, 0, 0, 0);
}

// A grid column for a field or item of the region of a data grid.
void show_grid_column(uint32_t unit, uint32_t op, const std::string& title, double column, int width, char kind,
                      uint16_t type_word, uint32_t flags, const std::string& help)
{
    win_rec* w = unit_window();
    if (!w)
        return;
    // Grid columns are found by their whole window column, so the fraction of a real position is
    // dropped here and in the code that later fills the cells; both must round the same way.
    const int col = int(window_column(w, column));
    if (no_output()) {
        // An export takes the grid's headings.
        write_grid_heading(op, col, title, kind);
        return;
    }
    const int32_t grid = int32_t(u16_at(unit_rec(unit), proc_header::unit_number)) + 1;
    // A column that already stands keeps its width, flags and help text; a repeated prompts pass
    // changes just its heading, and only when there is one.
    screen_obj* o = find_grid_column(w, grid, col);
    if (!o) {
        uint32_t align = 0;
        // Only numbers get an alignment here, chosen by kind as in value_alignment, and kind D
        // carries the extra flag 0x200000 that apply_custom_display also sets for added entries.
        if (is_numeric_type(type_word))
            align = kind == 'D' ? 0x4000 | 0x200000 : (kind == 'J' || kind == 'L' || kind == 'T') ? 0x4000 : 0x20000;
        o = new_screen_obj_real(obj_type::grid_column, w, op, flags | align, 1, std::max(width, 1), 0, col, 0, 0, 0);
        if (!o)
            return;
        o->grid_id = grid;
        show_screen_obj(o, title.c_str(), 0);
        if (!help.empty())
            set_obj_help_text(o, help.c_str(), 1);
    } else if (!title.empty()) {
        change_screen_obj(o, 0, 0, -1, -1, title.c_str());
    }
}

// Runs a chain with the row pass set or cleared for its time.
struct row_pass_state {
    activation* a;
    uint32_t saved;
    // Remembers the activation that is current now; the destructor works on that same one, so the
    // object must not outlive it.
    row_pass_state(bool on) : a(current()), saved(a ? a->flags : 0)
    {
        if (a)
            a->flags = on ? (a->flags | act_row_pass) : (a->flags & ~act_row_pass);
    }
    ~row_pass_state()
    {
        // Just the row pass bit goes back to its earlier state. Restoring the whole saved word
        // would lose flags that the chain set meanwhile, such as act_reselect.
        if (a)
            a->flags = (a->flags & ~act_row_pass) | (saved & act_row_pass);
    }
};

// Accepts 0 and returns 0, so a walk along a chain can end without a test of its own.
uint32_t next_of(uint32_t op) { return op ? u24_at(op_at(op), op_record::next) : 0; }

// The op after an accept op and its ON ERROR statements.
uint32_t after_accept(uint32_t op)
{
    const uint8_t* o = op_at(op);
    // The error statements belong to entry, not to display, so the chain goes on behind the last
    // of them. Following the accept op's own link would run them while the screen is merely being
    // shown.
    const uint32_t end = o[op_record::opcode] == op_accept ? u24_at(o, op_args::accept::error_end) : 0;
    return next_of(end ? end : op);
}

// Lets display_screen put off the refresh while another field or item follows directly. An offset
// of 0, the end of the chain, gives false, so the last field of a run does refresh.
bool is_field_or_item(uint32_t op)
{
    if (!op)
        return false;
    const unsigned c = opcode_at(op);
    return c == op_accept || c == op_display_item || c == op_check_box || c == op_radio_button;
}

// The check box and radio button values of display_field.
bool values_equal(uint32_t chain, const uint8_t* place, uint16_t field_tw, const char* fallback_text,
                  double fallback_number)
{
    // The value to compare with is left on the evaluation stack, either by the compiled chain or
    // by pushing the fallback, and taken from its top. The stack is emptied first and again
    // afterwards, so the caller must hold nothing on it.
    empty_stack();
    if (chain) {
        execute_ops(chain);
    } else if (is_numeric_type(field_tw)) {
        push_number(fallback_number);
    } else {
        push_text(fallback_text, uint16_t(std::strlen(fallback_text)));
    }
    // A chain that leaves no value matches nothing.
    if (stack().top < 0)
        return false;
    const ops_stack_entry v = stack_entry(stack().top);
    empty_stack();
    if (is_numeric_type(field_tw)) {
        double d = 0;
        load_field_number(place, field_tw, &d);
        // A number and a text are not converted into each other; a mismatch of types counts as
        // different.
        if (!is_numeric_type(v.type_word))
            return false;
        return compare_numbers(d, v.value.number) == 0;
    }
    if (is_numeric_type(v.type_word))
        return false;
    // For a text the type word is its length, so both type words are passed as the lengths of the
    // two texts.
    return compare_text(reinterpret_cast<const char*>(place), field_tw, v.value.text, v.type_word) == 0;
}

// A check box or radio button made, or the one there changed to the
// looks asked for (checked, greyed) and, when given, its label.
void show_button_object(win_rec* w, screen_obj* o, int type, const acc_field& acc, uint32_t flags,
                        const std::string& label)
{
    if (!o) {
        // The object is made under the field's block offset, the id by which the next call finds
        // it again.
        o = new_screen_obj_real(type, w, acc.block_offset, flags, 1, 1, window_row(w, acc.row),
                                window_column(w, acc.column), 0, uint16_t(acc.fg), uint16_t(acc.bg));
        if (!o)
            return;
        show_screen_obj(o, label.c_str(), 0);
        if (acc.has_help)
            set_obj_help_text(o, acc.help.c_str(), 1);
        return;
    }
    // Keeps just the bits that differ. If the object is chosen and the caller asks for disabled,
    // both bits differ: the first call below switches disabled on, the second switches chosen off.
    // When nothing differs the object is left alone.
    const uint32_t changing = (o->flags ^ flags) & (obj_flag::chosen | obj_flag::disabled);
    if (changing & flags)
        change_screen_obj(o, 0, changing & flags, -1, -1, nullptr);
    if (changing & ~flags)
        change_screen_obj(o, 2, changing & ~flags, -1, -1, nullptr);
    // Value displays pass an empty label, which leaves the text already on the button.
    if (!label.empty())
        change_screen_obj(o, 0, 0, -1, -1, label.c_str());
}

// The box is ticked when the field, or for the entry purposes its default, equals the compiled
// checked value; without a compiled one, "Y" or 1 is used. The box is greyed while WHEN fails or
// the field is read-only. A blank purpose without a label only takes the tick off.
void display_check_box(acc_field& acc, bool refresh, int purpose, const std::string& label)
{
    using C = check_box_block;
    win_rec* w = unit_window();
    if (!w || no_output())
        return;
    const uint32_t unit = current() ? current()->unit : 0;
    // Inside a data grid's region no box object is made; display_prompt_chain gives such a field a
    // grid column instead.
    if (unit && is_data_grid(unit) && in_scroll_region(acc.row))
        return;
    const uint8_t* c = code_at(acc.check_box, C::size);
    const uint8_t* f = checked_field(acc.field());
    const uint16_t tw = u16_at(f, op_field::type_word);
    const uint8_t* place = field_address(acc.field(), acc.object(), acc.subscript());
    // The value compared with the checked value: the field's, or the default.
    bool checked = false;
    if (purpose == show_blank) {
        checked = false;
    } else if (purpose == show_value) {
        checked = values_equal(u24_at(c, C::checked), place, tw, "Y", 1);
    } else {
        std::string text = default_value_text(acc);
        // The default comes as text and is stored in a scratch place of the field's own type, so
        // that it can be compared exactly as the field would be. The scratch is zero-filled and at
        // least 8 bytes long.
        std::vector<uint8_t> tmp(std::max<uint16_t>(type_length(tw), 8), 0);
        store_text_value(text, tmp.data(), tw, f[op_field::type_letter]);
        checked = values_equal(u24_at(c, C::checked), tmp.data(), tw, "Y", 1);
    }
    uint32_t flags = checked ? obj_flag::chosen : 0;
    if (!test_condition(acc.at(B::when)) || (acc.flags & B::entry_read_only))
        flags |= obj_flag::disabled;
    screen_obj* o = find_screen_obj(w, obj_type::check_box, acc.block_offset, -1, -1);
    // Blanking does not create a box that is not there, and it leaves the disabled state of an
    // existing one as it is.
    if (purpose == show_blank && label.empty()) {
        if (o)
            change_screen_obj(o, 2, obj_flag::chosen, -1, -1, nullptr);
        return;
    }
    show_button_object(w, o, obj_type::check_box, acc, flags, label);
    if (refresh)
        refresh_unit(unit);
}

// The button is selected when the shared field holds this button's value. The entry purposes
// return at once, so preparing an entry does not alter which button is selected.
void display_radio_button(acc_field& acc, bool refresh, int purpose, const std::string& label)
{
    win_rec* w = unit_window();
    if (!w || no_output() || purpose == show_entry_value || purpose == show_entry_trigger)
        return;
    const uint8_t* f = checked_field(acc.field());
    const uint16_t tw = u16_at(f, op_field::type_word);
    const uint8_t* place = field_address(acc.field(), acc.object(), acc.subscript());
    const uint32_t value = u24_at(code_at(acc.radio_value, radio_value::size), radio_value::value);
    // A button without a compiled value is not selected, whatever the field holds; the test also
    // means that the empty fallback passed here is not reached.
    const bool selected = purpose != show_blank && value && values_equal(value, place, tw, "", 0);
    uint32_t flags = selected ? obj_flag::chosen : 0;
    if (!test_condition(acc.at(B::when)) || (acc.flags & B::entry_read_only))
        flags |= obj_flag::disabled;
    show_button_object(w, find_screen_obj(w, obj_type::radio_button, acc.block_offset, -1, -1),
                       obj_type::radio_button, acc, flags, label);
    if (refresh)
        refresh_unit(current() ? current()->unit : 0);
}

// The title text of an accept-kind op: the customisation's, else the
// compiled TITLE.
std::string accept_title(const acc_field& acc)
{
    if (!acc.custom->title.empty())
        return acc.custom->title;
    // has_text decides, not the length: a customised text that is empty still replaces the
    // compiled title and leaves the field without one.
    if (acc.custom->has_text)
        return acc.custom->text;
    return acc.at(B::title) ? get_text_operand(acc.at(B::title), 0) : std::string();
}

// A check box's label: every '&' doubled.
std::string check_box_label(const std::string& title)
{
    std::string out;
    for (char c : title) {
        out += c;
        if (c == '&')
            out += '&';
        // Tested after the doubling, so a pair is not split: "A&B" becomes "A&&B", and the text
        // may end at 1023 or 1024 characters.
        if (out.size() >= 1023)
            break;
    }
    return out;
}

}  // namespace

// Translates the attribute bits of a field or item into the flags that window objects and printed
// text use. Items have further rules of their own for flags 0x0100, 0x0040, 0x0002 and a default
// alignment, which fields do not go through.
uint32_t map_display_attrs(uint32_t attributes, bool item, bool in_region)
{
    uint32_t flags = 0;
    if (attributes & 0x0010)
        flags |= 0x0200;
    if (attributes & 0x0020)
        flags |= 0x0080;
    if (attributes & 0x0100)
        flags |= 0x0020;
    if (attributes & 0x0200)
        flags |= 0x0010;
    if (attributes & 0x0800)
        flags |= 0x2000000;
    // These bits are read together as one value, not singly: 0x0006 means the same as 0x0004 plus
    // flag 0x800000, and 0x000A the same as 0x0008 plus that flag. display_item does not shorten
    // an item with 0x800000 at the window's edge. Values not listed add nothing.
    switch (attributes & 0x000E) {
    case 0x000C: flags |= 0x40000; break;
    case 0x0004: flags |= 0x20000; break;
    case 0x0008: flags |= 0x4000; break;
    case 0x0006: flags |= 0x20000 | 0x800000; break;
    case 0x000A: flags |= 0x4000 | 0x800000; break;
    default: break;
    }
    const bool row_relative = attributes & D::attr_row_relative;
    if (item) {
        if (attributes & 0x0040)
            flags |= 0x0100;
        if (attributes & 0x0080)
            flags |= 0x0040;
        // A row-relative item inside the region does not take 0x0002; it gets 0x2000 at the end,
        // by which the callers choose the review colours.
        const bool exception = row_relative && in_region;
        if ((attributes & D::attr_data) && !exception)
            flags |= 0x0002;
        else if (!(attributes & (D::attr_prompt | D::attr_data)) && row_relative && !(attributes & 0x0200) &&
                 !exception)
            flags |= 0x0002;
        // True when attribute 0x0200 has set 0x0010 and no justification, nor flag 0x0100 or
        // 0x0020, has been set. Such an item is given 0x20000 for now; display_item looks at the
        // text later and takes it away again unless the label ends in a colon.
        if ((flags & 0x64131) == 0x0010)
            flags |= 0x20000;
    }
    // Applies to fields as well as items.
    if (row_relative && in_region)
        flags |= 0x2000;
    return flags;
}

// With no activation a null window goes to resolve_window, which settles the window to use. Most
// drawing functions here still test the result for null.
win_rec* unit_window()
{
    const activation* a = current();
    return resolve_window(a ? static_cast<win_rec*>(a->window) : nullptr);
}

bool refresh_after(uint32_t op) { return refresh_now(op) != 0; }

void set_returned_value(const std::string& text)
{
    // Cut to max_text, the longest text display_field shows.
    g_returned = text.substr(0, max_text);
    g_has_returned = true;
}

// Gives an empty text for an op without a field. The display type word is passed on only together
// with a picture; otherwise the field is formatted by its own type.
std::string format_field_value(const acc_field& acc)
{
    if (!acc.field())
        return "";
    return field_text(acc.field(), acc.object(), acc.subscript(), acc.has_picture ? acc.type_word : 0,
                      acc.has_picture ? acc.picture : std::string());
}

// Works in three steps: it chooses the text by purpose, places it with its width and flags, then
// puts it into a grid cell or a window object, made if needed. Check boxes and radio buttons
// branch off first. extra_attributes other than 0 replace most of the field's own attributes, and
// force_text rewrites the text of an object that already has a control.
void display_field(acc_field& acc, bool refresh, uint32_t extra_attributes, int purpose, bool force_text)
{
    activation* a = current();
    const uint32_t unit = a ? a->unit : 0;
    if (acc.is_check_box()) {
        display_check_box(acc, refresh, purpose, std::string());
        return;
    }
    if (acc.is_radio()) {
        display_radio_button(acc, refresh, purpose, std::string());
        return;
    }
    // Overrides whatever purpose the caller asked for, so such a field shows no value.
    if (acc.flags & B::entry_blank)
        purpose = show_blank;
    const bool when = test_condition(acc.at(B::when));
    // The field is left on the window as it is, not blanked, when WHEN fails.
    if ((acc.flags & B::entry_no_clear) && !when)
        return;
    int width = std::min<int>(acc.width, max_text);
    const uint8_t* f = checked_field(acc.field());
    const uint16_t field_tw = u16_at(f, op_field::type_word);
    // Without a picture, a text field is shown at its own length, which is its type word, even if
    // the accept op was compiled with another type.
    if (!is_numeric_type(field_tw) && field_tw != acc.type_word && !acc.has_picture)
        width = std::min<int>(field_tw, max_text);

    std::string text;
    // A returned value that was asked for but not set falls back to the field's present value.
    if (purpose == show_value || (purpose == show_returned && !g_has_returned)) {
        text = format_field_value(acc);
    } else if (purpose == show_returned || (purpose == show_entry_trigger && g_has_returned)) {
        text = g_returned;
        // Taken once: the next display of any field goes back to its normal value.
        g_has_returned = false;
    } else if (purpose == show_blank) {
        text.clear();
    } else if (acc.flags & B::entry_from_display && acc.custom->default_text.empty()) {
        text = format_field_value(acc);
    } else {
        if (!acc.custom->default_text.empty()) {
            text = default_value_text(acc);
        } else if (acc.flags & B::entry_optional) {
            // Without a default an optional text field starts empty, while a numeric one still
            // gets the text default_value_text makes for it. A field that is neither optional nor
            // customised starts with an empty text.
            text = acc.at(B::default_value) || is_numeric_type(acc.type_word) ? default_value_text(acc) : std::string();
            if (acc.block[B::fill] >= ' ')
                fill_entry_text(acc, text);
        }
        // The value for entry: the customisation's BEFORE-ACCEPT trigger may
        // give another.
        if (purpose == show_entry_trigger)
            field_trigger(acc, custom_flag::before_accept, text);
    }
    // Tested after the text is made, so a suppressed field still runs its BEFORE-ACCEPT trigger
    // and still uses up a returned value.
    if (acc.flags & B::entry_suppress)
        return;
    win_rec* w = unit_window();
    if (!w)
        return;
    const double wrow = window_row(w, acc.row), wcol = window_column(w, acc.column);
    // Cuts the field at the window's right edge: in a window 80 wide, a field 10 wide at window
    // column 75 is shown 5 wide. One column remains in any case, and a window width of 0 sets no
    // limit.
    if (w->width && wcol + width > w->width)
        width = std::max(1, int(w->width - wcol));
    // A failed WHEN blanks the field too, unless the field is marked to show its value regardless.
    const bool blank = purpose == show_blank || (!when && !(acc.flags & B::entry_show_value));
    if (blank)
        text.clear();
    if (int(text.size()) > max_text)
        text.resize(max_text);

    uint32_t attributes = acc.attributes;
    // From the field's own attributes just 0x0010 and 0x0800 survive when the caller supplies
    // others.
    if (extra_attributes)
        attributes = extra_attributes | (acc.attributes & (0x0010 | 0x0800));
    if (acc.flags & B::entry_detail)
        attributes |= D::attr_row_relative;
    const bool in_region = unit && has_region(unit) && in_scroll_region(acc.row);
    uint32_t flags = map_display_attrs(attributes, false, in_region) | edit_object_flags(acc);
    if (no_output()) {
        // An export takes the grid's values.
        if (unit && is_data_grid(unit) && in_region)
            write_grid_cell(int(wcol), text, 0, false, nullptr);
        return;
    }
    uint16_t fg = uint16_t(acc.fg), bg = uint16_t(acc.bg);
    // This flag marks a row-relative field inside the region. The review colours only fill in what
    // the field leaves at 0; its own colours win.
    if (flags & 0x2000) {
        uint16_t rfg = 0, rbg = 0;
        review_colours(unit, rfg, rbg);
        if (!fg)
            fg = rfg;
        if (!bg)
            bg = rbg;
    }
    // A detail field in a data grid is written into its column's cell and is not given a window
    // object, so this branch returns even when the column is not found.
    if (unit && is_data_grid(unit) && in_region && (acc.flags & B::entry_detail)) {
        const int32_t grid = int32_t(u16_at(unit_rec(unit), proc_header::unit_number)) + 1;
        if (screen_obj* column = find_grid_column(w, grid, int(wcol))) {
            // An unset colour is passed as 0x4000 rather than 0 when an existing object is
            // changed. The highlight is applied on top of the field's colours.
            uint16_t cfg = fg ? fg : 0x4000, cbg = bg ? bg : 0x4000;
            get_highlight_colours(acc.block_offset, cfg, cbg);
            const screen_act* s = screen_of(a);
            // create_scroll_region makes the grid one line taller than its review rows, so review
            // row 0 is grid row 1.
            gui_change_obj(column, 0, 0, s->scroll_row + 1, column->real_column, cfg, cbg, text.c_str());
        }
        return;
    }
    const bool read_only = acc.flags & B::entry_read_only;
    const int type = read_only ? obj_type::text : obj_type::edit_field;
    if (blank) {
        // Blanking makes no new object. An edit field standing at this place is emptied, or freed
        // altogether when WHEN fails, so that a field that does not apply cannot be entered.
        screen_obj* o = find_screen_obj_real(w, obj_type::edit_field, 0, wrow, wcol, 0, 0, 0);
        if (!o)
            return;
        if (!when) {
            free_screen_obj(o, 0);
            return;
        }
        change_screen_obj(o, 0, 0, -1, -1, "");
        return;
    }
    if (read_only && !(flags & 0x2000))
        flags |= 0x0002;
    const bool form_entry = unit && (u16_at(unit_rec(unit), proc_header::entry_flags) & proc_header::entry_form);
    // A read-only text has id 0 and is found by its place and width alone; an edit field must also
    // carry this op's block offset, so two fields at one place stay apart.
    screen_obj* existing = find_screen_obj_real(w, type, read_only ? 0 : acc.block_offset, wrow, wcol, 1, width, 0);
    screen_obj* o = existing ? existing
                             : new_screen_obj_real(type, w, read_only ? 0 : acc.block_offset, flags, 1, width, wrow,
                                                   wcol, acc.scale > 0 ? acc.scale : 0, fg, bg);
    if (!o)
        return;
    if (!existing && !read_only && acc.has_help)
        set_obj_help_text(o, acc.help.c_str(), 1);
    // Reached with a failed WHEN only by fields that show their value regardless, since the others
    // were blanked above.
    const bool greyed = form_entry && !when;
    // The state is changed only when it differs from the one wanted: mode 0 switches the flag on,
    // mode 2 switches it off.
    if (greyed != bool(o->flags & obj_flag::disabled))
        change_screen_obj(o, greyed ? 0 : 2, obj_flag::disabled, -1, -1, nullptr);
    // A new object was already made with these colours, so only an existing one may need them
    // changed.
    if (existing && (o->colour1 != fg || o->colour2 != bg))
        change_obj_colours(o, 0, 0, -1, -1, fg ? fg : 0x4000, bg ? bg : 0x4000, nullptr);
    if (o->ctrl && force_text)
        change_screen_obj(o, 0, 0, -1, -1, text.c_str());
    else
        show_screen_obj(o, text.c_str(), 0);
    if (refresh)
        refresh_unit(unit);
}

void display_field_value(acc_field& acc, bool refresh, uint32_t extra_attributes)
{
    display_field(acc, refresh, extra_attributes, show_value, false);
}

void show_field_default(acc_field& acc) { display_field(acc, true, 0, show_entry_value, true); }

// Selecting one button means that another has to lose its mark, so the whole group is shown again.
// The buttons are drawn without a refresh and the window is refreshed once at the end.
void redisplay_field_group(const acc_field& acc)
{
    for (uint32_t o : radio_group_ops(acc.radio_group)) {
        acc_field button;
        get_acc(o, button, true);
        display_field(button, false, 0, show_value, false);
    }
    refresh_unit(current() ? current()->unit : 0);
}

// Evaluates the item, formats it, places it and draws it, and returns its width in columns. With
// measure_only the expression is still executed but nothing is drawn and the remembered place
// stays. A suppressed item returns 0.
int display_item(uint32_t unit, uint32_t record, bool refresh, bool measure_only)
{
    activation* a = current();
    display_item_view view;
    custom_display_record(record, false, view);
    const uint8_t* rec = view.record;
    if (view.entry && view.entry->suppress)
        return 0;
    // The value.
    std::string text;
    uint16_t tw = u16_at(rec, D::type_word);
    const char kind = char(rec[D::kind] ? rec[D::kind] : 'A');
    bool numeric = false;
    double number = 0;
    // A customised text replaces the expression, which is then not run at all. An item with a
    // numeric type keeps its computed value.
    if (view.entry && view.entry->has_text && !is_numeric_type(tw)) {
        text = view.entry->text;
    } else {
        void (*saved)() = stack().zero_divide_hook;
        // Division by zero is reported to note_eval_error only while this expression runs; the
        // former hook is put back straight after it.
        stack().zero_divide_hook = note_eval_error;
        empty_stack();
        execute_ops(u24_at(rec, D::value));
        stack().zero_divide_hook = saved;
        if (stack().top >= 0) {
            const ops_stack_entry v = stack_entry(stack().top);
            if (is_numeric_type(v.type_word)) {
                numeric = true;
                number = v.value.number;
                // An item whose record has no type word still needs a numeric one for the
                // formatters below, so a general one is put in.
                if (!tw)
                    tw = 0x4000 | (18 << 5) | 6;
            } else {
                text.assign(v.value.text, std::min<size_t>(v.type_word, 1025));
            }
        }
        // An expression that left nothing on the stack gives an empty text. Clearing the stack
        // here also keeps this item's value away from the next evaluation.
        empty_stack();
    }
    char buffer[1100];
    int n = 0;
    int width = rec[D::width];
    if (numeric) {
        // A picture given as an expression is used for a number only when the view reports it as a
        // numeric picture; otherwise the type word decides the format.
        const bool expression = u24_at(rec, D::picture) & operand_expr_bit;
        if (!view.picture.empty() && (!expression || view.numeric_picture))
            n = format_picture(buffer, number, tw, view.picture, kind);
        else
            n = format_value(buffer, number, tw, kind);
        text.assign(buffer, size_t(std::clamp(n, 0, max_text)));
    } else {
        // Taken before the text is formatted: a text item without a width takes its declared
        // length, so a 30-character field holding "abc" still takes 30 columns. An item without a
        // text type falls back on the length of its value.
        const uint16_t declared = tw && !is_numeric_type(tw) ? tw : uint16_t(text.size());
        n = format_value(buffer, text, uint16_t(std::min<size_t>(text.size(), 1025)), kind);
        text.assign(buffer, size_t(std::clamp(n, 0, max_text)));
        if (!width)
            width = declared;
    }
    if (!width)
        width = int(text.size());
    if (measure_only)
        return width;

    // The place.
    uint16_t attributes = u16_at(rec, D::attributes);
    // Customised attributes replace the compiled ones except for the row-relative bit, which
    // decides how the row operand is read and has to stay with the record.
    if (view.entry && view.entry->attributes)
        attributes = uint16_t(view.entry->attributes | (attributes & D::attr_row_relative));
    double row;
    if ((attributes & D::attr_row_relative) && has_region(unit))
        row = map_scroll_row(unit, u24_at(rec, D::row));
    else
        row = get_real_operand(u24_at(rec, D::row)) + (a ? a->row_offset : 0);
    // An operand of 0 means directly after the last item drawn and overrides the row worked out
    // above; the column below follows the same rule.
    if (u24_at(rec, D::row) == 0)
        row = g_last.row;
    double column = get_real_operand(u24_at(rec, D::column)) + (a ? a->col_offset : 0);
    if (u24_at(rec, D::column) == 0)
        column = g_last.next_column;
    int scale = view.entry && view.entry->scale > 0 ? view.entry->scale : 0;
    // attr_long marks records that carry the additional fields: scale, colours and titles. The
    // test uses the record's own attributes, not the customised ones, because it is about which
    // fields the record has. A customised scale comes first.
    if (!scale && (u16_at(rec, D::attributes) & D::attr_long))
        scale = get_int_operand(u24_at(rec, D::scale), 0);
    win_rec* w = unit_window();
    // An item without a valid row is not drawn, but its width is still reported.
    if (!w || row <= 0)
        return width;
    const bool in_region = has_region(unit) && in_scroll_region(row);
    uint32_t flags = map_display_attrs(attributes, true, in_region);
    const double wrow = window_row(w, row), wcol = window_column(w, column);
    // The cut at the window's edge is left out for scaled items, whose width is not a plain count
    // of columns, and for those with flag 0x800000.
    if (w->width && wcol + width > w->width && !(flags & 0x800000) && scale <= 0)
        width = std::max(1, int(w->width - wcol));
    flags = value_alignment(flags, numeric, kind, attributes);
    // Within this mask only 0x0010 and 0x20000 are set, which is what map_display_attrs leaves for
    // a background label without a justification, or with that of 0x0004.
    if (!numeric && (flags & 0x64131) == 0x20010) {
        // A background label ending in ':' stays right-aligned.
        std::string trimmed = text;
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        if (!trimmed.empty() && trimmed.back() == ':') {
            if (trimmed.size() < text.size() && !no_output()) {
                // The full old width is wiped first because the shorter text would not cover it.
                // The item's width is not reduced, so "Name:" from an 8-column "Name:   " is
                // aligned within the same 8 columns.
                clear_window_area_real(w, wrow, wcol, 1, double(text.size()), 1, 0, 0);
                text = trimmed;
            }
        } else if ((attributes & D::attr_justify_mask) != D::attr_right) {
            // A label without a colon loses the alignment given by default, but keeps one that its
            // attributes ask for.
            flags &= ~0x20000u;
        }
    }
    uint16_t fg = 0, bg = 0;
    if (flags & 0x2000)
        review_colours(unit, fg, bg);
    // Colours given in the record win over the review colours.
    if (u16_at(rec, D::attributes) & D::attr_long) {
        if (const uint32_t c = u24_at(rec, D::colour_fg))
            fg = uint16_t(get_int_operand(c, 0));
        if (const uint32_t c = u24_at(rec, D::colour_bg))
            bg = uint16_t(get_int_operand(c, 0));
    }
    if (no_output()) {
        // Outside a data grid's region a suppressed item leaves no trace; the remembered place
        // does not move either.
        if (is_data_grid(unit) && in_region)
            write_grid_cell(int(wcol), text, 0, false, nullptr);
        return width;
    }
    if (is_data_grid(unit) && in_region) {
        const int32_t grid = int32_t(u16_at(unit_rec(unit), proc_header::unit_number)) + 1;
        if (screen_obj* col = find_grid_column(w, grid, int(wcol))) {
            uint16_t cfg = fg ? fg : 0x4000, cbg = bg ? bg : 0x4000;
            get_highlight_colours(record, cfg, cbg);
            const screen_act* s = screen_of(a);
            gui_change_obj(col, 0, 0, s->scroll_row + 1, col->real_column, cfg, cbg, text.c_str());
        }
    } else if (wrow >= 0 && wcol >= 0 && (wrow < w->lines || (w->flags & win_flag::full_screen))) {
        print_text_real(w, flags, wrow, wcol, text.c_str(), width, scale, fg, bg);
        // Moved only for an item printed on the window. Grid cells and items outside the window
        // leave it, so the next item without a place follows the last one that was printed.
        g_last.row = row;
        g_last.next_column = column + width + 1;
    }
    if (attributes & D::attr_bell)
        ring_bell();
    if (refresh)
        refresh_unit(unit);
    return width;
}

// Runs the chain from start and shows the field of each accept op at which execution stops.
// Returns 0, or the opcode of the BREAK, CONTINUE or EXIT that ended it, for the caller to act on.
int display_screen(uint32_t unit, uint32_t start)
{
    activation* a = current();
    screen_act* s = screen_of(a);
    // Fields show their values, not an entry state, unless the mode is a
    // finding or paging one.
    std::unique_ptr<modes_set_aside> aside;
    if (!(current_mode_flags(a) & 0x01F0))
        aside = std::make_unique<modes_set_aside>(a);
    const int rows = u16_at(unit_rec(unit), proc_header::review_rows);
    // A scroll row left over from a longer review area would place the row outside the present
    // one, so it returns to the top.
    if (s && (s->scroll_row < 0 || s->scroll_row >= std::max(rows, 1)))
        s->scroll_row = 0;
    const bool grid_rows = is_data_grid(unit) && a && (a->flags & act_row_pass);
    bool options_met = false;
    int result = 0;
    uint32_t off = start;
    while (off) {
        // The executor carries out the statements between fields itself and returns the op it
        // stopped at; 0 or less ends the chain.
        const int32_t r = execute_ops(off);
        if (r <= 0)
            break;
        reset_str_work();
        const uint32_t op = uint32_t(r);
        const unsigned c = opcode_at(op);
        if (is_accept_op(c)) {
            acc_field acc;
            get_acc(op, acc, true);
            const uint32_t next = after_accept(op);
            // A run of fields is refreshed once, at its last field, and the rows of a data grid
            // are not refreshed from here at all.
            display_field_value(acc, !grid_rows && !is_field_or_item(next), 0);
            off = next;
        } else if (c == op_option && unit_kind(unit) == proc_header::kind_screen) {
            // Option ops are only noted; the menu is drawn once, after the whole chain, however
            // many there are.
            options_met = true;
            off = next_of(op);
        } else {
            // Any other op ends the display; just these three are passed on to the caller.
            if (c == op_break || c == op_continue || c == op_exit)
                result = int(c);
            break;
        }
    }
    // The real modes must be back before the menu options and the row mark below are drawn, since
    // the modes were set aside only for the fields.
    aside.reset();
    // The grid shows whether the filters mark the row.
    if (grid_rows && s && (a->flags & filter_flag::marking) && !(a->flags & act_output_suppressed))
        mark_grid_row(unit_window(), nullptr, s->scroll_row + 1, (a->flags & filter_flag::row_marked) ? 1 : 0);
    if (options_met)
        display_menu_options(unit);
    apply_custom_display(0);
    // The current row is marked again only after the detail chain has drawn over it, and not while
    // a page is being filled, when the rows pass by one after another.
    if (start == u24_at(unit_rec(unit), proc_header::detail_chain) && has_region(unit) && a &&
        !(a->flags & (act_page_fill | act_output_suppressed)))
        mark_current_row(unit);
    return result;
}

// Redraws in layers: the statements before the rows, then the titles, then with_rows the cleared
// rows and their values. Clearing after the values would wipe them.
void refresh_screen(uint32_t unit, bool with_rows)
{
    {
        // The block ends the pass setting before the titles and rows are shown.
        row_pass_state pass(false);
        display_screen(unit, u24_at(unit_rec(unit), proc_header::before_chain));
    }
    // A menu has no detail rows here, so its options complete the refresh.
    if (unit_kind(unit) == proc_header::kind_menu) {
        display_menu_options(unit);
        return;
    }
    display_prompts(unit);
    if (with_rows) {
        row_pass_state pass(true);
        // Clears rows 0 to review_rows - 1, so 10 review rows give 0 to 9; a screen without review
        // rows still clears row 0.
        clear_scroll_rows(unit, 0, std::max<int>(1, u16_at(unit_rec(unit), proc_header::review_rows)) - 1);
        display_screen(unit, u24_at(unit_rec(unit), proc_header::detail_chain));
        layout_mode_buttons(unit, false);
    }
}

// Titles are taken from the detail chain under the row pass, then those of entries added by
// customisation, and the window is refreshed once for all of them.
void display_prompts(uint32_t unit)
{
    {
        row_pass_state pass(true);
        display_prompt_chain(unit, u24_at(unit_rec(unit), proc_header::detail_chain));
    }
    apply_custom_display(1);
    refresh_window(unit_window());
}

// Follows the links without executing the statements, so a title appears whatever the conditions
// around its field would decide. Check boxes and radio buttons carry the title as their label, and
// in a data grid it becomes the column heading.
void display_prompt_chain(uint32_t unit, uint32_t first)
{
    // While the output is suppressed only a data grid export takes its
    // column headings.
    const bool exporting = no_output();
    if (exporting && !grid_export().active)
        return;
    win_rec* w = unit_window();
    const bool grid = is_data_grid(unit);
    for (uint32_t op = first; op; op = next_of(op)) {
        const unsigned c = opcode_at(op);
        if (is_accept_op(c)) {
            acc_field acc;
            get_acc(op, acc, true);
            if (acc.flags & B::entry_suppress)
                continue;
            const std::string title = accept_title(acc);
            const bool in_region = has_region(unit) && in_scroll_region(acc.row);
            if (exporting && !(grid && in_region))
                continue;
            if (grid && in_region) {
                uint32_t attributes = acc.attributes & 0x0A1C;
                if (acc.flags & B::entry_detail)
                    attributes |= 0x4000;
                uint32_t flags = map_display_attrs(attributes, false, true) | edit_object_flags(acc);
                // 0x80000 is set for a column that can be sorted and filtered: a field of the
                // screen's select, without a subscript and not a check box.
                if (!acc.subscript() && !acc.is_check_box() && is_screen_select_field(acc.field()))
                    flags |= 0x80000;
                const uint8_t* f = checked_field(acc.field());
                show_grid_column(unit, op, title, acc.column, acc.width, char(f[op_field::type_letter]),
                                 acc.type_word, flags, acc.help);
            } else if (acc.is_check_box()) {
                display_check_box(acc, false, show_value, check_box_label(title));
            } else if (acc.is_radio()) {
                display_radio_button(acc, false, show_value, title);
            } else if (!title.empty()) {
                const uint32_t trow = acc.at(B::title_row), tcol = acc.at(B::title_column);
                show_title(unit, title, acc.row, acc.column, trow ? get_real_operand(trow) : 0,
                           tcol ? get_real_operand(tcol) : 0, acc.scale, in_region);
            }
        } else if (c == op_display_item) {
            const uint32_t record = u24_at(op_at(op), op_args::one_record::record);
            display_item_view view;
            custom_display_record(record, false, view);
            if (view.entry && view.entry->suppress)
                continue;
            const uint8_t* rec = view.record;
            std::string title;
            if (view.entry && !view.entry->title.empty())
                title = view.entry->title;
            else if ((u16_at(rec, D::attributes) & D::attr_long) && u24_at(rec, D::title))
                title = get_text_operand(u24_at(rec, D::title), 0);
            const activation* a = current();
            double row = get_real_operand(u24_at(rec, D::row)) + (a ? a->row_offset : 0);
            const double column = get_real_operand(u24_at(rec, D::column)) + (a ? a->col_offset : 0);
            const bool in_region = has_region(unit) && in_scroll_region(row);
            if (exporting && !(grid && in_region))
                continue;
            if (grid && in_region) {
                int width = rec[D::width];
                if (!width)
                    width = std::max(1, display_item(unit, record, false, true));
                show_grid_column(unit, op, title, column, width, char(rec[D::kind]), u16_at(rec, D::type_word),
                                 obj_flag::disabled, std::string());
            } else if (!title.empty() && (u16_at(rec, D::attributes) & D::attr_long)) {
                const uint32_t trow = u24_at(rec, D::title_row), tcol = u24_at(rec, D::title_column);
                show_title(unit, title, row, column, trow ? get_real_operand(trow) : 0,
                           tcol ? get_real_operand(tcol) : 0, 0, in_region);
            }
        }
    }
    // A data grid shows its stored layout once its columns stand.
    if (grid && w && !exporting) {
        for (screen_obj* o = w->newest_obj; o; o = o->older)
            if (o->type == obj_type::data_grid && (o->flags & 0x400000)) {
                // create_scroll_region sets 0x400000 on a new grid. Clearing it after loading
                // means that the stored layout is applied once for each grid object and does not
                // undo later changes of the layout on the next prompts pass.
                load_initial_view(w);
                o->flags &= ~0x400000u;
            }
    }
}

// With refresh below 0 nothing is blanked; the columns of the region's fields and items are marked
// for create_scroll_region. With 0 the values are blanked, and above 0 the window is refreshed as
// well. Titles stay.
void clear_screen_items(uint32_t unit, int refresh)
{
    if (no_output())
        return;
    win_rec* w = unit_window();
    if (!w)
        return;
    row_pass_state pass(true);
    const activation* a = current();
    // Follows the places as display_item would. g_last cannot serve here, since it tells where the
    // last drawing ended, not where this walk stands.
    double last_row = 0, next_column = 0;
    for (uint32_t op = u24_at(unit_rec(unit), proc_header::detail_chain); op; op = next_of(op)) {
        const unsigned c = opcode_at(op);
        if (is_accept_op(c)) {
            acc_field acc;
            get_acc(op, acc, false);
            if (acc.flags & B::entry_suppress)
                continue;
            if (refresh < 0) {
                if (has_region(unit) && in_scroll_region(acc.row))
                    mark_column_span(int(window_column(w, acc.column)), acc.width);
                continue;
            }
            if (acc.is_check_box() || acc.is_radio()) {
                display_field(acc, false, 0, show_blank, false);
                continue;
            }
            const bool region_cell = is_data_grid(unit) && in_scroll_region(acc.row);
            if (region_cell) {
                display_field(acc, false, 0, show_blank, false);
                continue;
            }
            const int type = (acc.flags & B::entry_read_only) ? obj_type::text : obj_type::edit_field;
            // Looked up by place alone. If nothing stands there, the blank display deals with the
            // field.
            screen_obj* o = find_screen_obj_real(w, type, 0, window_row(w, acc.row), window_column(w, acc.column), 0, 0, 0);
            if (o)
                change_screen_obj(o, 0, 0, -1, -1, "");
            else
                display_field(acc, false, 0, show_blank, false);
        } else if (c == op_display_item) {
            const uint32_t record = u24_at(op_at(op), op_args::one_record::record);
            display_item_view view;
            custom_display_record(record, false, view);
            const uint8_t* rec = view.record;
            const uint16_t attributes = u16_at(rec, D::attributes);
            // Background labels, attribute 0x0200, are not values and stay on the window.
            if ((view.entry && view.entry->suppress) || (attributes & 0x0200))
                continue;
            int width = rec[D::width];
            if (!width)
                width = display_item(unit, record, false, true);
            // The same rules for rows and columns as in display_item; if the two differ, the wrong
            // place is blanked.
            double row = (attributes & D::attr_row_relative) && has_region(unit)
                             ? map_scroll_row(unit, u24_at(rec, D::row))
                             : get_real_operand(u24_at(rec, D::row)) + (a ? a->row_offset : 0);
            double column = get_real_operand(u24_at(rec, D::column)) + (a ? a->col_offset : 0);
            // An item without a row or column stands where the display put
            // it: after the item before it.
            if (u24_at(rec, D::row) == 0)
                row = last_row;
            if (u24_at(rec, D::column) == 0)
                column = next_column;
            last_row = row;
            next_column = column + width + 1;
            if (refresh < 0) {
                if (has_region(unit) && in_scroll_region(row))
                    mark_column_span(int(window_column(w, column)), width);
                continue;
            }
            // Any object type may be found at the place, but just edit fields and texts are
            // emptied, so a button or region there keeps its contents.
            if (screen_obj* o = find_screen_obj_real(w, 0, 0, window_row(w, row), window_column(w, column), 0, 0, 0))
                if (o->type == obj_type::edit_field || o->type == obj_type::text)
                    change_screen_obj(o, 0, 0, -1, -1, "");
        } else if (c == op_clear && refresh < 0) {
            const uint8_t* o = op_at(op);
            const uint32_t first = u24_at(o, op_args::clear::first);
            // A CLEAR of whole lines is left out: for it clear_area may call create_scroll_region,
            // which calls this function again to mark columns.
            if (first && u24_at(code_at(first, area_record::size), area_record::column))
                clear_area(first, u24_at(o, op_args::clear::second), o[op_args::clear::flags] & 3,
                           o[op_args::clear::flags] & 4, false);
        }
    }
    // Entries added by customisation follow the same choice: -2 marks their columns, -1 overwrites
    // them with blanks.
    apply_custom_display(refresh < 0 ? -2 : -1);
    if (refresh > 0)
        refresh_window(w);
}

// Clears the area between two corners, given in either order; without a second record the first is
// both. Corners without any column operand mean whole lines. An exclusive end leaves out the last
// row and, for a rectangle, the last column too.
void clear_area(uint32_t first, uint32_t second, unsigned bits, bool exclusive_end, bool refresh)
{
    if (no_output())
        return;
    win_rec* w = unit_window();
    const activation* a = current();
    if (!w || !first)
        return;
    const uint32_t unit = a ? a->unit : 0;
    const uint8_t* r1 = code_at(first, area_record::size);
    const uint8_t* r2 = second ? code_at(second, area_record::size) : r1;
    const uint32_t c1op = u24_at(r1, area_record::column), c2op = u24_at(r2, area_record::column);
    if (!c1op && !c2op) {
        // Whole lines.
        double top = get_real_operand(u24_at(r1, area_record::row)) + (a ? a->row_offset : 0);
        double bottom = get_real_operand(u24_at(r2, area_record::row)) + (a ? a->row_offset : 0);
        if (bottom < top)
            std::swap(top, bottom);
        double wtop = window_row(w, top), wbottom = window_row(w, bottom);
        if (exclusive_end)
            wbottom -= 1;
        // An area that ends on the window's first line or above it takes this path, and the scroll
        // region is then made again.
        if (wbottom <= 0) {
            clear_window_area(w, 0, 0, 0, 0, -1);
            if (unit && has_region(unit))
                create_scroll_region();
        } else {
            // The part above the window is dropped: window rows -2 to 3 clear rows 0 to 3, which
            // is 4 lines.
            clear_window_area_real(w, std::max(0.0, wtop), 0, wbottom - std::max(0.0, wtop) + 1, w->width, -1, 0, 0);
        }
    } else {
        double top, bottom;
        if (unit && has_region(unit)) {
            top = map_scroll_row(unit, u24_at(r1, area_record::row));
            bottom = map_scroll_row(unit, u24_at(r2, area_record::row));
            // A negative row means that map_scroll_row found no place for it, and nothing is
            // cleared.
            if (top < 0 || bottom < 0)
                return;
        } else {
            top = get_real_operand(u24_at(r1, area_record::row)) + (a ? a->row_offset : 0);
            bottom = get_real_operand(u24_at(r2, area_record::row)) + (a ? a->row_offset : 0);
        }
        double left = get_real_operand(c1op) + (a ? a->col_offset : 0);
        double right = get_real_operand(c2op) + (a ? a->col_offset : 0);
        if (bottom < top)
            std::swap(top, bottom);
        if (right < left)
            std::swap(left, right);
        // Done after the corners are put in order, so the larger row and column are the ones
        // reduced. Rows 3 to 5 and columns 10 to 20 then clear rows 3 to 4 and columns 10 to 19.
        if (exclusive_end) {
            right -= 1;
            bottom -= 1;
        }
        const bool one_row = top == bottom;
        const bool data_only = (bits & 2) && !(bits & 1);
        const bool row_pass = a && (a->flags & act_row_pass);
        // Option 1 applies to a single row, either when bits is exactly 2, or when no bits are
        // given and a row pass is on. Several rows, or bit 1 being set, give -1.
        const int option = one_row && (data_only || (bits == 0 && row_pass)) ? 1 : -1;
        clear_window_area_real(w, window_row(w, top), window_column(w, left), bottom - top + 1, right - left + 1,
                               option, 0, 0);
    }
    if (refresh)
        refresh_window(w);
}

namespace {

// The text an added entry shows: its title in the prompts phase, else a
// named field's value, its text, or its display trigger's output. kind and
// numeric describe the value; false when the entry shows nothing.
bool custom_entry_text(const custom_screen* group, const custom_entry& e, int phase, std::string& text, char& kind,
                       bool& numeric)
{
    kind = 'A';
    numeric = false;
    uint16_t picture_type = 0, picture_width = 0;
    // The picture also yields the type it stands for, against which the value is checked below.
    const std::string picture = e.has_picture ? expanded_picture(e.picture, picture_type, picture_width) : "";
    if (phase == 1 && e.has_title) {
        text = e.title;
    } else if (const named_field nf = e.name.empty() ? named_field{} : find_field_by_name(e.name); nf.field) {
        const uint8_t* f = code_at(nf.field, op_field::size);
        kind = char(f[op_field::type_letter]);
        numeric = is_numeric_type(u16_at(f, op_field::type_word));
        // A picture is used only when it and the field are both numeric or both text; otherwise
        // the field is shown in its own format.
        const bool fits = !picture.empty() && bool(picture_type & tw_numeric) == numeric;
        named_field_text(nf, fits ? picture : std::string(), picture_type, text);
        // The same limit as for the output of a display trigger below.
        if (!numeric && text.size() > 511)
            text.resize(511);
    } else if (e.has_text) {
        text = e.text;
    } else if ((e.flags & custom_flag::display) && e.tag) {
        char buffer[512] = {};
        // Blanking does not run the trigger, which could have effects of its own, so its text
        // stays empty. The marking phase, -2, does run it, because the length of the text gives
        // the columns to mark.
        if (phase != -1)
            run_trigger(group, custom_flag::display, "", "", e.tag, buffer, 511);
        text = buffer;
        if (!picture.empty() && (picture_type & tw_numeric)) {
            char formatted[300];
            // Output that does not start with a number is shown as 0, as strtod gives it.
            const int n = format_picture(formatted, std::strtod(text.c_str(), nullptr), picture_type, picture, 'N');
            text.assign(formatted, size_t(std::clamp(n, 0, 299)));
            numeric = true;
            kind = 'N';
        }
    } else {
        return false;
    }
    // Blanks of the same length overwrite what the value pass printed.
    if (phase == -1)
        text.assign(text.size(), ' ');
    return true;
}

}  // namespace

// Shows the entries that customisation adds to the screen, after the compiled ones. Phase 0 shows
// values, 1 shows titles and boxes, -1 overwrites the values with blanks, and -2 marks their
// columns for a new scroll region.
void apply_custom_display(int phase)
{
    activation* a = current();
    const custom_screen* group = a && a->custom_group ? static_cast<const custom_screen*>(a->custom_group) : nullptr;
    win_rec* w = unit_window();
    if (!group || !w)
        return;
    const uint32_t unit = a->unit;
    for (const auto& entry : group->entries) {
        const custom_entry& e = *entry;
        // Entries that merely change a compiled field or item are applied where that field or item
        // is shown, not here.
        if (!(e.flags & custom_flag::add) || (e.flags & custom_flag::suppress))
            continue;
        if (e.kind == custom_kind::box) {
            // A box needs both corners, so one with any coordinate of 0 or less is not drawn. The
            // original place is one corner and the entry's place the other.
            if (phase == 1 && !no_output() && e.orig_row > 0 && e.orig_column > 0 && e.row > 0 && e.column > 0)
                draw_text_area(w, e.has_title ? e.title : e.text, e.orig_row + a->row_offset, e.row + a->row_offset,
                               e.orig_column + a->col_offset, e.column + a->col_offset, 0, 0, 0, true);
            continue;
        }
        if ((e.kind != custom_kind::accept && e.kind != custom_kind::display) || e.row <= 0 || e.column <= 0)
            continue;
        const bool prompt = e.attributes & D::attr_prompt;
        // An entry can take part in both kinds of phase: one with a title that is not itself a
        // prompt shows the title in phase 1 and its value in phase 0.
        if (phase <= 0 ? prompt : !(prompt || e.has_title))
            continue;
        std::string text;
        char kind;
        bool numeric;
        if (!custom_entry_text(group, e, phase, text, kind, numeric))
            continue;
        // The place: values are row-relative in a review area.
        uint32_t attributes = uint16_t(e.attributes);
        double row = e.row + a->row_offset;
        if (phase <= 0) {
            attributes |= D::attr_row_relative;
            // In a screen with a region the value goes to the row being shown, while the title
            // keeps the fixed row above.
            if (has_region(unit))
                row = map_scroll_row(unit, uint32_t(e.row));
        }
        const double column = e.column + a->col_offset;
        const bool in_region = has_region(unit) && in_scroll_region(row);
        const double wrow = window_row(w, row), wcol = window_column(w, column);
        // At least one column, so an entry with an empty text still has a width.
        const int width = std::max<int>(1, int(text.size()));
        if (phase == -2) {
            if (in_region)
                mark_column_span(int(wcol), width);
            continue;
        }
        uint32_t flags = value_alignment(map_display_attrs(attributes, true, in_region), numeric, kind, attributes);
        if (numeric && kind == 'D')
            flags |= 0x200000;
        const bool grid_cell = is_data_grid(unit) && in_region;
        if (no_output()) {
            // The kind is passed with headings only; values give 0 there.
            if (grid_cell)
                write_grid_cell(int(wcol), text, phase == 1 ? (numeric ? 'N' : kind) : 0, flags & 0x20000, nullptr);
            continue;
        }
        if (grid_cell && phase == 1) {
            // The type word only has to tell numbers from texts here: 0x4000 for a number, and for
            // a text its length.
            show_grid_column(unit, 0, text, column, width, kind, numeric ? uint16_t(0x4000) : uint16_t(width), flags,
                             e.help_line);
        } else if (grid_cell) {
            const int32_t grid = int32_t(u16_at(unit_rec(unit), proc_header::unit_number)) + 1;
            if (screen_obj* col = find_grid_column(w, grid, int(wcol)))
                gui_change_obj(col, 0, 0, screen_of(a)->scroll_row + 1, col->real_column, e.foreground ? e.foreground : 0x4000,
                               e.background ? e.background : 0x4000, text.c_str());
        } else if (wrow >= 0 && wcol >= 0 && (wrow < w->lines || (w->flags & win_flag::full_screen))) {
            print_text_real(w, flags, wrow, wcol, text.c_str(), width, e.scale > 0 ? e.scale : 0, e.foreground,
                            e.background);
        }
    }
}

// Makes the object that holds the review rows: a data grid, or a scroll region with the columns of
// its values marked. Returns null when the screen has no region, output is suppressed or there is
// no window. An earlier region object is not looked for.
screen_obj* create_scroll_region()
{
    activation* a = current();
    if (!a)
        return nullptr;
    const uint32_t unit = a->unit;
    const uint8_t* u = unit_rec(unit);
    if (!has_region(unit) || no_output())
        return nullptr;
    win_rec* w = unit_window();
    if (!w)
        return nullptr;
    const uint16_t options = u16_at(u, proc_header::screen_flags);
    const int rows = u16_at(u, proc_header::review_rows), lines = review_row_lines(unit);
    const bool grid = options & proc_header::screen_data_grid;
    // On a grid, 0x400000 asks display_prompt_chain to load the stored layout once its columns
    // exist.
    uint32_t flags = grid ? 0x400000 : 0x0002;
    if (options & 0x0020)
        flags |= 0x0008;
    uint16_t fg = 0, bg = 0;
    review_colours(unit, fg, bg);
    const double row = u16_at(u, proc_header::review_first_row) + a->row_offset - w->row - 1;
    // A grid gets one line more than its rows, for the headings, and a scroll region as many lines
    // as its rows need: 10 rows of 2 lines make a grid of 11 or a region of 20.
    screen_obj* o = new_screen_obj_real(grid ? obj_type::data_grid : obj_type::scroll_region, w,
                                        uint32_t(u16_at(u, proc_header::unit_number)) + 1, flags,
                                        grid ? rows + 1 : rows * lines, w->width, row, 0, 0, fg, bg);
    if (!o)
        return nullptr;
    if (!grid && !(options & 0x0040)) {
        // The marks are collected in one shared set, so they must be cleared before the walk and
        // saved into this object before anything else marks columns.
        clear_column_marks();
        clear_screen_items(unit, -1);
        save_column_marks(o);
    }
    show_screen_obj(o, nullptr, 0);
    return o;
}

namespace {

// The review rows move by one row: up from the top (or the current row),
// the first dropped and the last freed; or down from the top, the last
// dropped and the top freed.
void scroll_region(uint32_t unit, bool up, bool from_current)
{
    activation* a = current();
    screen_obj* region = region_object(unit);
    // A screen whose region has not been made has nothing to move, and the call does nothing.
    if (!region || no_output())
        return;
    const screen_act* s = screen_of(a);
    const uint8_t* u = unit_rec(unit);
    const int rows = u16_at(u, proc_header::review_rows), lines = review_row_lines(unit);
    if (region->type == obj_type::data_grid) {
        // Grid rows count from 1, below the headings. Moving up from the top starts at row 1, the
        // other moves at the current row.
        gui_shift_grid_rows(region, up && !from_current ? 1 : s->scroll_row + 1, rows, up ? 1 : 0);
    } else {
        ack_message();
        win_rec* w = unit_window();
        // Window lines count in review rows of several lines: with the region at row 5, 2 lines a
        // row and current row 3, moving up starts at 5 + 3 * 2 = 11. With 10 rows the last line is
        // 5 + 20 - 1 = 24.
        const int first = region->row + (up && from_current ? s->scroll_row * lines : 0);
        // Each call moves the lines by one, so it is repeated until a whole review row has moved.
        for (int i = 0; i < lines; ++i)
            scroll_window_lines(w, first, region->row + rows * lines - 1, up ? 1 : 0);
    }
    refresh_window(unit_window());
}

}  // namespace

void scroll_region_up(uint32_t unit, bool from_current) { scroll_region(unit, true, from_current); }
void scroll_region_down(uint32_t unit) { scroll_region(unit, false, false); }

// Carries out DISPLAY, CLEAR, REFRESH and BOX statements. The op itself is returned in each case,
// so execution goes on after it.
uint32_t run_display_op(uint32_t op)
{
    activation* a = current();
    const uint8_t* o = op_at(op);
    const unsigned c = o[op_record::opcode];
    const bool refresh = refresh_after(op);
    switch (c) {
    case op_display_item: display_item(a ? a->unit : 0, u24_at(o, op_args::one_record::record), refresh, false); break;
    case op_clear: {
        const uint32_t first = u24_at(o, op_args::clear::first);
        // Without an area CLEAR blanks the screen's values; with one it clears the window area.
        if (!first)
            clear_screen_items(a ? a->unit : 0, refresh ? 1 : 0);
        else
            clear_area(first, u24_at(o, op_args::clear::second), o[op_args::clear::flags] & 3,
                       o[op_args::clear::flags] & 4, refresh);
        break;
    }
    case op_refresh: {
        // REFRESH needs a running screen that is in a mode, and is passed over otherwise.
        if (!a || !has_screen_modes(a) || !current_mode(a))
            break;
        const uint32_t accept = u24_at(o, op_args::refresh::accept);
        const uint16_t kind = u16_at(o, op_args::refresh::mode);
        if (accept) {
            acc_field acc;
            get_acc(accept, acc, true);
            // The field of a radio button belongs to the whole group, so all its buttons are shown
            // again.
            if (acc.is_radio())
                redisplay_field_group(acc);
            else
                display_field(acc, true, 0, show_value, true);
        } else if (kind == 1) {
            // Done before the chain runs, so that the fields are shown from the current row. With
            // a region the rows come from the review instead.
            if (a->select && !has_region(a->unit))
                resync_current_row(a);
            display_screen(a->unit, u24_at(unit_rec(a->unit), proc_header::detail_chain));
        } else if (kind == 2) {
            refresh_screen(a->unit, false);
        } else if (kind == 3) {
            // Only flags are set here; the rows are read again later, when the screen runs its
            // select.
            mark_review_reread(a);
        } else {
            refresh_screen(a->unit, true);
        }
        break;
    }
    case op_box: {
        if (no_output())
            break;
        const uint8_t* box = code_at(u24_at(o, op_args::box::record), box_record::size);
        const double dr = a ? a->row_offset : 0, dc = a ? a->col_offset : 0;
        const uint32_t r1 = u24_at(box, box_record::row1);
        const uint32_t flags = o[op_args::box::flags];
        // A box without a first row passes 0 as it is; adding the offset would turn it into a real
        // row. The background colour is evaluated only when flag 0x0008 is set.
        display_text_area(unit_window(), u24_at(box, box_record::title), r1 ? get_real_operand(r1) + dr : 0,
                          get_real_operand(u24_at(box, box_record::row2)) + dr,
                          get_real_operand(u24_at(box, box_record::column1)) + dc,
                          get_real_operand(u24_at(box, box_record::column2)) + dc, flags,
                          uint16_t(get_int_operand(u24_at(box, box_record::colour_fg), 0)),
                          uint16_t((flags & 0x0008) ? get_int_operand(u24_at(box, box_record::colour_bg), 0) : 0),
                          false);
        break;
    }
    default: break;
    }
    return op;
}

}  // namespace quo

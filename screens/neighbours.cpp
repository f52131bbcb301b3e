// The simple forms of the display and field entry that the drivers call
// (screens/neighbours.h).
#include "screens/neighbours.h"

#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "base/pictures.h"
#include "base/login.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/menus.h"
#include "base/textwin/windows.h"
#include "base/values/stack.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/operands.h"
#include "screens/display_items.h"
#include "screens/screen_state.h"

#include <algorithm>

namespace quo {

namespace {

win_rec* unit_window()
{
    activation* a = rs().current_activation;
    return a ? static_cast<win_rec*>(a->window) : nullptr;
}

bool is_accept_op(unsigned code) { return code == op_accept || code == op_check_box || code == op_radio_button; }

uint32_t next_of(uint32_t op) { return u24_at(op_at(op), op_record::next); }

// The label a button shows. In a SCREEN unit no accelerator is marked:
// "&&" shows one '&' and a single '&' nothing. Elsewhere the first '&'
// before a visible character marks it; a label without one gets it before
// its first non-blank character, upper-cased.
std::string button_label(const std::string& text, bool screen_unit)
{
    std::string out;
    if (screen_unit) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '&') {
                if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
                continue;
            }
            out += text[i];
        }
        return out;
    }
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] == '&') {
            ++i;
            continue;
        }
        if (text[i] == '&' && uint8_t(text[i + 1]) > ' ') return text;
    }
    out = text;
    const size_t first = out.find_first_not_of(' ');
    if (first != std::string::npos) {
        if (out[first] >= 'a' && out[first] <= 'z') out[first] = char(out[first] - 'a' + 'A');
        out.insert(first, 1, '&');
    }
    return out;
}

}  // namespace

bool condition_true(uint32_t chain)
{
    if (!chain) return true;
    empty_stack();
    execute_ops(chain);
    const bool holds = stack().top >= 0 && stack().values[stack().top].number != 0.0;
    empty_stack();
    return holds;
}

std::string option_label(uint32_t block, bool padded)
{
    const screen_act* st = find_screen_of(rs().current_activation);
    const int width = padded && st && st->option_width > 0 ? st->option_width : 0;
    return get_text_operand(u24_at(code_at(block, option_block::size), option_block::text), width);
}

void show_menu_option(uint32_t unit, uint32_t block, int state, bool disabled)
{
    activation* a = rs().current_activation;
    const uint8_t* o = code_at(block, option_block::size);
    const double row = get_real_operand(u24_at(o, option_block::row)) + (a ? a->row_offset : 0);
    const double column = get_real_operand(u24_at(o, option_block::column)) + (a ? a->col_offset : 0);
    const std::string label = option_label(block, false);
    if (disabled && label.find_first_not_of(' ') == std::string::npos) return;
    const bool screen_unit =
        (u16_at(code_at(unit, proc_header::size), proc_header::unit_flags) & proc_header::kind_mask) ==
        proc_header::kind_screen;
    const std::string help = u24_at(o, option_block::help) ? get_text_operand(u24_at(o, option_block::help), 0) : "";
    const screen_act* st = find_screen_of(a);
    show_option_button(unit_window(), row, column, st && st->option_width > 0 ? st->option_width : 0, label,
                       disabled ? 99 : state, 1, block, 0, 0, 0, help, screen_unit);
}

void display_menu_options(uint32_t unit)
{
    win_rec* w = unit_window();
    activation* a = rs().current_activation;
    if (!w || (a && (a->flags & act_output_suppressed))) return;
    uint32_t mask = 0;
    for (uint32_t op = u24_at(code_at(unit, proc_header::size), proc_header::detail_chain); op; op = next_of(op)) {
        if (opcode_at(op) != op_option) continue;
        const uint32_t block = u24_at(op_at(op), op_args::option::block);
        const uint8_t* o = code_at(block, option_block::size);
        const uint16_t styles = (o[option_block::flags] & option_block::flag_styles) ? u16_at(o, option_block::styles) : 0;
        if (styles & option_block::style_hot_key) {
            const int n = get_int_operand(u24_at(o, option_block::hot_key), 0);
            if (n >= 1 && n <= 24) mask |= 1u << (n - 1);
        }
        if (styles & option_block::style_hidden) continue;
        const bool allowed = login().security_level >= int(u16_at(o, option_block::security)) &&
                             condition_true(u24_at(o, option_block::when));
        show_menu_option(unit, block, 0, !allowed);
    }
    if (mask && !(w->flags & 0x400000)) {
        set_fkey_mask(w, mask);
        w->flags |= 0x400000;
    }
}

screen_obj* show_option_button(win_rec* window, double row, double column, double width, const std::string& text,
                               int state, int kind, uint32_t id, int style, uint16_t foreground, uint16_t background,
                               const std::string& help, bool screen_unit)
{
    (void)style;
    if (!window) return nullptr;
    activation* a = rs().current_activation;
    if (a && (a->flags & act_output_suppressed)) return nullptr;
    uint32_t flags = 0;
    if (state == 99) flags |= 0x1000000;
    if (state == 1) flags |= 0x1000;
    if (state == -1) flags |= 0x1800;
    if (screen_unit) flags |= (kind == 2 ? 0x14000 : 0xC000) | 0x100000;
    const std::string label = button_label(text, screen_unit);
    const double shown = width > 0 ? width : double(label_width(label.c_str()));
    screen_obj* o = find_screen_obj(window, obj_type::button, id, -1, -1);
    if (!o) {
        o = new_screen_obj_real(obj_type::button, window, id, flags, 1, shown, row - 1, column - 1, 0, foreground,
                                background);
        if (!o) return nullptr;
        if (!help.empty()) set_obj_help_text(o, help.c_str(), 1);
        return show_screen_obj(o, label.c_str(), 0);
    }
    change_screen_obj(o, 2, 0x1001800, -1, -1, nullptr);
    return change_obj_colours(o, 1, flags, int(row - 1), int(column - 1), foreground, background, label.c_str());
}

int display_screen(uint32_t unit, uint32_t chain)
{
    for (uint32_t off = chain; off;) {
        const int32_t r = execute_ops(off);
        if (r <= 0) return 0;
        const unsigned code = opcode_at(uint32_t(r));
        if (code == op_break || code == op_continue || code == op_exit) return int(code);
        if (is_accept_op(code)) show_accept_field(unit, uint32_t(r));
        const uint32_t error_end = code == op_accept ? u24_at(op_at(uint32_t(r)), op_args::accept::error_end) : 0;
        off = next_of(error_end ? error_end : uint32_t(r));
    }
    return 0;
}

void create_scroll_region(uint32_t unit)
{
    win_rec* w = unit_window();
    const uint8_t* u = code_at(unit, proc_header::size);
    const uint16_t options = u16_at(u, proc_header::screen_flags);
    if (!w || !(options & proc_header::screen_review)) return;
    const int type = (options & proc_header::screen_data_grid) ? obj_type::data_grid : obj_type::scroll_region;
    if (find_screen_obj(w, type, unit + 1, -1, -1)) return;
    activation* a = rs().current_activation;
    const int lines = std::max<int>(1, u16_at(u, proc_header::review_lines));
    const int rows = u16_at(u, proc_header::review_rows);
    const int first = std::max<int>(1, u16_at(u, proc_header::review_first_row)) + (a ? a->row_offset : 0);
    if (screen_obj* o = new_screen_obj(type, w, unit + 1, 0, rows * lines, w->width, first - 1, 0))
        show_screen_obj(o, nullptr, 0);
}

double item_row(uint32_t unit, uint32_t operand)
{
    activation* a = rs().current_activation;
    double row = get_real_operand(operand);
    const uint8_t* u = code_at(unit, proc_header::size);
    const screen_act* st = find_screen_of(a);
    if (a && st && (a->flags & act_row_pass) && (u16_at(u, proc_header::screen_flags) & proc_header::screen_review)) {
        const int first = u16_at(u, proc_header::review_first_row);
        const int lines = std::max<int>(1, u16_at(u, proc_header::review_lines));
        const int rows = u16_at(u, proc_header::review_rows);
        if (row >= first && row < first + lines * rows) {
            if (row >= first + lines) row = first;
            row += lines * std::max<int>(0, st->scroll_row);
        }
    }
    return row + (a ? a->row_offset : 0);
}

void clear_screen_items(uint32_t unit)
{
    (void)unit;
    win_rec* w = unit_window();
    if (!w) return;
    for (screen_obj* o = w->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::edit_field) change_screen_obj(o, 0, 0, -1, -1, "");
}

void display_prompt_chain(uint32_t, uint32_t) {}

void scroll_region_up(uint32_t, int) {}

int64_t enter_fields(uint32_t unit, uint32_t op, int entry_mode, bool* changed, bool, bool)
{
    if (changed) *changed = false;
    if (engine().enter_fields) {
        const int64_t r = engine().enter_fields(unit, op, entry_mode);
        if (changed && r >= 0) *changed = true;
        return r;
    }
    // Each field of the run of accept ops in turn; Escape leaves.
    for (;;) {
        const uint32_t error_end = opcode_at(op) == op_accept ? u24_at(op_at(op), op_args::accept::error_end) : 0;
        const int r = opcode_at(op) == op_accept ? enter_one_field(unit, op) : 0;
        if (r == key::home || r == key::page_up) return -1;
        if (r > 0 && changed) *changed = true;
        const uint32_t next = next_of(error_end ? error_end : op);
        if (!next) return 0;
        const int32_t at = execute_ops(next);
        if (at <= 0) return at;
        if (!is_accept_op(opcode_at(uint32_t(at)))) return at;
        op = uint32_t(at);
    }
}

int enter_one_field(uint32_t unit, uint32_t op)
{
    win_rec* w = unit_window();
    activation* a = rs().current_activation;
    if (!w || opcode_at(op) != op_accept) return key::home;
    const uint32_t block = u24_at(op_at(op), op_args::accept::block);
    const uint8_t* b = code_at(block, accept_block::min_size);
    const uint32_t field = u24_at(b, accept_block::field);
    if (!field) return 0;
    show_accept_field(unit, op);
    const uint8_t* f = code_at(field, op_field::size);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const char kind = char(f[op_field::type_letter]);
    const double row = item_row(unit, u24_at(b, accept_block::row));
    const double column = get_real_operand(u24_at(b, accept_block::column)) + (a ? a->col_offset : 0);
    screen_obj* shown = find_screen_obj_real(w, obj_type::edit_field, block, row - 1, column - 1, 0, 0, 0);
    const int width = shown ? shown->width : 10;
    char text[256] = {};
    if (shown) get_obj_text(shown, text, sizeof text - 1);
    const int length = is_numeric_type(tw) ? std::max(width, 20) : std::min<int>(tw, 255);
    const int r = accept_text_real(w, 0, row - 1, column - 1, text, length, 0, 1, width, 0, 0, 0);
    if (r > 0) {
        store_text_value(std::string(text, size_t(r)), field_address(field, 0, 0), tw, uint8_t(kind));
        join_field(field, 0);
    }
    if (r >= 0) show_accept_field(unit, op);
    return r;
}

void show_accept_field(uint32_t unit, uint32_t op)
{
    (void)unit;
    if (opcode_at(op) != op_accept) return;
    win_rec* w = unit_window();
    activation* a = rs().current_activation;
    if (!w || (a && (a->flags & act_output_suppressed))) return;
    const uint32_t block = u24_at(op_at(op), op_args::accept::block);
    const uint8_t* b = code_at(block, accept_block::min_size);
    const uint32_t field = u24_at(b, accept_block::field);
    if (!field) return;
    const uint8_t* f = code_at(field, op_field::size);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const char kind = char(f[op_field::type_letter]);
    const uint8_t* place = field_address(field, 0, 0);
    char text[512];
    int n;
    if (is_numeric_type(tw)) {
        double v;
        load_field_number(place, tw, &v);
        n = format_value(text, v, tw, kind);
    } else {
        n = std::min<int>(tw, 511);
        std::memcpy(text, place, size_t(n));
    }
    while (n > 0 && text[n - 1] == ' ') --n;
    text[n] = 0;
    const int width = std::max<int>(1, u16_at(b, accept_block::width) ? u16_at(b, accept_block::width)
                                                                      : (is_numeric_type(tw) ? n : tw));
    const double row = item_row(unit, u24_at(b, accept_block::row));
    const double column = get_real_operand(u24_at(b, accept_block::column)) + (a ? a->col_offset : 0);
    // One object per field and row.
    screen_obj* o = find_screen_obj_real(w, obj_type::edit_field, block, row - 1, column - 1, 0, 0, 0);
    if (o && (o->real_row != row - 1 || o->real_column != column - 1)) o = nullptr;
    if (!o) o = new_screen_obj_real(obj_type::edit_field, w, block, 0, 1, width, row - 1, column - 1, 0, 0, 0);
    if (o) show_screen_obj(o, text, 0);
}

int64_t run_unit_confirm(uint32_t unit, uint32_t confirm_op, int, uint32_t, uint32_t)
{
    if (engine().run_confirm) return engine().run_confirm(unit, confirm_op);
    return next_of(confirm_op);
}

bool keep_entry_on_cancel() { return false; }

uint32_t resolve_pending_move(uint32_t) { return 0; }

}  // namespace quo

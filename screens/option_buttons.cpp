/*
 * Puts a running unit's option buttons and pictures on its window, and builds and shows its
 * message texts. display_menu_option reads an option's block into an option_button, and
 * show_option_button turns that into a screen object or changes the one that already has the same
 * id. display_menu_options does this for a whole DETAIL chain, after settling a common label width
 * that it keeps in the activation. Message texts are evaluated part by part on the engine's stack,
 * which is emptied around each part, so a caller must not leave values there that it still needs.
 */
#include "screens/option_buttons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/pictures.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "base/values/stack.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/loader.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/display_items.h"
#include "screens/field_custom.h"
#include "screens/field_entry.h"
#include "screens/screen_display.h"
#include "screens/screen_operands.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

using O = option_block;
using M = message_part;

activation* current() { return rs().current_activation; }
// Without a current activation this is false, so callers still have to check the activation or the
// window themselves.
bool no_output()
{
    const activation* a = current();
    return a && (a->flags & act_output_suppressed);
}
const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }
uint32_t next_of(uint32_t op) { return op ? u24_at(op_at(op), op_record::next) : 0; }

std::string trimmed(std::string s)
{
    // Trailing blanks and control characters go, leading blanks stay. The cast keeps bytes from
    // 0x80 up, which would be negative, and so less than a blank, where char is signed.
    while (!s.empty() && (s.back() == ' ' || uint8_t(s.back()) < ' '))
        s.pop_back();
    return s;
}

// A button label: in a SCREEN unit every single '&' goes and "&&" becomes
// '&'; elsewhere a label without an accelerator gets one before its first
// visible character, upper-cased.
std::string button_label(const std::string& text, bool screen_unit)
{
    std::string out;
    // "Save && exit" becomes "Save & exit" and "&Save" becomes "Save". A text of 256 or more
    // characters is returned with its '&' characters untouched.
    if (screen_unit) {
        if (text.size() >= 256)
            return text;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '&') {
                if (i + 1 < text.size() && text[i + 1] == '&') {
                    out += '&';
                    ++i;
                }
                continue;
            }
            out += text[i];
        }
        return out;
    }
    // An '&' counts as an accelerator only when something other than a blank follows, so "A & B"
    // and a closing '&' do not count. A label that has one is returned unchanged.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&' && text[i + 1] != ' ')
            return text;
    // The '&' put in below makes the label one longer, so a text of 255 characters or more is left
    // alone.
    if (text.size() >= 255)
        return text;
    out = text;
    // "  save" becomes "  &Save"; a label of blanks only has no place for an accelerator and stays
    // as it is.
    const size_t p = out.find_first_not_of(' ');
    if (p != std::string::npos) {
        if (out[p] >= 'a' && out[p] <= 'z')
            out[p] = char(out[p] - 'a' + 'A');
        out.insert(p, 1, '&');
    }
    return out;
}

// Whether an option is greyed: the operator's level, its WHEN, the
// customisation.
bool option_disabled(uint32_t block)
{
    const uint8_t* b = code_at(block, O::size);
    // Either reason is enough to grey the option: a login level below the option's, or a WHEN that
    // is false. A level equal to the option's passes.
    return login().security_level < u16_at(b, O::security) || !test_condition(u24_at(b, O::when));
}

}  // namespace

screen_obj* show_option_button(const option_button& b)
{
    // Row and column come in as screen positions counted from 1. The result is null when there is
    // no window, output is suppressed or no object could be made, so callers have to test it.
    win_rec* w = unit_window();
    if (!w || no_output())
        return nullptr;
    // Mark -1 sets the bit of mark 1 and one more (0x1800 against 0x1000), so a pressed button
    // also counts as current. The update of an existing button below relies on these bits.
    uint32_t flags = 0;
    if (b.mark == 99)
        flags |= obj_flag::disabled;
    else if (b.mark == 1)
        flags |= 0x1000;
    else if (b.mark == -1)
        flags |= 0x1800;
    if (b.mode_button)
        flags |= b.kind == 2 ? 0x14000 : 0xC000;
    else if (b.width < 0 || b.screen_unit)
        flags |= 0xC000;
    if (b.screen_unit)
        flags |= 0x100000;
    if (b.styles & 0x20)
        flags |= 0x40;
    if (b.styles & 0x40)
        flags |= 0x80;
    if (b.styles & 0x80)
        flags |= 0x200;
    // Leading blanks go before the width is measured, so they neither widen the button nor shift
    // its text.
    std::string label = b.label;
    const size_t first = label.find_first_not_of(' ');
    label.erase(0, first == std::string::npos ? label.size() : first);
    // A width of 0 means as wide as the visible label. A negative width has the same size as the
    // positive one; its sign only chose flags above.
    double width = b.width != 0 ? std::fabs(b.width) : double(visible_text_length(label));
    const screen_act* s = screen_of(current());
    // The common option width caps measured labels only: with an option width of 10 a label of 14
    // gets 10, while a width given by the caller stands.
    if (b.width == 0 && s && s->option_width > 0)
        width = std::min(width, double(s->option_width));
    width = std::max(width, 1.0);
    // From screen positions counted from 1 to window positions counted from 0: row 5 in a window
    // whose row is 2 becomes 5 - 2 - 1 = 2.
    const double row = b.row - w->row - 1, column = b.column - w->column - 1;
    screen_obj* o = find_screen_obj(w, obj_type::button, b.id, -1, -1);
    if (o) {
        // Only the greyed, current and pressed bits of an existing button are brought up to date.
        // Going from pressed to current clears 0x0800 and sets 0x1000. Bits no longer wanted must
        // be cleared separately, since the colour call only adds bits. Size, picture and help text
        // stay as they were when the button was made.
        const uint32_t look = obj_flag::disabled | 0x1800;
        const uint32_t set = flags & look, clear = (o->flags & look) & ~flags;
        if (clear)
            change_screen_obj(o, 2, clear, -1, -1, nullptr);
        change_obj_colours(o, 1, set, row, column, b.fg, b.bg, label.c_str());
        return o;
    }
    o = new_screen_obj_real(obj_type::button, w, b.id, flags, b.lines, width, row, column, b.percent, b.fg, b.bg);
    if (!o)
        return nullptr;
    if (b.picture_number > 0) {
        o->pictures = new button_pictures;
        o->pictures->value = int16_t(b.picture_number);
    }
    // The index is held in one byte, hence the limit of 255.
    o->picture_index = uint8_t(std::min(b.style_character, 255));
    show_screen_obj(o, label.c_str(), 0);
    if (!b.help.empty())
        set_obj_help_text(o, b.help.c_str(), 1);
    return o;
}

std::string find_option_picture(uint32_t file_name)
{
    // At most 259 characters of the name are used. A blank name is not searched for and comes back
    // empty.
    std::string name = trimmed(eval_text(file_name, 260).substr(0, 259));
    std::string found;
    if (!name.empty() && search_quopath(found, name, 0) >= 0 && !found.empty())
        return found;
    return name;
}

// Needs a current activation. width_sign is the activation's option width or just a sign: 0 asks
// for the label without padding, a negative value marks the button's width as negative, and other
// values leave both alone.
void display_menu_option(uint32_t block, bool disabled, int width_sign, const std::string& help, int state)
{
    activation* a = current();
    if (!a)
        return;
    const uint8_t* b = code_at(block, O::size);
    const uint8_t flags = b[O::flags];
    // The styles word is read only when the block's flags say it is there; otherwise no style
    // applies.
    const uint16_t styles = (flags & O::flag_styles) ? u16_at(b, O::styles) : 0;
    double row = 0, column = 0;
    option_position(block, row, column);
    option_button button;
    button.row = row + a->row_offset;
    button.column = column + a->col_offset;
    button.id = block;
    button.help = help;
    button.styles = styles;
    button.mark = disabled ? 99 : state;
    // The kind comes from the activation's unit, not from the option, and decides how '&' is
    // treated in the label.
    button.screen_unit = (u16_at(unit_rec(a->unit), proc_header::unit_flags) & proc_header::kind_mask) ==
                         proc_header::kind_screen;
    // The TO corner is included in the button, so rows 3 to 5 give 5 - 3 + 1 = 3 lines; with
    // style_absolute the plain difference, 2, is used. A corner above or left of the start still
    // gives a size of 1.
    if (flags & O::flag_to) {
        const double r2 = get_real_operand(u24_at(b, O::to_row)) + a->row_offset;
        const double c2 = get_real_operand(u24_at(b, O::to_column)) + a->col_offset;
        const double extra = (styles & O::style_absolute) ? 0 : 1;
        button.lines = std::max(1.0, r2 - button.row + extra);
        button.width = std::max(1.0, c2 - button.column + extra);
    }
    // A literal scale is stored in the block itself and goes before the operand chain.
    if (flags & O::flag_literal_scale)
        button.percent = u16_at(b, O::scale_value);
    else if (flags & O::flag_sizes)
        button.percent = get_int_operand(u24_at(b, O::scale), 0);
    if (flags & O::flag_sizes)
        button.picture_number = get_int_operand(u24_at(b, O::text_position), 0);
    if (flags & O::flag_bitmap) {
        // A picture button: its pictures found along QUOPATH.
        win_rec* w = unit_window();
        const std::string first = find_option_picture(u24_at(b, O::bitmap));
        screen_obj* o = find_screen_obj(w, obj_type::button, block, -1, -1);
        // The file name is evaluated anew at each display. When it differs from the one the button
        // was made with, the object is freed and made again, because the branch for an existing
        // button never reloads pictures.
        if (o && (!o->pictures || o->pictures->file_name != first)) {
            free_screen_obj(o, 0);
            o = nullptr;
        }
        if (!o) {
            // A picture button has no label to measure, so without a TO corner it starts one
            // column wide.
            button.width = button.width ? button.width : 1;
            o = show_option_button(button);
            if (o) {
                // show_option_button has already made the set when the option has a picture
                // number, so it is made here only when still absent.
                if (!o->pictures)
                    o->pictures = new button_pictures;
                // Kept for the comparison at the next display.
                o->pictures->file_name = first;
                // The order is the index order of the object's pictures: plain, pushed, focus,
                // greyed, hover. The hover operand is read only under its style bit, and a 0 entry
                // leaves its picture unset.
                const uint32_t files[5] = {u24_at(b, O::bitmap), u24_at(b, O::bitmap_pushed), u24_at(b, O::bitmap_focus),
                                           u24_at(b, O::bitmap_greyed),
                                           (styles & O::style_bitmap_hover) ? u24_at(b, O::bitmap_hover) : 0};
                for (int i = 0; i < 5; ++i)
                    if (files[i])
                        o->pictures->pictures[i] = open_picture(find_option_picture(files[i]).c_str());
            }
        } else {
            change_screen_obj(o, disabled ? 0 : 2, obj_flag::disabled, -1, -1, nullptr);
        }
        return;
    }
    const std::string text = get_option_text(block, nullptr, width_sign == 0);
    if (disabled && trimmed(text).empty())
        return;
    button.label = button_label(text, button.screen_unit);
    // The sign reaches show_option_button as a marker that selects its flags, while the size is
    // taken from the absolute value. Without a TO corner the width becomes -1, so the label is not
    // measured.
    if (width_sign < 0)
        button.width = -std::max(1.0, std::fabs(button.width));
    // The colours are stored in the slots that a picture button uses for its file names. They can
    // be read as colours here only because the picture branch has already returned.
    if (flags & O::flag_colours) {
        button.fg = uint16_t(get_int_operand(u24_at(b, O::bitmap), 0));
        button.bg = uint16_t(get_int_operand(u24_at(b, O::bitmap_pushed), 0));
    }
    if (flags & O::flag_icon)
        button.style_character = std::min(get_int_operand(u24_at(b, O::icon), 0), 255);
    show_option_button(button);
}

void display_menu_options(uint32_t unit)
{
    activation* a = current();
    if (!a || no_output())
        return;
    screen_act* s = screen_of(a);
    win_rec* w = unit_window();
    const uint8_t* u = unit_rec(unit);
    const uint16_t unit_flags = u16_at(u, proc_header::unit_flags);
    const bool menu = (unit_flags & proc_header::kind_mask) == proc_header::kind_menu;
    // Done once for a window: bit 0x1000 shows that it is already a menu window. A tree menu also
    // gets 0x8000, which suppresses the help texts below.
    if (menu && w && !(w->flags & 0x1000))
        set_window_flags(w, 0, (unit_flags & proc_header::unit_tree_menu) ? 0x9000 : 0x1000, -1, -1, 0);
    const uint32_t detail = u24_at(u, proc_header::detail_chain);
    // Zero means not settled yet. A button size operand gives the width, at most 80, and a
    // negative one passes through as a sign. A menu without a size takes its widest label that is
    // not hidden: labels of 4, 9 and 6 give 9. Other units without a size stay at 0, so each
    // button is measured by its own label.
    if (s->option_width == 0) {
        const uint32_t size = u24_at(u, proc_header::button_size);
        int width = size ? get_int_operand(size, -1) : 0;
        if (width != 0 || !menu) {
            width = std::min(width, 80);
        } else {
            for (uint32_t op = detail; op; op = next_of(op))
                if (opcode_at(op) == op_option) {
                    const uint32_t block = u24_at(op_at(op), op_args::option::block);
                    const uint16_t styles = u16_at(code_at(block, O::size), O::styles);
                    if (styles & O::style_hidden)
                        continue;
                    width = std::max(width, visible_text_length(get_option_text(block, nullptr, true)));
                }
        }
        s->option_width = int16_t(width);
    }
    uint32_t mask = 0;
    // Hot keys are collected until the window has bit 0x400000, which is set below once a mask was
    // handed over.
    const bool collect = w && !(w->flags & 0x400000);
    for (uint32_t op = detail; op; op = next_of(op)) {
        if (opcode_at(op) != op_option)
            continue;
        const uint32_t block = u24_at(op_at(op), op_args::option::block);
        const uint8_t* b = code_at(block, O::size);
        const uint16_t styles = (b[O::flags] & O::flag_styles) ? u16_at(b, O::styles) : 0;
        // This comes before the hidden test on purpose of order: a hidden option shows no button,
        // but its hot key still enters the mask. Key 3 sets bit 2, value 4; numbers outside 1 to
        // 24 have no bit.
        if (collect && (styles & O::style_hot_key)) {
            const int k = get_int_operand(u24_at(b, O::hot_key), 0);
            if (k >= 1 && k <= 24)
                mask |= 1u << (k - 1);
        }
        if (styles & O::style_hidden)
            continue;
        std::string help;
        if (!(w && (w->flags & 0x8000)) && u24_at(b, O::help))
            help = get_text_operand(u24_at(b, O::help), 0).substr(0, 199);
        // The settled width doubles as the width sign, so 0 gives unpadded labels and a negative
        // size gives negative button widths.
        display_menu_option(block, option_disabled(block), s->option_width, help);
    }
    if (collect && mask) {
        set_fkey_mask(w, mask);
        w->flags |= 0x400000;
    }
}

screen_obj* display_picture(uint32_t first, uint32_t second, uint32_t file_name, bool background, bool no_aspect,
                            bool absolute)
{
    if (no_output())
        return nullptr;
    activation* a = current();
    win_rec* w = unit_window();
    if (!w || !first)
        return nullptr;
    const uint8_t* r1 = code_at(first, area_record::size);
    const double row = get_real_operand(u24_at(r1, area_record::row)) + (a ? a->row_offset : 0);
    const double column = get_real_operand(u24_at(r1, area_record::column)) + (a ? a->col_offset : 0);
    double lines = 1, width = 1;
    // Without a second corner the picture takes one line and one column. The absolute difference
    // accepts the corners in either order for the size, but the picture always starts at the first
    // one. Rows 2 to 6 give 5 lines, or 4 when absolute.
    if (second) {
        const uint8_t* r2 = code_at(second, area_record::size);
        const double row2 = get_real_operand(u24_at(r2, area_record::row)) + (a ? a->row_offset : 0);
        const double column2 = get_real_operand(u24_at(r2, area_record::column)) + (a ? a->col_offset : 0);
        lines = std::fabs(row2 - row) + (absolute ? 0 : 1);
        width = std::fabs(column2 - column) + (absolute ? 0 : 1);
    }
    // The name goes to open_picture as evaluated; unlike an option's picture it is not looked up
    // along QUOPATH.
    const std::string name = trimmed(eval_text(file_name, 260).substr(0, 259));
    const double wrow = row - w->row - 1, wcol = column - w->column - 1;
    // An object of the same type and id already at this place is freed first, so showing a picture
    // repeatedly in one place does not pile up objects.
    if (screen_obj* old = find_screen_obj_real(w, obj_type::label, 0, wrow, wcol, 0, 0, 0))
        free_screen_obj(old, 0);
    uint32_t flags = 0;
    if (background)
        flags |= 0x0010;
    if (no_aspect)
        flags |= 0x0100;
    screen_obj* o = new_screen_obj_real(obj_type::label, w, 0, flags, lines, width, wrow, wcol, 0, 0, 0);
    if (!o)
        return nullptr;
    // A picture object holds its one use of the front end's cache itself
    // (a button's set of pictures is a button's only).
    o->picture = open_picture(name.c_str());
    show_screen_obj(o, nullptr, 0);
    update_screen();
    return o;
}

// The buffer must hold at least one byte, because the closing null is written even for an empty
// text.
void build_message_text(uint32_t first_part, char* buffer, int size)
{
    std::string text;
    for (uint32_t p = first_part; p; p = u24_at(code_at(p, M::size), M::next)) {
        const uint8_t* part = code_at(p, M::size);
        const uint32_t picture = u24_at(part, M::picture);
        empty_stack();
        void (*saved)() = stack().zero_divide_hook;
        // While the part is evaluated a division by zero goes to note_eval_error; the former hook
        // is put back right after, before the value is looked at.
        stack().zero_divide_hook = note_eval_error;
        execute_ops(u24_at(part, M::value));
        stack().zero_divide_hook = saved;
        // A chain that left no value adds nothing to the text, and the next part goes on.
        if (stack().top < 0)
            continue;
        const ops_stack_entry v = stack_entry(stack().top);
        empty_stack();
        const char kind = char(u16_at(part, M::kind) ? u16_at(part, M::kind) : 'A');
        char out[256];
        int n = 0;
        if (is_numeric_type(v.type_word)) {
            uint16_t tw = u16_at(part, M::type_word);
            std::string expanded;
            // A picture is either an expression evaluated now or a literal one. The evaluated text
            // is lower-cased and compiled, and is used only when it compiles to a numeric picture;
            // otherwise the part's own type word applies.
            if (picture & operand_expr_bit) {
                std::string replacement = trimmed(eval_text(picture & operand_value_mask, 200).substr(0, 199));
                for (char& c : replacement)
                    c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                if (compile_picture(replacement) >= 0 && (pictures().compiled.type & tw_numeric)) {
                    tw = pictures().compiled.type;
                    expanded = pictures().compiled.text;
                }
            } else if (picture) {
                expanded = expanded_literal_picture(picture);
            }
            // A number whose part has no numeric type word still needs one to be formatted, so a
            // fixed one is used.
            if (!is_numeric_type(tw))
                tw = 0x4000 | (18 << 5) | 6;
            n = expanded.empty() ? format_value(out, v.value.number, tw, kind)
                                 : format_picture(out, v.value.number, tw, expanded, kind);
        } else {
            const uint16_t tw = u16_at(part, M::type_word);
            const std::string_view value(v.value.text, std::min<size_t>(v.type_word, 199));
            // For text the type word is a length: a part with 10 is formatted to length 10, and
            // one with 0 or a numeric type uses the value's own length. Both are held to 199 so
            // that the result fits in out.
            const uint16_t length = tw && !is_numeric_type(tw) ? std::min<uint16_t>(tw, 199) : uint16_t(value.size());
            n = format_value(out, value, length, kind);
        }
        // A negative result of the formatting adds nothing.
        text.append(out, size_t(std::clamp(n, 0, 255)));
        if (int(text.size()) >= size)
            break;
    }
    if (int(text.size()) > size - 1)
        text.resize(size_t(std::max(size - 1, 0)));
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void run_message(uint32_t first_part, bool box)
{
    if (no_output())
        return;
    // An earlier message is dealt with before the new text is evaluated and shown.
    ack_message();
    char text[132];
    build_message_text(first_part, text, sizeof text);
    if (box)
        show_message_text(text);
    else
        set_message_line(text);
}

uint32_t run_acknowledge(uint32_t op)
{
    // Nothing is asked in batch mode or with output suppressed. Only this op is consumed then, so
    // the following ones of the run come back here one by one.
    if (messages_state().batch_mode || no_output())
        return op;
    end_exit_all();
    const screen_state& scr = screen();
    std::vector<std::string> lines;
    std::string prompt = message_text(MSG_ENTER_Y_TO_ACKNOWLEDGE);
    uint32_t last = op;
    // The window needs six lines besides the texts, so a screen of 24 lines takes 18. Further
    // ACKNOWLEDGE ops are not consumed and get a window of their own.
    const int most = std::max(1, scr.screen_lines - 6);
    for (uint32_t o = op; o && opcode_at(o) == op_acknowledge && int(lines.size()) < most; o = next_of(o)) {
        const uint8_t* p = op_at(o);
        char text[80];
        build_message_text(u24_at(p, op_args::acknowledge::text), text, sizeof text);
        lines.emplace_back(text);
        // One prompt serves the whole window; the last one given in the run wins.
        if (const uint32_t chain = u24_at(p, op_args::acknowledge::prompt))
            prompt = trimmed(get_text_operand(chain, 0));
        // Set before statement marks are passed over, so the result is an ACKNOWLEDGE op and not a
        // mark.
        last = o;
        // Statement marks between ACKNOWLEDGE ops do not end the run.
        while (next_of(o) && opcode_at(next_of(o)) == op_statement && next_of(next_of(o)) &&
               opcode_at(next_of(next_of(o))) == op_acknowledge)
            o = next_of(o);
    }
    size_t longest = 0;
    for (const std::string& l : lines)
        longest = std::max(longest, l.size());
    // A prompt of 30 and a longest line of 50 give max(40, 32, 50) + 4 = 54 columns, unless the
    // screen is narrower.
    const int width = std::min<int>(scr.screen_columns,
                                    int(std::max<size_t>({40, prompt.size() + 2, longest})) + 4);
    const int height = int(lines.size()) + 6;
    win_rec* w = new_window(nullptr, 4, height, width, -1, -1);
    if (!w || open_window(w, "Acknowledge Window") < 0)
        misc_error("Can't allocate window for ACKNOWLEDGE");
    draw_box(w, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i].substr(0, size_t(std::max(0, width - 4)));
        // Centred on the window: the cursor column would run the lines on.
        print_at(w, 0, int(i) + 2, std::max(2, (width - int(line.size())) / 2), line.c_str());
    }
    // The cut leaves room for a blank and the one-character answer behind the prompt.
    prompt = prompt.substr(0, size_t(std::max(1, width - 6)));
    // With 54 columns and a prompt of 30 it starts at (54 - 30 - 2) / 2 = 11, and the answer field
    // stands at 11 + 30 + 1 = 42.
    const int prompt_column = std::max(1, (width - int(prompt.size()) - 2) / 2);
    print_at(w, 0x0010, height - 3, prompt_column, prompt.c_str());
    ring_bell();
    // Only Y or y ends the wait early. After 20 other answers, or the first one when input is not
    // interactive, the program goes on regardless, so an unattended run cannot hang here.
    for (int tries = 0; tries < 20; ++tries) {
        char answer[2] = {' ', 0};
        const int k = accept_text(w, 0, height - 3, prompt_column + int(prompt.size()) + 1, answer, 1);
        if (k > 0 && (answer[0] == 'Y' || answer[0] == 'y'))
            break;
        end_exit_all();
        ring_bell();
        if (input_not_interactive())
            break;
    }
    refresh_window(w);
    free_window(w);
    update_screen();
    return last;
}

void set_row_hook(double) {}

}  // namespace quo

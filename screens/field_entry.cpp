#include "screens/field_entry.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "base/dates.h"
#include "base/fatal.h"
#include "base/locale.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/pictures.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/values/field_format.h"
#include "base/values/stack.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/help.h"
#include "engine/executor.h"
#include "engine/fields.h"
#include "engine/operands.h"
#include "engine/run_state.h"
#include "screens/accept_fields.h"
#include "screens/display_items.h"
#include "screens/customisation.h"
#include "screens/entry_loop.h"
#include "screens/field_custom.h"
#include "screens/menu_run.h"
#include "screens/screen_display.h"
#include "screens/screen_operands.h"
#include "screens/screen_pass.h"
#include "screens/screen_state.h"
#include "screens/value_checks.h"

namespace quo {

namespace {

using B = accept_block;

constexpr int max_entry = 1024;

const uint8_t* field_rec(const acc_field& acc) { return checked_field(acc.field()); }
uint16_t field_type(const acc_field& acc) { return u16_at(field_rec(acc), op_field::type_word); }
char field_letter(const acc_field& acc) { return char(field_rec(acc)[op_field::type_letter]); }
std::string field_name(const acc_field& acc) { return code_text(u24_at(field_rec(acc), op_field::name)); }

bool has_on_key(const acc_field& acc, int key)
{
    for (uint32_t e = acc.at(B::on_keys); e; e = u24_at(code_at(e, on_key_entry::size), on_key_entry::next))
        if (s16_at(code_at(e, on_key_entry::size), on_key_entry::key) == key)
            return true;
    return false;
}

bool has_lookup(const acc_field& acc)
{
    return acc.at(B::help_screen) || has_on_key(acc, -5) || has_help_trigger(acc);
}

// The value of an expression formatted as an entry text: numbers with the
// field's type word and the entry's decimals, dates and times by the
// field's kind, texts at most the field's length.
std::string value_as_text(const acc_field& acc, uint32_t chain)
{
    empty_stack();
    execute_ops(chain);
    if (stack().top < 0)
        return "";
    const ops_stack_entry e = stack_entry(stack().top);
    empty_stack();
    const uint16_t field_tw = field_type(acc);
    char buffer[max_entry + 8];
    std::string text;
    if (is_numeric_type(e.type_word)) {
        const uint16_t tw = is_numeric_type(field_tw) ? uint16_t((field_tw & ~0x1Fu) | (acc.type_word & 0x1F)) : 0x4000 | (18 << 5);
        const int n = format_value(buffer, e.value.number, tw, field_letter(acc));
        text.assign(buffer, size_t(std::max(n, 0)));
        text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    } else {
        const size_t limit = is_numeric_type(field_tw) ? max_entry : std::min<size_t>(field_tw, max_entry);
        text.assign(e.value.text, std::min<size_t>(e.type_word, limit));
    }
    if (acc.block[B::fill])
        while (!text.empty() && uint8_t(text.back()) <= ' ')
            text.pop_back();
    return text;
}

// The value on top of the stack stored into the field and joined.
void store_top(const acc_field& acc, uint32_t field, uint32_t object, uint32_t subscript)
{
    const uint8_t* f = checked_field(field);
    uint8_t* place = field_address(field, object, subscript);
    pop_to_field(place, u16_at(f, op_field::type_word), f[op_field::type_letter]);
    join_field(field, object);
    (void)acc;
}

// Pushes a chain's value, or a default: the number n for a numeric field,
// else the text.
void push_value_or(uint32_t chain, bool numeric, double n, const char* text)
{
    if (chain)
        execute_ops(chain);
    else if (numeric)
        push_number(n);
    else
        push_text(text, uint16_t(std::strlen(text)));
}

// True when the entry on top of the stack equals one of the values the
// pushers leave; the stack is emptied.
template <typename Pushers>
bool top_is_one_of(const Pushers& pushers)
{
    if (stack().top < 0)
        return false;
    const ops_stack_entry value = stack_entry(stack().top);
    bool found = false;
    for (const auto& push : pushers) {
        empty_stack();
        ops_stack& st = stack();
        st.top = 0;
        st.values[0] = value.value;
        st.type_words[0] = value.type_word;
        st.kinds[0] = value.kind;
        push();
        if (stack().top == 1 && compare_top(cmp_equal)) {
            found = true;
            break;
        }
    }
    empty_stack();
    return found;
}

char fold(int key) { return key >= 'A' && key <= 'Z' ? char(key - 'A' + 'a') : char(key); }

// A button's accelerator: the character after a single '&' of its title,
// else its first non-blank character.
char button_letter(uint32_t radio_value_offset)
{
    const std::string title =
        get_text_operand(u24_at(code_at(radio_value_offset, radio_value::size), radio_value::title), 0);
    for (size_t i = 0; i + 1 < title.size(); ++i)
        if (title[i] == '&' && title[i + 1] != '&')
            return fold(title[i + 1]);
    const size_t p = title.find_first_not_of(' ');
    return p == std::string::npos ? 0 : fold(title[p]);
}

}  // namespace

bool test_condition(uint32_t chain)
{
    if (!chain)
        return true;
    empty_stack();
    execute_ops(chain);
    const bool holds = stack().top >= 0 && stack().values[stack().top].number != 0.0;
    empty_stack();
    return holds;
}

bool test_mode_condition(uint32_t chain)
{
    program_ctx* p = rs().current;
    const bool holds = test_condition(chain);
    if (rs().current != p)
        set_current_program(p);
    return holds;
}

uint32_t edit_object_flags(const acc_field& acc)
{
    uint32_t flags = 0;
    if ((acc.flags & B::entry_justify) && acc.block[B::fill] == ' ')
        flags |= 0x20000;
    if (acc.flags & B::entry_blank)
        flags |= 0x4000000;
    if (acc.flags & B::entry_upper)
        flags |= 0x8000;
    else if (acc.flags & B::entry_lower)
        flags |= 0x10000;
    if (is_numeric_type(acc.type_word)) {
        const char letter = field_letter(acc);
        if (letter == 'D')
            flags |= 0x204000;
        else if (letter == 'T' || letter == 'J' || letter == 'L')
            flags |= 0x4000;
        else
            flags |= 0x20000;
    }
    if (acc.flags & B::entry_read_only)
        flags |= 0x1000000;
    if (has_lookup(acc))
        flags |= 0x100000;
    return flags;
}

// The field's HELP-CONTEXT: the manual page the help keys open for it. The
// program's own context (set_help_context) stays as it was.
void set_help_context(const acc_field& acc)
{
    help_state& h = help();
    if (acc.at(B::help_file)) {
        h.help_file = eval_text(acc.at(B::help_file), 260).substr(0, 259);
        h.help_topic = get_int_operand(acc.at(B::help_number), -1);
    } else {
        h.help_file.clear();
        h.help_topic = 0;
    }
}

std::string type_help_text(const acc_field& acc)
{
    acc_field& a = const_cast<acc_field&>(acc);
    if (acc.custom->allowed_list || acc.custom->disallowed_list)
        return show_custom_list(acc, 100);
    if (acc.at(B::allowed))
        return show_value_list(a, true, 100);
    if (acc.at(B::disallowed))
        return show_value_list(a, false, 100);
    std::string text = field_name(acc) + " - ";
    const char letter = field_letter(acc);
    char number[16];
    switch (letter) {
    case 'B':
    case 'F':
    case 'N':
    case 'Z':
        text += message_text((acc.type_word & tw_signed) ? MSG_HINT_NUMERIC : MSG_HINT_POSITIVE_NUMERIC);
        std::snprintf(number, sizeof number, " %d", acc.type_word & 0x1F);
        text += number;
        break;
    case 'D': {
        const char format = locale().date_format;
        text += message_text(format == '2' ? MSG_HINT_DATE_MDY : format == '3' ? MSG_HINT_DATE_YMD : MSG_HINT_DATE_DMY);
        break;
    }
    case 'J':
    case 'L': text += message_text(MSG_HINT_DATE_TIME); break;
    case 'T': text += message_text(MSG_HINT_TIME); break;
    default:
        if (!is_numeric_type(acc.type_word)) {
            text += message_text(MSG_HINT_ALPHANUMERIC);
            std::snprintf(number, sizeof number, " %d", field_type(acc));
            text += number;
        }
        break;
    }
    return text.substr(0, 99);
}

int custom_default_text(const item_custom& custom, const acc_field& acc, size_t size, std::string& out)
{
    out.clear();
    if (custom.default_text.empty())
        return 0;
    if (!custom.special_default) {
        out = custom.default_text.substr(0, size - 1);
        return int(out.size());
    }
    const std::string& word = custom.default_text;
    if (word == "login-id") {
        out = get_login_name();
    } else if (word == "today") {
        const char letter = field_letter(acc);
        char buffer[64];
        if ((letter == 'J' || letter == 'L') && size >= 21) {
            const int n = format_value(buffer, double(std::time(nullptr)), 0x4000 | (12 << 5), 'J');
            out.assign(buffer, size_t(std::max(n, 0)));
        } else if (size >= 12) {
            const double day = double(local_time_secs() / 86400 + 25567);
            const int n = format_value(buffer, day, 0x4000 | (5 << 5), 'D');
            out.assign(buffer, size_t(std::max(n, 0)));
        }
    } else {
        // Any other word names the field whose value is the default.
        const named_field nf = find_field_by_name(word);
        if (!nf.field) {
            show_message_fmt("%s %s", message_text(MSG_UNKNOWN_OVERRIDE_FIELD), word.c_str());
            return -1;
        }
        if (!named_field_text(nf, std::string(), 0, out))
            return 0;  // a field without storage
    }
    if (out.size() >= size)
        out.resize(size - 1);
    return int(out.size());
}

std::string default_value_text(const acc_field& acc)
{
    std::string text;
    if (!acc.custom->default_text.empty()) {
        if (custom_default_text(*acc.custom, acc, max_entry, text) >= 0)
            return text;
        return "";
    }
    const bool numeric = is_numeric_type(field_type(acc));
    if (acc.is_check_box()) {
        using C = check_box_block;
        const uint8_t* c = code_at(acc.check_box, C::size);
        const uint32_t chain = u24_at(c, C::default_value);
        if (chain) {
            empty_stack();
            execute_ops(chain);
            const bool valid = is_check_box_value(acc);
            empty_stack();
            if (valid)
                return value_as_text(acc, chain).substr(0, 1);
        }
        if (const uint32_t unchecked = u24_at(c, C::unchecked))
            return value_as_text(acc, unchecked).substr(0, 1);
        return numeric ? "0" : "N";
    }
    if (acc.is_radio()) {
        const uint32_t chain = u24_at(code_at(acc.radio_group, radio_block::size), radio_block::default_value);
        if (chain) {
            empty_stack();
            execute_ops(chain);
            const bool valid = is_radio_value(acc);
            empty_stack();
            if (valid)
                return value_as_text(acc, chain);
        }
        const std::vector<uint32_t> buttons = radio_group_ops(acc.radio_group);
        if (buttons.empty())
            return "";
        const uint32_t value = u24_at(op_at(buttons[0]), op_args::accept::block);
        return value_as_text(acc, u24_at(code_at(value, radio_value::size), radio_value::value));
    }
    if (acc.at(B::default_value))
        return value_as_text(acc, acc.at(B::default_value));
    if (is_numeric_type(acc.type_word))
        return ((acc.type_word >> 5) & 0x1F) ? "0" : ".0";
    return "";
}

void fill_entry_text(const acc_field& acc, std::string& text)
{
    char fill = char(acc.block[B::fill]);
    if (fill == '~' && locale().highest_char != '~' && locale().highest_char >= '!')
        fill = locale().highest_char;
    const uint16_t tw = field_type(acc);
    const size_t length = is_numeric_type(tw) ? acc.width : tw;
    if (text.size() >= length)
        return;
    if (acc.flags & B::entry_justify)
        text.insert(0, length - text.size(), fill);
    else
        text.append(length - text.size(), fill);
}

int store_entered_value(acc_field& acc, const std::string& entered, bool on_error, int entry_mode)
{
    (void)entry_mode;
    std::string text = entered;
    if (acc.flags & B::entry_upper)
        for (char& c : text)
            c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    else if (acc.flags & B::entry_lower)
        for (char& c : text)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const uint16_t field_tw = field_type(acc);
    const char letter = field_letter(acc);
    entered_value value;
    auto date_error_message = [](int code) -> const char* {
        switch (code) {
        case date_bad_day: return message_text(MSG_BAD_DAYS_IN_MONTH);
        case date_bad_month: return message_text(MSG_BAD_MONTH);
        case date_bad_year: return message_text(MSG_INVALID_YEAR);
        default: return nullptr;
        }
    };
    if (letter == 'D') {
        const int d = parse_date(text);
        if (d < 0) {
            const char* m = date_error_message(d);
            if (!m) {
                const char format = locale().date_format;
                m = message_text(format == '1'   ? MSG_INVALID_DATE_DMY
                                 : format == '2' ? MSG_INVALID_DATE_MDY
                                 : format == '3' ? MSG_INVALID_DATE_YMD
                                                 : MSG_INVALID_DATE);
            }
            show_message_fmt("%s", m);
            return 0;
        }
        value.numeric = true;
        value.number = d;
        value.type_word = 0x4080;
    } else if (letter == 'T') {
        const int32_t t = parse_time(text);
        if (t < 0) {
            show_message_fmt("%s", message_text(MSG_INVALID_TIME));
            return 0;
        }
        value.numeric = true;
        value.number = t;
        value.type_word = 0x4100;
    } else if (letter == 'J' || letter == 'L') {
        int64_t t = parse_date_time(text);
        if (t < 0) {
            const char* m = date_error_message(int(t));
            show_message_fmt("%s", m ? m : message_text(MSG_INVALID_DATE_TIME));
            return 0;
        }
        if (letter == 'J' && t != 0)
            t -= zone_offset();
        value.numeric = true;
        value.number = double(t);
        value.type_word = 0x4100;
    } else if (is_numeric_type(field_tw)) {
        uint16_t tw = 0;
        double number = 0;
        if (parse_number(text, tw, number) != 0) {
            show_message_fmt("%s", message_text(MSG_MUST_BE_NUMERIC));
            return 0;
        }
        const int decimals = tw & 0x1F, digits = (tw >> 5) & 0x1F;
        if (decimals > (acc.type_word & 0x1F)) {
            show_message_fmt("%s %d", message_text(MSG_MAX_DECIMALS), acc.type_word & 0x1F);
            return 0;
        }
        const int field_digits = (field_tw >> 5) & 0x1F;
        if (digits > field_digits && number != 0) {
            show_message_fmt("%s %d", message_text(MSG_MAX_INTEGERS), field_digits);
            return 0;
        }
        if (number < 0 && !(acc.type_word & tw_signed)) {
            show_message_fmt("%s", message_text(MSG_CANNOT_BE_NEGATIVE));
            return 0;
        }
        value.numeric = true;
        value.number = number;
        value.type_word = tw;
    } else {
        value.text = text;
    }
    bool lookup = false;
    if (!check_entered_value(acc, value, !on_error, lookup))
        return lookup ? entry_lookup : on_error ? -1 : 0;
    empty_stack();
    value.push();
    store_top(acc, acc.field(), acc.object(), acc.subscript());
    return 1;
}

bool is_check_box_value(const acc_field& acc)
{
    using C = check_box_block;
    const uint8_t* c = code_at(acc.check_box, C::size);
    const bool numeric = is_numeric_type(field_type(acc));
    const uint32_t unchecked = u24_at(c, C::unchecked), checked = u24_at(c, C::checked);
    const std::function<void()> pushers[] = {
        [&] { push_value_or(unchecked, numeric, 0, "N"); },
        [&] { push_value_or(checked, numeric, 1, "Y"); },
    };
    return top_is_one_of(pushers);
}

bool is_radio_value(const acc_field& acc)
{
    std::vector<std::function<void()>> pushers;
    for (uint32_t b : radio_group_ops(acc.radio_group)) {
        const uint32_t value = u24_at(code_at(u24_at(op_at(b), op_args::accept::block), radio_value::size),
                                      radio_value::value);
        pushers.push_back([value] { execute_ops(value); });
    }
    return top_is_one_of(pushers);
}

void set_check_box(const acc_field& acc, screen_obj* object, bool on)
{
    using C = check_box_block;
    const uint8_t* c = code_at(acc.check_box, C::size);
    if (object)
        change_screen_obj(object, on ? 0 : 2, obj_flag::chosen, -1, -1, nullptr);
    empty_stack();
    const bool numeric = field_type(acc) & tw_numeric;
    if (on)
        push_value_or(u24_at(c, C::checked), numeric, 1, "Y");
    else
        push_value_or(u24_at(c, C::unchecked), numeric, 0, "N");
    store_top(acc, acc.field(), acc.object(), acc.subscript());
    const activation* a = rs().current_activation;
    refresh_field_states(a ? a->unit : 0);
}

void select_radio_button(const acc_field& acc, uint32_t value_offset, screen_obj* object)
{
    win_rec* w = unit_window();
    for (uint32_t b : radio_group_ops(acc.radio_group)) {
        const uint32_t v = u24_at(op_at(b), op_args::accept::block);
        screen_obj* o = v == value_offset ? object : find_screen_obj(w, obj_type::radio_button, v, -1, -1);
        if (!o)
            o = find_screen_obj(w, obj_type::radio_button, v, -1, -1);
        if (o)
            change_screen_obj(o, v == value_offset ? 0 : 2, obj_flag::chosen, -1, -1, nullptr);
    }
    empty_stack();
    execute_ops(u24_at(code_at(value_offset, radio_value::size), radio_value::value));
    store_top(acc, acc.field(), acc.object(), acc.subscript());
    const activation* a = rs().current_activation;
    refresh_field_states(a ? a->unit : 0);
}

int find_radio_by_letter(const acc_field& acc, int key)
{
    const char letter = fold(key);
    for (uint32_t b : radio_group_ops(acc.radio_group)) {
        const uint32_t v = u24_at(op_at(b), op_args::accept::block);
        if (button_letter(v) != letter)
            continue;
        if (v == acc.radio_value)
            return ' ';
        events().clicked_control = v;
        clear_click_cell();
        return key::cell_click;
    }
    return key;
}

int enter_check_box(acc_field& acc, int entry_mode, bool clicked)
{
    (void)entry_mode;
    help().current_item = acc.field();
    win_rec* w = unit_window();
    screen_obj* box = find_screen_obj(w, obj_type::check_box, acc.block_offset, -1, -1);
    if (!box)
        return -1;
    bool changed = false;
    auto toggle = [&] {
        set_check_box(acc, box, !(box->flags & obj_flag::chosen));
        changed = true;
    };
    if (clicked)
        toggle();
    events().mask = 0x7FFF;
    int k;
    for (;;) {
        k = wait_check_button(w, acc.block_offset, obj_type::check_box);
        if ((k == key::control_click || k == key::cell_click) && events().clicked_control == acc.block_offset)
            k = ' ';
        if (k == ' ') {
            toggle();
        } else if (k == 'N' || k == 'n') {
            if (box->flags & obj_flag::chosen)
                toggle();
        } else if (k == 'Y' || k == 'y') {
            if (!(box->flags & obj_flag::chosen))
                toggle();
        } else if (k < ' ') {
            break;
        }
    }
    help().current_item = 0;
    if (changed)
        return k < 0 ? post_pending_key(k) : entry_stored;
    return k <= 0 ? k : entry_unchanged;
}

int enter_radio_group(acc_field& acc, int entry_mode, bool clicked)
{
    (void)entry_mode;
    help().current_item = acc.field();
    win_rec* w = unit_window();
    screen_obj* button = find_screen_obj(w, obj_type::radio_button, acc.block_offset, -1, -1);
    if (!button)
        return -1;
    if (button->flags & obj_flag::disabled)
        redisplay_field_group(acc);
    bool changed = false;
    if (clicked) {
        select_radio_button(acc, acc.radio_value, button);
        changed = true;
    }
    events().mask = 0x7FFF;
    int k = ' ';
    while (k > 31) {
        k = wait_check_button(w, acc.block_offset, obj_type::radio_button);
        if ((k == key::control_click || k == key::cell_click) && events().clicked_control == acc.block_offset)
            k = ' ';
        else if (k > 0 && k != ' ')
            k = find_radio_by_letter(acc, k);
        if (k == ' ') {
            select_radio_button(acc, acc.radio_value, button);
            changed = true;
        }
    }
    help().current_item = 0;
    if (changed)
        return k < 0 ? post_pending_key(k) : entry_stored;
    return k <= 0 ? k : entry_unchanged;
}

int accept_field(acc_field& acc, int entry_mode, uint32_t error_end, bool focus_moved, bool clicked)
{
    if (acc.is_check_box())
        return enter_check_box(acc, entry_mode, clicked);
    if (acc.is_radio())
        return enter_radio_group(acc, entry_mode, clicked);
    activation* a = rs().current_activation;
    field_entry_state& fe = field_entry();
    entry_state& te = entry();
    te.pending_help.clear();
    if (!focus_moved) {
        if (acc.has_help && (!acc.help.empty() || (login().entry_mode && !messages_state().batch_mode)))
            te.pending_help = acc.help;
        else
            te.pending_help = type_help_text(acc);
    }
    // The help keys show the same text first.
    help().pending = te.pending_help;
    const int width = std::min<int>(acc.width, max_entry);
    const uint16_t field_tw = field_type(acc);
    const char letter = field_letter(acc);
    int length;
    if (is_numeric_type(acc.type_word))
        length = letter == 'D' && width <= 10 ? 11 : (letter == 'J' || letter == 'L') ? std::max(width, 20) : width;
    else
        length = std::min<int>(is_numeric_type(field_tw) ? width : field_tw, max_entry);
    uint32_t attributes = acc.attributes & 0x0A1E;
    if (acc.flags & B::entry_detail)
        attributes |= 0x4000;
    uint32_t object_flags = edit_object_flags(acc) | map_display_attrs(attributes, false, in_scroll_region(acc.row));
    int options = 0x0002;
    if (has_on_key(acc, -7) || has_on_key(acc, -8))
        options |= 0x0020;
    if (has_on_key(acc, -9) || has_on_key(acc, -10))
        object_flags |= 0x10000000;
    if (a && (a->flags & act_clicked) && entry_mode == 0)
        options |= 0x0010;
    if (a)
        a->flags &= ~act_clicked;
    if (fe.reenter_state != 0)
        options |= 0x0001;
    const uint8_t* unit = a ? code_at(a->unit, proc_header::size) : nullptr;
    win_rec* w = unit_window();
    for (;;) {
        if ((a && (a->flags & (act_ok_pressed | act_option_run))) || fe.reenter_state)
            reset_option_buttons();
        help().current_item = acc.field();
        help().new_request = true;
        set_help_context(acc);
        // The field's own time-out for its wait; the run's afterwards.
        const int saved_timeout = te.timeout;
        if (acc.at(B::timeout))
            te.timeout = get_int_operand(acc.at(B::timeout), 0);
        std::string text;
        int result;
        const bool hidden = acc.flags & (B::entry_suppress | B::entry_read_only);
        if (fe.reenter_state == -2) {
            text = format_field_value(acc);
            result = int(text.size());
        } else if (hidden && fe.reenter_state == 0) {
            if (!acc.custom->default_text.empty() && entry_mode != 0)
                custom_default_text(*acc.custom, acc, max_entry, text);
            result = int(text.size());
        } else {
            if (messages_state().batch_mode && messages_state().no_input_mode == 0)
                misc_error("ACCEPT in batched program");
            events().mask = 0x7FFF;
            char buffer[max_entry + 1] = {};
            const bool grid = unit && (u16_at(unit, proc_header::screen_flags) & proc_header::screen_data_grid) &&
                              in_scroll_region(acc.row);
            if (grid) {
                const int32_t grid_id = int32_t(u16_at(unit, proc_header::unit_number)) + 1;
                screen_obj* column = find_grid_column(w, grid_id, int(acc.column - w->column - 1));
                if (!column) {
                    te.timeout = saved_timeout;
                    help().current_item = 0;
                    return -1;
                }
                result = accept_grid_cell(column, options, screen_of(a)->scroll_row + 1, buffer, length);
            } else {
                result = accept_text_real(w, object_flags, acc.row - w->row - 1, acc.column - w->column - 1, buffer,
                                          length, options, 1, width, acc.scale > 0 ? acc.scale : 0, uint16_t(acc.fg),
                                          uint16_t(acc.bg));
            }
            if (result > 0)
                text.assign(buffer, size_t(std::min(result, max_entry)));
        }
        te.timeout = saved_timeout;
        help().current_item = 0;
        if (result < 0)
            return result == key::timeout ? entry_refused : result;
        if (text.empty() || result == 0) {
            if (entry_mode == 0)
                return entry_unchanged;
            if (fe.reenter_state == -1)
                text = format_field_value(acc);
            else if (acc.flags & B::entry_optional)
                text = default_value_text(acc);
            else {
                show_message_fmt("%s", message_text(MSG_FIELD_MANDATORY));
                options |= 0x0001;
                continue;
            }
        }
        if (acc.block[B::fill] >= ' ')
            fill_entry_text(acc, text);
        const int stored = store_entered_value(acc, text, error_end != 0, entry_mode);
        if (stored < 0 && stored != entry_lookup && error_end)
            return entry_refused;
        if (stored == entry_lookup)
            return entry_lookup;
        if (stored == 1)
            return entry_stored;
        if (hidden) {
            // A suppressed or read-only field whose default is refused ends
            // without an entry; it stays what it was declared.
            show_message_fmt("%s: %s", field_name(acc).c_str(), message_text(MSG_BAD_SUPPRESSED_DEFAULT));
            return -1;
        }
        options |= 0x0001;
    }
}

}  // namespace quo

#include "enquiry/helpers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"

namespace quo {

namespace {

prompt_state the_prompts;

constexpr uint32_t highlight = 0x40040;

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The field shows its text after the entry.
void show_field_text(win_rec* w, int row, int column, const std::string& text)
{
    if (screen_obj* o = find_screen_obj(w, obj_type::edit_field, 0, row, column))
        change_screen_obj(o, 0, 0, -1, -1, text.c_str());
}

void clear_field(win_rec* w, int row, int column, int width) { clear_window_area(w, row, column, 1, width, 1); }

// One entry of the prompts: the text typed (changed) or the key that ended
// it; typed is false for a key, or for an entry left as it was.
int entry_of(win_rec* w, int row, int column, int width, const std::string& current, std::string& typed,
             int display_width = 0)
{
    std::vector<char> buffer(size_t(std::max(width, 1)) + 2, '\0');
    std::memcpy(buffer.data(), current.data(), std::min(current.size(), size_t(width)));
    const int n = display_width > 0 ? accept_text_ext(w, 0, row, column, buffer.data(), width, 0, 1, display_width)
                                    : accept_text(w, 0, row, column, buffer.data(), width);
    typed = n > 0 ? right_trimmed(buffer.data()) : std::string();
    return n;
}

// The width of a prompt (0: up to column 77); fast-forward stops at an
// empty value or where the caller showed the value itself.
int begin_prompt(int width, int column, const std::string& current)
{
    prompt_state& p = the_prompts;
    if (p.fast_forward && (current.empty() || p.initial_shown))
        p.fast_forward = false;
    p.initial_shown = false;
    return width > 0 ? width : std::max(1, 77 - column);
}

}  // namespace

prompt_state& prompts() { return the_prompts; }

int prompt_text(win_rec* w, int row, int column, int width, const std::string& current)
{
    return prompt_text_wide(w, row, column, width, 0, current);
}

int prompt_text_wide(win_rec* w, int row, int column, int width, int display_width, const std::string& current)
{
    prompt_state& p = the_prompts;
    width = begin_prompt(width, column, current);
    if (p.fast_forward) {
        p.scratch = current;
        show_field_text(w, row, column, current);
        return int(current.size());
    }
    for (;;) {
        std::string typed;
        const int n = entry_of(w, row, column, width, current, typed, display_width);
        if (n == key::home || n == key::page_up)
            return n;
        if (n == key::up || n == key::left) {
            clear_field(w, row, column, display_width > 0 ? display_width : width);
            return key::up;
        }
        // An emptied field keeps the old value: an empty answer is never taken.
        const bool nothing = n == 0 || n == key::end || n == key::page_down || (n > 0 && blank(typed));
        if (nothing) {
            if (current.empty())
                continue;
            if (n == key::end || n == key::page_down)
                p.fast_forward = true;
            p.scratch = current;
            show_field_text(w, row, column, current);
            return int(current.size());
        }
        if (n > 0) {
            p.scratch = typed;
            show_field_text(w, row, column, typed);
            return int(typed.size());
        }
        if (input_not_interactive())
            return key::home;
    }
}

int prompt_text_nav(win_rec* w, int row, int column, int width, const std::string& current, int click_mode)
{
    prompt_state& p = the_prompts;
    width = begin_prompt(width, column, current);
    auto take = [&](const std::string& text) {
        p.scratch = blank(text) ? std::string() : text;
        show_field_text(w, row, column, p.scratch);
        return int(p.scratch.size());
    };
    if (p.fast_forward)
        return take(current);
    for (;;) {
        std::string typed;
        const int n = entry_of(w, row, column, width, current, typed);
        if (n == key::home || n == key::page_up)
            return n;
        if (n == key::down || n == key::right) {
            take(current);
            return key::down;
        }
        if (n == key::up || n == key::left || n == key::backtab) {
            take(current);
            return key::up;
        }
        if (n == key::end || n == key::page_down) {
            p.fast_forward = true;
            return take(current);
        }
        if (n == 0)
            return take(current);
        if (n > 0)
            return take(typed);
        if ((n == key::cell_click || n == key::control_click || n == key::focus_moved) && click_mode == 1)
            return key::cell_click;
        if (input_not_interactive())
            return key::home;
    }
}

int prompt_yes_no(win_rec* w, int row, int column, bool default_yes)
{
    prompt_state& p = the_prompts;
    const std::string letter = default_yes ? "Y" : "N";
    if (p.fast_forward) {
        p.scratch = letter;
        show_field_text(w, row, column, letter);
        return default_yes ? 1 : 0;
    }
    for (;;) {
        std::string typed;
        const int n = entry_of(w, row, column, 1, letter, typed);
        if (n == key::home || n == key::page_up)
            return n;
        if (n == key::up || n == key::left) {
            show_field_text(w, row, column, letter);
            return key::up;
        }
        if (n == key::down || n == key::right) {
            show_field_text(w, row, column, letter);
            return key::down;
        }
        if (n == key::end || n == key::page_down) {
            p.fast_forward = true;
            show_field_text(w, row, column, letter);
            return default_yes ? 1 : 0;
        }
        if (n == 0 || (n > 0 && blank(typed))) {
            show_field_text(w, row, column, letter);
            return default_yes ? 1 : 0;
        }
        if (n > 0) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
            if (c == 'Y' || c == 'N') {
                p.scratch = std::string(1, c);
                show_field_text(w, row, column, p.scratch);
                return c == 'Y' ? 1 : 0;
            }
            enq_message(message_text(ENQ_ENTER_Y_OR_N));
            continue;
        }
        if (input_not_interactive())
            return key::home;
    }
}

bool enq_list_up(enq_list& v)
{
    if (v.current <= 0) {
        v.current = 0;
        set_message_fmt("%s", message_text(MSG_AT_START));
        return false;
    }
    --v.current;
    if (v.current < v.top)
        v.top = v.current;
    return true;
}

bool enq_list_down(enq_list& v, int count)
{
    if (count > 0 && v.current < count - 1) {
        ++v.current;
        if (v.current - v.top >= v.height)
            ++v.top;
        return true;
    }
    set_message_fmt("%s", message_text(MSG_AT_END));
    return false;
}

bool enq_list_page_up(enq_list& v)
{
    if (v.current <= 0) {
        set_message_fmt("%s", message_text(MSG_AT_START));
        return false;
    }
    v.top = std::max(v.top - v.height, 0);
    v.current = v.top;
    return true;
}

bool enq_list_page_down(enq_list& v, int count)
{
    if (count <= 0 || v.current >= count - 1) {
        set_message_fmt("%s", message_text(MSG_AT_END));
        return false;
    }
    if (count - v.top <= v.height) {
        v.current = count - 1;
    } else {
        v.top += v.height;
        v.current = v.top;
    }
    return true;
}

bool enq_list_click(win_rec* w, enq_list& v, int count, int width)
{
    double wrow = 0, wcol = 0;
    screen_place(w, wrow, wcol);
    const int row = events().clicked_row - int(wrow);
    const int column = events().clicked_column - int(wcol);
    if (column < v.column || column > v.column + width || row < v.row || row >= v.row + v.height)
        return false;
    const int item = v.top + (row - v.row);
    if (item < 0 || item >= count)
        return false;
    v.current = item;
    return true;
}

void draw_list_view(win_rec* w, enq_list& v, int count, bool force, list_line_fn line, int width)
{
    if (count <= 0) {
        for (int i = 0; i < v.height; ++i)
            line(w, v.row + i, v.column, -1, v.current, width);
        v.drawn_top = v.top;
        v.drawn_current = v.current;
        return;
    }
    if (!force && v.top == v.drawn_top) {
        for (int item : {v.drawn_current, v.current})
            if (item >= v.top && item < v.top + v.height && item < count)
                line(w, v.row + item - v.top, v.column, item, v.current, width);
    } else {
        v.drawn_top = v.top;
        for (int i = 0; i < v.height; ++i) {
            const int item = v.top + i;
            line(w, v.row + i, v.column, item < count ? item : -1, v.current, width);
        }
    }
    v.drawn_current = v.current;
}

bool all_digits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool is_computed_field(const enq_field& f) { return f.expression != nullptr || !f.prompt.empty(); }

std::string shown_field_name(const enq_field& f, bool qualify, int subscript)
{
    if (all_digits(f.name))
        return "<expr " + f.name + ">";
    std::string text = qualify && !f.alias_qualifier.empty() ? f.alias_qualifier + "." + f.name : f.name;
    if (subscript > 0)
        text += "[" + std::to_string(subscript) + "]";
    return text;
}

int confirm_box(const std::string& question, int default_yes)
{
    end_exit_all();
    const int width = std::max(24, int(question.size()) + 4);
    win_rec* w = open_enq_window(5, width, 9, std::max(0, (screen().screen_columns - width) / 2));
    if (!w)
        return -1;
    print_at(w, 0, 1, 2, question.c_str());
    menu_button buttons[3];
    const int labels[3] = {MSG_YES, MSG_NO, MSG_CANCEL};
    const int helps[3] = {ENQ_YES_HELP, ENQ_NO_HELP, ENQ_CANCEL_HELP};
    const int columns[3] = {2, 9, 15};
    for (int i = 0; i < 3; ++i) {
        buttons[i].row = 3;
        buttons[i].column = static_cast<int16_t>(columns[i]);
        buttons[i].label = labels[i];
        buttons[i].help = helps[i];
        buttons[i].id = static_cast<int16_t>(i + 1);
    }
    int result = -1;
    for (;;) {
        const int chosen = choose_button(w, buttons, 3, default_yes == 1 ? 0 : 1, 1, 0);
        if (chosen == 0 || chosen == 1 || chosen == 2) {
            result = chosen == 0 ? 1 : chosen == 1 ? 0 : -1;
            break;
        }
        if (chosen == key::home || input_not_interactive())
            break;
    }
    free_window(w);
    return result;
}

bool run_accept_form(win_rec* w, group_field* fields, int count, int button_row)
{
    menu_button buttons[2];
    buttons[0].row = buttons[1].row = static_cast<int16_t>(button_row);
    buttons[0].label = MSG_ACCEPT;
    buttons[0].help = MSG_HINT_ACCEPT;
    buttons[1].label = MSG_CORRECT;
    buttons[1].help = MSG_HINT_CORRECT;
    place_buttons(w, buttons, 2, 0);
    int entered = enter_field_group(w, fields, count, 0);
    for (;;) {
        if (entered == key::home)
            return false;
        const int chosen = choose_button(w, buttons, 2, 0, 1, 0);
        if (chosen == 0)
            return true;
        if (chosen == 1) {
            entered = enter_field_group(w, fields, count, 0);
            continue;
        }
        if (chosen == key::home || chosen == key::page_up || input_not_interactive())
            return false;
        if (chosen == key::page_down)
            return true;
    }
}

int check_yes_no_default_no(char* text)
{
    const char c = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (!c || c == ' ') {
        std::strcpy(text, "N");
        return field_check::accepted;
    }
    if (c == 'Y' || c == 'N') {
        text[0] = c;
        text[1] = '\0';
        return field_check::accepted;
    }
    enq_message(message_text(ENQ_ENTER_Y_OR_N));
    std::strcpy(text, "N");
    return -1;
}

menu_button button_at(int row, int column, int label, int help, int id)
{
    menu_button b;
    b.row = int16_t(row);
    b.column = int16_t(column);
    b.label = label;
    b.help = help;
    b.id = int16_t(id);
    return b;
}

std::string right_trimmed(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

void enq_message(const std::string& text) { show_message_text(text.c_str()); }
void enq_status(const std::string& text) { set_message_fmt("%s", text.c_str()); }
void window_failed() { set_message_fmt("%s", message_text(ENQ_CANT_DEFINE_WINDOW)); }

win_rec* open_enq_window(int lines, int columns, int row, int column, const char* title)
{
    win_rec* w = new_window(screen().root, 0, lines, columns, row, column);
    if (!w || open_window(w, title ? title : "") < 0) {
        if (w)
            free_window(w);
        window_failed();
        return nullptr;
    }
    return w;
}

}  // namespace quo

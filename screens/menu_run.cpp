#include "screens/menu_run.h"

#include "base/dates.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/optable/ops.h"
#include "base/optable/records.h"
#include "base/pictures.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "data/access/am.h"
#include "engine/code.h"
#include "engine/help.h"
#include "engine/executor.h"
#include "engine/operands.h"
#include "screens/custom_triggers.h"
#include "screens/customisation.h"
#include "screens/display_items.h"
#include "screens/item_moves.h"
#include "screens/neighbours.h"
#include "screens/screen_state.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quo {

namespace {

constexpr int menu_log_mode = 0660;

const uint8_t* unit_rec(uint32_t unit) { return code_at(unit, proc_header::size); }
uint32_t next_of(uint32_t op) { return u24_at(op_at(op), op_record::next); }
uint32_t block_of(uint32_t option_op) { return u24_at(op_at(option_op), op_args::option::block); }
const uint8_t* option_rec(uint32_t block) { return code_at(block, option_block::size); }
bool is_option(uint32_t op) { return op && opcode_at(op) == op_option; }

uint16_t styles_of(uint32_t block)
{
    const uint8_t* o = option_rec(block);
    return (o[option_block::flags] & option_block::flag_styles) ? u16_at(o, option_block::styles) : 0;
}

activation* current() { return rs().current_activation; }
win_rec* window_of(activation* a) { return a ? static_cast<win_rec*>(a->window) : nullptr; }

double option_row(uint32_t block)
{
    activation* a = current();
    return get_real_operand(u24_at(option_rec(block), option_block::row)) + (a ? a->row_offset : 0);
}
double option_column(uint32_t block)
{
    activation* a = current();
    return get_real_operand(u24_at(option_rec(block), option_block::column)) + (a ? a->col_offset : 0);
}

// The OPTION ops of a chain, in chain order.
std::vector<uint32_t> options_of(uint32_t chain)
{
    std::vector<uint32_t> out;
    for (uint32_t op = chain; op; op = next_of(op))
        if (is_option(op)) out.push_back(op);
    return out;
}

// The option's accelerator: the character after a single '&' (above a
// blank), else its first non-blank character; 0 for none.
char option_letter(uint32_t block)
{
    const std::string text = option_label(block, false);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        if (uint8_t(text[i + 1]) > ' ') return text[i + 1];
    }
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? 0 : text[first];
}

char fold_like(char letter, int key)
{
    if (key < 0 || key > 255) return 0;
    const char c = char(key);
    if (letter >= 'a' && letter <= 'z') return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The options a move may reach: allowed and visible, at their places.
std::vector<placed_item> movable_options(uint32_t chain)
{
    std::vector<placed_item> out;
    for (uint32_t op : options_of(chain)) {
        const uint32_t b = block_of(op);
        if (option_allowed(b) && option_visible(b)) out.push_back({op, option_row(b), option_column(b)});
    }
    return out;
}

uint32_t move_option(uint32_t chain, uint32_t current_op, item_move move)
{
    const uint32_t b = block_of(current_op);
    return move_among(movable_options(chain), current_op, option_row(b), option_column(b), move,
                      move == item_move::up || move == item_move::down);
}

// The option whose button the front end reported clicked; 0 none.
uint32_t clicked_option(uint32_t chain)
{
    for (uint32_t op : options_of(chain)) {
        const uint32_t b = block_of(op);
        if (b == events().clicked_control && option_allowed(b) && option_visible(b)) return op;
    }
    return 0;
}

// Blanks for '|' and control characters, so that a text cannot break a
// line or a field of the log.
std::string log_field(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (uint8_t(c) < 32 || c == '|' || c == 127) c = ' ';
    return out;
}

std::string date_text(int64_t secs)
{
    char buf[64];
    const int n = format_value(buf, double(secs / 86400 + 25567), 0x2080, 'D');
    return std::string(buf, size_t(n > 0 ? n : 0));
}
std::string time_text(int64_t secs)
{
    char buf[64];
    const int n = format_value(buf, double(secs % 86400), 0x2100, 'T');
    return std::string(buf, size_t(n > 0 ? n : 0));
}

// Takes the menu's option buttons out of the window.
void clear_options(uint32_t unit, win_rec* w)
{
    if (!w) return;
    for (uint32_t op : options_of(u24_at(unit_rec(unit), proc_header::detail_chain)))
        if (screen_obj* o = find_screen_obj(w, obj_type::button, block_of(op), -1, -1)) free_screen_obj(o, 0);
}

// Shows the menu's options again on top of what a called unit left in
// the shared window: the buttons are made anew, so they stand above it.
void redraw_options(uint32_t unit, win_rec* w)
{
    if (!w) return;
    clear_options(unit, w);
    display_menu_options(unit);
    refresh_window(w);
}

// A menu that ends in its caller's window clears what it drew there: its
// options would stay on the caller's screen, answering no click.
int end_menu(uint32_t unit, activation* a, win_rec* w)
{
    const screen_act* st = a ? find_screen_of(a) : nullptr;
    if (st && !st->owns_window && w) {
        clear_options(unit, w);
        refresh_window(w);
    }
    return 0;
}

}  // namespace

bool option_allowed(uint32_t block)
{
    const uint8_t* o = option_rec(block);
    if (login().security_level < int(u16_at(o, option_block::security))) return false;
    if (!condition_true(u24_at(o, option_block::when))) return false;
    const custom_entry* c = find_option_entry(current_custom_screen(), block);
    return !c || !(c->flags & custom_flag::suppress);
}

bool option_visible(uint32_t block) { return !(styles_of(block) & option_block::style_hidden); }

uint32_t find_default_option(uint32_t chain)
{
    for (uint32_t op : options_of(chain)) {
        const uint32_t b = block_of(op);
        const uint8_t* o = option_rec(b);
        if ((o[option_block::flags] & option_block::flag_default_button) && option_visible(b) && option_allowed(b) &&
            get_int_operand(u24_at(option_rec(b), option_block::default_button), 0) != 0)
            return op;
    }
    return 0;
}

uint32_t find_first_option(uint32_t chain)
{
    uint32_t best = 0;
    double best_row = 0, best_column = 0;
    for (uint32_t op : options_of(chain)) {
        const uint32_t b = block_of(op);
        if (!option_allowed(b) || !option_visible(b)) continue;
        const double r = option_row(b), c = option_column(b);
        if (!best || r < best_row || (r == best_row && c < best_column)) {
            best = op;
            best_row = r;
            best_column = c;
        }
    }
    return best;
}

uint32_t find_option_by_key(uint32_t unit, uint32_t current_op, int key, int& ran, bool none_gives_0)
{
    ran = 0;
    const std::vector<uint32_t> ops = options_of(u24_at(unit_rec(unit), proc_header::detail_chain));
    size_t start = 0;
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i] == current_op) start = i + 1;
    uint32_t first_match = 0;
    for (size_t n = 0; n < ops.size(); ++n) {
        const uint32_t op = ops[(start + n) % ops.size()];
        const uint32_t b = block_of(op);
        if (!option_allowed(b)) continue;
        if (key < 0) {
            if ((styles_of(b) & option_block::style_hot_key) &&
                int16_t(get_int_operand(u24_at(option_rec(b), option_block::hot_key), 0) | 0x8000) == int16_t(key)) {
                ran = option_visible(b) ? 1 : 2;
                return op;
            }
            continue;
        }
        if (!option_visible(b)) continue;
        const char letter = option_letter(b);
        if (!letter || fold_like(letter, key) != letter) continue;
        if (first_match) return first_match;  // a shared letter only moves
        first_match = op;
    }
    if (first_match) {
        ran = 1;
        return first_match;
    }
    ring_bell();
    return none_gives_0 ? 0 : current_op;
}

int64_t run_option(uint32_t unit, uint32_t option_op, uint32_t after)
{
    (void)after;
    const custom_screen* group = current_custom_screen();
    if (group && run_option_trigger(group, block_of(option_op), custom_flag::before_option) < 0) return 0;
    // The statements before the first OPTION run again, fields shown only.
    int64_t r = run_field_chain(unit, u24_at(unit_rec(unit), proc_header::detail_chain), 0);
    if (r > 0 && is_option(uint32_t(r))) r = run_field_chain(unit, next_of(option_op), 0);
    if (group) run_option_trigger(group, block_of(option_op), custom_flag::option);
    return r;
}

void reset_option_buttons()
{
    activation* a = current();
    if (!a) return;
    a->flags &= ~(act_ok_pressed | act_option_run);
    win_rec* w = window_of(a);
    if (!w) return;
    for (screen_obj* o = w->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::button && !(o->flags & 0x1400000) && (o->flags & obj_flag::chosen))
            change_screen_obj(o, 2, obj_flag::chosen, -1, -1, nullptr);
}

int64_t run_option_by_key(int key, bool temporary_entry, int& ran)
{
    ran = 0;
    activation* a = current();
    if (!a) return 0;
    screen_act* st = screen_of(a);
    mode_entry* saved_modes = st->modes;
    mode_entry* saved_current = st->current_mode;
    auto restore = [&] {
        st->modes = saved_modes;
        st->current_mode = saved_current;
    };
    if (temporary_entry) st->current_mode = nullptr;
    const uint32_t detail = u24_at(unit_rec(a->unit), proc_header::detail_chain);
    uint32_t op = key < 0 ? find_option_by_key(a->unit, 0, key, ran, true) : clicked_option(detail);
    if (!op) {
        ran = 0;
        restore();
        return 0;
    }
    mode_entry entry_mode;
    if (temporary_entry) {
        // Only the program's "entry" mode stands while the option runs.
        for (uint32_t m = u24_at(rs().code, op_table_header::first_mode); m;
             m = u24_at(code_at(m, mode_record::size), mode_record::next)) {
            if (std::string(code_text(u24_at(code_at(m, mode_record::size), mode_record::name))) != "entry") continue;
            entry_mode.record = m;
            entry_mode.name = "entry";
            entry_mode.flags = u16_at(code_at(m, mode_record::size), mode_record::flags);
            entry_mode.button_id = m;
            st->modes = st->current_mode = &entry_mode;
            break;
        }
    }
    a->flags |= act_option_run;
    const uint32_t chain = u24_at(option_rec(block_of(op)), option_block::block);
    const int32_t r = chain ? run_field_chain(a->unit, chain, 0) : 0;
    reset_option_buttons();
    ran = 1;
    restore();
    return r;
}

std::string menu_log_line(const std::string& program_path, const std::string& log_text, const std::string& login_name,
                          int64_t start, int64_t end)
{
    std::string name = program_path;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    return log_field(name) + "|" + log_field(log_text) + "|" + log_field(login_name) + "|0|" + date_text(start) +
           "|" + time_text(start) + "|" + date_text(end) + "|" + time_text(end) + "|\n";
}

void log_menu_choice(uint32_t block, int64_t start)
{
    const int64_t end = local_time_secs();
    const uint32_t text = u24_at(option_rec(block), option_block::log);
    const std::string log_text = text ? get_text_operand(text, 0) : std::string();
    const std::string line = menu_log_line(rs().current ? rs().current->path : std::string(), log_text,
                                           get_login_name(), start, end);
    // Created with the mode the site's users share it by, whatever the
    // umask; never written through a link; one write per line.
    const std::string path = found_roots().shared_lib + "menu.log";
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, menu_log_mode);
    if (fd >= 0)
        fchmod(fd, menu_log_mode);
    else if (errno == EEXIST)
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        show_message_fmt("Can't open menu logging file (%s)", file_error_text(errno));
        return;
    }
    if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
        show_message_fmt("Error writing to menu logging file (%s)", file_error_text(errno));
    ::close(fd);
}

int run_menu(uint32_t unit)
{
    if (messages_state().batch_mode && messages_state().no_input_mode == 0)
        misc_error("Menu OPTION in batched program");
    activation* a = current();
    win_rec* w = window_of(a);
    const uint8_t* u = unit_rec(unit);
    if (w && !(w->flags & 0x1000))
        set_window_flags(w, 0, (u16_at(u, proc_header::unit_flags) & proc_header::unit_tree_menu) ? 0x9000 : 0x1000,
                         -1, -1, 0);
    events().pending = 0;
    display_menu_options(unit);
    const uint32_t detail = u24_at(u, proc_header::detail_chain);
    const uint32_t confirm = u24_at(u, proc_header::confirm_op);
    uint32_t current_op = find_default_option(detail);
    if (!current_op) current_op = find_first_option(detail);
    for (;;) {
        if (a) a->flags |= act_row_pass;
        uint32_t shown = 0, last_visible = current_op;
        bool choose_now = false;
        int64_t result = 0;
        while (is_option(current_op)) {
            if (a) a->flags &= ~(act_finish | act_ok_pressed);
            const uint32_t b = block_of(current_op);
            const bool hidden = !option_visible(b);
            if (!hidden) last_visible = current_op;
            if (current_op != shown) {
                if (shown && option_visible(block_of(shown))) show_menu_option(unit, block_of(shown), 0, false);
                if (!hidden) show_menu_option(unit, b, 1, false);
                refresh_window(w);
                entry().pending_help.clear();
                shown = current_op;
            }
            int key = 0;
            if (!choose_now) {
                field_entry().in_entry = 1;
                help().new_request = true;
                key = wait_button_key(w, b);
                field_entry().in_entry = 0;
            }
            bool choose = choose_now;
            choose_now = false;
            if (!choose) {
                switch (key) {
                case key::control_click:
                    if (uint32_t op = clicked_option(detail)) {
                        current_op = op;
                        choose = true;
                    }
                    break;
                case key::focus_moved:
                    if (uint32_t op = clicked_option(detail)) current_op = op;
                    break;
                case key::left:
                case key::backtab:
                case key::backspace: current_op = move_option(detail, current_op, item_move::left); break;
                case key::right:
                case key::tab:
                case key::blank: current_op = move_option(detail, current_op, item_move::right); break;
                case key::down: current_op = move_option(detail, current_op, item_move::down); break;
                case key::up: current_op = move_option(detail, current_op, item_move::up); break;
                case key::enter:
                case key::end:
                case key::page_down: choose = true; break;
                case key::home:
                case key::page_up: result = -1; break;
                case key::cell_click:
                case key::text_double_click: break;
                default:
                    if (key::is_function_key(key) || key > 32 || (key >= 1 && key <= 31)) {
                        int ran = 0;
                        current_op = find_option_by_key(unit, current_op, key, ran, false);
                        choose = ran != 0;
                    }
                    break;
                }
            }
            if (result == -1) break;
            if (!choose) continue;
            // The option chosen: pressed, run, logged.
            const uint32_t cb = block_of(current_op);
            const bool hidden_choice = !option_visible(cb);
            if (!hidden_choice) {
                show_menu_option(unit, cb, -1, false);
                shown = 0;
            }
            const int64_t start = local_time_secs();
            screen_act* st = find_screen_of(a);
            if (st) st->window_lent = false;
            result = confirm ? run_unit_confirm(unit, confirm, -1, current_op, next_of(current_op))
                             : run_option(unit, current_op, next_of(current_op));
            // A unit without a window of its own drew over the options.
            if (st && st->window_lent && result != -1) {
                st->window_lent = false;
                redraw_options(unit, w);
                shown = 0;
            }
            if (u24_at(option_rec(cb), option_block::log)) log_menu_choice(cb, start);
            if (result == -1) break;
            if (result > 0 && (opcode_at(uint32_t(result)) == op_exit || opcode_at(uint32_t(result)) == op_break))
                break;
            result = 0;
            if (hidden_choice) current_op = last_visible;
        }
        if (a) a->flags &= ~act_row_pass;
        events().pending = 0;
        if (result > 0 && opcode_at(uint32_t(result)) == op_exit) return end_menu(unit, a, w);
        rs().escape_flag = 0;
        rs().last_escape = 0;
        const int32_t r = run_field_chain(unit, u24_at(unit_rec(unit), proc_header::after_chain), 2);
        if (r <= 0 || opcode_at(uint32_t(r)) != op_back_to_detail) return end_menu(unit, a, w);
        if (messages_state().no_input_mode < 0) end_exit_all();
    }
}

}  // namespace quo

#include "base/textwin/entry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/locale.h"
#include "base/messages.h"
#include "base/alarm.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/frontend.h"
#include "base/textwin/hooks.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"

namespace quo {

namespace {
entry_state the_entry;

// The most waits a run may make while input is not interactive.
constexpr int max_idle_waits = 50;

// A wait while input is not interactive (no-input mode, exit all, batch):
// counted, except in the exit-all state; the 51st ends the run. Queued
// window messages are still dispatched.
int idle_wait()
{
    if (messages_state().no_input_mode >= 0 && ++the_entry.idle_waits > max_idle_waits) {
        the_entry.idle_waits = 0;
        hook_terminate(-1);
    }
    flush_messages();
    return key::home;
}

int end_key(win_rec* w, int code)
{
    if (code == key::end && !(w && (w->flags & win_flag::end_key)))
        return key::page_down;
    return code;
}

// A wait that ends before it begins: input is not interactive (an idle
// wait), or a pending screen event the caller's mask asks for is returned;
// otherwise the events are forgotten. True with the code to return.
bool wait_cut_short(win_rec* w, int& code)
{
    if (input_not_interactive()) {
        code = idle_wait();
        return true;
    }
    input_events& ev = events();
    if (ev.pending & ev.mask) {
        code = flush_events(w);
        return true;
    }
    ev.pending = 0;
    ev.mask = 0;
    return false;
}

void clear_pending_message()
{
    if (messages_state().msg_state != 0)
        clear_message_line();
}

bool blank_text(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (*p != ' ')
            return false;
    return true;
}

void copy_result(char* dest, const char* src, int n)
{
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// The entry of a field or a grid cell, repeated while a mandatory field is
// left empty: the time-out runs around the front end's input; with mode 0x8
// ENTER gives the length of the text read back; a positive result is copied
// to the caller's buffer.
template <typename Accept>
int entry_loop(screen_obj* object, char* text, char* buffer, int length, int mode, Accept accept)
{
    for (;;) {
        timeout_begin();
        // A front end never gives more than length characters: a longer
        // answer is cut, so that it cannot run past the caller's buffer.
        int result = std::min(accept(text, length, mode), std::max(length, 0));
        if ((mode & 0x8) && result == 0) {
            char read_back[1024];
            result = std::min(get_obj_text(object, read_back, sizeof read_back), length);
            if (result > 0)
                std::memcpy(text, read_back, result);
        }
        if (result > 0) {
            if (text != buffer)
                copy_result(buffer, text, result);
            else
                buffer[result] = '\0';
        }
        timeout_end();
        if ((mode & 0x4) && result == 0 && blank_text(buffer)) {
            show_message_fmt("%s", message_text(MSG_DATA_MANDATORY));
            continue;
        }
        return result;
    }
}
}  // namespace

entry_state& entry() { return the_entry; }
void reset_entry_state() { the_entry = entry_state{}; }

int flush_events(win_rec* window)
{
    input_events& ev = events();
    const uint16_t e = ev.pending;
    ev.pending = 0;
    ev.mask = 0;
    if (e & (screen_event::finish | screen_event::ok_click))
        return window && (window->flags & win_flag::end_key) ? key::end : key::page_down;
    if (e & screen_event::cell_click)
        return key::cell_click;
    if (e & screen_event::control_click)
        return key::control_click;
    if (e & screen_event::down)
        return key::down;
    if (e & screen_event::up)
        return key::up;
    if (e & screen_event::left)
        return key::left;
    if (e & screen_event::right)
        return key::right;
    if (e & screen_event::backtab)
        return key::backtab;
    if (e & screen_event::stored_key) {
        const int k = ev.stored_key;
        ev.stored_key = 0;
        return k ? k : key::home;
    }
    return key::home;
}

int accept_text(win_rec* window, uint32_t flags, int row, int column, char* buffer, int length)
{
    return accept_text_real(window, flags, row, column, buffer, length, 0, 1, 0, 0, 0, 0);
}

int accept_text_ext(win_rec* window, uint32_t flags, int row, int column, char* buffer, int length, int mode,
                    int lines, int display_width)
{
    return accept_text_real(window, flags, row, column, buffer, length, mode, lines, display_width, 0, 0, 0);
}

int accept_text_real(win_rec* window, uint32_t flags, double row, double column, char* buffer, int length,
                     int mode, int lines, double display_width, int percent, uint16_t colour1,
                     uint16_t colour2)
{
    win_rec* w = resolve_window(window);
    if (!w || !buffer)
        return key::home;
    int code = 0;
    if (wait_cut_short(w, code))
        return code;
    if (row >= 0)
        w->cursor_row = whole_cells(row);
    if (column >= 0)
        w->cursor_column = whole_cells(column);
    if (lines < 1)
        lines = 1;

    // A one-line field is entered on a copy; a field of several lines on the
    // caller's buffer.
    std::string local;
    char* text = buffer;
    if (lines == 1) {
        const int own = static_cast<int>(std::strlen(buffer));
        if (length < 1)
            length = std::max(own, static_cast<int>(display_width));
        if (length >= 1024)
            length = 1023;
        local.assign(buffer, std::min(own, length));
        local.resize(length + 1, '\0');
        text = local.data();
    }
    the_entry.shown_help.clear();
    if (display_width == 0)
        display_width = length;
    screen_obj* field = new_screen_obj_real(obj_type::edit_field, w, 0, flags, lines, display_width,
                                            w->cursor_row, w->cursor_column, percent, colour1, colour2);
    if (!field)
        return key::home;
    if (const uint32_t missing = flags & ~field->flags)
        change_screen_obj(field, 0, missing, -1, -1, nullptr);
    show_screen_obj(field, (mode & 0x2) ? nullptr : text, 1);
    if (!the_entry.pending_help.empty() && messages_state().msg_state == 0) {
        set_obj_help_text(field, the_entry.pending_help.c_str(), 1);
        the_entry.shown_help = the_entry.pending_help;
        the_entry.pending_help.clear();
    }

    const int result = entry_loop(field, text, buffer, length, mode, [field](char* t, int n, int m) {
        return gui_accept_field(field, t, n, m & 0x31);
    });
    clear_pending_message();
    return end_key(w, result);
}

int accept_grid_cell(screen_obj* column, int mode, int row, char* buffer, int length)
{
    if (!column || !buffer)
        return key::home;
    win_rec* w = column->window;
    int code = 0;
    if (wait_cut_short(w, code))
        return code;
    if (length < 1 || length > 1023)
        length = 1023;
    std::string local(buffer, std::min<size_t>(std::strlen(buffer), 1023));
    // The text goes into the cell first, unless the cell is to keep its own.
    if (!(mode & 0x2))
        gui_change_obj(column, 0, 0, row, column->real_column, 0, 0, local.c_str());
    local.resize(1024, '\0');
    const int result = entry_loop(column, local.data(), buffer, length, mode, [column, row](char* t, int n, int m) {
        return gui_accept_grid_cell(column, row, t, n, m & 0x11);
    });
    clear_pending_message();
    return end_key(w, result);
}

namespace {
// The frame of a key wait: the events are forgotten, the pending help text
// goes to the message line, the time-out runs around the front end's wait.
template <typename Wait>
int key_wait(win_rec* window, Wait wait)
{
    win_rec* w = resolve_window(window);
    if (!w)
        return key::home;
    events().pending = 0;
    events().mask = 0;
    if (input_not_interactive())
        return idle_wait();
    if (!the_entry.pending_help.empty() && messages_state().msg_state == 0) {
        set_message_line(the_entry.pending_help.c_str());
        the_entry.shown_help = the_entry.pending_help;
        the_entry.pending_help.clear();
    } else {
        the_entry.shown_help.clear();
    }
    timeout_begin();
    const int code = wait(w);
    clear_pending_message();
    timeout_end();
    return end_key(w, code);
}
}  // namespace

int wait_key(win_rec* window)
{
    return key_wait(window, [](win_rec* w) { return gui_wait_key(w); });
}

int wait_button_key(win_rec* window, uint32_t button_id)
{
    return key_wait(window, [button_id](win_rec* w) { return gui_choose_button(w, button_id); });
}

int wait_check_button(win_rec* window, uint32_t id, int type)
{
    win_rec* w = resolve_window(window);
    if (!w)
        return key::home;
    int code = 0;
    if (wait_cut_short(w, code))
        return code;
    screen_obj* button = find_screen_obj_size(w, type ? type : obj_type::check_box, id, -1, -1, 0, 0, 0);
    if (!button)
        return key::home;
    timeout_begin();
    code = gui_accept_check(button);
    clear_pending_message();
    timeout_end();
    return end_key(w, code);
}

int wait_field_key(screen_obj* field, char* text, int length)
{
    if (!field || !text)
        return key::home;
    if (input_not_interactive())
        return idle_wait();
    if (length < 1)
        length = static_cast<int>(std::strlen(text));
    length = std::min(length, 199);
    char local[200];
    const int own = std::min(static_cast<int>(std::strlen(text)), length);
    std::memcpy(local, text, own);
    local[own] = '\0';
    timeout_begin();
    const int result = gui_accept_field(field, local, length, 0);
    timeout_end();
    if (result > 0)
        copy_result(text, local, std::min(result, length));
    clear_pending_message();
    return end_key(field->window, result);
}

void ring_bell()
{
    if (messages_state().batch_mode || messages_state().quiet_mode)
        return;
    if (front_end* fe = installed_front_end())
        fe->message_beep();
}

// ----------------------------------------------------------- time-out --

void timeout_begin()
{
    entry_state& e = the_entry;
    e.timeout_fired = false;
    if (input_not_interactive()) {
        e.timeout = 0;
        return;
    }
    const int minutes = national().input_timeout;
    if (minutes > 0 && e.timeout == 0)
        e.timeout = -60 * minutes;
    if (e.timeout != 0 && !e.hook_saved) {
        e.saved_hook = set_alarm_hook(&timeout_fired);
        e.hook_saved = true;
        e.saved_alarm = set_alarm(std::abs(e.timeout));
    }
}

int timeout_fired(int)
{
    entry_state& e = the_entry;
    e.timeout_fired = true;
    set_alarm_hook(&timeout_fired);
    set_alarm(10);
    // The second expiry: the run was given its 10 seconds without input and
    // is still waiting, so it ends, as a failure.
    if (messages_state().no_input_mode != 0)
        hook_terminate(-1);
    if (e.timeout < 0)
        messages_state().no_input_mode = 1;
    gui_put_key(key::timeout);
    return 0;
}

void timeout_end()
{
    entry_state& e = the_entry;
    const bool interactive = messages_state().no_input_mode == 0;
    if (e.timeout != 0 && interactive) {
        if (e.hook_saved) {
            set_alarm_hook(e.saved_hook);
            set_alarm(e.saved_alarm);
        }
        e.hook_saved = false;
        e.saved_hook = nullptr;
        e.saved_alarm = 0;
    }
    e.timeout = 0;
    e.timeout_fired = false;
    if (interactive)
        keys().alarm_flag = 0;
}

// -------------------------------------------------------- special keys --

namespace {
// Runs an action unless it is already running; a second press rings the bell.
template <typename F>
int guarded(bool& running, F action)
{
    if (running) {
        ring_bell();
        return 0;
    }
    running = true;
    action();
    running = false;
    return 0;
}

int run_help(int code)
{
    entry_state& e = the_entry;
    if (e.field_handles_help) {
        if (code == key::help || code == key::help_ctrl_f1 || (code == key::help_f1 && e.help_running))
            return key::help;
    }
    if (e.help_running) {
        ring_bell();
        return 0;
    }
    e.help_running = true;
    clear_message_line();
    const textwin_hooks& h = textwin_hook_table();
    int r;
    if (code == key::help)
        r = h.request_help();
    else if (code == key::help_f1)
        r = h.request_help_f1();
    else
        r = h.request_help_ctrl_f1();
    redraw_screen(0);
    e.help_running = false;
    if (r < 0)
        return code == key::help_f1 ? key::help_f1 : key::help;
    return 0;
}
}  // namespace

int do_special_key(int code)
{
    entry_state& e = the_entry;
    // The wait's time-out stops while the action runs, and starts again
    // when the code was handled here.
    const int saved_timeout = e.timeout;
    timeout_end();
    front_end* fe = installed_front_end();
    const textwin_hooks& h = textwin_hook_table();
    int result;
    switch (code) {
    case key::quick_links_admin:
        h.run_quick_links(1);
        result = 0;
        break;
    case key::quick_links:
        h.run_quick_links(0);
        result = 0;
        break;
    case key::favourites:
        if (fe)
            fe->run_favourites();
        result = 0;
        break;
    case key::menu:
        if (fe)
            fe->run_shortcuts();
        result = 0;
        break;
    case key::customise:
        h.launch_customiser();
        result = 0;
        break;
    case key::help:
    case key::help_f1:
    case key::help_ctrl_f1:
        result = run_help(code);
        break;
    case key::exit_all:
        messages_state().no_input_mode = -1;
        messages_state().quiet_mode = true;
        set_alarm_hook(&end_exit_all_alarm);
        set_alarm(10);
        result = key::home;
        break;
    case key::mail:
        result = guarded(e.mail_running, [fe] {
            clear_message_line();
            before_mail_tool(0);
            if (fe)
                fe->say_no_mail_desk();
        });
        break;
    case key::status:
        result = guarded(e.status_running, [&h] { h.show_status_window(); });
        break;
    case key::print_screen:
        result = guarded(e.print_screen_running, [fe] {
            if (fe)
                fe->run_f6_tool();
        });
        break;
    case key::print:
        result = guarded(e.print_running, [fe] {
            clear_message_line();
            if (fe)
                fe->run_print_manager();
        });
        break;
    case key::hotkey:
        result = guarded(e.hotkey_running, [fe] {
            ack_message();
            if (fe)
                fe->run_command_menu();
            redraw_screen(1);
        });
        break;
    default:
        result = code;
        break;
    }
    if (result == 0 && saved_timeout != 0) {
        e.timeout = saved_timeout;
        timeout_begin();
    }
    return result;
}

}  // namespace quo

// The message line, message boxes, the OK button and the exit-all state.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "base/messages.h"
#include "base/alarm.h"
#include "base/host_hooks.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/frontend.h"
#include "base/textwin/keys.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/error_window.h"
#include "base/textwin/workstation.h"
#include "base/warning_box.h"

namespace quo {

namespace {
// The ids of the screen's own OK and Cancel buttons, and of the OK button
// that wait_ok_button puts up.
constexpr uint32_t screen_ok_id = 0x7f000001;
constexpr uint32_t screen_cancel_id = 0x7f000002;
constexpr uint32_t wait_ok_id = 0x7f000003;

constexpr int message_style = 1;

// Text beyond 1023 characters is cut off; vsnprintf ends the line itself. The caller keeps
// va_start and va_end around the call.
std::string vformat(const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    return line;
}
}  // namespace

void show_message_fmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    show_message_text(text.c_str());
}

void show_message_text(const char* text)
{
    message_state& m = messages_state();
    if (m.messages_to_stderr) {
        std::fprintf(stderr, "%s\n", text);
        std::fflush(stderr);
    } else if (input_not_interactive())
        set_message_line(text);
    else
        popup_message(m.product_title.c_str(), text);
    // set_message_line leaves -1 here. With 0 the text stays when ack_message is next called, as
    // that clears the line only for a state other than 0.
    m.msg_state = 0;
}

void show_message_ack(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    show_message_text(text.c_str());
    ack_message();
}

void set_message_fmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    set_message_line(text.c_str());
}

void set_message_line(const char* text)
{
    message_state& m = messages_state();
    // This may empty message_copy before text is read, so text must not point into it;
    // set_message_fmt passes a string of its own.
    ack_message();
    if (!text)
        text = "";
    if (m.batch_mode) {
        // A line of its own in the batch output, ended at once.
        print_std(0, "\n");
        print_std(0, text);
        batch_end_line();
    } else {
        gui_status_text(text, message_style, 0);
        // The status line gets the whole text, the copy at most its first 99 characters.
        m.message_copy.assign(text, std::min<size_t>(std::strlen(text), 99));
    }
    // -1 makes the next interactive ack_message clear the line without a box; only state 1 brings
    // one.
    m.msg_state = -1;
}

// Gives -1 without interactive input, where the state is reset and the line left alone; otherwise
// 0, whether or not a message was waiting.
int ack_message()
{
    message_state& m = messages_state();
    if (input_not_interactive()) {
        m.msg_state = 0;
        return -1;
    }
    // The box comes before the clearing, since clear_message_line empties the message_copy that it
    // shows.
    if (m.msg_state == 1 && !m.message_copy.empty()) {
        if (front_end* fe = installed_front_end())
            fe->message_box(m.product_title.c_str(), m.message_copy.c_str());
    }
    if (m.msg_state != 0)
        clear_message_line();
    return 0;
}

void clear_message_line()
{
    message_state& m = messages_state();
    m.msg_state = 0;
    if (!m.batch_mode)
        gui_status_text("", 0, 0);
    m.message_copy.clear();
}

// Gives 0 for enter, page down or a click on a control, -1 for home, page up or when no button can
// be waited on, and -5 for help. Other keys keep the loop waiting.
int wait_ok_button(win_rec* window)
{
    message_state& m = messages_state();
    if (input_not_interactive())
        return -1;
    if (!window)
        window = screen().active ? screen().active : screen().std_window;
    if (!window)
        return -1;
    // There is no room for a button here, so a pop-up asks instead and the result is 0.
    if (window->width < 4) {
        popup_message(m.product_title.c_str(), message_text(MSG_PRESS_OK_TO_CONTINUE));
        return 0;
    }
    const char* label = screen().screen_columns > 20 ? message_text(MSG_OK) : "<OK>";

    // The screen's own OK and Cancel buttons are disabled while this one waits.
    screen_obj* disabled[2] = {};
    int n_disabled = 0;
    // Buttons that are disabled already are not collected, so the loop at the end does not enable
    // them.
    for (screen_obj* o = window->newest_obj; o; o = o->older)
        if (o->type == obj_type::button && (o->id == screen_ok_id || o->id == screen_cancel_id) &&
            !(o->flags & obj_flag::disabled) && n_disabled < 2)
            disabled[n_disabled++] = o;
    for (int i = 0; i < n_disabled; ++i)
        change_screen_obj(disabled[i], 0, obj_flag::disabled, -1, -1, nullptr);

    const int width = std::max<int>(static_cast<int>(std::strlen(label)), 8);
    // With window and screen both 80 wide the right end is 78; a two-character label gives width 8
    // and column 71, so the button covers columns 71 to 78. A part of the window beyond the screen
    // is not used.
    const int right_end = std::min<int>(window->width, screen().screen_columns) - 2;
    const int column = std::max(0, right_end - width + 1);
    const int row = window->lines > 0 ? window->lines - 1 : 0;
    screen_obj* button = new_screen_obj(obj_type::button, window, wait_ok_id, 0xd000, 1, width, row, column);
    // Stays at home when no button could be made, which gives -1 below.
    int code = key::home;
    if (button) {
        for (;;) {
            show_screen_obj(button, label, 1);
            entry().pending_help.clear();
            entry().shown_help.clear();
            code = wait_button_key(window, 0);
            if (code == key::enter || code == key::home || code == key::page_up || code == key::page_down ||
                code == key::help || code == key::control_click)
                break;
        }
        free_screen_obj(button, 0);
    }
    // The screen's buttons are given back as they were.
    for (int i = 0; i < n_disabled; ++i)
        change_screen_obj(disabled[i], 2, obj_flag::disabled, -1, -1, nullptr);
    if (code == key::home || code == key::page_up)
        return -1;
    if (code == key::help)
        return -5;
    return 0;
}

int end_exit_all()
{
    message_state& m = messages_state();
    int result = 0;
    // Only the alarm that belongs to the exit-all state is cancelled; one with another hook runs
    // on.
    if (alarms().hook == &end_exit_all_alarm) {
        result = set_alarm(0);
        set_alarm_hook(nullptr);
    }
    // Only a negative mode is undone. Both modes are reset before the redraw, so that it runs with
    // them off.
    if (m.no_input_mode < 0) {
        m.no_input_mode = 0;
        m.quiet_mode = false;
        redraw_screen(1);
    }
    return result;
}

// Its address is also how end_exit_all knows the alarm as its own, so the hook must be set to this
// very function.
int end_exit_all_alarm(int) { return end_exit_all(); }

namespace {
// Without a front end the text goes to stderr; null becomes "" because %s must not be given a null
// pointer.
void warning_box(const char* title, const char* text)
{
    if (front_end* fe = installed_front_end())
        fe->message_box(title, text);
    else
        std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
}
bool batch_mode_set() { return messages_state().batch_mode; }
void ack_message_hook() { ack_message(); }
void end_exit_all_hook() { end_exit_all(); }
}  // namespace

void register_text_windows()
{
    set_warning_box(&warning_box);
    // What base asks of the front end and the screen: through whatever
    // front end is installed when it asks.
    host_hooks& h = host();
    h.pump_messages = [] { pump_messages(); };
    h.raise_main_window = [] {
        if (front_end* fe = installed_front_end())
            fe->raise_main_window();
    };
    h.set_raise_timer = [](int ms) {
        if (front_end* fe = installed_front_end())
            fe->set_raise_timer(ms);
    };
    // Without a front end no timer is set and the result is 0.
    h.set_alarm_timer = [](int ms) {
        front_end* fe = installed_front_end();
        return fe ? fe->set_main_timer(ms) : 0;
    };
    // A root window alone is not enough: in batch mode the screen counts as not open.
    h.screen_open = [] { return screen().root != nullptr && !messages_state().batch_mode; };
    h.leave_screen = [] { leave_screen_mode(); };
    h.redraw_screen = [](int all) { redraw_screen(all); };
    fatal_hooks& fh = hooks();
    fh.show_message = &show_message_text;
    fh.ack_message = &ack_message_hook;
    fh.end_exit_all = &end_exit_all_hook;
    fh.batch_mode = &batch_mode_set;
    fh.end_batch_line = &batch_end_line;
    register_error_window();
}

}  // namespace quo

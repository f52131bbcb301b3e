/*
 * Starts and ends the screen around one root window, and holds the message and screen-code records
 * as single shared instances. The start is lazy: set_screen_size and get_std_window call
 * init_screen while not_started is set, and end_screen sets it again, so that a later call starts
 * afresh. In batch mode the window records are still made, but the front end is not asked to open
 * or size them.
 */
#include "base/textwin/screen.h"

#include "base/textwin/error_window.h"

#include "base/textwin/bridge.h"
#include "base/alarm.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/grid_handover.h"
#include "base/textwin/hooks.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/lists.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/workstation.h"

namespace quo {

namespace {
message_state the_messages;
screen_code_state the_screen_code;
}  // namespace

message_state& messages_state() { return the_messages; }
void reset_message_state() { the_messages = message_state{}; }
bool input_not_interactive() { return the_messages.no_input_mode != 0 || the_messages.batch_mode; }

screen_code_state& screen_code() { return the_screen_code; }
void reset_screen_code_state() { the_screen_code = screen_code_state{}; }

void init_screen()
{
    screen_state& s = screen();
    // Cleared before the root is made. If that allocation fails, set_screen_size and
    // get_std_window do not start again but find the null root and give up.
    s.not_started = false;
    if (s.root)
        return;
    s.root = new_root_window();
    if (!s.root)
        return;
    if (!the_messages.batch_mode)
        gui_open_window(s.root, "", 0);
    s.line_limit = 255;
    s.column_limit = 255;
    the_screen_code.started_flags[0] = the_screen_code.started_flags[1] = 1;
}

void end_screen()
{
    screen_state& s = screen();
    // Runs while the windows still exist, since free_window then takes down the whole tree from
    // the root.
    if (s.root && s.before_end)
        s.before_end();
    if (s.root)
        free_window(s.root);
    s.root = s.std_window = s.active = s.focus = nullptr;
    s.not_started = true;
    if (the_messages.batch_mode)
        batch_close();
}

void set_screen_size(int lines, int columns)
{
    screen_state& s = screen();
    if (s.not_started)
        init_screen();
    if (!s.root)
        return;
    // A value outside 1 to the limit leaves this dimension as it is; the other one may still
    // change.
    if (lines > 0 && lines <= s.line_limit) {
        s.root->lines = static_cast<uint8_t>(lines);
        s.root->real_lines = lines;
    }
    if (columns > 0 && columns <= s.column_limit) {
        s.root->width = static_cast<uint8_t>(columns);
        s.root->real_width = columns;
    }
    if (!the_messages.batch_mode)
        gui_set_screen_size(0);
}

win_rec* get_std_window(const char* name)
{
    screen_state& s = screen();
    if (s.std_window)
        return s.std_window;
    if (s.not_started)
        init_screen();
    if (!s.root)
        return nullptr;
    s.std_window = new_window(s.root, win_flag::standard, s.screen_lines - 1, s.screen_columns, 0, 0);
    if (s.std_window)
        open_window(s.std_window, name ? name : "");
    return s.std_window;
}

void leave_screen_mode() {}

void reset_text_windows()
{
    reset_batch_output();
    // Must come before the resets below: it frees the windows through the root pointer that
    // reset_screen_state forgets, and it reads batch_mode, which reset_message_state clears.
    end_screen();
    reset_screen_state();
    reset_error_window();
    reset_message_state();
    reset_screen_code_state();
    reset_key_queue();
    reset_input_events();
    reset_entry_state();
    reset_list_state();
    reset_bridge_state();
    reset_workstation_state();
    reset_textwin_hooks();
    reset_alarm_state();
    reset_grid_handover();
    clear_column_marks();
}

}  // namespace quo

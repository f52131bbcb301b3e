// The screen's start and end, the three global input modes that every wait
// obeys, the message line and message boxes, the OK button, and the batch
// output that stands in for the screen when a run has no front end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/textwin/windows.h"

namespace quo {

// Input modes and the message line.
struct message_state {
    // The engine's option -b: no window is shown, no key read; object texts
    // go to the batch output.
    bool batch_mode = false;
    // 0 interactive; 1 input is not interactive (the input time-out expired,
    // or the run is being terminated): every wait gives -1 and the 51st such
    // wait ends the run; -1 the exit-all state: every wait gives -1 uncounted.
    int16_t no_input_mode = 0;
    // No bell and no batch output.
    bool quiet_mode = false;
    // 0 no message; -1 a message on the message line; 1 the message must be
    // acknowledged (set by callers after putting it).
    int16_t msg_state = 0;
    // The first 99 characters of the last message line.
    std::string message_copy;
    // The title of every message box, at most 29 characters.
    std::string product_title = "QUOLAN-Vy";
    // The tools' own message box (show_message_box) is titled with the
    // running tool's "Message box" message; 0 until the tool names it.
    int message_box_title = 0;
    // The query tools' standard-error output (their options e and l): every
    // message shown is written to standard error and flushed instead.
    bool messages_to_stderr = false;
};
message_state& messages_state();
void reset_message_state();
// Input is not interactive: no-input mode or batch mode.
bool input_not_interactive();

// State of the screen code kept beside the library: the row-building flag
// (rows move by their stored row only), the current view state that
// load_initial_view forgets, the current button of the last button row, the
// two flags that init_screen sets, and the progress-cancel flag.
struct screen_code_state {
    bool row_building = false;
    int view_state[2] = {0, 0};
    int current_button = 0;
    int started_flags[2] = {0, 0};
    // The progress window's Cancel (and, while a long scan runs, the
    // interrupt key): the long loops test it between rows.
    bool progress_cancel = false;
    // A long scan is running (a filtered fetch, the aggregates).
    int16_t long_op_active = 0;
};
screen_code_state& screen_code();
void reset_screen_code_state();

// Messages. show_message_text shows a text in a pop-up with OK and waits,
// or puts it on the message line when input is not interactive.
void show_message_fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
void show_message_text(const char* text);
void show_message_ack(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_message_fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_message_line(const char* text);
int ack_message();
void clear_message_line();

// An OK button on the window's last line, waited for: 0, -1 or -5.
int wait_ok_button(win_rec* window);
// Leaves the exit-all state (also the alarm hook that ends it).
int end_exit_all();
int end_exit_all_alarm(int);

// Screen start and end.
void init_screen();
void end_screen();
void set_screen_size(int lines, int columns);
win_rec* get_std_window(const char* name);
void leave_screen_mode();

// Registers the text windows' routines for the warning box, the fatal
// reports' hooks (messages, the exit-all state, batch mode) and base's host
// hooks (the message pump, the main window's timers, the screen's hand-over
// to outside programs). Every program's main calls it at start.
void register_text_windows();

// Ends the screen and puts every record of the text windows back as it is
// at start: windows, input modes, key queue, events, entry, bridge, batch
// output, lists, alarm, hooks (for tests). The installed front end and the
// registrations stay.
void reset_text_windows();

// Batch output: object texts laid out by their absolute row and column on
// standard output or the file named by QUOBATCHLOG.
struct batch_output {
    std::FILE* file = nullptr;  // stdout, or a file of its own that is closed at the end
    int line = 0;
    int column = 0;
    bool line_ended = false;    // the last line is ended: the next text needs no newline
};
batch_output& batch_state();
int batch_write(screen_obj* object, const char* text);
// Ends the line being written (a message, or the line before a fatal
// report, which is written past the batch output), so that what follows
// starts a line of its own without leaving an empty one.
void batch_end_line();
void batch_close();
// Closes a batch file and forgets the output (for tests).
void reset_batch_output();

}  // namespace quo

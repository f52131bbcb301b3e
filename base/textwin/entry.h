// Text entry, key waits and the special keys. Every entry and wait obeys the
// input modes (batch, no input, exit all), shows the pending help text, arms
// the input time-out, turns the front end's pending screen events into key
// codes, and gives -4 for End unless the window has flag 0x2000. The special
// keys (help, status window, printing, Quick Links, exit all ...) run in the
// middle of any wait: the front end hands every key to do_special_key before
// it queues it.
#pragma once

#include <cstdint>
#include <string>

#include "base/textwin/windows.h"

namespace quo {

struct entry_state {
    // The help text a caller wants shown at the next wait (menus, field
    // groups), and the one shown by the wait that is running.
    std::string pending_help;
    std::string shown_help;
    // The time-out of the current wait in seconds: positive set by the accept
    // statement for this wait, negative minus 60 times the minutes of -t.
    int timeout = 0;
    bool timeout_fired = false;
    bool hook_saved = false;
    int (*saved_hook)(int) = nullptr;
    int saved_alarm = 0;
    // Waits made while input was not interactive; the 51st ends the run.
    int16_t idle_waits = 0;
    // The field being entered handles the help key itself (field groups).
    bool field_handles_help = false;
    // A field group's check routines run unattended: the group was finished
    // with End and the fields after the current one are only validated.
    bool checks_unattended = false;
    // A selection loop (menu, button row) waits for a key.
    int selecting = 0;
    // Special-key actions running, so that a second press only rings the bell.
    bool help_running = false;
    bool status_running = false;
    bool print_running = false;
    bool print_screen_running = false;
    bool mail_running = false;
    bool hotkey_running = false;
};
entry_state& entry();
void reset_entry_state();

// Entry of a text: above 0 the length of the text when the user changed it;
// 0 when ENTER ended it unchanged; below 0 the key that ended it. The buffer
// holds at least length + 1 characters and comes back terminated.
// Mode bits: 0x1 a non-empty text counts as changed; 0x2 the text is not
// shown first; 0x4 mandatory; 0x8 ENTER gives the length of the text read
// back; 0x10 the text is not selected; 0x20 DOWN on an unchanged field gives 0.
int accept_text(win_rec* window, uint32_t flags, int row, int column, char* buffer, int length);
int accept_text_ext(win_rec* window, uint32_t flags, int row, int column, char* buffer, int length, int mode,
                    int lines, int display_width);
int accept_text_real(win_rec* window, uint32_t flags, double row, double column, char* buffer, int length,
                     int mode, int lines, double display_width, int percent, uint16_t colour1,
                     uint16_t colour2);
int accept_grid_cell(screen_obj* column, int mode, int row, char* buffer, int length);

int wait_key(win_rec* window);
int wait_button_key(win_rec* window, uint32_t button_id);
int wait_check_button(win_rec* window, uint32_t id, int type);
int wait_field_key(screen_obj* field, char* text, int length);
// The pending screen events as a key code; clears them and the mask.
int flush_events(win_rec* window);

void ring_bell();
// The key to queue, or 0 when the key was handled here.
int do_special_key(int key);

// The input time-out of one wait.
void timeout_begin();
int timeout_fired(int status);
void timeout_end();

}  // namespace quo

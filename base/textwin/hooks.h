// The calls that the text-window library makes upward for the special keys.
// The upper layers register them at start (the engine its help keys and the
// status window, the screen code its customiser, the Quick Links code its
// window); until then each does nothing. Ending the run goes through
// the fatal reports' terminate hook (base/fatal.h), which the engine
// registers.
#pragma once

namespace quo {

struct textwin_hooks {
    // The Quick Links window of the record on the screen (admin 1: maintain
    // them); special keys -44 and -45.
    int (*run_quick_links)(int admin);
    // The screen customisation tool; special key -31.
    void (*launch_customiser)();
    // The help keys -5, -15 and -30; a negative result asks for the key to
    // be queued for the program.
    int (*request_help)();
    int (*request_help_f1)();
    int (*request_help_ctrl_f1)();
    // The program status window; special key -14.
    void (*show_status_window)();
};
textwin_hooks& textwin_hook_table();
void reset_textwin_hooks();

}  // namespace quo

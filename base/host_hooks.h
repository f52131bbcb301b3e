// Calls that base makes to the front end and to the text-window library,
// which come later in the build. Each registers its routines at start; a
// routine left unset does nothing, so that batch programs and tests run
// without either. (Messages go through the fatal reports' hooks,
// base/fatal.h; the warning box through base/warning_box.h.)
#pragma once

namespace quo {

struct host_hooks {
    // The front end's message loop: one round of idle work and every queued
    // message. Waits run it between their steps so that the windows stay
    // alive. The front end's own pump calls run_pending_signals and
    // check_alarm (base/alarm.h) each round.
    void (*pump_messages)() = nullptr;
    // Gives the main window the focus and brings it to the front. Also
    // called from the thread that watches a program started without
    // waiting, so it must only post to the front end's thread.
    void (*raise_main_window)() = nullptr;
    // Starts (ms > 0) or stops (0) the one-shot timer after which the front
    // end calls raise_front_end (base/programs.h).
    void (*set_raise_timer)(int ms) = nullptr;
    // Starts timer 0 of the main window for ms (0 stops it); when it fires
    // the front end calls the alarm's timer callback (base/alarm.h). The
    // result is the system's (non-zero for success).
    int (*set_alarm_timer)(int ms) = nullptr;

    // Text windows: whether a screen is open, handing the screen over to an
    // outside program, and drawing it again afterwards (1: all of it).
    bool (*screen_open)() = nullptr;
    void (*leave_screen)() = nullptr;
    void (*redraw_screen)(int all) = nullptr;
};

host_hooks& host();
// Back to no routines (for tests).
void reset_host_hooks();

// One round of a wait: the front end's pump, then the signals recorded
// meanwhile and a due alarm.
void pump_host();

}  // namespace quo

// The alarm, held signals and the program's signal handlers.
//
// The alarm is a deadline: set_alarm notes when it is due and starts timer 0
// of the front end's main window; it fires inside a wait for messages, when
// the front end's timer calls the timer callback or the pump finds it due
// (check_alarm). It then calls the alarm hook with 0.
//
// Signals are recorded by platform/signals.h and handed to the program's
// handlers at safe points only: each round of the message pump, the end of a
// held section, and wherever run_pending_signals is called (a long loop asks
// platform::signal_recorded first). Inside a held section nothing is handed
// over: a signal that arrives there waits for the section's end, and a
// second one ends the process (for the handlers installed as breaking held
// sections). Held sections do not nest.
//
// A handler that may end the run (the engine's: terminate_program unwinds
// to the run's start by throwing) is never run at a section's end: that
// lies inside a data operation, often in a destructor, where nothing may
// be thrown. Its signal stays recorded for the next pump or for the
// program's own safe point (the executor between operations).
#pragma once

#include <array>
#include <cstdint>

namespace quo {

using alarm_hook = int (*)(int);
using signal_handler = void (*)(int);

struct alarm_state {
    long long due_ms = 0;              // monotonic time of the pending alarm, 0 when none
    alarm_hook hook = nullptr;         // called with 0 when the alarm fires
    int (*timer_callback)() = nullptr; // on_alarm while an alarm is set
    bool held = false;                 // inside a held section
    int16_t interrupts = 1;            // 1 when interrupts are enabled
    std::array<signal_handler, 65> handlers{};  // by signal number
    unsigned long long unwinding = 0;  // bit n-1: signal n's handler may end the run
};

alarm_state& alarms();
// Back to no alarm, no section and no handlers (for tests; the signals'
// dispositions are left as they are).
void reset_alarm_state();

// Arms the alarm to fire in seconds (0 or less cancels it). The whole
// seconds that were left of the previous alarm, rounded up; 0 when none was
// set or it was already due.
int set_alarm(int seconds);
// Installs the alarm hook; the previous one.
alarm_hook set_alarm_hook(alarm_hook hook);
// The alarm's expiry: stops timer 0, clears the alarm and calls the hook
// with 0. The hook's result, or the timer stop's when there is no hook.
int on_alarm();
// Fires the alarm when it is due: 1 when it fired, else 0.
int check_alarm();

// Starts a held section (unless one is open) and turns interrupts off.
void hold_signals();
// Ends a held section, hands over the signals that arrived in it, and turns
// interrupts on.
void enable_interrupts();
// Interrupts off, without holding signals.
void disable_interrupts();
// Interrupts on.
void allow_interrupts();

// How a handler is run (set_signal_handler's last argument, or-ed).
// signal_breaks_held: a second such signal inside a held section ends the
// process at once. signal_unwinds: the handler may end the run, so it is
// not run at a held section's end.
constexpr unsigned signal_breaks_held = 1, signal_unwinds = 2;

// Makes handler the program's handler of sig (nullptr: the default action)
// and the previous one the result.
signal_handler set_signal_handler(int sig, signal_handler handler, unsigned how = 0);
// Outside a held section, calls the handler of every signal recorded so far.
void run_pending_signals();

}  // namespace quo

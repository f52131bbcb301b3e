/*
 * Keeps one alarm deadline and a table of signal handlers in a single shared state. Setting an
 * alarm also starts the host's timer if there is one; expiry goes through on_alarm, from the timer
 * callback or check_alarm. Recorded signals are taken one at a time by hand_over_signals, at a
 * held section's end or from run_pending_signals.
 */
#include "base/alarm.h"

#include "base/host_hooks.h"
#include "platform/clock.h"
#include "platform/signals.h"

namespace quo {

namespace {

alarm_state state;

// Without a host timer the result is 1, which on_alarm returns when there is no hook.
int stop_alarm_timer() { return host().set_alarm_timer ? host().set_alarm_timer(0) : 1; }

// Calls the handler of every recorded signal but those of left, which stay
// recorded.
void hand_over_signals(unsigned long long left)
{
    if (state.held) return;
    while (int sig = platform::take_signal(left)) {
        // A handler may open a held section itself; what is left waits.
        if (sig < static_cast<int>(state.handlers.size()) && state.handlers[sig]) state.handlers[sig](sig);
        if (state.held) return;
    }
}

}  // namespace

alarm_state& alarms() { return state; }

void reset_alarm_state()
{
    state = alarm_state();
    platform::set_signals_held(false);
}

int set_alarm(int seconds)
{
    const long long now = platform::monotonic_ms();
    int rest = 0;
    // Rounding up keeps a pending alarm from reading as 0: 2500 ms left gives 3499 / 1000 = 3.
    if (state.due_ms > now) rest = static_cast<int>((state.due_ms - now + 999) / 1000);
    stop_alarm_timer();
    if (seconds > 0) {
        state.due_ms = now + seconds * 1000LL;
        state.timer_callback = on_alarm;
        if (host().set_alarm_timer) host().set_alarm_timer(seconds * 1000);
    } else {
        state.due_ms = 0;
        state.timer_callback = nullptr;
    }
    return rest;
}

alarm_hook set_alarm_hook(alarm_hook hook)
{
    alarm_hook previous = state.hook;
    state.hook = hook;
    return previous;
}

int on_alarm()
{
    int stopped = stop_alarm_timer();
    // Cleared before the hook runs, so an alarm set by the hook itself is not wiped.
    state.due_ms = 0;
    state.timer_callback = nullptr;
    return state.hook ? state.hook(0) : stopped;
}

int check_alarm()
{
    if (state.due_ms == 0 || platform::monotonic_ms() < state.due_ms) return 0;
    on_alarm();
    return 1;
}

void hold_signals()
{
    state.held = true;
    platform::set_signals_held(true);
    state.interrupts = 0;
}

void enable_interrupts()
{
    // Must precede the handover, which returns at once while held is set.
    state.held = false;
    platform::set_signals_held(false);
    hand_over_signals(state.unwinding);
    state.interrupts = 1;
}

void disable_interrupts() { state.interrupts = 0; }

void allow_interrupts() { state.interrupts = 1; }

signal_handler set_signal_handler(int sig, signal_handler handler, unsigned how)
{
    // Numbers 1 to 64 pass, one for each bit of unwinding; 0 would make the shift below negative.
    if (sig <= 0 || sig >= static_cast<int>(state.handlers.size())) return nullptr;
    signal_handler previous = state.handlers[sig];
    state.handlers[sig] = handler;
    const unsigned long long bit = 1ull << (sig - 1);
    if (handler && (how & signal_unwinds))
        state.unwinding |= bit;
    else
        state.unwinding &= ~bit;
    if (handler)
        platform::catch_signal(sig, (how & signal_breaks_held) != 0);
    else
        platform::default_signal(sig);
    return previous;
}

void run_pending_signals() { hand_over_signals(0); }

}  // namespace quo

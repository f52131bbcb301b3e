// Signals, taken with sigaction.
//
// The handler installed here only records that a signal arrived: no window,
// file or memory work can be done safely inside a handler. The program acts
// on what was recorded at its own safe points (the end of a held section,
// each step of the message pump, base/alarm.h), taking the signals with
// take_signal.
//
// A signal caught as one that breaks held sections: while a held section is
// open (set_signals_held), its arrival when such a signal is already
// recorded ends the process at once, with the first signal's number as its
// exit status, so that a second interrupt breaks a file operation that
// hangs.
//
// The fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL) cannot be recorded
// and returned from, since the faulting instruction would run again; for
// them catch_signal keeps the system's default action, which ends the
// process with the signal. end_on_fault_signals adds one fixed line on the
// standard error before that end.
#pragma once

#include <atomic>
#include <csignal>

namespace quo::platform {

// Installs the recording handler for sig. 0, or -1 with errno.
int catch_signal(int sig, bool breaks_held = false);
// Gives sig its default action again. 0, or -1 with errno.
int default_signal(int sig);

// Gives the fault signals a handler that writes line (a text that stays
// valid for the life of the process) to the standard error and then ends
// the process with the signal's default action. 0, or -1 with errno.
int end_on_fault_signals(const char* line);

// A signal's disposition, saved while it is ignored.
struct saved_signal {
    struct sigaction action {};
};
// Ignores sig, saving what was in force. 0, or -1 with errno.
int ignore_signal(int sig, saved_signal& saved);
// Puts a saved disposition back. 0, or -1 with errno.
int restore_signal(int sig, const saved_signal& saved);

// The lowest-numbered recorded signal, no longer recorded once taken; 0
// when none is recorded. The signals of left (bit n-1 for signal n) are
// passed over and stay recorded.
int take_signal(unsigned long long left = 0);
// Takes sig alone when it is recorded: true when it was.
bool take_recorded_signal(int sig);
// Takes the mark that sig arrived again while it was still recorded, so
// that one take stood for two arrivals: true when it did. The mark stays
// until asked for.
bool take_repeated_signal(int sig);
// The recorded signals: bit n-1 stands for signal n. Lock-free, so that the
// handler may set it; read through the functions here.
namespace detail {
inline std::atomic<unsigned long long> recorded_signals{0};
static_assert(std::atomic<unsigned long long>::is_always_lock_free);
}  // namespace detail
// True when a signal is recorded: one relaxed load, cheap enough for the
// executor to ask before every operation.
inline bool signal_recorded() { return detail::recorded_signals.load(std::memory_order_relaxed) != 0; }

// A pipe that the handler writes a byte to for every signal it records,
// so that a wait on descriptors (poll) wakes when a signal comes: its read
// end, made non-blocking on the first call; -1 when it cannot be made.
int signal_wake_fd();
// Reads away the bytes the pipe holds.
void drain_signal_wake();

// Opens (true) or closes (false) a held section as the handler sees it.
void set_signals_held(bool held);

// Records sig as the handler would (for tests, and for signals that the
// program raises for itself). Async-signal-safe.
void record_signal(int sig);
// Forgets every recorded signal (for tests).
void clear_recorded_signals();

}  // namespace quo::platform

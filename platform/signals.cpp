#include "platform/signals.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quo::platform {

namespace {

// Lock-free atomics are safe in a handler.
constexpr std::atomic<unsigned long long>& recorded = detail::recorded_signals;
std::atomic<unsigned long long> breakers{0};  // signals that break held sections
std::atomic<unsigned long long> repeated{0};  // signals that came again while recorded
std::atomic<bool> held{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool is_fault_signal(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

bool in_range(int sig) { return sig > 0 && sig <= 64 && sig < NSIG; }

int lowest(unsigned long long bits)
{
    return bits ? __builtin_ctzll(bits) + 1 : 0;
}

void on_any_signal(int sig) { record_signal(sig); }

// The wake pipe's ends; the write end is read by the handler, so it is an
// atomic set once.
int wake_read = -1;
std::atomic<int> wake_write{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The line of end_on_fault_signals; set before any handler is installed.
const char* fault_line = "";
size_t fault_line_length = 0;

// Runs with the default action back in place and the signal not blocked
// (SA_RESETHAND, SA_NODEFER), so that raising it again ends the process
// with the signal itself, as the fault would have without the handler.
void on_fault_signal(int sig)
{
    if (::write(2, fault_line, fault_line_length) < 0) {
    }
    ::raise(sig);
    _exit(128 + sig);
}

}  // namespace

void record_signal(int sig)
{
    if (!in_range(sig)) return;
    int saved = errno;
    unsigned long long bit = 1ull << (sig - 1);
    const unsigned long long prior = recorded.fetch_or(bit);
    if (prior & bit) repeated.fetch_or(bit);
    unsigned long long before = prior & breakers.load();
    if (before && (breakers.load() & bit) && held.load()) _exit(lowest(before));
    // A full pipe already wakes its reader: the byte may be dropped.
    const int wake = wake_write.load();
    if (wake >= 0) {
        const char byte = char(sig);
        if (::write(wake, &byte, 1) < 0) {
        }
    }
    errno = saved;
}

int catch_signal(int sig, bool breaks_held)
{
    if (!in_range(sig)) {
        errno = EINVAL;
        return -1;
    }
    if (is_fault_signal(sig)) return default_signal(sig);
    unsigned long long bit = 1ull << (sig - 1);
    if (breaks_held)
        breakers.fetch_or(bit);
    else
        breakers.fetch_and(~bit);
    struct sigaction sa {};
    sa.sa_handler = on_any_signal;
    sigemptyset(&sa.sa_mask);
    // System calls go on after the handler: a signal never cuts a file
    // operation short. Waits that must notice it return EINTR regardless.
    sa.sa_flags = SA_RESTART;
    return sigaction(sig, &sa, nullptr);
}

int end_on_fault_signals(const char* line)
{
    fault_line = line;
    fault_line_length = std::strlen(line);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction sa {};
        sa.sa_handler = on_fault_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        if (sigaction(sig, &sa, nullptr) != 0) return -1;
    }
    return 0;
}

int default_signal(int sig)
{
    if (in_range(sig)) breakers.fetch_and(~(1ull << (sig - 1)));
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    return sigaction(sig, &sa, nullptr);
}

int ignore_signal(int sig, saved_signal& saved)
{
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    return sigaction(sig, &sa, &saved.action);
}

int restore_signal(int sig, const saved_signal& saved) { return sigaction(sig, &saved.action, nullptr); }

int take_signal(unsigned long long left)
{
    unsigned long long bits = recorded.load() & ~left;
    while (bits) {
        int sig = lowest(bits);
        unsigned long long bit = 1ull << (sig - 1);
        if (recorded.fetch_and(~bit) & bit) return sig;
        bits = recorded.load() & ~left;
    }
    return 0;
}

bool take_recorded_signal(int sig)
{
    if (sig < 1 || sig > 64) return false;
    const unsigned long long bit = 1ull << (sig - 1);
    return (recorded.fetch_and(~bit) & bit) != 0;
}

bool take_repeated_signal(int sig)
{
    if (sig < 1 || sig > 64) return false;
    const unsigned long long bit = 1ull << (sig - 1);
    return (repeated.fetch_and(~bit) & bit) != 0;
}

// Only a handler running on this thread reads it, so the order against the
// compiler's is all that matters: no processor fence on every access-method
// call.
void set_signals_held(bool on)
{
    held.store(on, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void clear_recorded_signals()
{
    recorded.store(0);
    repeated.store(0);
}

int signal_wake_fd()
{
    if (wake_read >= 0) return wake_read;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    wake_read = ends[0];
    wake_write.store(ends[1]);
    return wake_read;
}

void drain_signal_wake()
{
    if (wake_read < 0) return;
    char bytes[64];
    while (::read(wake_read, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace quo::platform

// The clock and the process identity as the rest of the system sees them.
// Everything that asks for "now", today's date or the process id goes through
// here, so that tests can fix them.
#pragma once

#include <ctime>

namespace quo::platform {

// Seconds since 1 January 1970 (UTC): the real clock, or the fixed time.
std::time_t current_time();
// Fix the clock at t for tests; 0 returns to the real clock. With a tick,
// the fixed clock moves on by that many seconds each time it is read, as
// for a test of work that lasts.
void set_fixed_time(std::time_t t, std::time_t tick = 0);

// Broken-down local time of t (the process's TZ applies).
std::tm local_time(std::time_t t);
// Broken-down UTC time of t.
std::tm utc_time(std::time_t t);

// Milliseconds of a monotonic clock, for timers and time-outs.
long long monotonic_ms();
// Fix the monotonic clock at ms for tests; 0 returns to the real clock.
void set_fixed_monotonic_ms(long long ms);

// The process id, or the fixed one.
int process_id();
// Fix the process id for tests; 0 returns to the real one.
void set_fixed_pid(int pid);

}  // namespace quo::platform

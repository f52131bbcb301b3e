/*
 * Answers for time and process id from file-wide overrides, where 0 means that the system is
 * asked. The setters change the overrides and the readers test them on each call.
 */
#include "platform/clock.h"

#include <chrono>
#include <unistd.h>

namespace quo::platform {

namespace {
std::time_t fixed_time = 0;
std::time_t fixed_tick = 0;
int fixed_pid = 0;
long long fixed_monotonic = 0;
}  // namespace

std::time_t current_time()
{
    if (!fixed_time) return std::time(nullptr);
    const std::time_t now = fixed_time;
    // Reading moves the clock: a start of 1000 with tick 5 gives 1000, 1005, 1010.
    fixed_time += fixed_tick;
    return now;
}

void set_fixed_time(std::time_t t, std::time_t tick)
{
    fixed_time = t;
    fixed_tick = t ? tick : 0;
}

std::tm local_time(std::time_t t)
{
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::tm utc_time(std::time_t t)
{
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

long long monotonic_ms()
{
    // The tick of the fixed time does not move this value.
    if (fixed_monotonic) return fixed_monotonic;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void set_fixed_monotonic_ms(long long ms) { fixed_monotonic = ms; }

int process_id() { return fixed_pid ? fixed_pid : static_cast<int>(getpid()); }

void set_fixed_pid(int pid) { fixed_pid = pid; }

}  // namespace quo::platform

#include "services/api/api_state.h"

#include "base/textwin/workstation.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/signals.h"
#include "platform/sockets.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <poll.h>

namespace quo {

namespace {

api_state the_state;

// The timer clock of a scaled run: its milliseconds pass time_scale times
// faster than the real ones.
long long scaled_clock() { return platform::monotonic_ms() * the_state.time_scale; }

}  // namespace

api_state& api() { return the_state; }

void reset_api_state()
{
    platform::close_socket(the_state.socket);
    std::free(the_state.reply);
    std::free(the_state.input);
    if (the_state.time_scale != 1) set_timer_clock(nullptr);
    the_state = api_state();
}

int api_alloc_buffers()
{
    std::free(the_state.reply);
    std::free(the_state.input);
    the_state.reply = static_cast<char*>(std::malloc(api_reply_size));
    the_state.input = static_cast<char*>(std::malloc(api_input_size));
    the_state.reply_length = 0;
    the_state.pending = 0;
    if (the_state.reply && the_state.input) {
        the_state.reply[0] = '\0';
        return 0;
    }
    const int e = errno;
    std::free(the_state.reply);
    std::free(the_state.input);
    the_state.reply = the_state.input = nullptr;
    errno = e ? e : ENOMEM;
    return -1;
}

void api_sleep(int seconds) { sleep_seconds(seconds); }

long long api_second_ms()
{
    const long long ms = 1000 / the_state.time_scale;
    return ms > 0 ? ms : 1;
}

void api_sleep_ms(long long ms)
{
    if (ms <= 0) return;
    const long long ns = ms * 1000000 / the_state.time_scale;
    timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
    pollfd wake{platform::signal_wake_fd(), POLLIN, 0};
    if (platform::signal_recorded()) return;
    if (wake.fd < 0) {
        nanosleep(&wait, nullptr);
        return;
    }
    if (ppoll(&wake, 1, &wait, nullptr) > 0) platform::drain_signal_wake();
}

void api_set_time_scale()
{
    const long scale = std::atol(platform::env_or_empty("QUOAPITIMESCALE").c_str());
    if (scale <= 1) return;
    the_state.time_scale = scale > 1000000 ? 1000000 : int(scale);
    set_timer_clock(scaled_clock);
}

}  // namespace quo

#include "base/alarm.h"

#include "base/host_hooks.h"
#include "platform/clock.h"
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace quo;

namespace {

std::vector<int> timer_calls;
std::vector<int> hook_calls;
std::vector<int> handled;

int record_timer(int ms)
{
    timer_calls.push_back(ms);
    return 1;
}
int record_hook(int arg)
{
    hook_calls.push_back(arg);
    return 7;
}
void record_signal_handled(int sig) { handled.push_back(sig); }

class Alarm : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_alarm_state();
        reset_host_hooks();
        platform::clear_recorded_signals();
        timer_calls.clear();
        hook_calls.clear();
        handled.clear();
        host().set_alarm_timer = record_timer;
        platform::set_fixed_monotonic_ms(1'000'000);
    }
    void TearDown() override
    {
        set_signal_handler(SIGUSR1, nullptr);
        set_signal_handler(SIGUSR2, nullptr);
        platform::set_fixed_monotonic_ms(0);
        platform::clear_recorded_signals();
        reset_alarm_state();
        reset_host_hooks();
    }
    void advance(long long ms) { platform::set_fixed_monotonic_ms(platform::monotonic_ms() + ms); }
};

}  // namespace

TEST_F(Alarm, SettingReturnsTheWholeSecondsLeft)
{
    EXPECT_EQ(set_alarm(0), 0);
    EXPECT_EQ(set_alarm(5), 0);
    advance(2000);
    EXPECT_EQ(set_alarm(10), 3);
    advance(8500);
    EXPECT_EQ(set_alarm(1), 2);  // 1.5 seconds left: rounded up
    advance(1000);
    EXPECT_EQ(set_alarm(0), 0);  // already due
    EXPECT_EQ(alarms().due_ms, 0);
    EXPECT_EQ(alarms().timer_callback, nullptr);
    // Each set stops timer 0 first, then starts it for the new alarm.
    EXPECT_EQ(timer_calls, (std::vector<int>{0, 0, 5000, 0, 10000, 0, 1000, 0}));
}

TEST_F(Alarm, ItFiresOnceThroughThePumpOrTheTimer)
{
    EXPECT_EQ(set_alarm_hook(record_hook), nullptr);
    set_alarm(3);
    advance(2999);
    pump_host();
    EXPECT_TRUE(hook_calls.empty());
    advance(1);
    pump_host();
    pump_host();
    EXPECT_EQ(hook_calls, (std::vector<int>{0}));
    EXPECT_EQ(set_alarm(0), 0);

    // The front end's timer 0 calls the timer callback instead.
    set_alarm(3);
    ASSERT_NE(alarms().timer_callback, nullptr);
    EXPECT_EQ(alarms().timer_callback(), 7);
    EXPECT_EQ(alarms().timer_callback, nullptr);
    advance(5000);
    EXPECT_EQ(check_alarm(), 0);
    EXPECT_EQ(hook_calls.size(), 2u);

    // Without a hook on_alarm gives the timer stop's result.
    EXPECT_EQ(set_alarm_hook(nullptr), record_hook);
    set_alarm(1);
    EXPECT_EQ(on_alarm(), 1);
}

TEST_F(Alarm, ASignalInAHeldSectionRunsWhenTheSectionEnds)
{
    set_signal_handler(SIGUSR1, record_signal_handled);
    hold_signals();
    EXPECT_EQ(alarms().interrupts, 0);
    raise(SIGUSR1);
    run_pending_signals();
    pump_host();
    EXPECT_TRUE(handled.empty());
    hold_signals();  // sections do not nest
    enable_interrupts();
    EXPECT_EQ(handled, (std::vector<int>{SIGUSR1}));
    EXPECT_EQ(alarms().interrupts, 1);
    enable_interrupts();
    EXPECT_EQ(handled.size(), 1u);

    // Outside a section the pump hands it over.
    raise(SIGUSR1);
    EXPECT_EQ(handled.size(), 1u);
    pump_host();
    EXPECT_EQ(handled.size(), 2u);

    disable_interrupts();
    EXPECT_EQ(alarms().interrupts, 0);
    allow_interrupts();
    EXPECT_EQ(alarms().interrupts, 1);
}

// A handler that may end the run is not run where a section ends (inside a
// data operation): its signal waits for the pump, the others go on as ever.
TEST_F(Alarm, AnUnwindingHandlerWaitsPastTheSectionsEnd)
{
    set_signal_handler(SIGUSR1, record_signal_handled, signal_unwinds);
    set_signal_handler(SIGUSR2, record_signal_handled);
    hold_signals();
    raise(SIGUSR1);
    raise(SIGUSR2);
    enable_interrupts();
    EXPECT_EQ(handled, (std::vector<int>{SIGUSR2}));
    EXPECT_TRUE(platform::signal_recorded());
    pump_host();
    EXPECT_EQ(handled, (std::vector<int>{SIGUSR2, SIGUSR1}));

    // Installed again without the mark, it runs at the section's end.
    set_signal_handler(SIGUSR1, record_signal_handled);
    hold_signals();
    raise(SIGUSR1);
    enable_interrupts();
    EXPECT_EQ(handled.size(), 3u);
}

TEST_F(Alarm, HandlersAreInstalledAndRemoved)
{
    EXPECT_EQ(set_signal_handler(SIGUSR2, record_signal_handled), nullptr);
    EXPECT_EQ(set_signal_handler(SIGUSR2, record_signal_handled), record_signal_handled);
    raise(SIGUSR2);
    run_pending_signals();
    EXPECT_EQ(handled, (std::vector<int>{SIGUSR2}));
    EXPECT_EQ(set_signal_handler(0, record_signal_handled), nullptr);

    EXPECT_EXIT(
        {
            set_signal_handler(SIGUSR1, record_signal_handled, signal_breaks_held);
            hold_signals();
            raise(SIGUSR1);
            raise(SIGUSR1);
            _exit(0);
        },
        ::testing::ExitedWithCode(SIGUSR1), "");
}

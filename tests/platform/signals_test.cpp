/*
 * Raises real signals in the test process and checks how they are recorded, in which order they
 * are handed out, and when one ends the process instead. Handlers, recorded arrivals and the held
 * state belong to the whole process, so the fixture clears the records before a test and releases
 * the hold and both user signals after it. Code that must end the process runs inside EXPECT_EXIT,
 * in a child, which leaves the state of the parent as it was.
 */
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace quo::platform;

namespace {
class Signals : public ::testing::Test {
protected:
    void SetUp() override { clear_recorded_signals(); }
    void TearDown() override
    {
        set_signals_held(false);
        default_signal(SIGUSR1);
        default_signal(SIGUSR2);
        clear_recorded_signals();
    }
};
}  // namespace

TEST_F(Signals, ArrivalsAreRecordedAndTakenLowestFirst)
{
    ASSERT_EQ(catch_signal(SIGUSR1), 0);
    ASSERT_EQ(catch_signal(SIGUSR2), 0);
    EXPECT_FALSE(signal_recorded());
    raise(SIGUSR2);
    raise(SIGUSR1);
    raise(SIGUSR1);  // a repeat before it is taken is taken once, and marked
    EXPECT_TRUE(signal_recorded());
    EXPECT_EQ(take_signal(), SIGUSR1);
    EXPECT_EQ(take_signal(), SIGUSR2);
    EXPECT_EQ(take_signal(), 0);
    EXPECT_FALSE(signal_recorded());
    // The repeat mark outlives take_signal: SIGUSR1 came twice before it was taken, and reading
    // its mark clears it.
    EXPECT_TRUE(take_repeated_signal(SIGUSR1));
    EXPECT_FALSE(take_repeated_signal(SIGUSR1));
    EXPECT_FALSE(take_repeated_signal(SIGUSR2));
    EXPECT_EQ(catch_signal(0), -1);
    EXPECT_EQ(catch_signal(200), -1);
}

TEST_F(Signals, IgnoringAndRestoring)
{
    ASSERT_EQ(catch_signal(SIGUSR1), 0);
    saved_signal saved;
    ASSERT_EQ(ignore_signal(SIGUSR1, saved), 0);
    raise(SIGUSR1);
    EXPECT_EQ(take_signal(), 0);
    ASSERT_EQ(restore_signal(SIGUSR1, saved), 0);
    raise(SIGUSR1);
    EXPECT_EQ(take_signal(), SIGUSR1);
}

TEST_F(Signals, ASecondBreakingSignalInAHeldSectionEndsTheProcess)
{
    // The child's exit status is SIGUSR2, the signal that arrived first, although SIGUSR1 has the
    // lower number.
    EXPECT_EXIT(
        {
            catch_signal(SIGUSR1, true);
            catch_signal(SIGUSR2, true);
            set_signals_held(true);
            raise(SIGUSR2);
            raise(SIGUSR1);
            _exit(0);
        },
        ::testing::ExitedWithCode(SIGUSR2), "");

    // Outside a held section, or for signals that do not break it, nothing ends.
    catch_signal(SIGUSR1, true);
    catch_signal(SIGUSR2, false);
    raise(SIGUSR1);
    raise(SIGUSR1);
    set_signals_held(true);
    raise(SIGUSR2);
    raise(SIGUSR2);
    set_signals_held(false);
    EXPECT_EQ(take_signal(), SIGUSR1);
    EXPECT_EQ(take_signal(), SIGUSR2);
}

TEST_F(Signals, AFaultWritesItsLineAndEndsWithTheSignal)
{
    for (int sig : {SIGSEGV, SIGFPE}) {
        EXPECT_EXIT(
            {
                end_on_fault_signals("fault line for the test\n");
                raise(sig);
                _exit(0);
            },
            ::testing::KilledBySignal(sig), "fault line for the test");
    }
}

// The null front end: batch runs and services, no display, no user.
#include "frontend/null/null_front_end.h"

#include <gtest/gtest.h>

#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/popups.h"
#include "base/alarm.h"
#include "base/host_hooks.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "base/fatal.h"
#include "base/warning_box.h"

using namespace quo;

namespace {
long long fake_now = 1000;
long long fake_clock() { return fake_now; }
long long slept = 0;
void fake_sleep(long long ms)
{
    fake_now += ms;
    slept += ms;
}

int alarms_fired = 0;
int count_alarm(int)
{
    ++alarms_fired;
    return 0;
}

class NullFrontEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_text_windows();
        reset_host_hooks();
        install_front_end(&fe);
        register_text_windows();
        set_timer_clock(&fake_clock);
        fake_now = 1000;
        slept = 0;
        alarms_fired = 0;
    }
    void TearDown() override
    {
        reset_text_windows();
        install_front_end(nullptr);
        hooks() = fatal_hooks{};
        set_warning_box(nullptr);
        reset_host_hooks();
        set_timer_clock(nullptr);
    }
    null_front_end fe{&fake_sleep};
};
}  // namespace

TEST_F(NullFrontEnd, MessageBoxesGoToStandardError)
{
    messages_state().batch_mode = true;
    ::testing::internal::CaptureStderr();
    show_warning_box("QUOLAN", "The manuals are missing");
    fe.message_box("Title", "Text");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "QUOLAN: The manuals are missing\nTitle: Text\n");
}

TEST_F(NullFrontEnd, TheLoopSleepsUntilTheAlarmAndFiresIt)
{
    set_alarm_hook(&count_alarm);
    set_alarm(3);
    // Without a key ever coming, get_key waits for the alarm and gives -1.
    keys().input_mode = input_mode::window_wait;
    EXPECT_EQ(get_key(), key::home);
    EXPECT_EQ(alarms_fired, 1);
    EXPECT_EQ(slept, 3000);
    // Nothing left to wait for: the loop ends at once.
    EXPECT_EQ(fe.pump_message_step(), 0);
}

TEST_F(NullFrontEnd, SleepingKeepsTheAlarmRunning)
{
    set_alarm_hook(&count_alarm);
    set_alarm(2);
    EXPECT_EQ(sleep_seconds(5), 0);
    EXPECT_EQ(fake_now, 6000);
    EXPECT_EQ(alarms_fired, 1);
    EXPECT_EQ(sleep_seconds(0), 0);
    EXPECT_EQ(fake_now, 6000);
}

TEST_F(NullFrontEnd, ControlsAreKeptAndWaitsAnswerMinusOne)
{
    win_rec* w = new_window(nullptr, 0, 10, 40, 2, 3);
    ASSERT_EQ(open_window(w, "title"), 0);
    ASSERT_NE(w->screen_wnd, nullptr);
    screen_obj* field = new_screen_obj(obj_type::edit_field, w, 0, 0, 1, 10, 1, 1);
    show_screen_obj(field, "abc", 1);
    ASSERT_NE(field->ctrl, nullptr);
    char buffer[11] = "abc";
    EXPECT_EQ(gui_accept_field(field, buffer, 10, 0), -1);
    EXPECT_EQ(messages_state().no_input_mode, 1);  // no user will answer
    EXPECT_EQ(gui_wait_key(w), -1);
    // A move through the front end lands in the object.
    change_screen_obj(field, 0, 0, 4, 6, nullptr);
    EXPECT_EQ(field->row, 4);
    EXPECT_EQ(field->column, 6);
    free_window(w);
}

TEST_F(NullFrontEnd, AQuestionThatEscDoesNotAnswerEndsTheRunInsteadOfAskingForEver)
{
    hooks().terminate = [](int status) { throw status; };
    // A run with a screen but nobody at it: the record lock's question is
    // asked again on every Esc, until the waits without input run out.
    try {
        ask_yes_no_cancel("Retry Confirmation", 0, "Retry lock?", 0, 0);
        FAIL() << "the question was answered";
    } catch (int status) {
        EXPECT_EQ(status, -1);
    }
}

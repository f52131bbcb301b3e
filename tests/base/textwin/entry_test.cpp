// Text entry and key waits through the scripted front end: typing, the
// ending keys, pending screen events, special keys in the middle of a wait,
// the exit-all state and the input time-out.
#include "base/textwin/entry.h"

#include <algorithm>
#include <cstring>

#include "base/alarm.h"
#include "platform/clock.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/hooks.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "textwin_fixture.h"

using namespace quo;

namespace {
class Entry : public test::scripted_test {
protected:
    void SetUp() override
    {
        test::scripted_test::SetUp();
        w = new_window(nullptr, 0, 5, 30, 0, 0);
        open_window(w, "entry");
    }
    win_rec* w = nullptr;
};

int status_windows = 0;
void count_status_window() { ++status_windows; }
}  // namespace

TEST_F(Entry, TypingChangesTheFieldAndEnterEndsIt)
{
    char buffer[11] = "old";
    fe.type("new").key(key::enter);
    EXPECT_EQ(accept_text(w, 0, 1, 2, buffer, 10), 3);
    EXPECT_STREQ(buffer, "new");
    EXPECT_EQ(fe.window_picture(w)[1].substr(0, 12), "  new_______");

    fe.key(key::enter);  // left alone
    EXPECT_EQ(accept_text(w, 0, 1, 2, buffer, 10), 0);
    EXPECT_STREQ(buffer, "new");

    fe.type("er").key(key::carriage_return);  // mode 0x10: the text is not selected
    EXPECT_EQ(accept_text_ext(w, 0, 1, 2, buffer, 10, 0x10, 1, 10), 5);
    EXPECT_STREQ(buffer, "newer");

    fe.key(key::backspace).key(key::enter);  // a cleared field is one blank
    EXPECT_EQ(accept_text(w, 0, 1, 2, buffer, 10), 1);
    EXPECT_STREQ(buffer, " ");
}

TEST_F(Entry, AChangedEntryEndedByAnotherKeyLeavesTheKeyForTheNextWait)
{
    char buffer[11] = "";
    fe.type("x").key(key::down);
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), 1);
    EXPECT_EQ(events().pending, screen_event::down);
    // The screen code asks for DOWN to be returned at once.
    events().mask = screen_event::down;
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), key::down);
    EXPECT_EQ(events().pending, 0);
    EXPECT_TRUE(fe.script_done());
    // Without a mask asking for it, the event is forgotten.
    fe.type("y").key(key::down).key(key::enter);
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), 1);
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), 0);
    // An unchanged entry ends with the key itself ...
    fe.key(key::up).key(key::down);
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), key::up);
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), key::down);
    // ... except DOWN with mode 0x20, which ends it as ENTER does.
    fe.key(key::down);
    EXPECT_EQ(accept_text_ext(w, 0, 0, 0, buffer, 10, 0x20, 1, 10), 0);
    EXPECT_TRUE(fe.script_done());
}

TEST_F(Entry, EndIsPageDownUnlessTheWindowAsksForEnd)
{
    char buffer[11] = "abc";
    fe.key(key::end);
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), key::page_down);
    fe.key(key::end);
    EXPECT_EQ(wait_key(w), key::page_down);
    set_window_flags(w, 0, win_flag::end_key, -1, -1, 0);
    fe.key(key::end);
    EXPECT_EQ(wait_key(w), key::end);
    fe.key(key::end);
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), key::end);
}

TEST_F(Entry, AMandatoryFieldCannotBeLeftEmptyWithEnter)
{
    char buffer[11] = "";
    // ENTER on the empty field brings the message up; OK answers it.
    std::string shown;
    fe.key(key::enter).run([&] { shown = fe.screen_text(); }).key(key::enter).type("a").key(key::enter);
    EXPECT_EQ(accept_text_ext(w, 0, 0, 0, buffer, 10, 0x4, 1, 10), 1);
    EXPECT_NE(shown.find("Data mandatory"), std::string::npos) << shown;
    EXPECT_EQ(std::count(fe.log().begin(), fe.log().end(), "open QUOLAN-Vy"), 1);
    // A value that is there may be kept with ENTER.
    fe.key(key::enter);
    EXPECT_EQ(accept_text_ext(w, 0, 0, 0, buffer, 10, 0x4, 1, 10), 0);
    EXPECT_EQ(std::count(fe.log().begin(), fe.log().end(), "open QUOLAN-Vy"), 1);
}

TEST_F(Entry, PendingEventsBecomeKeysInTheirOrder)
{
    struct event_case {
        uint16_t events;
        int key;
    };
    const event_case cases[] = {
        {screen_event::finish | screen_event::cell_click, key::page_down},
        {screen_event::ok_click, key::page_down},
        {screen_event::cell_click | screen_event::control_click, key::cell_click},
        {screen_event::control_click | screen_event::down, key::control_click},
        {screen_event::down | screen_event::up, key::down},
        {screen_event::up | screen_event::left, key::up},
        {screen_event::left | screen_event::right, key::left},
        {screen_event::right | screen_event::backtab, key::right},
        {screen_event::backtab, key::backtab},
        {screen_event::stored_key, key::home},  // no key stored
        {0, key::home},
    };
    for (const event_case& c : cases) {
        events().pending = c.events;
        events().mask = 0xffff;
        EXPECT_EQ(flush_events(w), c.key) << c.events;
        EXPECT_EQ(events().pending, 0);
        EXPECT_EQ(events().mask, 0);
    }
    events().pending = screen_event::stored_key;
    events().stored_key = key::function_key(5);
    EXPECT_EQ(flush_events(w), key::function_key(5));
    EXPECT_EQ(events().stored_key, 0);
    events().pending = screen_event::finish;
    set_window_flags(w, 0, win_flag::end_key, -1, -1, 0);
    EXPECT_EQ(flush_events(w), key::end);
}

TEST_F(Entry, ASpecialKeyRunsInTheMiddleOfAWait)
{
    status_windows = 0;
    textwin_hook_table().show_status_window = &count_status_window;
    fe.key(key::status).key(key::right);
    EXPECT_EQ(wait_key(w), key::right);
    EXPECT_EQ(status_windows, 1);

    char buffer[11] = "abc";
    fe.type("d").key(key::status).type("e").key(key::enter);
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), 2);
    EXPECT_STREQ(buffer, "de");
    EXPECT_EQ(status_windows, 2);

    // The tools of the front end run the same way.
    fe.key(key::menu).key(key::favourites).key(key::print).key(key::enter);
    EXPECT_EQ(wait_key(w), key::enter);
    const std::vector<std::string>& log = fe.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "run_shortcuts"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "run_favourites"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "run_print_manager"), log.end());
}

namespace {
void nested_status_window()
{
    // The status window waits for a key of its own; a second STATUS key in
    // it only rings the bell.
    ++status_windows;
    wait_key(nullptr);
}
}  // namespace

TEST_F(Entry, ASecondPressOfARunningSpecialKeyOnlyRingsTheBell)
{
    status_windows = 0;
    textwin_hook_table().show_status_window = &nested_status_window;
    fe.key(key::status).key(key::status).key(key::enter).key(key::up);
    // The nested wait overtook the outer one, which unwinds with -28 at its
    // next key.
    EXPECT_EQ(wait_key(w), key::interrupted);
    EXPECT_EQ(status_windows, 1);
    EXPECT_EQ(fe.beeps, 1);
    EXPECT_FALSE(entry().status_running);
}

namespace {
int help_answer = 0;
int help_calls = 0;
int answer_help()
{
    ++help_calls;
    return help_answer;
}
}  // namespace

TEST_F(Entry, TheHelpKeysReachTheProgramOnlyWhenHelpAsksForIt)
{
    help_calls = 0;
    textwin_hook_table().request_help = &answer_help;
    textwin_hook_table().request_help_ctrl_f1 = &answer_help;
    help_answer = 0;
    fe.key(key::help).key(key::left);
    EXPECT_EQ(wait_key(w), key::left);
    help_answer = -1;
    fe.key(key::help_ctrl_f1);
    EXPECT_EQ(wait_key(w), key::help);  // Ctrl+F1 counts as HELP
    EXPECT_EQ(help_calls, 2);
    // A field group that handles help itself gets the key at once.
    entry().field_handles_help = true;
    fe.key(key::help);
    EXPECT_EQ(wait_key(w), key::help);
    EXPECT_EQ(help_calls, 2);
}

TEST_F(Entry, ExitAllMakesEveryWaitGiveMinusOneUntilItsAlarm)
{
    test::catch_run_end();
    fe.key(key::exit_all);
    EXPECT_EQ(wait_key(w), key::home);
    EXPECT_EQ(messages_state().no_input_mode, -1);
    EXPECT_TRUE(messages_state().quiet_mode);
    EXPECT_NE(alarms().due_ms, 0);
    EXPECT_EQ(fe.main_timer_ms, 10000);
    char buffer[11] = "";
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(accept_text(w, 0, 0, 0, buffer, 10), key::home);  // not counted: no end of the run
    // Ten seconds later the alarm ends the state.
    fe.fire_timer();
    EXPECT_EQ(fe.pump_message_step(), 1);
    EXPECT_EQ(messages_state().no_input_mode, 0);
    EXPECT_EQ(alarms().hook, nullptr);
    fe.key(key::left);
    EXPECT_EQ(wait_key(w), key::left);
}

TEST_F(Entry, TheInputTimeOutGivesMinusTwentyOneThenEndsTheRun)
{
    test::catch_run_end();
    national().input_timeout = 1;  // minutes
    long long due = 0;
    fe.run([&due] { due = alarms().due_ms - platform::monotonic_ms(); }).fire_timer();
    char buffer[11] = "";
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), key::timeout);
    EXPECT_GT(due, 59000);
    EXPECT_LE(due, 60000);
    EXPECT_EQ(messages_state().no_input_mode, 1);
    // The run goes on without input ...
    EXPECT_EQ(wait_key(w), key::home);
    // ... and ten seconds later it is ended, as a failure.
    fe.fire_timer();
    try {
        fe.pump_message_step();
        FAIL() << "the second expiry did not end the run";
    } catch (const test::run_ended& end) {
        EXPECT_EQ(end.status, -1);
    }
}

namespace {
int outer_alarms = 0;
int outer_alarm(int)
{
    ++outer_alarms;
    return 0;
}
}  // namespace

TEST_F(Entry, AnAcceptTimeOutGivesTheKeyAndPutsTheOuterAlarmBack)
{
    outer_alarms = 0;
    set_alarm_hook(&outer_alarm);
    set_alarm(300);
    entry().timeout = 5;  // seconds, for this wait only
    fe.fire_timer();
    char buffer[11] = "";
    EXPECT_EQ(accept_text(w, 0, 0, 0, buffer, 10), key::timeout);
    EXPECT_EQ(messages_state().no_input_mode, 0);
    EXPECT_EQ(entry().timeout, 0);
    EXPECT_EQ(alarms().hook, &outer_alarm);
    EXPECT_GT(alarms().due_ms, platform::monotonic_ms() + 290000);
    EXPECT_EQ(fe.main_timer_ms, 300000);
    EXPECT_EQ(outer_alarms, 0);
}

TEST_F(Entry, AnAbortedWaitUnwindsWithMinusTwentyEight)
{
    fe.run([] { abort_key_wait(); });
    EXPECT_EQ(wait_key(w), key::interrupted);
    // A window wait keeps Tab and turns CR into ENTER.
    fe.key(key::tab).key(key::carriage_return);
    EXPECT_EQ(wait_key(w), key::tab);
    EXPECT_EQ(wait_key(w), key::enter);
    // Used-up script: the loop ends and the wait gives -1.
    EXPECT_EQ(wait_key(w), key::home);
}

TEST_F(Entry, ButtonWaitsAnswerWithKeysAndClicks)
{
    screen_obj* yes = new_screen_obj(obj_type::button, w, 1, 0, 1, 5, 4, 2);
    show_screen_obj(yes, "&Yes", 0);
    screen_obj* no = new_screen_obj(obj_type::button, w, 2, 0, 1, 5, 4, 9);
    show_screen_obj(no, "&No", 0);
    EXPECT_EQ(fe.window_picture(w)[4].substr(0, 12), "  Yes    No ");
    fe.key(key::right);
    EXPECT_EQ(wait_button_key(w, 2), key::right);
    EXPECT_EQ(w->current_obj, no);
    // The next wait starts on the button asked for, not on the one that was
    // current in the earlier wait.
    screen_obj* started_on = nullptr;
    fe.run([&] { started_on = w->current_obj; }).type("n");
    EXPECT_EQ(wait_button_key(w, 1), 'n');  // letters are keys in a button menu
    EXPECT_EQ(started_on, yes);
    fe.click(2);
    EXPECT_EQ(wait_button_key(w, 0), key::control_click);
    EXPECT_EQ(events().clicked_control, 2u);
    EXPECT_EQ(events().clicked_row, 4);
    EXPECT_EQ(events().clicked_column, 9);

    screen_obj* check = new_screen_obj(obj_type::check_box, w, 5, 0, 1, 10, 2, 0);
    show_screen_obj(check, "Print", 0);
    EXPECT_EQ(fe.window_picture(w)[2].substr(0, 9), "[ ] Print");
    fe.click(5);
    EXPECT_EQ(wait_check_button(w, 5, 0), key::control_click);
    EXPECT_EQ(wait_check_button(w, 6, 0), key::home);  // no such check box
}

TEST_F(Entry, AGridCellIsEditedInPlace)
{
    screen_obj* grid = new_screen_obj(obj_type::data_grid, w, 30, 0, 4, 20, 0, 0);
    show_screen_obj(grid, nullptr, 0);
    screen_obj* column = new_screen_obj(obj_type::grid_column, w, 31, 0, 1, 8, 0, 0);
    column->grid_id = 30;
    show_screen_obj(column, "Name", 0);
    char buffer[21] = "Smith";
    fe.type("Jones").key(key::enter);
    EXPECT_EQ(accept_grid_cell(column, 0, 2, buffer, 20), 5);
    EXPECT_STREQ(buffer, "Jones");
    EXPECT_EQ(fe.cell_of(column, 2), "Jones");
    fe.key(key::enter);
    EXPECT_EQ(accept_grid_cell(column, 0, 2, buffer, 20), 0);
}

TEST_F(Entry, FieldKeysWorkOnACopyOfTheText)
{
    screen_obj* field = new_screen_obj(obj_type::edit_field, w, 0, 0, 1, 10, 3, 0);
    show_screen_obj(field, "12", 0);
    char text[200] = "12";
    fe.type("345").key(key::enter);
    EXPECT_EQ(wait_field_key(field, text, 9), 3);
    EXPECT_STREQ(text, "345");
}

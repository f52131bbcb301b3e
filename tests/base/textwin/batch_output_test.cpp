// Batch output: what a run without a front end shows goes to standard output
// or QUOBATCHLOG, laid out by row and column.
#include <fstream>
#include <sstream>

#include "base/alarm.h"
#include "base/test_support.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "frontend/null/null_front_end.h"
#include "platform/clock.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::textwin_test;

namespace {
class BatchOutput : public textwin_test {
protected:
    void SetUp() override
    {
        textwin_test::SetUp();
        install_front_end(&null_fe);
        messages_state().batch_mode = true;
    }
    null_front_end null_fe;
    test::scoped_env env;
    test::temp_dir dir;

    std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};
}  // namespace

TEST_F(BatchOutput, TextsAreLaidOutByRowAndColumnInTheBatchLog)
{
    const std::string log = dir.path() + "/batch.log";
    env.set("QUOBATCHLOG", log);
    win_rec* w = get_std_window("batch");
    print_at(w, 0, 2, 5, "abc");
    print_at(w, 0, 2, 10, "def");  // same row, further right
    print_at(w, 0, 5, 0, "next");  // blank rows in between vanish: one newline
    print_at(w, 0, 5, 2, "x");     // left of the current column: a line of its own
    win_rec* inner = new_window(nullptr, 0, 5, 20, 3, 4);
    print_at(inner, 0, 1, 1, "in");  // absolute place: window origin plus object
    end_screen();
    EXPECT_EQ(read(log), "\n     abc  def\nnext\n  x\n     in\n");
}

TEST_F(BatchOutput, WithoutTheLogTextsGoToStandardOutput)
{
    env.unset("QUOBATCHLOG");
    ::testing::internal::CaptureStdout();
    print_at(nullptr, 0, 0, 3, "top");
    print_at(nullptr, 0, 1, 0, "second");
    end_screen();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "   top\nsecond\n");
}

TEST_F(BatchOutput, MessagesBecomeLinesOfTheirOwnAndNeverWait)
{
    const std::string log = dir.path() + "/batch.log";
    env.set("QUOBATCHLOG", log);
    print_at(nullptr, 0, 0, 0, "heading");
    show_message_text("Record not found");
    EXPECT_EQ(messages_state().msg_state, 0);
    set_message_line("second message");
    EXPECT_EQ(messages_state().msg_state, -1);
    end_screen();
    EXPECT_EQ(read(log), "heading\nRecord not found\nsecond message\n");
}

// A message ends its line at once, so that a fatal report written straight
// to standard output after it starts a line of its own; the next text needs
// no newline then, and no line is left empty.
TEST_F(BatchOutput, AMessageEndsItsLine)
{
    env.unset("QUOBATCHLOG");
    ::testing::internal::CaptureStdout();
    print_at(nullptr, 0, 0, 0, "heading");
    show_message_text("Not the correct operation table format - 'x.op6'");
    std::fputs("***  REPORT  ***\n", stdout);
    print_at(nullptr, 0, 3, 0, "after");
    print_at(nullptr, 0, 4, 0, "partial");
    batch_end_line();
    batch_end_line();  // an ended line is not ended twice
    end_screen();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "heading\nNot the correct operation table format - 'x.op6'\n***  REPORT  ***\nafter\npartial\n");
}

TEST_F(BatchOutput, AnUnwritableLogIsReportedOnceAndSilencesTheOutput)
{
    env.set("QUOBATCHLOG", dir.path() + "/no/such/dir/batch.log");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    print_at(nullptr, 0, 0, 0, "one");
    print_at(nullptr, 0, 1, 0, "two");
    end_screen();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "QUOLAN Batch: Can't open/create batch output file: " + dir.path() +
                       "/no/such/dir/batch.log\n");
    EXPECT_TRUE(messages_state().quiet_mode);
}

TEST_F(BatchOutput, QuietModeWritesNothing)
{
    const std::string log = dir.path() + "/batch.log";
    env.set("QUOBATCHLOG", log);
    messages_state().quiet_mode = true;
    print_at(nullptr, 0, 0, 0, "hidden");
    messages_state().quiet_mode = false;
    print_at(nullptr, 0, 0, 0, "shown");
    end_screen();
    EXPECT_EQ(read(log), "shown\n");
}

TEST_F(BatchOutput, WaitsAnswerAtOnceAndTheFiftyFirstEndsTheRun)
{
    test::catch_run_end();
    char buffer[20] = "abc";
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(accept_text(nullptr, 0, 0, 0, buffer, 10), -1);
    try {
        wait_key(nullptr);
        FAIL() << "the 51st wait returned";
    } catch (const test::run_ended& end) {
        EXPECT_EQ(end.status, -1);
    }
    // The count starts again after ending the run.
    EXPECT_EQ(wait_key(nullptr), -1);
}

TEST_F(BatchOutput, TheFiftyFirstWaitEndsTheProcessWith255)
{
    EXPECT_EXIT(
        {
            char buffer[20] = "";
            for (int i = 0; i < 51; ++i)
                accept_text(nullptr, 0, 0, 0, buffer, 10);
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "");
}

namespace {
int alarms_run = 0;
int count_alarm(int)
{
    ++alarms_run;
    return 0;
}
}  // namespace

TEST_F(BatchOutput, AWaitWithoutInputStillPumpsAndADueAlarmFiresInIt)
{
    alarms_run = 0;
    set_alarm_hook(&count_alarm);
    set_alarm(60);
    char buffer[20] = "";
    EXPECT_EQ(accept_text(nullptr, 0, 0, 0, buffer, 10), -1);
    EXPECT_EQ(alarms_run, 0);  // not yet due
    alarms().due_ms = platform::monotonic_ms() - 1;  // its time has come
    EXPECT_EQ(wait_key(nullptr), -1);
    EXPECT_EQ(alarms_run, 1);
    EXPECT_EQ(alarms().due_ms, 0);
}

TEST_F(BatchOutput, WaitsInTheExitAllStateAreNotCounted)
{
    test::catch_run_end();
    messages_state().no_input_mode = -1;
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(wait_key(nullptr), -1);
}

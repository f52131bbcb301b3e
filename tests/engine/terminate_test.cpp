// The end of a run: the termination signals and the input time-out.
#include "engine_fixture.h"

#include "base/alarm.h"
#include "base/locale.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "data/objects.h"
#include "platform/signals.h"

#include <csignal>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

using namespace quo;
using namespace quo::testing;

namespace {
int own_hook(int) { return 0; }

// The status the signal recorded now ends the run with, acted on in a
// child process (the end of a run closes what the process holds); "went
// on" when it does not end it.
std::string status_of_signal(bool afresh)
{
    return in_child_process([afresh] {
        if (afresh) reset_termination();
        ++termination().catchers;
        try {
            act_on_signal(platform::take_signal());
        } catch (const program_exit& e) {
            return std::to_string(e.status);
        }
        return std::string("went on");
    });
}
}  // namespace

TEST_F(EngineTest, TheFirstTerminationSignalWindsTheRunDownAndTheSecondEndsIt)
{
    reset_message_state();
    reset_entry_state();
    national().input_timeout = 5;
    options().input_timeout = 5;
    // A wait has armed its time-out over the program's own alarm hook.
    set_alarm_hook(own_hook);
    entry().timeout = -300;
    timeout_begin();
    ASSERT_TRUE(entry().hook_saved);

    act_on_signal(SIGTERM);
    EXPECT_EQ(messages_state().no_input_mode, 1);
    EXPECT_TRUE(messages_state().quiet_mode);
    EXPECT_EQ(national().input_timeout, 0);
    EXPECT_EQ(options().input_timeout, 0);
    EXPECT_FALSE(entry().hook_saved);
    EXPECT_EQ(entry().timeout, 0);
    EXPECT_EQ(set_alarm_hook(nullptr), &own_hook);  // the wait's hook was given back

    // The second ends the run; one recorded twice before the first was
    // acted on (it waited past a data operation) is the first and the
    // second. (Each is acted on in a child process: here it stays recorded.)
    const struct {
        bool first_seen;
        int arrivals;
        const char* status;
    } cases[] = {{true, 1, "15"}, {false, 1, "went on"}, {false, 2, "15"}};
    for (const auto& c : cases) {
        platform::clear_recorded_signals();
        for (int i = 0; i < c.arrivals; ++i)
            platform::record_signal(SIGTERM);
        EXPECT_EQ(status_of_signal(!c.first_seen), c.status) << c.first_seen << " " << c.arrivals;
    }
    platform::clear_recorded_signals();
    reset_message_state();
    reset_entry_state();
    reset_national_settings();
}

// A signal met inside an expression that a data operation runs waits for
// the outermost such expression to end; it is then recorded again for the
// executor's next operation.
TEST_F(EngineTest, ASignalInsideADataOperationsExpressionWaitsForItsEnd)
{
    platform::clear_recorded_signals();
    {
        data_chain_scope outer;
        {
            data_chain_scope inner;
            act_on_signal(SIGTERM);
            act_on_signal(SIGINT);
            act_on_signal(SIGTERM);
        }
        EXPECT_FALSE(platform::signal_recorded());
        EXPECT_EQ(termination().first_sigterm_seen, 0);
    }
    // Each once, SIGTERM marked as come twice.
    EXPECT_TRUE(platform::take_recorded_signal(SIGINT));
    EXPECT_TRUE(platform::take_recorded_signal(SIGTERM));
    EXPECT_FALSE(platform::signal_recorded());
    EXPECT_TRUE(platform::take_repeated_signal(SIGTERM));
    EXPECT_FALSE(platform::take_repeated_signal(SIGINT));
    EXPECT_EQ(termination().data_chains, 0);
}

namespace {

// Runs engine_main in a child process with the arguments: its status, then
// the operator's security level and class letter and the input time-out.
std::string run_engine_main(std::vector<std::string> args)
{
    return in_child_process([&] {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int status = engine_main(int(argv.size()) - 1, argv.data());
        return std::to_string(status) + " " + std::to_string(login().security_level) + " " +
               std::string(1, login().class_letter) + " " + std::to_string(national().input_timeout);
    });
}

}  // namespace

TEST_F(EngineTest, OptionsAndTheStatusOfTheMainUnit)
{
    // The operator is of level 5 and class C; the main unit ends with EXIT -5.
    const passwd* pw = getpwuid(getuid());
    std::ofstream(dir / "lib" / "quouser") << (pw ? pw->pw_name : "root") << ":5:::::C::::\n";
    chain status;
    b.number(status, -5);
    b.exit_expr(body, status);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    const std::string path = b.write(dir.string(), "prog");
    // Each result: the status (a status of -5 left by the main unit ends the
    // run with 0), the level, the class and the input time-out.
    struct row {
        std::vector<std::string> args;
        const char* result;
    } rows[] = {
        {{"quospl", "-b", "7", path}, "0 5 C 0"},          // 7 is the tty number
        {{"quospl", "-S", "3", "-b", path}, "0 3 C 0"},    // -s lowers, in either case
        {{"quospl", "-s", "12", "-b", path}, "0 5 C 0"},   // and never raises
        {{"quospl", "-s", "-1", "-b", path}, "0 5 C 0"},
        {{"quospl", "-bg", "A", path}, "0 5 C 0"},         // below level 9 the class stays
        {{"quospl", "-", "-b", path}, "0 5 C 0"},          // a bare "-" is passed over
        {{"quospl", "-tb", "7", path}, "0 5 C 7"},         // -t takes 7, -b then sees the name
        {{"quospl", "-bL", path}, "-1 5 C 0"},             // no key logging: -1 before the main unit
    };
    for (const row& r : rows) EXPECT_EQ(run_engine_main(r.args), r.result) << r.args[1];
}

TEST_F(EngineTest, ReleasingAFileHandleClosesTheLeastRecentlyUsedDataFile)
{
    // Two text files opened by the program: the one used first is closed
    // and the other stays open.
    const uint32_t line = b.field("line", 12, 'A');
    const uint32_t first = b.object("first", 'T', (dir / "first.txt").string(), {line});
    const uint32_t second = b.object("second", 'T', (dir / "second.txt").string(), {line});
    b.open_op(body, first, 0x0020);
    b.assign(body, line, b.text_value("one"));
    b.insert_op(body, first);
    b.open_op(body, second, 0x0020);
    b.insert_op(body, second);
    run();
    ASSERT_FALSE(ended) << captured();
    ASSERT_GE(info_of(first).handle, 0);
    ASSERT_GE(info_of(second).handle, 0);
    EXPECT_EQ(release_file_handle(), 0);
    EXPECT_LT(info_of(first).handle, 0);
    EXPECT_GE(info_of(second).handle, 0);
}

// The end of a run closes the relational method's tables: a run that used
// no database connects to none (the embedded one is not made either), and a
// later run finds no connection.
TEST_F(EngineTest, AFatalErrorOfARunWithoutADatabaseConnectsToNone)
{
    b.if_op(body, [&] {
        chain c;  // leaves two values: a fatal error
        b.number(c, 1);
        b.number(c, 2);
        return c;
    }());
    run();
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(odbc().connected);
    EXPECT_FALSE(db_connected());
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "quolan.db"));
}

TEST_F(EngineTest, AChildProgramOrARequestReturnsToItsStarterWithMinusTwo)
{
    // A fatal error while a child program runs in this process (its top
    // program has a caller), or inside a request of the API server mode:
    // the run goes back to its starter with status -2, nothing else of the
    // run's end is done, and a later termination starts afresh. With the
    // jump back forbidden (the front end closed the engine) the whole run
    // ends with the status.
    static int screens_ended;
    struct row {
        const char* what;
        bool child, guard, jump_allowed;
        int status;
        int ended_screen;
    } rows[] = {
        {"child program", true, false, true, -2, 0},
        {"request of the API server", false, true, true, -2, 0},
        {"child program, the engine's window closed", true, false, false, -1, 1},
    };
    for (const row& r : rows) {
        TearDown();
        SetUp();
        screens_ended = 0;
        engine().end_screen = [] { ++screens_ended; };
        b.if_op(body, [&] {
            chain c;  // leaves two values: a fatal error
            b.number(c, 1);
            b.number(c, 2);
            return c;
        }());
        run_with_caller(r.child, r.guard, r.jump_allowed);
        EXPECT_TRUE(ended) << r.what;
        EXPECT_EQ(status, r.status) << r.what;
        EXPECT_EQ(screens_ended, r.ended_screen) << r.what;
        if (r.status == -2) {
            EXPECT_EQ(rs().child_status, -2) << r.what;
            EXPECT_EQ(termination().terminating, 0) << r.what;
            EXPECT_EQ(fatal().reporting, 0) << r.what;
            EXPECT_EQ(rs().current_activation, nullptr) << r.what;
        }
    }
}

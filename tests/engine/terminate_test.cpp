// The end of a run: the termination signals and the input time-out.
#include "engine_fixture.h"

#include "base/alarm.h"
#include "base/locale.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"

#include <csignal>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

using namespace quo;
using namespace quo::testing;

namespace {
int own_hook(int) { return 0; }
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

    ++termination().catchers;
    int status = 0;
    try {
        act_on_signal(SIGTERM);
    } catch (const program_exit& e) {
        status = e.status;
    }
    --termination().catchers;
    EXPECT_EQ(status, SIGTERM);
    reset_message_state();
    reset_entry_state();
    reset_national_settings();
}

namespace {

// Runs engine_main in this process with the arguments; its status.
int run_engine_main(std::vector<std::string> args)
{
    reset_login();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return engine_main(int(argv.size()) - 1, argv.data());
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
    struct row {
        std::vector<std::string> args;
        int level;
        char class_letter;
    } rows[] = {
        {{"quospl", "-b", "7", path}, 5, 'C'},            // 7 is the tty number
        {{"quospl", "-S", "3", "-b", path}, 3, 'C'},      // -s lowers, in either case
        {{"quospl", "-s", "12", "-b", path}, 5, 'C'},     // and never raises
        {{"quospl", "-s", "-1", "-b", path}, 5, 'C'},
        {{"quospl", "-bg", "A", path}, 5, 'C'},           // below level 9 the class stays
        {{"quospl", "-", "-b", path}, 5, 'C'},            // a bare "-" is passed over
    };
    for (const row& r : rows) {
        // A status of -5 left by the main unit ends the run with 0.
        EXPECT_EQ(run_engine_main(r.args), 0) << r.args[1] << "\n" << captured();
        EXPECT_EQ(login().security_level, r.level) << r.args[1];
        EXPECT_EQ(login().class_letter, r.class_letter) << r.args[1];
        reset_termination();
    }
    // Key logging is not there: the run ends with -1 before the main unit.
    EXPECT_EQ(run_engine_main({"quospl", "-bL", path}), -1);
}

TEST_F(EngineTest, OptionTGivesTheInputTimeOut)
{
    const passwd* pw = getpwuid(getuid());
    std::ofstream(dir / "lib" / "quouser") << (pw ? pw->pw_name : "root") << ":Tester:5:::::::::\n";
    b.exit_op(body, 0);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    const std::string path = b.write(dir.string(), "prog");
    // -t takes 7; -b then sees the program's name, not all digits.
    EXPECT_EQ(run_engine_main({"quospl", "-tb", "7", path}), 0) << captured();
    EXPECT_EQ(national().input_timeout, 7);
    reset_national_settings();
}

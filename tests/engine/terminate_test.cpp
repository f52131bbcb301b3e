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

TEST_F(EngineTest, OptionTGivesTheInputTimeOut)
{
    const passwd* pw = getpwuid(getuid());
    std::ofstream(dir / "lib" / "quouser") << (pw ? pw->pw_name : "root") << ":Tester:5:::::::::\n";
    b.exit_op(body, 0);
    b.set_chain(main_unit, proc_header::detail_chain, body);
    const std::string path = b.write(dir.string(), "prog");
    std::vector<std::string> args = {"quospl", "-tb", "7", path};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(engine_main(int(argv.size()) - 1, argv.data()), 0) << captured();
    EXPECT_EQ(national().input_timeout, 7);
    reset_national_settings();
}

#include "base/programs.h"

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/host_hooks.h"
#include "base/paths.h"
#include "base/settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace quo;

namespace {

std::vector<std::string> messages;
int acks = 0;
int pumps = 0;
std::vector<int> raise_timer_calls;
std::atomic<int> raises{0};
std::atomic<std::promise<void>*> raised{nullptr};
bool sigint_ignored_while_waiting = false;

void record_message(const char* text) { messages.push_back(text); }
void record_ack() { ++acks; }
void record_raise_timer(int ms) { raise_timer_calls.push_back(ms); }
void record_raise()
{
    ++raises;
    if (std::promise<void>* p = raised.exchange(nullptr)) p->set_value();
}
// The pump of a wait ends the program it waits for, noting what it saw.
void pump_and_end_waited()
{
    ++pumps;
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    sigint_ignored_while_waiting = now.sa_handler == SIG_IGN;
    kill(program_starts().waited_process, SIGTERM);
}

class Programs : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_program_start_state();
        reset_host_hooks();
        reset_alarm_state();
        reset_install_roots();
        messages.clear();
        raise_timer_calls.clear();
        acks = pumps = 0;
        raises = 0;
        hooks().show_message = record_message;
        hooks().ack_message = record_ack;
        host().set_raise_timer = record_raise_timer;
        host().raise_main_window = record_raise;
        roots().install_root = dir.path() + "inst/";
        roots().install_bin = dir.path() + "inst/bin/";
        roots().shared_root = dir.path() + "net/";
        env.set("PATH", "/usr/bin:/bin");
        env.unset("CUS");
        env.unset("ZAQ");
    }
    void TearDown() override
    {
        hooks().show_message = nullptr;
        hooks().ack_message = nullptr;
        platform::set_document_opener("");
        platform::set_fixed_monotonic_ms(0);
        reset_program_start_state();
        reset_host_hooks();
        reset_install_roots();
    }
    std::string script(const std::string& name, const std::string& body)
    {
        std::string path = dir.path() + name;
        platform::replace_file(path, "#!/bin/sh\n" + body + "\n", 0755);
        return path;
    }
    std::string contents(const std::string& name)
    {
        std::string text;
        platform::read_file(dir.path() + name, text);
        return text;
    }
    test::scoped_env env;
    test::temp_dir dir;
};

}  // namespace

TEST_F(Programs, FindingAlongThePathAndTheFallbackDirectories)
{
    dir.write("a/tool", "");
    dir.write("b/tool", "");
    dir.write("b/only_b", "");
    dir.write("inst/bin/quocmp", "");
    dir.write("inst/lbin/helper", "");
    dir.write("net/lbin/shared_tool", "");
    dir.write("cus/custom", "");
    dir.write("zaq/zaq_tool", "");
    env.set("CUS", dir.path() + "cus");
    env.set("ZAQ", dir.path() + "zaq/");
    const std::string path = dir.path() + "a;" + dir.path() + "b/";

    struct find_case {
        std::string name;
        std::string found;  // "" for not found
    };
    const std::vector<find_case> cases = {
        {"tool", dir.path() + "a/tool"},
        {"only_b", dir.path() + "b/only_b"},
        {"quocmp", dir.path() + "inst/bin/quocmp"},
        {"helper", dir.path() + "inst/lbin/helper"},
        {"shared_tool", dir.path() + "net/lbin/shared_tool"},
        {"custom", dir.path() + "cus/custom"},
        {"zaq_tool", dir.path() + "zaq/zaq_tool"},
        {dir.path() + "b/tool", dir.path() + "b/tool"},
        {"a\\tool", ""},  // a name with a directory is a path: never sought along the path
        {"a/tool", ""},
        {"none", ""},
        {dir.path() + "none", ""},
        {"tool.exe", ""},  // no program suffixes are tried or needed
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[max_path + 1] = "";
        EXPECT_EQ(find_program(c.name.c_str(), path.c_str(), out), c.found.empty() ? 0 : 1) << c.name;
        if (!c.found.empty()) {
            EXPECT_EQ(std::string(out), c.found) << c.name;
        }
    }
    char out[max_path + 1];
    // It is taken as it is, from the current directory.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() + "b");
    EXPECT_EQ(find_program("./only_b", path.c_str(), out), 1);
    EXPECT_EQ(std::string(out), "./only_b");
    EXPECT_EQ(find_program("..\\a\\tool", path.c_str(), out), 1);
    EXPECT_EQ(std::string(out), "../a/tool");
    EXPECT_EQ(find_program("./tool", path.c_str(), out), 1);
    EXPECT_EQ(std::string(out), "./tool");
    EXPECT_EQ(find_program("./quocmp", path.c_str(), out), 0) << "not in the fallback directories either";
    std::filesystem::current_path(cwd);
    // An empty path is the default list; the fallback directories follow it.
    EXPECT_EQ(find_program("quocmp", "", out), 1);
}

TEST_F(Programs, RunAndWaitGivesTheWaitStatusAndRaisesTheWindow)
{
    const char* argv[] = {"sh", "-c", "exit 4", nullptr};
    EXPECT_EQ(run_and_wait("sh", argv, nullptr), 4 << 8);  // found along PATH
    EXPECT_FALSE(program_starts().wait_mark);
    EXPECT_EQ(program_starts().waited_process, 0);
    EXPECT_GT(program_starts().last_process, 0);
    EXPECT_EQ(raises, 1);
    EXPECT_EQ(raise_timer_calls, (std::vector<int>{1000}));

    // The next start stops the pending raise timer; its expiry raises once more.
    const char* ok[] = {"sh", "-c", "exit 0", nullptr};
    EXPECT_EQ(run_program_wait("\"/bin/sh\"", ok, nullptr), 0);
    EXPECT_EQ(raise_timer_calls, (std::vector<int>{1000, 0, 1000}));
    raise_front_end();
    EXPECT_EQ(raises, 3);
    EXPECT_FALSE(program_starts().raise_timer);
    EXPECT_EQ(raise_timer_calls.back(), 0);
}

TEST_F(Programs, ArgumentsAndEnvironmentReachTheProgramAsGiven)
{
    std::string out = dir.path() + "out";
    const char* argv[] = {"sh", "-c", "printf '%s|' \"$@\" \"$QUO_X\" > \"$0\"", out.c_str(), "a b", "\"q\"", "",
                          "$(id)", nullptr};
    const char* env_vec[] = {"QUO_X=x y", nullptr};
    EXPECT_EQ(run_and_wait("/bin/sh", argv, env_vec), 0);
    EXPECT_EQ(contents("out"), "a b|\"q\"||$(id)|x y|");
}

TEST_F(Programs, ProgramsThatCannotStart)
{
    const char* argv[] = {"quo-no-such-program", nullptr};
    errno = 0;
    EXPECT_EQ(start_program("quo-no-such-program", argv, nullptr), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(run_and_wait("quo-no-such-program", argv, nullptr), -1);
    EXPECT_FALSE(program_starts().wait_mark);
    EXPECT_EQ(start_program("", argv, nullptr), -1);

    EXPECT_EQ(run_command(argv), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't execute 'quo-no-such-program'"}));
    EXPECT_EQ(acks, 1);
    EXPECT_EQ(start_command(argv), -1);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(acks, 1);

    // A file that exists but cannot be run.
    std::string plain = dir.write("plain", "text");
    const char* plain_argv[] = {plain.c_str(), nullptr};
    EXPECT_EQ(run_command(plain_argv), -1);
    EXPECT_EQ(wait_program(-1, nullptr, 0), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Programs, AWaitPumpsMessagesWithInterruptsIgnored)
{
    program_starts().wait_step_ms = 5;
    host().pump_messages = pump_and_end_waited;
    const char* argv[] = {"sleep", "1000", nullptr};
    int status = run_and_wait("/bin/sleep", argv, nullptr);
    EXPECT_GE(pumps, 1);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(status & 0x7F, SIGTERM);
    EXPECT_TRUE(sigint_ignored_while_waiting);
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_NE(after.sa_handler, SIG_IGN);
}

TEST_F(Programs, AProgramStartedWithoutWaitingIsWatched)
{
    platform::set_fixed_monotonic_ms(123456);
    std::promise<void> seen;
    raised = &seen;
    const char* argv[] = {"sh", "-c", "exit 6", nullptr};
    int pid = start_program("/bin/sh", argv, nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(program_starts().no_wait_start_ms, 123456);
    EXPECT_EQ(program_starts().waited_process, 0);
    seen.get_future().get();  // the watch thread raised the main window
    int status = -1;
    EXPECT_EQ(wait_last_program(&status), pid);
    EXPECT_EQ(status, 6 << 8);
    EXPECT_EQ(program_starts().last_process, -1);
    EXPECT_EQ(program_starts().no_wait_start_ms, 0);
    EXPECT_EQ(wait_last_program(&status), -1);
    EXPECT_EQ(errno, ECHILD);

    const char* counted[] = {"sh", "-c", "exit 0", "not passed"};
    EXPECT_EQ(start_command_argv(3, counted), 0);
    int last = program_starts().last_process;
    EXPECT_EQ(wait_last_program(&status), last);
    EXPECT_EQ(status, 0);
}

TEST_F(Programs, DocumentsAndAddressesGoToTheOpener)
{
    std::string opener = script("opener", "printf '%s|' \"$@\" >> \"$OUT\"");
    platform::set_document_opener(opener);
    env.set("OUT", dir.path() + "opened");
    std::string report = dir.write("my report.pdf", "%PDF");
    std::string page = dir.write("page", "<html>");
    dir.write("bin/tool.sh", "");
    std::string tool = script("bin/tool.sh", "printf ran > \"$OUT.tool\"");
    env.set("PATH", dir.path() + "bin:/usr/bin:/bin");

    struct doc_case {
        const char* name;
        bool started;
    };
    const std::vector<doc_case> cases = {
        {report.c_str(), true},       // an extension that is not a program
        {"mailto:someone@example.org", true},
        {"https://example.org/a?b=c&d", true},
        {page.c_str(), true},         // an absolute name that is not a program
        {"missing.pdf", false},
    };
    for (const auto& c : cases) {
        const char* argv[] = {c.name, nullptr};
        int status = run_and_wait(c.name, argv, nullptr);
        EXPECT_EQ(status, c.started ? 0 : -1) << c.name;
    }
    EXPECT_EQ(contents("opened"),
              report + "|mailto:someone@example.org|https://example.org/a?b=c&d|" + page + "|");

    // A program with an extension found along PATH runs itself.
    const char* argv[] = {"tool.sh", nullptr};
    EXPECT_EQ(run_and_wait("tool.sh", argv, nullptr), 0);
    EXPECT_EQ(contents("opened.tool"), "ran");
}

TEST_F(Programs, ScreenCommandsHandTheScreenOverAndBack)
{
    static int leaves, redraws;
    leaves = redraws = 0;
    host().screen_open = [] { return true; };
    host().leave_screen = [] { ++leaves; };
    host().redraw_screen = [](int all) { redraws += all; };

    const char* argv[] = {"/bin/sh", "-c", "exit 2", nullptr};
    EXPECT_EQ(run_screen_command(argv), 2 << 8);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(alarms().interrupts, 1);

    // Interrupts that were off stay off.
    disable_interrupts();
    const char* bad[] = {"quo-no-such-program", nullptr};
    EXPECT_EQ(run_screen_tty(bad), -1);
    EXPECT_EQ(alarms().interrupts, 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't execute 'quo-no-such-program'"}));
    EXPECT_EQ(acks, 1);
    EXPECT_EQ(redraws, 2);

    const char* counted[] = {"/bin/sh", "-c", "exit 1", "ignored"};
    EXPECT_EQ(run_screen_argv(3, counted), 1 << 8);
}

// The editor: EDIT as one program name, blanks and all; the installation's
// quowp when there is one; else the desktop's sensible-editor.
TEST_F(Programs, TheEditorIsOneProgram)
{
    dir.write("bin/x-terminal-emulator", "");
    script("bin/x-terminal-emulator", "printf '%s|' \"$@\" > \"$OUT\"");
    env.set("PATH", dir.path() + "bin:/usr/bin:/bin");
    env.set("OUT", dir.path() + "terminal");
    env.set("EDIT", "vi -x; rm");
    EXPECT_EQ(editor_program(), "vi -x; rm");
    EXPECT_EQ(run_editor("a.spl"), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't execute 'vi -x; rm'"}));
    EXPECT_FALSE(platform::path_exists(dir.path() + "terminal"));

    script("bin/my editor", "exit 0");
    env.set("EDIT", "my editor");
    EXPECT_EQ(run_editor("a.spl"), 0);
    EXPECT_EQ(contents("terminal"), "-e|" + dir.path() + "bin/my editor|a.spl|");

    env.unset("EDIT");
    EXPECT_EQ(editor_program(), "sensible-editor");
}

TEST_F(Programs, TheCommandInterpreter)
{
    env.set("COMSPEC", "/usr/bin/dash");
    env.set("SHELL", "/bin/bash");
    EXPECT_EQ(command_interpreter(), "/usr/bin/dash");
    env.unset("COMSPEC");
    EXPECT_EQ(command_interpreter(), "/bin/bash");
    env.set("SHELL", "");
    EXPECT_EQ(command_interpreter(), "/bin/sh");
}

TEST_F(Programs, AProgramThatWantsATerminalRunsInTheTerminalEmulator)
{
    dir.write("bin/x-terminal-emulator", "");
    script("bin/x-terminal-emulator", "printf '%s|' \"$@\" > \"$OUT\"");
    env.set("PATH", dir.path() + "bin:/usr/bin:/bin");
    env.set("OUT", dir.path() + "terminal");
    const char* argv[] = {"payroll", "-x", "month end", nullptr};
    ASSERT_EQ(start_command_tty(argv), 0);
    int status = -1;
    wait_last_program(&status);
    EXPECT_EQ(contents("terminal"), "-e|payroll|-x|month end|");
}

// A waited-for program in a terminal: found first, handed to the terminal by
// its full name with its words as they are, waited for with the screen handed
// over; one that is not there opens no terminal.
TEST_F(Programs, AWaitedProgramInATerminalIsFoundFirstAndWaitedFor)
{
    static int redraws;
    redraws = 0;
    host().redraw_screen = [](int all) { redraws += all; };
    dir.write("bin/x-terminal-emulator", "");
    script("bin/x-terminal-emulator", "printf '%s|' \"$@\" > \"$OUT\"; exit 3");
    script("bin/editor", "exit 0");
    env.set("PATH", dir.path() + "bin:/usr/bin:/bin");
    env.set("OUT", dir.path() + "terminal");
    const char* argv[] = {"editor", "my file.txt", nullptr};
    EXPECT_EQ(run_screen_tty(argv), 3 << 8);  // the terminal's status
    EXPECT_EQ(contents("terminal"), "-e|" + dir.path() + "bin/editor|my file.txt|");
    EXPECT_EQ(redraws, 1);

    const char* missing[] = {"no-such-editor x", nullptr};
    EXPECT_EQ(run_screen_tty(missing), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't execute 'no-such-editor x'"}));
    EXPECT_EQ(redraws, 2);
}

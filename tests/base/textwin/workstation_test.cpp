// Registry values by path, help manuals, sleeping while messages flow, and
// the settling of programs started from the runtime.
#include "base/textwin/workstation.h"

#include <fstream>

#include "base/test_support.h"
#include "base/textwin/bridge.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/env.h"
#include "platform/registry_store.h"

#include <cstdio>
#include <sys/wait.h>
#include "textwin_fixture.h"

using namespace quo;

namespace {
long long fake_now = 0;
long long fake_clock() { return fake_now; }

class Workstation : public test::scripted_test {
protected:
    void SetUp() override
    {
        test::scripted_test::SetUp();
        platform::set_registry_user_dir(dir.path() + "/user");
        platform::set_registry_install_root(dir.path() + "/");
        fake_now = 100000;
        set_timer_clock(&fake_clock);
    }
    void TearDown() override
    {
        set_timer_clock(nullptr);
        platform::set_registry_user_dir("");
        platform::set_registry_install_root("");
        platform::set_document_opener("");
        test::scripted_test::TearDown();
    }
    void touch(const std::string& path) { std::ofstream(path) << "<html></html>\n"; }
    test::temp_dir dir;
};
}  // namespace

TEST_F(Workstation, RegistryValuesAreWrittenReadAndDeletedByPath)
{
    char buffer[64];
    EXPECT_EQ(write_registry("/HKEY_CURRENT_USER/Software/Stock/Printer", "lp1"), 1);
    EXPECT_EQ(read_registry("/HKEY_CURRENT_USER/Software/Stock/Printer", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "lp1");
    // The root in any case, '\' as separator, leading separators skipped.
    EXPECT_EQ(read_registry("\\\\hkey_current_user\\Software\\Stock\\Printer", buffer, sizeof buffer), 4);
    // A short buffer gets what fits, terminated.
    EXPECT_EQ(read_registry("/HKEY_CURRENT_USER/Software/Stock/Printer", buffer, 3), 3);
    EXPECT_STREQ(buffer, "lp");

    struct missing_case {
        const char* path;
    };
    const missing_case missing[] = {
        {"/HKEY_CURRENT_USER/Software/None/Printer"},  // no such key
        {"/HKEY_CURRENT_USER/Software/Stock/Paper"},   // no such value
        {"/HKEY_USERS/Software/Stock/Printer"},        // a root without a store here
        {"/HKEY_NOWHERE/Software/Stock/Printer"},
        {"Software/Stock/Printer"},
    };
    for (const missing_case& m : missing)
        EXPECT_EQ(read_registry(m.path, buffer, sizeof buffer), 0) << m.path;
    EXPECT_EQ(write_registry("/HKEY_NOWHERE/Software/x", "1"), 0);

    EXPECT_EQ(delete_registry("/HKEY_CURRENT_USER/Software/Stock/Printer"), 1);
    EXPECT_EQ(read_registry("/HKEY_CURRENT_USER/Software/Stock/Printer", buffer, sizeof buffer), 0);
    EXPECT_EQ(delete_registry("/HKEY_CURRENT_USER/Software/Stock/Printer"), 0);
    // A path that ends in a separator names the key's default value: a
    // delete takes only that, the key and what is under it stay.
    write_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/Value", "v");
    EXPECT_EQ(write_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/", "default"), 1);
    EXPECT_EQ(read_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/", buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "default");
    EXPECT_EQ(delete_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/"), 1);
    EXPECT_EQ(read_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/", buffer, sizeof buffer), 0);
    EXPECT_EQ(read_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/Value", buffer, sizeof buffer), 2);
    EXPECT_EQ(delete_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/"), 0);
    // A name that is no value is deleted as a key, with what is under it.
    write_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/Value", "v");
    EXPECT_EQ(delete_registry("/HKEY_CURRENT_USER/Software/Stock/Sub"), 1);
    EXPECT_EQ(read_registry("/HKEY_CURRENT_USER/Software/Stock/Sub/Value", buffer, sizeof buffer), 0);
    // The machine's store lies under the install root.
    EXPECT_EQ(write_registry("/HKEY_LOCAL_MACHINE/Software/QUOLAN/Environment/QUOPATH", "/apps"), 1);
    EXPECT_EQ(read_registry("/HKEY_LOCAL_MACHINE/Software/QUOLAN/Environment/QUOPATH", buffer, sizeof buffer), 6);
}

TEST_F(Workstation, ManualsAreHtmlFilesOfTheHelpDirectory)
{
    const std::string help = dir.path() + "/manuals";
    platform::make_dirs(help);
    write_registry("/HKEY_LOCAL_MACHINE/Software/QUOLAN/User Manuals/INSTALL_DIR", help.c_str());
    touch(help + "/stock.html");
    struct manual_case {
        std::string name;
        std::string want;
    };
    const manual_case without_default[] = {
        {"stock", help + "/stock.html"},
        {"stock.chm", help + "/stock.html"},  // a compiled help file means its HTML manual
        {"STOCK.HLP", ""},                    // names keep their case
        {"", ""},
        {help + "/stock.html", help + "/stock.html"},
    };
    for (const manual_case& c : without_default)
        EXPECT_EQ(find_manual(c.name.c_str()), c.want) << c.name;
    touch(help + "/quolan.html");
    EXPECT_EQ(find_manual(""), help + "/quolan.html");
    EXPECT_EQ(find_manual("missing"), help + "/quolan.html");

    platform::set_document_opener("true");
    gui_open_help("stock", 12);
    EXPECT_EQ(fe.message_boxes, 0);
}

TEST_F(Workstation, AMissingManualIsReportedInABox)
{
    write_registry("/HKEY_LOCAL_MACHINE/Software/QUOLAN/User Manuals/INSTALL_DIR", (dir.path() + "/none").c_str());
    open_manual("stock", 1);
    EXPECT_EQ(fe.log().back(),
              "message_box QUOLAN: The QUOLAN User Manuals have not been installed.\nTo install these manuals "
              "please contact your System Administrator.");
}

TEST_F(Workstation, SleepingPumpsMessagesUntilItsTime)
{
    // The first sleep of the process hides the main window, even one of no
    // time; later sleeps do not again.
    EXPECT_EQ(sleep_seconds(0), 0);
    EXPECT_EQ(fe.log(), (std::vector<std::string>{"hide_main_window"}));
    int steps = 0;
    fe.run([&] {
          ++steps;
          fake_now += 1500;
      })
        .run([&] {
            ++steps;
            fake_now += 1000;
        })
        .key('x');
    EXPECT_EQ(sleep_seconds(2), 0);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(fe.script_done());  // the key after the sleep is still to come
    EXPECT_EQ(sleep_seconds(0), 0);
    EXPECT_EQ(sleep_seconds(-3), 0);
    EXPECT_EQ(pump_messages(), 0);
    EXPECT_EQ(fe.log(), (std::vector<std::string>{"hide_main_window"}));
}

TEST_F(Workstation, AStartedProgramSettlesAfterFiveSeconds)
{
    EXPECT_EQ(child_start_settled(), 1);
    program_start_state& starts = program_starts();
    starts.no_wait_start_ms = platform::monotonic_ms() - 3000;
    EXPECT_EQ(child_start_settled(), 0);
    starts.no_wait_start_ms = platform::monotonic_ms() - 6000;
    EXPECT_EQ(child_start_settled(), 1);
    EXPECT_EQ(starts.no_wait_start_ms, 0);

    EXPECT_EQ(raise_child_window(0), 0);  // none started without waiting
    starts.last_process = 4242;
    starts.no_wait_start_ms = platform::monotonic_ms();
    EXPECT_EQ(raise_child_window(0), 1);
    EXPECT_EQ(fe.log().back(), "raise_child");
}

namespace {
// A program that writes the arguments it was given, one a line, to out.
void write_recorder(const std::string& path, const std::string& out)
{
    platform::replace_file(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + out + "\n", 0755);
}
}  // namespace

// A topic opens a compiled help file in the viewer at its context number
// when a viewer is installed; otherwise the HTML manual of the same name
// opens at the topic's anchor.
TEST_F(Workstation, HelpOpensTheManualAtItsTopic)
{
    const std::string help = dir.path() + "/manuals";
    const std::string tools = dir.path() + "/tools";
    platform::make_dirs(help);
    platform::make_dirs(tools);
    write_registry("/HKEY_LOCAL_MACHINE/Software/QUOLAN/User Manuals/INSTALL_DIR", help.c_str());
    for (const char* name : {"stock.chm", "stock.html", "quolan.chm", "quolan.html"})
        touch(help + "/" + name);
    const std::string recorded = dir.path() + "/recorded.txt";
    write_recorder(tools + "/xchm", recorded);
    write_recorder(dir.path() + "/opener", recorded);
    platform::set_document_opener(dir.path() + "/opener");
    const std::string saved_path = platform::env_or_empty("PATH");
    const struct {
        const char* name;
        int topic;
        bool viewer;
        std::string want;  // what the viewer or the desktop's opener was given
    } cases[] = {
        {"stock", 12, true, "-c\n12\n" + help + "/stock.chm\n"},
        {"stock.chm", 0, true, help + "/stock.chm\n"},
        {"", 7, true, "-c\n7\n" + help + "/quolan.chm\n"},
        {"stock", 12, false, "file://" + help + "/stock.html#topic-12\n"},
        // A missing manual: the default one at its first topic. Names keep their case.
        {"STOCK.HLP", 3, true, help + "/quolan.chm\n"},
        {"stock.hlp", 3, true, "file://" + help + "/stock.html#topic-3\n"},
        {"missing", 5, false, "file://" + help + "/quolan.html\n"},
    };
    for (const auto& c : cases) {
        ::setenv("PATH", (c.viewer ? tools + ":" + saved_path : saved_path).c_str(), 1);
        std::remove(recorded.c_str());
        gui_open_help(c.name, c.topic);
        // The program started is the only child: once it has ended (here or
        // in the watch of programs started without waiting) its file is whole.
        int status = 0;
        ::waitpid(-1, &status, 0);
        std::string got;
        platform::read_file(recorded, got);
        EXPECT_EQ(got, c.want) << c.name << " " << c.topic << (c.viewer ? " with" : " without")
                                                     << " a viewer";
    }
    ::setenv("PATH", saved_path.c_str(), 1);
}

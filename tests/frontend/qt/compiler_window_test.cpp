// The compiler in window mode: its window shows the build's version, the
// file being compiled and its diagnostics, waits for OK after a file with
// errors and at its end, and with -s shows each file's summary. Without a
// display the compiler falls back to listing mode and says so.
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "compiler/driver.h"
#include "compiler/helpers.h"
#include "compiler/program.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"

namespace quo::testing {
namespace {

// quocmp's main as quocmpw runs it: the compiler's state as at a start.
int hosted_compiler(int argc, char** argv)
{
    reset_compiler_run();
    install_compiler_hooks();
    install_tool_hooks();
    compiler_host& host = compiler_hosting();
    host = compiler_host{};
    host.windows = true;
    return compiler_main(argc, argv);
}

// What the compiler's window showed at one wait.
struct window_seen {
    std::string title;
    std::string texts;  // every object's text, one a line
};

class CompilerWindow : public HostedRun {
protected:
    void TearDown() override
    {
        compiler_hosting() = compiler_host{};
        HostedRun::TearDown();
    }
    std::vector<window_seen> run_window(const std::vector<std::string>& args, int& status)
    {
        std::vector<window_seen> seen;
        gui().at_wait = [&seen](const char*) {
            window_seen s;
            win_rec* w = quo::screen().active;
            if (CScreenWnd* sw = screen_of(w))
                s.title = sw->title;
            for (screen_obj* o = w ? w->oldest_obj : nullptr; o; o = o->newer)
                if (CControlLink* l = link_of(o->ctrl))
                    s.texts += l->control_text() + "\n";
            seen.push_back(s);
            put_key(key::enter, 0);  // OK
        };
        status = run_hosted(args, hosted_compiler);
        return seen;
    }
};

}  // namespace

TEST_F(CompilerWindow, ShowsEachFileAndWaitsForOkAfterErrorsAndAtTheEnd)
{
    write("bad.spl", "procedure main\nset x = 1\nend\n");
    write("good.spl", "procedure main\ndefine n pic 9\nset n = 1\nend\n");
    int status = -1;
    const std::vector<window_seen> seen = run_window({"-ns", "bad.spl", "good.spl"}, status);
    EXPECT_EQ(status, 1);  // a file had errors
    ASSERT_EQ(seen.size(), 2u);
    for (const window_seen& s : seen) {
        EXPECT_EQ(s.title, "QUOCMP");
        EXPECT_NE(s.texts.find("QUOLAN-4GL Release 6.0 Version 1 Compiler\n"), std::string::npos) << s.texts;
        EXPECT_NE(s.texts.find("COMPILATION SUMMARY"), std::string::npos) << s.texts;
    }
    // After the file with errors: its diagnostic, before the next file.
    EXPECT_NE(seen[0].texts.find("Program : bad.spl"), std::string::npos) << seen[0].texts;
    EXPECT_NE(seen[0].texts.find("\"bad.spl\", line 2: ERROR  Field not defined - 'x'"), std::string::npos)
        << seen[0].texts;
    EXPECT_NE(seen[0].texts.find("Errors found = 1"), std::string::npos) << seen[0].texts;
    // At the end: the second file, and nothing of the first.
    EXPECT_NE(seen[1].texts.find("Program : good.spl"), std::string::npos) << seen[1].texts;
    EXPECT_NE(seen[1].texts.find("No errors found"), std::string::npos) << seen[1].texts;
    EXPECT_EQ(seen[1].texts.find("bad.spl"), std::string::npos) << seen[1].texts;
    EXPECT_TRUE(fs::exists(root_ / "good.op6"));
    EXPECT_FALSE(fs::exists(root_ / "bad.op6"));
}

TEST_F(CompilerWindow, WithoutADisplayTheCompilerSaysSoAndWritesItsListing)
{
    write("good.spl", "procedure main\ndefine n pic 9\nset n = 1\nend\n");
    const std::vector<std::string> env{"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin"};
    std::string out;
    EXPECT_EQ(run_with_errors(root_, {bin_ + "/quocmp", "-n", "good.spl"}, env, out), 0) << out;
    EXPECT_EQ(out, "quocmp: no display; compiling in listing mode\n\ngood.spl:\nNo errors found\n");
    // Asked for listing mode, it says nothing of a display.
    EXPECT_EQ(run_with_errors(root_, {bin_ + "/quocmp", "-ln", "good.spl"}, env, out), 0) << out;
    EXPECT_EQ(out, "\ngood.spl:\nNo errors found\n");
}

}  // namespace quo::testing

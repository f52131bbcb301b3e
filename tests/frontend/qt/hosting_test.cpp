// The program's main hosted in the windowed front end: the ways a run ends
// give main's status, a run that opens no window never shows the frame, and
// quospl picks its front end before any window exists and leaves a windowed
// run to the windowed program.
#include <QMainWindow>
#include <QTimer>
#include <spawn.h>

#include "engine/engine_main.h"
#include "hosted_fixture.h"
#include "frontend/qt/gui_app.h"
#include "frontend/qt/main_frame.h"

namespace quo::testing {
namespace {

bool frame_was_shown = false;

int hosted_engine(int argc, char** argv)
{
    const int status = engine_main(argc, argv);
    frame_was_shown = gui().main_window_hidden == 0;
    return status;
}

class Hosting : public HostedRun {
protected:
    int run_hosted(std::vector<std::string> args)
    {
        frame_was_shown = false;
        return HostedRun::run_hosted(std::move(args), hosted_engine);
    }
};

}  // namespace

TEST_F(Hosting, AProgramThatEndsAtItsEndGivesZeroAndNeverShowsTheFrame)
{
    compile("plain", "procedure main\ndefine n pic 9(3)\nset n = 1\nend\n");
    EXPECT_EQ(run_hosted({"plain"}), 0);
    EXPECT_FALSE(frame_was_shown);
}

TEST_F(Hosting, AProgramThatExitsItselfGivesItsStatus)
{
    compile("exits", "procedure main\ndefine n pic 9(3)\nset n = 40\nexit n + 2\nend\n");
    EXPECT_EQ(run_hosted({"exits"}), 42);
    EXPECT_FALSE(frame_was_shown);
}

TEST_F(Hosting, ClosingTheFrameWhileTheProgramSleepsEndsTheRun)
{
    compile("sleeps", "procedure main\ndefine n pic 9(3)\nset n = sleep(30)\nexit 7\nend\n");
    QTimer::singleShot(200, [] {
        if (CMainFrame* f = gui().main_frame)
            f->close();
    });
    const auto started = std::chrono::steady_clock::now();
    const int status = run_hosted({"sleeps"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_NE(status, 7);  // the run did not go on after the sleep
}

TEST_F(Hosting, QuosplChoosesItsFrontEndBeforeAnyWindow)
{
    compile("exits", "procedure main\nexit 42\nend\n");
    const std::string quospl = bin_ + "/quospl";
    const std::vector<std::string> base{"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin",
                                        "XDG_CONFIG_HOME=" + (root_ / "config").string()};
    std::string out;
    // A batch job needs no display.
    EXPECT_EQ(run_with_errors(root_, {quospl, "-b", "exits"}, base, out), 42) << out;
    // Neither -b nor a display: the message and 255.
    EXPECT_EQ(run_with_errors(root_, {quospl, "exits"}, base, out), 255);
    EXPECT_EQ(out, "quospl: no display for the windowed front end; use -b for a batch job\n");
    // A display that is named but not there is found before the toolkit
    // starts (which would end the process): the message and 255.
    int unused = 90;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
    const std::string absent = ":" + std::to_string(unused);
    const fs::path runtime = root_ / "runtime";
    fs::create_directories(runtime);
    const struct {
        std::vector<std::string> env;
        std::string named;
    } absent_displays[] = {
        {{"DISPLAY=" + absent}, absent},
        {{"DISPLAY=" + absent, "QT_QPA_PLATFORM=xcb"}, absent},
        {{"WAYLAND_DISPLAY=nosuch", "XDG_RUNTIME_DIR=" + runtime.string()}, "nosuch"},
    };
    for (const auto& d : absent_displays) {
        std::vector<std::string> env = base;
        env.insert(env.end(), d.env.begin(), d.env.end());
        EXPECT_EQ(run_with_errors(root_, {quospl, "exits"}, env, out), 255) << d.named;
        EXPECT_EQ(out, "quospl: cannot open display '" + d.named + "'; use -b for a batch job\n");
    }
    // The offscreen platform is a display: the windowed run gives main's status.
    std::vector<std::string> offscreen = base;
    offscreen.push_back("QT_QPA_PLATFORM=offscreen");
    offscreen.push_back("XDG_RUNTIME_DIR=" + std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp"));
    EXPECT_EQ(run_with_errors(root_, {quospl, "exits"}, offscreen, out), 42) << out;

    // quospl has no windows of its own: a windowed run is the windowed
    // program found beside quospl's file. A quospl alone in its directory
    // still runs batch jobs, and says why a windowed run cannot start.
    const fs::path alone = root_ / "alone";
    fs::create_directories(alone);
    std::error_code linked;
    fs::create_hard_link(quospl, alone / "quospl", linked);
    if (linked) fs::copy_file(quospl, alone / "quospl");
    const std::string lone = (alone / "quospl").string();
    EXPECT_EQ(run_with_errors(root_, {lone, "-b", "exits"}, base, out), 42) << out;
    EXPECT_EQ(run_with_errors(root_, {lone, "exits"}, offscreen, out), 255);
    EXPECT_EQ(out, "quospl: cannot start the windowed front end " + (alone / "quosplw").string() +
                       ": No such file or directory\n");
}

TEST_F(Hosting, TheCompilerAndTheEngineLinkNoQt)
{
    for (const std::string program : {"quocmp", "test_engine", "quospl"}) {
        std::string out;
        ASSERT_EQ(run_with_errors(root_, {"/usr/bin/ldd", bin_ + "/" + program}, {"PATH=/usr/bin:/bin"}, out), 0) << out;
        EXPECT_EQ(out.find("Qt6"), std::string::npos) << program << " links:\n" << out;
    }
    std::string out;
    run_with_errors(root_, {"/usr/bin/ldd", bin_ + "/quosplw"}, {"PATH=/usr/bin:/bin"}, out);
    EXPECT_NE(out.find("libQt6Widgets"), std::string::npos);
}

}  // namespace quo::testing

// The windowed programs as processes on a real X display, as a user starts
// them: what the display maps and how the process ends. The suite runs
// these under xvfb-run (frontend_qt_processes_on_x); elsewhere they skip.
// The programs' keys come as X key events sent to their main frame.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/scratch_install.h"
#include "platform/process.h"

namespace quo::testing {
namespace {

// Under load a start takes a while; a wait that reaches this ends in a
// failure, never in a pass.
constexpr int patience_ms = 30000;

// A top-level window of the display as the tests look at it.
struct x_window {
    Window id = 0;
    std::string name;
    int width = 0, height = 0;
};

// The display the tests run on, watching the windows mapped on its root.
class x_display {
public:
    x_display() : d_(XOpenDisplay(nullptr))
    {
        // A window of a program that has just ended is no error here (Xlib
        // would end the test process).
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (d_)
            XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
    }
    ~x_display()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    x_display(const x_display&) = delete;
    x_display& operator=(const x_display&) = delete;
    bool open() const { return d_ != nullptr; }

    // The first window of the process pid that the display maps, waiting
    // for its MapNotify; none (id 0) when none came in time.
    x_window wait_for_mapped(pid_t pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
        for (;;) {
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type == MapNotify && !e.xmap.override_redirect && pid_of(e.xmap.window) == pid)
                    return describe(e.xmap.window);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            poll(&p, 1, int(left.count()));
        }
    }

    // A key pressed and released in the window, as the keyboard sends it.
    void press(Window w, KeySym key)
    {
        XKeyEvent e{};
        e.display = d_;
        e.window = w;
        e.root = DefaultRootWindow(d_);
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(d_, key);
        e.type = KeyPress;
        XSendEvent(d_, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
        e.type = KeyRelease;
        XSendEvent(d_, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
        XFlush(d_);
    }

private:
    pid_t pid_of(Window w)
    {
        const Atom pid_atom = XInternAtom(d_, "_NET_WM_PID", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(d_, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
                Success &&
            data && items == 1 && format == 32)
            pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }
    x_window describe(Window w)
    {
        x_window out;
        out.id = w;
        XWindowAttributes a;
        if (XGetWindowAttributes(d_, w, &a)) {
            out.width = a.width;
            out.height = a.height;
        }
        char* name = nullptr;
        if (XFetchName(d_, w, &name) && name) {
            out.name = name;
            XFree(name);
        }
        return out;
    }

    Display* d_;
};

class OnX : public ScratchInstall {
protected:
    void SetUp() override
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string(platform) != "xcb" || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "runs on an X display (ctest -R frontend_qt_processes_on_x)";
        ScratchInstall::SetUp();
        for (const char* name : {"DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "ASAN_OPTIONS",
                                 "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                extra_env_.push_back(std::string(name) + "=" + value);
    }

    // A program of the build started with args: the main frame the display
    // mapped for it, then the keys pressed there one by one until it ends;
    // its wait status (-1: it did not end in time, and was killed).
    int run_on_x(const std::string& program, const std::vector<std::string>& args, const std::vector<KeySym>& keys,
                 x_window& frame)
    {
        x_display x;
        EXPECT_TRUE(x.open());
        if (!x.open())
            return -1;
        const pid_t pid = start_program(program, args, "stdout.txt");
        frame = x.wait_for_mapped(pid);
        int status = 0;
        for (size_t i = 0; frame.id && i < keys.size(); ++i) {
            x.press(frame.id, keys[i]);
            if (platform::wait_process(pid, &status, patience_ms / 4) == pid)
                return status;
        }
        if (platform::wait_process(pid, &status, frame.id ? patience_ms : 0) == pid)
            return status;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
};

}  // namespace

// quospl shows its main frame for whatever the program shows first, and
// ends when the program has been answered: a menu (its tree, Esc leaves
// it), a screen (Esc leaves the field) and a procedure that writes only a
// message (Enter acknowledges it at the end of the run).
TEST_F(OnX, TheEngineMapsItsMainFrameForAMenuAScreenAndAMessage)
{
    const struct {
        const char* what;
        const char* source;
        KeySym key;
    } cases[] = {
        {"menu", "procedure main\ndo mm\nend\n\nmenu mm\noption \"One\" @3,10\n    display 'one' @1,1\n"
                 "option \"Two\" @4,10\nend\n",
         XK_Escape},
        {"screen", "define n pic 9(2)\nprocedure main\ndo s\nend\n\nscreen s\naccept n @2,10\nend\n", XK_Escape},
        {"message", "procedure main\nmessage 'Hello'\nend\n", XK_Return},
    };
    for (const auto& c : cases) {
        write("first.spl", c.source);
        std::string out;
        ASSERT_EQ(run({"-ln", "first.spl"}, out), 0) << c.what << "\n" << out;
        x_window frame;
        const int status = run_on_x("quospl", {"first"}, {c.key, c.key}, frame);
        EXPECT_NE(frame.id, 0u) << c.what << ": no window of quospl was mapped";
        // The main frame, not a pop-up or a stray small window.
        EXPECT_GE(frame.width, 640) << c.what;
        EXPECT_GE(frame.height, 400) << c.what;
        EXPECT_EQ(frame.name, "QUOLAN-Vy") << c.what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": wait status " << status << "\n"
                                                                    << read_all(root_ / "stdout.txt");
    }
}

// quocmp in window mode (quocmpw) ends with its status once its OK is
// answered: 0 for a clean source, 1 for one with errors, whose table it
// does not write.
TEST_F(OnX, TheCompilersWindowEndsWithTheStatusOfItsListingMode)
{
    write("good.spl", "procedure main\ndefine n pic 9\nset n = 1\nend\n");
    write("bad.spl", "procedure main\nset x = 1\nend\n");
    const struct {
        const char* file;
        int status;
    } cases[] = {{"good.spl", 0}, {"bad.spl", 1}};
    for (const auto& c : cases) {
        x_window frame;
        const int status = run_on_x("quocmpw", {"-n", c.file}, {XK_Return, XK_Return}, frame);
        EXPECT_NE(frame.id, 0u) << c.file << ": the compiler's window was not mapped";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.file << ": wait status " << status;
    }
    EXPECT_TRUE(fs::exists(root_ / "good.op6"));
    EXPECT_FALSE(fs::exists(root_ / "bad.op6"));
}

}  // namespace quo::testing

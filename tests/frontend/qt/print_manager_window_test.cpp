// The print manager in a window: its review under the windowed front end
// shows the list of the reports, and Escape there ends it with 0.
#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"
#include "printmgr/print_manager.h"
#include "printmgr/pm_state.h"

namespace quo::testing {
namespace {

using PrintManagerWindow = HostedRun;

// The texts of a window's text objects, one after another.
std::string window_texts(win_rec* w)
{
    std::string out;
    for (screen_obj* o = w ? w->oldest_obj : nullptr; o; o = o->newer) {
        char text[256];
        if (o->type == obj_type::text && get_obj_text(o, text, sizeof text) > 0)
            out += std::string(text) + "\n";
    }
    return out;
}

TEST_F(PrintManagerWindow, ShowsTheListAndEndsOnEscape)
{
    fs::create_directories(root_ / "reports");
    const std::string header = "20,80\n0000000001\n\n" + std::string(80, ' ') + "\n\f";
    write("reports/#P00001", "BFirst report\n" + header + "one\n");
    write("reports/#P00002", " Second report\n" + header + "two\n");
    write("lib/printers", "laser,dev=/dev/null,\n");
    write("lib/printcap", "dumb,\n");
    std::string title, texts;
    int waits = 0;
    gui().at_wait = [&](const char*) {
        if (waits++ == 0) {
            if (CScreenWnd* s = screen_of(quo::screen().active))
                title = s->title;
            texts = window_texts(quo::screen().active);
        }
        put_key(key::escape, 0);
    };
    EXPECT_EQ(run_hosted({}, print_manager_main), 0);
    EXPECT_EQ(title, "Report Manager");
    EXPECT_NE(texts.find("#P00001"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Second report"), std::string::npos) << texts;
    reset_pm_state();
    reset_messages();
}

}  // namespace
}  // namespace quo::testing

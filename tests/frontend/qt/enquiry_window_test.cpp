// The enquiry generator in a window: its main under the windowed front end
// shows the directory screen, and Escape there ends it with 0.
#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "compiler/diagnostics.h"
#include "base/textwin/screen.h"
#include "enquiry/generator.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"

namespace quo::testing {
namespace {

using EnquiryWindow = HostedRun;

TEST_F(EnquiryWindow, ShowsTheDirectoryScreenAndEndsOnEscape)
{
    write("a.enq", "//Alpha\nselect custno from customer\n");
    std::string title;
    int waits = 0;
    gui().at_wait = [&](const char*) {
        if (waits++ == 0)
            if (CScreenWnd* s = screen_of(quo::screen().active))
                title = s->title;
        put_key(key::escape, 0);
    };
    reset_generator_state();
    EXPECT_EQ(run_hosted({}, enquiry_generator_main), 0);
    EXPECT_EQ(title, "QUOLAN Query Maintenance");
    EXPECT_EQ(waits, 1);
    // The generator's own message table and diagnostics hooks go with it.
    reset_messages();
    reset_diag_state();
}

}  // namespace
}  // namespace quo::testing

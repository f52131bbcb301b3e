// A unit's TITLE in the title bar of its window's frame: a screen with a
// WINDOW of its own, the main unit's screen in the first window, the same
// screen entered again, a screen in its caller's window and a menu with a
// WINDOW.
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "engine/engine_main.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"
#include "screens/entries.h"

namespace quo::testing {
namespace {

const char* objects = R"(object regions type memory file "regions"
    record code pic 9(4) region pic x(12) end-record
    key code unique
)";

class WindowTitles : public HostedRun {
protected:
    // The title bar of the active window's frame at each wait; every wait
    // is answered Esc.
    std::vector<std::string> titles_at_waits(const std::string& program)
    {
        compile("titled", std::string(objects) + program);
        std::vector<std::string> titles;
        gui().at_wait = [&titles](const char*) {
            CScreenWnd* sw = screen_of(quo::screen().active);
            QWidget* frame = sw ? sw->outer() : nullptr;
            titles.push_back(frame ? frame->windowTitle().toStdString() : "(no window)");
            put_key(key::escape, 0);
        };
        run_hosted({"titled"}, screens_engine);
        return titles;
    }
};

}  // namespace

TEST_F(WindowTitles, AUnitsTitleIsItsWindowsTitleBar)
{
    const struct {
        const char* what;
        const char* program;
        std::vector<std::string> titles;
    } cases[] = {
        {"a screen with a window",
         "procedure main\nopen regions create\ndo maint\nend\n"
         "screen maint primary regions window @3,5 to @12,60 title 'Regions'\naccept code @2,10\nend\n",
         {"Regions"}},
        {"the main unit's screen",
         "screen maint primary regions title 'Regions'\nbefore\nopen regions create\ndetail\naccept code @2,10\nend\n",
         {"Regions"}},
        {"a screen entered twice",
         "procedure main\nopen regions create\ndo maint\ndo other\ndo maint\nend\n"
         "screen maint primary regions window @3,5 to @12,60 title 'Regions'\naccept code @2,10\nend\n"
         "screen other primary regions window @4,6 to @12,60 title 'Other'\naccept code @2,10\nend\n",
         {"Regions", "Other", "Regions"}},
        {"a screen in its caller's window",
         "procedure main\nopen regions create\ndisplay 'x' @1,1\ndo maint\nend\n"
         "screen maint primary regions title 'Regions'\naccept code @2,10\nend\n",
         {"Regions"}},
        {"a menu with a window",
         "procedure main\ndo choices\nend\n"
         "menu choices window @3,5 to @12,60 title 'Choices'\noption \"One\" @3,10\noption \"Two\" @4,10\nend\n",
         {"Choices"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titles_at_waits(c.program), c.titles) << c.what;
        TearDown();
        SetUp();
    }
}

}  // namespace quo::testing

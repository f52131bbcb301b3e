// The enquiry generator in a window: its main under the windowed front end
// shows the directory screen, and Escape there ends it with 0; the criteria
// grid of the WHERE CONDITIONS WIZARD opens over an enquiry, takes a click on
// a cell and leaves the enquiry as it was.
#include <QTest>

#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "data/access/memfile.h"
#include "enquiry/enquiry_dictionary.h"
#include "enquiry/generator.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/qt/controls.h"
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

// The object of the active window that shows a text (padded or not).
screen_obj* shown(const std::string& text)
{
    for (screen_obj* o = quo::screen().active ? quo::screen().active->oldest_obj : nullptr; o; o = o->newer) {
        if (!o->ctrl)
            continue;
        std::string t = link_of(o->ctrl)->control_text();
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        if (t == text)
            return o;
    }
    return nullptr;
}

TEST_F(EnquiryWindow, TheCriteriaGridTakesAClickAndEscapes)
{
    // The test dictionary on memory files, named by QUODICT.
    fs::create_directories(root_ / "dict");
    const std::string location = (root_ / "dict").string() + "/";
    ASSERT_TRUE(make_memory_dictionary(location));
    setenv("QUODICT", location.c_str(), 1);
    const std::string text = "select custno, balance from customer\nwhere custno > 1\n";
    write("w.enq", text);
    int waits = 0;
    bool grid = false, clicked = false;
    // Where, Wizard, a click on the cell of custno, then Escape until the end.
    gui().at_wait = [&](const char*) {
        switch (waits++) {
        case 0:
        case 1:
            put_key('w', 0);
            break;
        case 2: {
            grid = shown("Criteria1") != nullptr;
            // The rows are a scrolled region: a click on its cell of custno's
            // first criterion.
            screen_obj* cell = shown("> 1");
            screen_obj* region = nullptr;
            for (screen_obj* o = quo::screen().active->oldest_obj; o; o = o->newer)
                if (o->type == obj_type::scroll_region && o->ctrl)
                    region = o;
            if (cell && region) {
                const cell_metrics& m = metrics();
                const QPoint at((cell->column - region->column) * m.cell_width + m.cell_width / 2,
                                (cell->row - region->row) * m.cell_height + m.cell_height / 2);
                QTest::mouseClick(link_of(region->ctrl)->widget, Qt::LeftButton, {}, at);
                clicked = true;
            } else {
                put_key(key::escape, 0);
            }
            break;
        }
        default:
            put_key(key::escape, 0);
        }
    };
    reset_generator_state();
    EXPECT_EQ(run_hosted({"w.enq"}, enquiry_generator_main), 0);
    EXPECT_TRUE(grid);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(read_all(root_ / "w.enq"), text);
    unsetenv("QUODICT");
    set_am_driver('I', nullptr);
    close_mem_files(1);
    reset_messages();
    reset_diag_state();
}

}  // namespace
}  // namespace quo::testing

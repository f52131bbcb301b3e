// The enquiry generator in a window: its main under the windowed front end
// shows the directory screen, and Escape there ends it with 0; every list it
// writes over a scrolled region (the directory's files, the select screen's
// objects and fields, the where screen's fields, the criteria grid, the
// builder's field chooser) is painted where the user sees it, inside a frame
// that holds the whole screen; the criteria grid takes a click on a cell and
// leaves the enquiry as it was.
#include <QTest>

#include "base/messages.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "data/access/memfile.h"
#include "enquiry/enquiry_dictionary.h"
#include "enquiry/generator.h"
#include "frame_checks.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"

namespace quo::testing {
namespace {

class EnquiryWindow : public HostedRun {
protected:
    // The test dictionary on memory files, named by QUODICT.
    void with_dictionary()
    {
        fs::create_directories(root_ / "dict");
        const std::string location = (root_ / "dict").string() + "/";
        ASSERT_TRUE(make_memory_dictionary(location));
        setenv("QUODICT", location.c_str(), 1);
        dictionary_made_ = true;
    }
    void TearDown() override
    {
        if (dictionary_made_) {
            unsetenv("QUODICT");
            set_am_driver('I', nullptr);
            close_mem_files(1);
        }
        // The generator's own message table and diagnostics hooks go with it.
        reset_messages();
        reset_diag_state();
        HostedRun::TearDown();
    }
    // The generator run with the keys given, one at each wait; the frame is
    // looked at at the wait after the last of them, then Escape is pressed
    // until the run ends.
    frame_look look_after(const std::vector<int>& keys, std::vector<std::string> args)
    {
        frame_look look;
        size_t waits = 0;
        gui().at_wait = [&](const char* kind) {
            if (waits == keys.size())
                look = look_at_frame();
            press_at(kind, waits < keys.size() ? keys[waits] : key::escape);
            ++waits;
        };
        reset_generator_state();
        EXPECT_EQ(run_hosted(std::move(args), enquiry_generator_main), 0);
        EXPECT_GT(waits, keys.size());
        return look;
    }
    bool dictionary_made_ = false;
};

TEST_F(EnquiryWindow, TheDirectoryScreenShowsItsFilesAndEndsOnEscape)
{
    write("a.enq", "//Alpha\nselect custno from customer\n");
    write("b.enq", "//Beta\nselect custno from customer\n");
    const frame_look look = look_after({}, {});
    EXPECT_EQ(look.title, "QUOLAN Query Maintenance");
    // Both files and their descriptions, in the region's rows.
    for (const char* text : {"a.enq", "Alpha", "b.enq", "Beta"})
        EXPECT_TRUE(shows(look, text)) << text;
    EXPECT_EQ(look.region_rows, 4);
    // The current file's row is the region's current row.
    EXPECT_EQ(look.current_rows, std::vector<int>{3});
    expect_all_shown(look, "the directory screen");
    EXPECT_EQ(look.status, "Select an enquiry file");
    save_for_docs(look, "quoenq.png");
}

// On a display too small for the whole screen (the tests' small screen is
// 800 x 600) the client area scrolls as far as every button of the command
// row.
TEST_F(EnquiryWindow, TheCommandRowCanBeReachedOnAnyDisplay)
{
    write("a.enq", "//Alpha\nselect custno from customer\n");
    const frame_look look = look_after({}, {});
    EXPECT_TRUE(shows(look, "Alpha"));
    EXPECT_TRUE(look.unreachable.empty()) << joined(look.unreachable);
    if (!look.cut.empty()) {
        EXPECT_TRUE(look.scrolls);
    }
}

// The screens of one enquiry that write lists over a region, each reached
// by the keys a user presses on the main screen.
TEST_F(EnquiryWindow, EveryListOverARegionIsPainted)
{
    with_dictionary();
    write("w.enq", "select custno, balance from customer\nwhere custno > 1\n");
    // Without criteria, Correct in the grid builds one from menus.
    write("n.enq", "select custno, balance from customer\n");
    const struct {
        const char* screen;
        const char* file;
        std::vector<int> keys;
    } screens[] = {
        {"the select screen's objects and fields", "w.enq", {'s'}},
        {"the where screen's fields", "w.enq", {'w'}},
        {"the criteria grid", "w.enq", {'w', 'w'}},
        {"the builder's field chooser", "n.enq", {'w', 'w', 'c', 'r', 'e', 'f'}},
    };
    for (const auto& s : screens) {
        const frame_look look = look_after(s.keys, {s.file});
        EXPECT_GT(look.region_rows, 0) << s.screen;
        expect_all_shown(look, s.screen);
        close_mem_files(1);
        ASSERT_TRUE(make_memory_dictionary((root_ / "dict").string() + "/"));
    }
}

// The object of the active window that shows a text (padded or not).
screen_obj* shown(const std::string& text)
{
    for (screen_obj* o = quo::screen().active ? quo::screen().active->oldest_obj : nullptr; o; o = o->newer) {
        if (!o->ctrl)
            continue;
        if (frame_checks::trimmed(link_of(o->ctrl)->control_text()) == text)
            return o;
    }
    return nullptr;
}

TEST_F(EnquiryWindow, TheCriteriaGridTakesAClickAndEscapes)
{
    with_dictionary();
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
}

}  // namespace
}  // namespace quo::testing

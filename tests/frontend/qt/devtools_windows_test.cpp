// The development tools in a window of the windowed front end: the text
// edit window writes what was typed and saved; the development menu lists
// its source directory and ends with Escape.
#include <QPlainTextEdit>
#include <QTest>

#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "devtools/edit_window.h"
#include "devtools/man_state.h"
#include "frontend/qt/controls.h"
#include "hosted_fixture.h"

namespace quo::testing {
namespace {

class DevtoolsWindows : public HostedRun {
protected:
    // The text box of the edit window's field.
    static QPlainTextEdit* edit_box()
    {
        for (win_rec* w = quo::screen().active; w; w = w->parent)
            for (screen_obj* o = w->oldest_obj; o; o = o->newer)
                if (o->type == obj_type::edit_field)
                    if (CControlLink* l = link_of(o->ctrl))
                        return dynamic_cast<QPlainTextEdit*>(l->widget);
        return nullptr;
    }
};

TEST_F(DevtoolsWindows, ATextTypedAndSavedIsWritten)
{
    write("note.txt", "");
    int waits = 0;
    gui().at_wait = [&](const char*) {
        switch (++waits) {
        case 1:  // the edit field: a line typed, then Escape
            if (QPlainTextEdit* box = edit_box()) {
                QTest::keyClicks(box, "typed here");
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                put_key(key::escape, 0);
            }
            break;
        case 2:  // the button row: Enter on Save, the first button
            put_key(key::carriage_return, 0);
            break;
        default:
            put_key(key::escape, 0);
        }
    };
    EXPECT_EQ(run_hosted({"note.txt"}, edit_main), 0);
    EXPECT_EQ(read_all(root_ / "note.txt"), "typed here\n");
}

TEST_F(DevtoolsWindows, TheDevelopmentMenuListsItsDirectoryUntilEscape)
{
    const std::string user = platform::os_user_name().value_or("unknown");
    std::ofstream(root_ / "lib" / "quouser") << user << ":9:E:tester::::::4:\n";
    fs::create_directories(root_ / "src");
    write("src/prog.spl", "x\n");
    std::vector<std::string> shown;
    gui().at_wait = [&](const char*) {
        if (shown.empty())
            for (win_rec* w = quo::screen().active; w; w = w->parent)
                for (screen_obj* o = w->oldest_obj; o; o = o->newer)
                    if (o->type == obj_type::text)
                        if (CControlLink* l = link_of(o->ctrl))
                            shown.push_back(l->control_text());
        put_key(key::escape, 0);
    };
    EXPECT_EQ(run_hosted({"-s", (root_ / "src").string()}, man_main), 0);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "prog"), shown.end());
}

}  // namespace
}  // namespace quo::testing

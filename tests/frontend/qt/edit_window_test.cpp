// The text edit window in a window of the windowed front end: a text typed
// into its edit field, Escape and Save write the file.
#include <QPlainTextEdit>
#include <QTest>

#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "devtools/edit_window.h"
#include "frontend/qt/controls.h"
#include "hosted_fixture.h"

namespace quo::testing {
namespace {

class EditWindows : public HostedRun {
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

TEST_F(EditWindows, ATextTypedAndSavedIsWritten)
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

}  // namespace
}  // namespace quo::testing

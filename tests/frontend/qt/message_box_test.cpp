// The box of a refused value: its text and its OK button, which can be
// seen inside the box, is the default button and has the focus.
#include <QLineEdit>
#include <QTest>

#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/screen_wnd.h"
#include "hosted_fixture.h"

namespace quo::testing {
namespace {

struct box_seen {
    std::string texts;        // the box's texts, one line each
    bool ok_found = false;
    bool ok_visible = false;  // shown, inside the box's window
    bool ok_default = false;  // Enter chooses it
    bool ok_focused = false;
    bool field_again = false;  // the field entered again once OK was chosen
};

class MessageBoxes : public HostedRun {
protected:
    // Types the answer into the program's one field and looks at the box
    // that refuses it; OK is then clicked and the field left by Esc.
    box_seen refused(const std::string& definition, const std::string& clauses, const std::string& answer)
    {
        compile("refuse", "define n " + definition + "\nprocedure main\naccept n @2,2 " + clauses + "\nend\n");
        box_seen seen;
        int waits = 0;
        gui().at_wait = [&](const char* kind) {
            ++waits;
            CEditField* f = edited_field();
            if (waits == 1 && f && f->line()) {
                QTest::keyClicks(f->line(), QString::fromStdString(answer));
                QTest::keyClick(f->line(), Qt::Key_Return);
                return;
            }
            if (waits == 2 && std::string(kind) == "button menu") {
                win_rec* w = quo::screen().active;
                CScreenWnd* sw = screen_of(w);
                for (screen_obj* o = w ? w->oldest_obj : nullptr; o; o = o->newer) {
                    CControlLink* l = link_of(o->ctrl);
                    if (l)
                        seen.texts += l->control_text() + "\n";
                    if (o->type != obj_type::button || !l || !l->widget || l->control_text() != "&OK")
                        continue;
                    seen.ok_found = true;
                    QWidget* b = l->widget;
                    const QRect in_surface(b->mapTo(sw->surface, QPoint(0, 0)), b->size());
                    seen.ok_visible = b->isVisible() && QRect(QPoint(0, 0), sw->surface->size()).contains(in_surface);
                    seen.ok_default = w->current_obj == o;
                    seen.ok_focused = b->window()->focusWidget() == b;
                    // Enter chooses the default button: the field is entered again.
                    QTest::keyClick(b, Qt::Key_Return);
                    return;
                }
            }
            if (waits == 3)
                seen.field_again = std::string(kind) == "field";
            put_key(key::escape, 0);
        };
        run_hosted({"refuse"}, screens_engine);
        return seen;
    }
};

}  // namespace

TEST_F(MessageBoxes, ARefusedValuesBoxHasItsOkButton)
{
    const struct {
        const char* definition;
        const char* clauses;
        const char* answer;
        const char* text;
    } cases[] = {
        {"pic 9(3).99", "", "1234.5", "Maximum integer places is: 3"},
        {"pic 9(4)", "", "", "Field is mandatory"},
    };
    for (const auto& c : cases) {
        const box_seen b = refused(c.definition, c.clauses, c.answer);
        EXPECT_NE(b.texts.find(c.text), std::string::npos) << b.texts;
        EXPECT_TRUE(b.ok_found) << c.text;
        EXPECT_TRUE(b.ok_visible) << c.text;
        EXPECT_TRUE(b.ok_default) << c.text;
        EXPECT_TRUE(b.ok_focused) << c.text;
        EXPECT_TRUE(b.field_again) << c.text;
        TearDown();
        SetUp();
    }
}

}  // namespace quo::testing

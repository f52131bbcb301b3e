// A form-entry program run whole in a window: a SCREEN unit compiled by
// quocmp and run by the engine's main under the windowed front end, driven
// at each of its waits by keys and clicks as a user would drive it; what
// it stored comes back through the returned-values file of option -p.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <deque>
#include <functional>

#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "engine/engine_main.h"
#include "hosted_fixture.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/screen_wnd.h"
#include "screens/entries.h"

namespace quo::testing {
namespace {

// Orders entered on a form-entry screen over a memory object, read back by
// main into its RETURNING lists.
const char* orders_program =
    "object orders type memory file 'orders'\n"
    "    record code pic 9(4) customer pic x(12) paid pic x kind pic 9 end-record\n"
    "    key code unique\n"
    "define n pic 9(2)\n"
    "procedure main returning codes pic 9(4) occurs 3 customers pic x(12) occurs 3\n"
    "    paids pic x occurs 3 kinds pic 9 occurs 3\n"
    "open orders create\n"
    "set code = 0\n"
    "do order_form\n"
    "select code, customer, paid, kind from orders\n"
    "detail\n"
    "    set n = n + 1\n"
    "    set codes[n] = code\n"
    "    set customers[n] = customer\n"
    "    set paids[n] = paid\n"
    "    set kinds[n] = kind\n"
    "end-select\n"
    "end\n"
    "screen order_form primary orders form-entry\n"
    "display box @ 4,2 to @ 11,40 title 'Terms'\n"
    "display bitmap 'logo.png' @ 1,30 to @ 2,38\n"
    "accept code @ 1,12 prompt 'Order'\n"
    "accept customer @ 2,12 prompt 'Customer'\n"
    "check-box paid @ 5,4 title 'Paid'\n"
    "radio-button kind @ 7,4 1 title '&Cash' 2 title 'C&ard' 3 title '&Invoice'\n"
    "confirm\n"
    "end\n";

using step = std::function<void(const char* kind)>;

// The widget that takes a user's keys at this wait. Keys go to the focus
// widget of the active window, and the window system makes the frame the
// active window some time after the runtime asked (on X the server's focus
// event comes later, under load after the wait has begun): until then the
// field the runtime entered is only the frame's focus child. So the step
// waits, bounded, for the activation; no key is sent before it.
QWidget* key_target()
{
    if (!QTest::qWaitFor([] { return gui().main_frame && gui().main_frame->isActiveWindow(); }, 5000))
        ADD_FAILURE() << "the frame never became the active window";
    return QApplication::focusWidget();
}

// The line being edited at a field wait, once it holds the input focus.
QLineEdit* entered_line()
{
    CEditField* field = edited_field();
    if (!field) {
        ADD_FAILURE() << "no field is being entered";
        return nullptr;
    }
    QWidget* target = key_target();
    EXPECT_EQ(target, field->widget) << "the entered field has not the input focus";
    return target == field->widget ? field->line() : nullptr;
}

class FormProgram : public HostedRun {
protected:
    void SetUp() override
    {
        HostedRun::SetUp();
        QImage logo(32, 16, QImage::Format_RGB32);
        logo.fill(QColor(0, 128, 0));
        ASSERT_TRUE(logo.save(QString::fromStdString((root_ / "logo.png").string())));
        compile("orders", orders_program);
    }

    // quospl orders, hosted in this process under the windowed front end;
    // one step at each wait, then the run must have ended.
    int run_orders(std::deque<step> at_waits)
    {
        steps = std::move(at_waits);
        gui().at_wait = [this](const char* kind) {
            if (steps.empty()) {
                ADD_FAILURE() << "a wait after the last step: " << kind;
            } else {
                step s = std::move(steps.front());
                steps.pop_front();
                s(kind);
            }
            // A failed step ends the run (its wait would never end): the
            // second close of the frame ends it.
            if (::testing::Test::HasFailure()) {
                steps.clear();
                gui().main_frame->close();
                gui().main_frame->close();
            }
        };
        // As quospl starts a windowed run.
        const int status = run_hosted({"-p", (root_ / "values.txt").string(), "orders"}, [](int argc, char** argv) {
            parse_engine_options(argc, argv);
            register_screens();
            return engine_main(argc, argv);
        });
        std::istringstream in(read_all(root_ / "values.txt"));
        for (std::string line; std::getline(in, line);)
            values.push_back(line);
        return status;
    }

    // The object of the active window of a type, and with a text.
    static screen_obj* object(uint8_t type, const std::string& text = {})
    {
        for (screen_obj* o = screen().active ? screen().active->oldest_obj : nullptr; o; o = o->newer)
            if (o->type == type && o->ctrl && (text.empty() || link_of(o->ctrl)->control_text() == text))
                return o;
        ADD_FAILURE() << "no object of type " << int(type) << " " << text;
        return nullptr;
    }
    static QWidget* widget(uint8_t type, const std::string& text = {})
    {
        screen_obj* o = object(type, text);
        return o ? link_of(o->ctrl)->widget : nullptr;
    }
    static void click(uint8_t type, const std::string& text = {})
    {
        if (QWidget* w = widget(type, text))
            QTest::mouseClick(w, Qt::LeftButton);
    }
    // Typed into the field being edited, then a key that ends the entry.
    static step type_in(const char* text, Qt::Key end = Qt::Key_Return)
    {
        return [text, end](const char* kind) {
            EXPECT_STREQ(kind, "field");
            QLineEdit* edit = entered_line();
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, end);
        };
    }
    static step choose_mode(const char* name)
    {
        return [name](const char* kind) {
            EXPECT_STREQ(kind, "button menu");
            click(obj_type::button, name);
        };
    }
    // Ends the run from the mode bar: Esc leaves the screen.
    static step leave()
    {
        return [](const char* kind) {
            EXPECT_STREQ(kind, "button menu");
            QTest::keyClick(screen_of(screen().active)->surface, Qt::Key_Escape);
        };
    }

    std::deque<step> steps;
    std::vector<std::string> values;
};

// The keys a step sends to the window that has the input.
void press(Qt::Key key, const QString& text = {})
{
    QWidget* target = key_target();
    if (!target)
        target = screen_of(screen().active)->surface;
    if (text.isEmpty())
        QTest::keyClick(target, key);
    else
        QTest::keyClicks(target, text);
}

bool marked(const screen_obj* o) { return o && (o->flags & obj_flag::chosen); }

}  // namespace

TEST_F(FormProgram, AnOrderEnteredByKeysAndClicksIsStored)
{
    screen_obj* box = nullptr;
    QCheckBox* paid = nullptr;
    const int status = run_orders({
        [](const char* kind) {
            // The form as the mode bar waits: its prompts, the titled box,
            // the picture and the controls of the check box and the radio
            // buttons in a shown window of the frame.
            EXPECT_STREQ(kind, "button menu");
            EXPECT_TRUE(gui().main_frame->isVisible());
            CScreenWnd* sw = screen_of(screen().active);
            ASSERT_NE(sw, nullptr);
            EXPECT_TRUE(sw->shown());
            object(obj_type::text, "Order");
            object(obj_type::text, "Customer");
            EXPECT_NE(qobject_cast<QCheckBox*>(widget(obj_type::check_box, "Paid")), nullptr);
            EXPECT_NE(qobject_cast<QRadioButton*>(widget(obj_type::radio_button, "C&ard")), nullptr);
            click(obj_type::button, "Entry");
        },
        type_in("15"),
        [](const char* kind) {
            // The box and the picture are drawn once the entry runs.
            object(obj_type::box, "Terms");
            screen_obj* picture = object(obj_type::label);
            ASSERT_NE(picture, nullptr);
            EXPECT_NE(picture->picture, nullptr);
            // The picture is painted where its object is.
            QWidget* shown = link_of(picture->ctrl)->widget;
            ASSERT_NE(shown, nullptr);
            const QImage image = shown->grab().toImage();
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 128, 0));
            type_in("Acme")(kind);
        },
        [&](const char* kind) {
            EXPECT_STREQ(kind, "button");
            paid = qobject_cast<QCheckBox*>(widget(obj_type::check_box, "Paid"));
            ASSERT_NE(paid, nullptr);
            EXPECT_FALSE(paid->isChecked());
            box = object(obj_type::check_box);
            QTest::mouseClick(paid, Qt::LeftButton);
        },
        [&](const char* kind) {
            // The click reached the program as a control click on the box,
            // which marked it and waits on it again; the mark is the runtime's.
            EXPECT_STREQ(kind, "button");
            EXPECT_EQ(events().clicked_control, box->id);
            EXPECT_TRUE(marked(box));
            EXPECT_TRUE(paid->isChecked());
            press(Qt::Key_Return);
        },
        [](const char* kind) {
            EXPECT_STREQ(kind, "button");
            EXPECT_TRUE(marked(object(obj_type::radio_button, "&Cash")));
            click(obj_type::radio_button, "C&ard");
        },
        [](const char* kind) {
            EXPECT_TRUE(marked(object(obj_type::radio_button, "C&ard")));
            EXPECT_FALSE(marked(object(obj_type::radio_button, "&Cash")));
            EXPECT_TRUE(qobject_cast<QRadioButton*>(widget(obj_type::radio_button, "C&ard"))->isChecked());
            press(Qt::Key_Return);
        },
        [](const char* kind) {
            // CONFIRM: its OK and Cancel.
            EXPECT_STREQ(kind, "button menu");
            click(obj_type::button, "OK");
        },
        [](const char* kind) {
            // The next entry starts; Esc gives it up, Esc again leaves.
            EXPECT_STREQ(kind, "field");
            press(Qt::Key_Escape);
        },
        leave()});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(values, (std::vector<std::string>{"15", "0", "0", "Acme", "", "", "Y", "", "", "2", "0", "0"}));
    EXPECT_TRUE(steps.empty());
}

TEST_F(FormProgram, KeysAloneChooseTheModeMarkTheBoxAndPickTheButton)
{
    const int status = run_orders({
        [](const char*) { press(Qt::Key_E, "e"); },
        type_in("20", Qt::Key_Tab),
        type_in("Brown", Qt::Key_Tab),
        [](const char* kind) {
            EXPECT_STREQ(kind, "button");
            press(Qt::Key_Space);
        },
        [](const char*) {
            EXPECT_TRUE(marked(object(obj_type::check_box)));
            press(Qt::Key_Tab);
        },
        [](const char*) { press(Qt::Key_I, "i"); },
        [](const char*) {
            EXPECT_TRUE(marked(object(obj_type::radio_button, "&Invoice")));
            press(Qt::Key_Return);
        },
        [](const char* kind) {
            EXPECT_STREQ(kind, "button menu");
            press(Qt::Key_Return);  // OK is the default choice
        },
        [](const char*) { press(Qt::Key_Escape); },
        leave()});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(values, (std::vector<std::string>{"20", "0", "0", "Brown", "", "", "Y", "", "", "3", "0", "0"}));
}

TEST_F(FormProgram, ClosingTheFrameInAnEntryLeavesTheScreenAndTheEntryIsLost)
{
    const int status = run_orders({
        [](const char*) { click(obj_type::button, "Entry"); },
        type_in("30"),
        [](const char* kind) {
            // The first close is the program's to decide: the screen is left
            // as by Exit All and main goes on.
            EXPECT_STREQ(kind, "field");
            QLineEdit* edit = entered_line();
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, "Zed");
            gui().main_frame->close();
        }});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(values, (std::vector<std::string>{"0", "0", "0", "", "", "", "", "", "", "0", "0", "0"}));
}

TEST_F(FormProgram, ASecondCloseEndsTheRunAsATerminationSignal)
{
    const int status = run_orders({
        [](const char*) { click(obj_type::button, "Entry"); },
        [](const char* kind) {
            EXPECT_STREQ(kind, "field");
            gui().main_frame->close();
            gui().main_frame->close();
        }});
    EXPECT_EQ(status, SIGTERM);
    EXPECT_TRUE(values.empty());
}

}  // namespace quo::testing

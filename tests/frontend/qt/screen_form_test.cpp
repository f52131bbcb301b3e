// A form in a screen window, driven at each of the runtime's waits: its
// prompts, a titled box, a picture, a check box and a radio button.
#include "qt_fixture.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QWheelEvent>

using namespace quo;

namespace {
// Puts one form on the screen and checks what the runtime's waits return when a click, a key, the
// wheel or a closing frame arrives. SetUp starts the front end and shows the controls; a test with
// input queues its steps through at_waits, and they run inside the wait calls that follow. The
// steps must therefore be queued before the wait they are to end. The result is read from the
// returned key and from events().
constexpr uint32_t check_id = 41, radio_id = 42, region_id = 43;

class Form : public test::qt_test {
protected:
    void SetUp() override
    {
        test::qt_test::SetUp();
        start();
        QImage picture(32, 16, QImage::Format_RGB32);
        picture.fill(QColor(0, 128, 0));
        picture_file = dir.path() + "logo.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(picture_file)));
        w = new_window(nullptr, 0, 12, 50, 2, 4);
        ASSERT_NE(w, nullptr);
        w->screen_name = "orders/entry";
        open_window(w, "Orders");
        print_at(w, 0x10, 1, 2, "Customer:");
        print_at(w, 0x10, 2, 2, "Paid:");
        draw_titled_box(w, "Terms", 0, 4, 1, 4, 30);
        screen_obj* pic = new_screen_obj(obj_type::label, w, 30, 0x10, 2, 4, 1, 40);
        pic->picture = gui_open_picture(picture_file.c_str());
        show_screen_obj(pic, nullptr, 0);
        check = new_screen_obj(obj_type::check_box, w, check_id, 0, 1, 10, 2, 14);
        show_screen_obj(check, "Paid", 0);
        radio = new_screen_obj(obj_type::radio_button, w, radio_id, 0, 1, 10, 5, 3);
        show_screen_obj(radio, "Cash", 0);
        sw = screen_of(w);
        ASSERT_NE(sw, nullptr);
        // Lets Qt work off the pending show and paint events before a test reads sizes or clicks.
        test::qt_test::settle();
    }
    // Goes from the runtime's record through its control to the Qt widget; the tests cast the
    // result to see which widget class stands behind it.
    QWidget* widget_of(screen_obj* o) { return link_of(o->ctrl)->widget; }

    win_rec* w = nullptr;
    screen_obj* check = nullptr;
    screen_obj* radio = nullptr;
    CScreenWnd* sw = nullptr;
    std::string picture_file;
};
}  // namespace

TEST_F(Form, TheWindowShowsTheFrameAndItsControls)
{
    EXPECT_TRUE(gui().main_frame->isVisible());
    EXPECT_TRUE(sw->shown());
    ASSERT_NE(sw->mdi_frame, nullptr);
    EXPECT_EQ(sw->mdi_frame->windowTitle(), QStringLiteral("Orders"));
    EXPECT_TRUE(dynamic_cast<QCheckBox*>(widget_of(check)));
    EXPECT_TRUE(dynamic_cast<QRadioButton*>(widget_of(radio)));
    // The frame's outer size is what the window record says.
    EXPECT_EQ(sw->mdi_frame->width(), w->pixel_width);
    EXPECT_EQ(sw->mdi_frame->height(), w->pixel_height);
}

TEST_F(Form, ACheckBoxClickEndsItsWaitAndTheMarkFollowsTheRuntime)
{
    QCheckBox* box = dynamic_cast<QCheckBox*>(widget_of(check));
    ASSERT_NE(box, nullptr);
    at_waits({[box](const char* kind) {
        EXPECT_STREQ(kind, "button");
        QTest::mouseClick(box, Qt::LeftButton);
    }});
    EXPECT_EQ(wait_check_button(w, check_id, obj_type::check_box), key::control_click);
    EXPECT_EQ(events().clicked_control, check_id);
    // The control never marks itself.
    EXPECT_FALSE(box->isChecked());
    // With the same 0x800, a 0 here marks the box and a 2 clears it, so the mark changes on the
    // runtime's call and not on the click.
    change_screen_obj(check, 0, 0x800, -1, -1, nullptr);
    EXPECT_TRUE(box->isChecked());
    change_screen_obj(check, 2, 0x800, -1, -1, nullptr);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(Form, AClickOnACheckBoxDuringAKeyWaitIsAControlClick)
{
    QCheckBox* box = dynamic_cast<QCheckBox*>(widget_of(check));
    at_waits({[box](const char* kind) {
        EXPECT_STREQ(kind, "key");
        QTest::mouseClick(box, Qt::LeftButton);
    }});
    EXPECT_EQ(wait_key(w), key::control_click);
    EXPECT_EQ(events().clicked_control, check_id);
    // The position counts from the screen, not the window: the box at row 2, column 14 of a window
    // placed at 2, 4 gives row 4, column 18.
    EXPECT_EQ(events().clicked_row, 2 + 2);
    EXPECT_EQ(events().clicked_column, 14 + 4);
}

TEST_F(Form, AClaimedFunctionKeyAndTheWheel)
{
    // Bit 4 claims F5, which lets the wait return that key.
    w->fkey_mask = 1u << 4;
    screen_obj* region = new_screen_obj(obj_type::scroll_region, w, region_id, 0, 3, 40, 7, 2);
    show_screen_obj(region, nullptr, 0);
    settle();
    // Two steps serve four waits: the key ends the first, and the one wheel event feeds the other
    // three.
    at_waits({[this](const char*) { QTest::keyClick(sw->surface, Qt::Key_F5); },
              [this, region](const char*) {
                  const QPointF at(region->pixel_left + 10, region->pixel_top + 10);
                  QWidget* target = link_of(region->ctrl)->widget;
                  // Qt counts 120 units to a wheel notch, so -360 is three notches down and gives
                  // three key::down results, one for each wait.
                  QWheelEvent wheel(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(),
                                    QPoint(0, -360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                  QApplication::sendEvent(target, &wheel);
                  (void)at;
              }});
    EXPECT_EQ(wait_key(w), key::function_key(5));
    EXPECT_EQ(wait_key(w), key::down);
    EXPECT_EQ(wait_key(w), key::down);
    EXPECT_EQ(wait_key(w), key::down);
}

TEST_F(Form, ClosingTheFrameInAWaitQueuesExitAllOnceThenEndsTheRun)
{
    at_waits({[](const char*) { gui().main_frame->close(); }});
    EXPECT_EQ(wait_key(w), key::home);  // -27 entered the exit-all state: HOME
    EXPECT_EQ(messages_state().no_input_mode, -1);
    // Leaves the exit-all state first, so that the second close meets an ordinary key wait.
    end_exit_all();
    at_waits({[](const char*) { gui().main_frame->close(); }});
    // The terminate hook set in start() throws instead of ending the process, so the end of the
    // run leaves wait_key as an exception; reaching FAIL means the wait returned.
    try {
        wait_key(w);
        FAIL() << "the second close did not end the run";
    } catch (const test::qt_run_ended& e) {
        EXPECT_EQ(e.status, 0);
    }
}

// The controls of screen objects: which get a widget of their own, their
// ids and pictures, the scrolled region's room and lines, and the focus
// rules of check boxes and radio buttons.
#include "qt_fixture.h"

#include "frame_checks.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QStatusTipEvent>

#include "frontend/qt/bars.h"
#include "frontend/qt/resource_cache.h"

using namespace quo;

namespace {
// Each test gets an open window of 12 rows and 50 columns, and reaches an object's control through
// link.
class Controls : public test::qt_test {
protected:
    void SetUp() override
    {
        test::qt_test::SetUp();
        start();
        w = new_window(nullptr, 0, 12, 50, 1, 1);
        open_window(w, "Controls");
    }
    CControlLink* link(screen_obj* o) { return link_of(o->ctrl); }
    // Writes a picture of one colour into the test's directory and gives its path. QImage takes
    // the file format from the name's ending, so the name needs one such as .png.
    std::string picture(const char* name, QColor colour, int width = 16, int height = 16)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const std::string path = dir.path() + name;
        image.save(QString::fromStdString(path));
        return path;
    }
    win_rec* w = nullptr;
};
}  // namespace

TEST_F(Controls, PlainTextsArePaintedByTheWindowAndAttributesGetAWidget)
{
    screen_obj* prompt = print_at(w, 0x10, 1, 1, "Name:");
    screen_obj* boxed = print_at(w, 0x1, 2, 1, "Boxed");
    screen_obj* reverse = print_at(w, 0x20, 3, 1, "Reverse");
    // A text painted by the window still has a control, but that control's widget is null. Code
    // that goes through link to the widget has to allow for this.
    auto* p = dynamic_cast<CStaticText*>(link(prompt));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->parent_drawn);
    EXPECT_EQ(p->widget, nullptr);
    EXPECT_NE(link(boxed)->widget, nullptr);
    EXPECT_NE(link(reverse)->widget, nullptr);
    char text[32];
    EXPECT_EQ(gui_get_obj_text(prompt, text, sizeof text), 5);
    EXPECT_STREQ(text, "Name:");
    // A filled text over a background picture needs a widget; elsewhere not.
    screen_obj* back = new_screen_obj(obj_type::label, w, 7, 0x10, 3, 20, 6, 1);
    back->picture = gui_open_picture(picture("back.png", Qt::red).c_str());
    show_screen_obj(back, nullptr, 0);
    EXPECT_EQ(link(back)->widget, nullptr);  // laid on the background: no widget
    // The background covers rows 6 to 8 and columns 1 to 20. Row 7, column 2 lies on it; row 10,
    // column 30 below doesn't. Both texts have the same colour argument, so their place makes the
    // difference.
    screen_obj* over = print_text_real(w, 0, 7, 2, "over", 4, 0, 0, 0x8000 | 0x7C00);
    screen_obj* beside = print_text_real(w, 0, 10, 30, "beside", 6, 0, 0, 0x8000 | 0x7C00);
    EXPECT_NE(link(over)->widget, nullptr);
    EXPECT_EQ(link(beside)->widget, nullptr);
}

TEST_F(Controls, RightAlignedPromptsLoseTheBlanksBeforeTheirColon)
{
    // The three blanks before the colon go, and the text read back is the shortened one, not the
    // one that was printed.
    screen_obj* total = print_at(w, 0x10 | 0x20000, 1, 10, "Total   :");
    char text[32];
    gui_get_obj_text(total, text, sizeof text);
    EXPECT_STREQ(text, "Total:");
}

TEST_F(Controls, ButtonsWithoutAnIdGetTheirOwnNumbers)
{
    // Check boxes and radio buttons draw their numbers from one sequence, so the second object
    // gets 100002 although it is of another type.
    screen_obj* a = new_screen_obj(obj_type::check_box, w, 0, 0, 1, 6, 1, 1);
    screen_obj* b = new_screen_obj(obj_type::radio_button, w, 0, 0, 1, 6, 2, 1);
    show_screen_obj(a, "A", 0);
    show_screen_obj(b, "B", 0);
    EXPECT_EQ(a->id, 100001u);
    EXPECT_EQ(b->id, 100002u);
    // The control goes with its object, and the object forgets it.
    free_screen_obj(a, 0);
    test::qt_test::settle();
    // Freeing the first object must leave the control of the second alone.
    EXPECT_EQ(b->ctrl != nullptr, true);
}

TEST_F(Controls, APictureFileLoadedTwiceIsOneCachedPicture)
{
    const std::string file = picture("one.png", Qt::blue, 20, 10);
    gui_picture* first = gui_open_picture(file.c_str());
    gui_picture* second = gui_open_picture(file.c_str());
    ASSERT_NE(first, nullptr);
    // Both opens give the same pointer, and each one counts as a use that needs its own release.
    EXPECT_EQ(first, second);
    int pw = 0, ph = 0;
    EXPECT_TRUE(resources().picture_size_px(first, pw, ph));
    EXPECT_EQ(pw, 20);
    // One of the two uses is left, so the picture must still have its size; only the second
    // release drops it.
    gui_release_picture(first);
    EXPECT_TRUE(resources().picture_size_px(first, pw, ph));
    gui_release_picture(second);
    EXPECT_FALSE(resources().picture_size_px(first, pw, ph));
    EXPECT_EQ(gui_open_picture((dir.path() + "missing.png").c_str()), nullptr);
    // Kind 14 is bitmap 159; kind 19 has none.
    EXPECT_NE(resources().get_cached_bitmap(14, 0, 0), nullptr);
    EXPECT_EQ(resources().get_cached_bitmap(19, 0, 0), nullptr);
}

TEST_F(Controls, ARegionWidensItsWindowAndDrawsItsSeparators)
{
    // Taken before the region exists, since showing the region widens the window by exactly one
    // scroll bar.
    const int before = w->pixel_width;
    EXPECT_FALSE(w->flags & win_flag::scroll_bar);
    screen_obj* region = new_screen_obj(obj_type::scroll_region, w, 9, 0, 4, 40, 6, 2);
    show_screen_obj(region, nullptr, 0);
    EXPECT_TRUE(w->flags & win_flag::scroll_bar);
    EXPECT_EQ(w->pixel_width, before + sys_metrics().cx_vscroll);
    auto* r = dynamic_cast<CScrollRegion*>(link(region));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->bar, nullptr);
    // The bar runs from 1 to 100 and starts in the middle, whatever number of rows the region has.
    EXPECT_EQ(r->bar->minimum(), 1);
    EXPECT_EQ(r->bar->maximum(), 100);
    EXPECT_EQ(r->bar->value(), 50);
    set_region_scroll_pos(w, region, 80);
    EXPECT_EQ(r->bar->value(), 80);
    // The thumb dragged within a page of where it was gives no key.
    keys().input_mode = input_mode::window_wait;
    r->bar->setSliderPosition(85);
    // -1 is none of Qt's slider actions, so this stands for a plain move of the thumb. From 80 to
    // 85 is too short for a page, and equal read and write positions mean that the key queue is
    // empty.
    r->on_scroll(-1);
    EXPECT_EQ(keys().read, keys().write);
    // A page step gives its key whatever the distance, and it must be the only key in the queue.
    r->on_scroll(QAbstractSlider::SliderPageStepAdd);
    keys().input_mode = 0;
    EXPECT_EQ(test::drain_keys(), std::vector<int>{key::page_down});
}

// Texts a tool writes in a region's cells without the in-region flag, before
// the region is shown and after it: both stand in the region, over its
// opaque rows, and are painted.
TEST_F(Controls, TextsInARegionsCellsStandInTheRegion)
{
    // The region made next covers rows 6 to 9 and columns 2 to 41, so row 7, column 4 will be
    // inside it, as will row 8 for the text printed afterwards. Row 1 is outside.
    screen_obj* before = print_at(w, 0, 7, 4, "before");
    screen_obj* region = new_screen_obj(obj_type::scroll_region, w, 9, 0, 4, 40, 6, 2);
    show_screen_obj(region, nullptr, 0);
    screen_obj* after = print_at(w, 0, 8, 4, "after");
    screen_obj* outside = print_at(w, 0, 1, 4, "outside");
    const QImage shown = grab_of(screen_of(w));
    const cell_metrics& m = metrics();
    for (screen_obj* o : {before, after, outside}) {
        // A text without a widget is painted on the window's own surface, so that counts as its
        // parent.
        QWidget* parent = link(o)->widget ? link(o)->widget->parentWidget() : screen_of(w)->surface;
        EXPECT_EQ(parent == link(region)->widget, o != outside) << o->row;
        // Five cells are looked at, the length of the shortest of the three texts.
        const QRect cells(o->column * m.cell_width, o->row * m.cell_height, 5 * m.cell_width, m.cell_height);
        // The edges are trimmed so that a line or a neighbour touching the cells isn't taken for
        // the text's ink.
        EXPECT_TRUE(quo::testing::frame_checks::has_ink(shown, cells.adjusted(1, 2, -1, -2))) << o->row;
    }
}

TEST_F(Controls, AButtonInARegionRefusesTheFocusOfAFieldOutsideIt)
{
    screen_obj* region = new_screen_obj(obj_type::scroll_region, w, 9, 0, 4, 40, 6, 2);
    show_screen_obj(region, nullptr, 0);
    screen_obj* field = new_screen_obj(obj_type::check_box, w, 20, 0, 1, 6, 1, 1);
    show_screen_obj(field, "Field", 0);
    screen_obj* inside = new_screen_obj(obj_type::check_box, w, 21, 0x2000, 1, 6, 7, 4);
    show_screen_obj(inside, "In", 0);
    // The field outside the region holds the focus, and the window is waiting for a key when the
    // button inside asks for it.
    w->current_obj = field;
    w->flags |= 0x4000;
    keys().input_mode = input_mode::window_wait;
    auto* b = dynamic_cast<CPushButton*>(link(inside));
    ASSERT_NE(b, nullptr);
    // Not highlighted: refused, nothing queued, the click noted.
    EXPECT_FALSE(b->on_focus_in());
    EXPECT_TRUE(keys().event_flags & key_event::refused);
    // The click is recorded even though the focus is refused and no key is queued, so the caller
    // can still learn which control was meant.
    EXPECT_EQ(events().clicked_control, 21u);
    EXPECT_EQ(keys().read, keys().write);
    // Highlighted (its row current): the focus may not go there now, -32.
    inside->flags |= 0x8000000;
    EXPECT_FALSE(b->on_focus_in());
    keys().input_mode = 0;
    // Exactly one key from two attempts: the first refusal left nothing behind.
    EXPECT_EQ(test::drain_keys(), std::vector<int>{key::refused_click});
}

TEST_F(Controls, AHeldStatusMessageOutlastsTheCommandPrompts)
{
    gui_status_text("Saved", 1, 0);
    CGuiStatusBar* bar = gui().main_frame->status_bar;
    EXPECT_EQ(bar->message(), QStringLiteral("Saved"));
    EXPECT_TRUE(bar->holding());
    QStatusTipEvent tip(QStringLiteral("Go To Start"));
    // Qt sends such an event for the prompt of a menu command, and a main window would normally
    // show its text in the status bar. While a message is held, the tip must neither appear nor
    // replace it.
    QApplication::sendEvent(gui().main_frame, &tip);
    EXPECT_EQ(bar->currentMessage(), QString());
    EXPECT_EQ(bar->message(), QStringLiteral("Saved"));
}

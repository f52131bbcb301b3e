// What a screen window looks like: its image against a reference picture
// (a small tolerance for the rasteriser), and probes of single pixels for
// the colour rules. The same cases run on the offscreen platform and on a
// virtual X display.
#include "qt_fixture.h"
#include "reference_images.h"

#include "base/textwin/region_rows.h"

using namespace quo;
using quo::test::expect_like_reference;
using quo::test::near;

namespace {
// Each test draws through the text window calls, grabs the result as a QImage and checks either
// the whole picture or chosen pixels.
class Images : public test::qt_test {
protected:
    void SetUp() override
    {
        test::qt_test::SetUp();
        start();
    }
    // The "form" reference depends on every text, attribute and position here, so a change to any
    // of them needs a new reference picture.
    win_rec* form()
    {
        win_rec* w = new_window(nullptr, 0, 10, 44, 1, 1);
        open_window(w, "Order");
        print_at(w, 0x10, 1, 2, "Customer:");
        print_at(w, 0, 1, 13, "Smith & Sons");
        print_at(w, 0x20, 2, 2, "REVERSED");
        draw_titled_box(w, "Terms", 0, 3, 1, 4, 24);
        print_at(w, 0x10, 4, 3, "Days:");
        screen_obj* paid = new_screen_obj(obj_type::check_box, w, 11, 0x800, 1, 8, 4, 28);
        show_screen_obj(paid, "Paid", 0);
        screen_obj* cash = new_screen_obj(obj_type::radio_button, w, 12, 0, 1, 8, 5, 28);
        show_screen_obj(cash, "Cash", 0);
        draw_box(w, 0x2, 7, 1, 2, 40);
        return w;
    }
};
}  // namespace

TEST_F(Images, AFormLooksAsItsReference)
{
    win_rec* w = form();
    expect_like_reference(grab_of(screen_of(w)), "form");
}

TEST_F(Images, EqualColoursAreDrawnInTheComplement)
{
    win_rec* w = new_window(nullptr, 0, 4, 30, 1, 1);
    open_window(w, "Probe");
    // The low fifteen bits hold three five-bit channels, here one full and two zero; 0x8000 lies
    // above them.
    const uint16_t blue = 0x8000 | 0x001F;
    // Text and background get the same value, so the letters could not be seen if they were drawn
    // as asked.
    screen_obj* t = print_text_real(w, 0, 1, 2, "WWWWWWWW", 8, 0, blue, blue);
    ASSERT_NE(t, nullptr);
    const QImage image = grab_of(screen_of(w));
    // The mask drops the bits that the inversion sets above the 24 colour bits: a back of 0xFF0000
    // gives 0x00FFFF.
    const colorref back = color_from_555(blue), complement = ~back & 0xFFFFFF;
    int background = 0, text = 0;
    // Only the text object's own rectangle is counted, so pixels elsewhere in the window cannot
    // satisfy the checks.
    for (int y = t->pixel_top; y < t->pixel_top + t->pixel_height; ++y)
        for (int x = t->pixel_left; x < t->pixel_left + t->pixel_width; ++x) {
            const QRgb p = image.pixel(x, y);
            background += near(p, back);
            // The match is looser here because smoothed glyph edges blend with the background and
            // thin strokes may miss the exact complement.
            text += near(p, complement, 60);
        }
    EXPECT_GT(background, 0);
    EXPECT_GT(text, 0) << "no pixel of the text in the complement of its background";
}

TEST_F(Images, OddRowsOfARegionTakeTheAlternateRowColour)
{
    colours().datanorm.bg = 0xFFFFFF;
    colours().dataaltrow.bg = 0x80FFFF;  // light yellow
    win_rec* w = new_window(nullptr, 0, 10, 40, 1, 1);
    open_window(w, "Rows");
    screen_obj* region = new_screen_obj(obj_type::scroll_region, w, 5, 0, 4, 30, 4, 1);
    show_screen_obj(region, nullptr, 0);
    QWidget* rows = link_of(region->ctrl)->widget;
    ASSERT_NE(rows, nullptr);
    settle();
    // The grab is of the region's own widget, so y counts from the region's top: the middle of
    // window row r is at (r - 4) * h + h / 2.
    const QImage image = rows->grab().toImage();
    const int h = metrics().cell_height;
    // The region starts on window row 4 (even): its second band is row 5.
    EXPECT_TRUE(near(image.pixel(10, h / 2), 0xFFFFFF)) << std::hex << image.pixel(10, h / 2);
    EXPECT_TRUE(near(image.pixel(10, h + h / 2), 0x80FFFF)) << std::hex << image.pixel(10, h + h / 2);
    // The current row is drawn in the current-row colour.
    set_current_row(w, nullptr, 6);
    settle();
    // The earlier image is a snapshot, so the new current row needs a second grab; row 6 is the
    // third band, hence 2 * h + h / 2.
    const QImage current = rows->grab().toImage();
    EXPECT_TRUE(near(current.pixel(10, 2 * h + h / 2), colours().datareview.bg));
}

TEST_F(Images, ABoxOneCellHighIsARule)
{
    win_rec* w = new_window(nullptr, 0, 4, 30, 1, 1);
    open_window(w, "Rule");
    draw_box(w, 0, 2, 1, 1, 20);
    // The box is picked up as the window's newest object, so nothing else may be created between
    // draw_box and this line.
    const screen_obj* rule = w->newest_obj;
    ASSERT_EQ(rule->type, obj_type::box);
    EXPECT_EQ(rule->pixel_height, 2);
    const QImage image = grab_of(screen_of(w));
    // The probe is taken halfway along the rule, away from its ends: a grey line with a white one
    // directly below.
    const int x = rule->pixel_left + rule->pixel_width / 2;
    EXPECT_TRUE(near(image.pixel(x, rule->pixel_top), 0x808080));
    EXPECT_TRUE(near(image.pixel(x, rule->pixel_top + 1), 0xFFFFFF));
}

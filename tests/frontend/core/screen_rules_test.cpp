/*
 * Checks which colours a control gets, how static texts are trimmed, and some small rules for
 * pictures, the mouse wheel and window titles. The colour tests change one object, its window or
 * the shared colour table step by step and ask again after each step. Every answer therefore
 * depends on the settings left by the steps before it. The last test needs no window and has no
 * fixture.
 */
#include "frontend/core/screen_rules.h"

#include "core_fixture.h"

using namespace quo;

namespace {
class ScreenRules : public test::core_test {
protected:
    // Returns the object by value and does not enter it in the window's list; only the object
    // points to the window.
    screen_obj object(int type, uint32_t flags, int row = 2)
    {
        screen_obj o;
        o.type = static_cast<uint8_t>(type);
        o.flags = flags;
        o.row = static_cast<uint8_t>(row);
        o.lines = 1;
        o.width = 10;
        o.window = &window;
        return o;
    }
    win_rec window;
};
}  // namespace

TEST_F(ScreenRules, EditColoursFirstMatchWins)
{
    colour_attributes& a = colours();
    screen_obj o = object(obj_type::edit_field, 0);
    // The low 15 bits hold five each for red, green and blue, so 0x7C00 is full red; a value of 0
    // means that no colour was chosen.
    o.colour1 = 0xFC00;  // red
    // The current field wins over an explicit colour.
    window.current_obj = &o;
    EXPECT_EQ(screen_ctl_colour(&o, ctl_kind::edit, {}).bg, a.datacurr.bg);
    // Not when it is read-only.
    o.flags = 0x1000000;
    // Read-only, the field loses the colours of the current field, and its own red shows as
    // 0x0000FF because a colorref keeps red in the lowest byte.
    EXPECT_EQ(screen_ctl_colour(&o, ctl_kind::edit, {}).fg, 0x0000FFu);
    // The window must not keep pointing at a local object, and the row colours below apply to a
    // field that is not current.
    window.current_obj = nullptr;
    o.colour1 = 0;
    o.flags = 0x2000;
    EXPECT_EQ(screen_ctl_colour(&o, ctl_kind::edit, {}).bg, a.datanorm.bg);  // even row
    o.row = 3;
    a.dataaltrow.bg = 0x00EEEE;
    EXPECT_EQ(screen_ctl_colour(&o, ctl_kind::edit, {}).bg, 0x00EEEEu);  // odd row
    o.flags = 0x2000 | 0x8000000;
    const ctl_colours review = screen_ctl_colour(&o, ctl_kind::edit, {});
    // The row is still odd, but the review colours come before the alternate row colour and also
    // set the fill.
    EXPECT_EQ(review.bg, a.datareview.bg);
    EXPECT_EQ(review.fill, a.datareview.bg);
}

TEST_F(ScreenRules, LabelColoursAndTheComplementOfEqualColours)
{
    colour_attributes& a = colours();
    screen_obj prompt = object(obj_type::text, 0x10);
    EXPECT_EQ(screen_ctl_colour(&prompt, ctl_kind::label, {}).fg, a.dim.fg);
    window.colour1 = 0x8000 | 0x001F;
    EXPECT_EQ(screen_ctl_colour(&prompt, ctl_kind::label, {}).fg, color_from_555(0x801F));
    window.colour1 = 0;
    screen_obj text = object(obj_type::text, 0);
    text.colour1 = 0x8000 | 0x3DEF;
    text.colour2 = 0x8000 | 0x3DEF;
    const ctl_colours same = screen_ctl_colour(&text, ctl_kind::label, {});
    EXPECT_EQ(same.bg, color_from_555(0xBDEF));
    // The same colour for text and background would be unreadable, so the text takes the inverse.
    // The mask keeps the top byte of the colorref at zero.
    EXPECT_EQ(same.fg, ~same.bg & 0xFFFFFF);
    // A box title takes the dim colours on the window background.
    screen_obj box = object(obj_type::box, 0);
    window.colour2 = 0x8000 | 0x7FFF;
    const ctl_colours title = screen_ctl_colour(&box, ctl_kind::label, {});
    EXPECT_EQ(title.fg, a.dim.fg);
    EXPECT_EQ(title.bg, a.normal.bg);
    // A text copied is shown with its colours swapped.
    screen_obj plain = object(obj_type::text, 0);
    const ctl_colours pressed = screen_ctl_colour(&plain, ctl_kind::label, {true, true});
    EXPECT_EQ(pressed.fg, 0xFFFFFFu);
    EXPECT_EQ(pressed.bg, a.normal.fg);
}

TEST_F(ScreenRules, StaticTextsAreAdjusted)
{
    screen_obj right_prompt = object(obj_type::text, 0x20000 | 0x10);
    // A right-aligned prompt loses its leading blanks and also the gap before the colon, so the
    // colon follows the last letter.
    EXPECT_EQ(adjust_text(&right_prompt, "  Total   :"), "Total:");
    screen_obj right = object(obj_type::text, 0x20000);
    EXPECT_EQ(adjust_text(&right, "123 "), "123");
    screen_obj centred = object(obj_type::text, 0x4000);
    // The text ends in a newline, so the blank before it is not a trailing one and stays.
    EXPECT_EQ(adjust_text(&centred, "Title \n"), "Title \n");
    EXPECT_EQ(adjust_text(&centred, "Title  "), "Title");
    screen_obj plain = object(obj_type::text, 0);
    EXPECT_EQ(adjust_text(&plain, "as is  "), "as is  ");
}

TEST(ScreenRulesPlain, PicturesWheelAndViews)
{
    const pixel_rect wide{0, 0, 300, 100};
    const pixel_rect fitted = fit_picture(50, 50, wide, false);
    // The height limits the scale: 100 / 50 = 2 against 300 / 50 = 6. The picture becomes 100 wide
    // and is centred at (300 - 100) / 2 = 100.
    EXPECT_EQ(fitted.width, 100);
    EXPECT_EQ(fitted.left, 100);
    EXPECT_EQ(fit_picture(50, 50, wide, true).width, 300);
    // One wheel step is 120 units. A smaller turn still gives one key, 600 units would be five but
    // are held to four, and the sign does not affect the count.
    EXPECT_EQ(wheel_key_count(60), 1);
    EXPECT_EQ(wheel_key_count(-360), 3);
    EXPECT_EQ(wheel_key_count(240), 2);
    EXPECT_EQ(wheel_key_count(600), 4);
    EXPECT_EQ(wheel_key_count(0), 0);
    EXPECT_EQ(view_title("&Stock", "Orders"), "[Stock] - Orders");
    EXPECT_EQ(view_title("", "Orders"), "Orders");
}

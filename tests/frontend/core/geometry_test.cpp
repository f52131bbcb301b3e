/*
 * Checks how places and sizes in character cells, which may be fractions, become pixels for
 * windows and controls, and how a font is shrunk to fit its field. The fixture fixes the cell at 7
 * by 20 pixels, so the expected numbers can be worked out by hand. Tests put objects into the
 * fixture's window, call the geometry function and read the pixel fields it leaves in the object.
 * The font test replaces real text measuring with a fake that has simple proportions.
 */
#include "frontend/core/cell_metrics.h"
#include "frontend/core/control_geometry.h"

#include "base/textwin/screen.h"
#include "core_fixture.h"

using namespace quo;

namespace {
class Geometry : public test::core_test {
protected:
    void SetUp() override
    {
        test::core_test::SetUp();
        // metrics() hands out shared state, so these values must be set again for each test; the
        // expected pixel numbers below depend on them.
        cell_metrics& m = metrics();
        m.cell_width = 7;
        m.cell_height = 20;
        m.text_height = 16;
        m.max_char_width = 12;
        window.width = 80;
        window.lines = 24;
    }
    // An object of the test window (not linked to a front end).
    screen_obj* add(int type, uint32_t flags, double lines, double width, double row, double column)
    {
        // The real_ fields keep the fractions and the plain ones hold whole cells. The object
        // becomes the newest in the window's list, linked in both directions, or also the oldest
        // when the list was empty.
        auto* o = new screen_obj;
        o->type = static_cast<uint8_t>(type);
        o->flags = flags;
        o->window = &window;
        o->real_lines = lines;
        o->real_width = width;
        o->real_row = row;
        o->real_column = column;
        o->lines = whole_cells(lines);
        o->width = whole_cells(width);
        o->row = whole_cells(row);
        o->column = whole_cells(column);
        o->older = window.newest_obj;
        if (window.newest_obj)
            window.newest_obj->newer = o;
        else
            window.oldest_obj = o;
        window.newest_obj = o;
        // The list holds raw pointers; this vector is the owner that frees the objects.
        owned.emplace_back(o);
        return o;
    }
    win_rec window;
    std::vector<std::unique_ptr<screen_obj>> owned;
};
}  // namespace

TEST(CellsToPixels, RoundsUpFromJustBelowAHalf)
{
    // 2.5 x 7 = 17.5 goes up to 18 and 10.5 x 7 = 73.5 up to 74, while a fraction of 0.4999 still
    // goes down.
    EXPECT_EQ(to_pixels(2.5, 7), 18);
    EXPECT_EQ(to_pixels(2.4999, 1), 2);
    EXPECT_EQ(to_pixels(10.5, 7), 74);
    EXPECT_EQ(to_pixels(73.4999, 1), 73);
}

TEST(Placement, CodesAndCentring)
{
    placement_area a;
    a.right = 1000;
    a.bottom = 700;
    int left = 0, top = 0;
    // Code 9 is the bottom right corner: 1000 - 400 = 600 and 700 - 300 = 400.
    place_by_code(9, a, 0, 0, 400, 300, left, top);
    EXPECT_EQ(left, 600);
    EXPECT_EQ(top, 400);
    // Code 0 without a wanted place centres the window: (1000 - 400) / 2 = 300 and (700 - 300) / 2
    // = 200.
    place_by_code(0, a, 0, 0, 400, 300, left, top);
    EXPECT_EQ(left, 300);
    EXPECT_EQ(top, 200);
    place_by_code(5, a, 0, 0, 1200, 800, left, top);  // too big: never negative
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    place_by_code(0, a, 900, 600, 400, 300, left, top);  // pushed back inside
    // The farthest places that fit would be 600 and 400; a window pushed back inside stops 2
    // pixels short of the right edge and 1 short of the bottom.
    EXPECT_EQ(left, 598);
    EXPECT_EQ(top, 399);
}

TEST(Placement, StoredSizesAndTheAreaBesideTheTree)
{
    int w = 0, h = 0;
    EXPECT_TRUE(parse_stored_size("900", w, h));
    EXPECT_EQ(w, 900);
    // With no slash the height comes back as 0.
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(parse_stored_size("100/50", w, h));
    EXPECT_EQ(h, 50);
    EXPECT_FALSE(parse_stored_size("wide", w, h));
    reset_metrics();
    metrics().standard_width_px = 640;
    sys_metrics().cx_frame = 4;
    EXPECT_EQ(get_placement_area(1001, 701, 200, true).left, 200);
    EXPECT_EQ(get_placement_area(1001, 701, 200, false).left, 0);
    // Never so far right that the standard window no longer fits.
    EXPECT_EQ(get_placement_area(801, 701, 300, true).left, 800 - 648);
}

TEST_F(Geometry, WindowSizeAddsTheFrame)
{
    window.real_width = 40;
    window.real_lines = 10;
    window.real_row = 1;
    window.real_column = 2.5;
    window.flags = win_flag::scroll_bar;
    const window_pixels px = window_pixel_size(window, false);
    const system_metrics& s = sys_metrics();
    // The frame width counts four times, and the scroll bar is added because of the window's flag.
    EXPECT_EQ(px.width, 40 * 7 + s.cx_vscroll + 4 * s.cx_frame);
    EXPECT_EQ(px.height, 200 + 4 * s.cy_frame + s.cy_caption);
    EXPECT_EQ(px.left, 18);
    EXPECT_EQ(px.top, 20);
}

TEST_F(Geometry, NestedWindowStandsAtItsParentsPlacesPlusItsOwn)
{
    // A window opened inside another (a called unit's window in its
    // caller's) is placed where the text screen shows it, not at its own
    // cells alone; the sum is rounded once, as a single place is.
    window.real_row = 2;
    window.real_column = 10;
    win_rec inner, innermost;
    inner.parent = &window;
    inner.real_row = 3;
    inner.real_column = 5.5;
    innermost.parent = &inner;
    innermost.real_row = 1;
    innermost.real_column = 0.25;
    innermost.real_width = inner.real_width = 10;
    innermost.real_lines = inner.real_lines = 2;
    struct case_ {
        const win_rec* w;
        int left, top;
    } cases[] = {{&window, 70, 40}, {&inner, 109, 100}, {&innermost, 110, 120}};
    for (const case_& c : cases) {
        const window_pixels px = window_pixel_size(*c.w, false);
        EXPECT_EQ(px.left, c.left) << c.left;
        EXPECT_EQ(px.top, c.top) << c.top;
    }
}

TEST_F(Geometry, TouchingBorderedFieldsShareAFrameColumn)
{
    screen_obj* first = add(obj_type::edit_field, 0x1, 1, 10, 2, 5);
    screen_obj* second = add(obj_type::edit_field, 0x1, 1, 10, 2, 15);
    // The first field covers columns 5 to 14 and the second starts at 15, so they touch. The
    // right-hand field is computed first, and both still end with the bit for their touching side.
    compute_control_geometry(second);
    compute_control_geometry(first);
    EXPECT_TRUE(first->layout_bits & layout_bit::right_touch);
    EXPECT_TRUE(second->layout_bits & layout_bit::left_touch);
    // The first grows three pixels to the left, the second to the right.
    EXPECT_EQ(first->pixel_left, 35 - 3);
    EXPECT_EQ(first->pixel_width, 70 + 1 + 3);
    EXPECT_EQ(second->pixel_left, 105);
    EXPECT_EQ(second->pixel_width, 70 + 1 + 3);
    // The first field ends at 32 + 74 = 106 and the second starts at 105, so they overlap by one
    // pixel and show a single line between them.
    EXPECT_EQ(first->pixel_left + first->pixel_width, second->pixel_left + 1);
}

TEST_F(Geometry, NarrowFieldsKeepAMinimumWidth)
{
    screen_obj* edged = add(obj_type::edit_field, 0x2 | 0x8000, 1, 3, 0, 0);
    compute_control_geometry(edged);
    // Three cells would be 21 pixels; the field gets at least four cells, 28 pixels.
    EXPECT_GE(edged->pixel_width, 4 * 7);
    screen_obj* plain = add(obj_type::text, 0, 1, 1, 4, 0);
    compute_control_geometry(plain);
    EXPECT_EQ(plain->pixel_width, 16);  // 2 x 7 - 1 is below the least width
    // The 16-pixel text leaves 2 pixels free above and below in its 20-pixel row.
    EXPECT_EQ(plain->pixel_top, 80 + 2);
    EXPECT_EQ(plain->pixel_height, 16);
}

TEST_F(Geometry, BoxesRegionsAndFieldsInsideARegion)
{
    screen_obj* box = add(obj_type::box, 0, 5, 20, 1, 1);
    compute_control_geometry(box);
    EXPECT_EQ(box->pixel_left, 7 + 3);
    EXPECT_EQ(box->pixel_top, 20 + 10);
    EXPECT_EQ(box->pixel_width, 140 - 5);
    EXPECT_EQ(box->pixel_height, 100 - 18);
    // A box one line high is drawn as a horizontal rule 2 pixels thick.
    screen_obj* rule = add(obj_type::box, 0, 1, 20, 8, 1);
    compute_control_geometry(rule);
    EXPECT_EQ(rule->pixel_height, 2);

    screen_obj* region = add(obj_type::scroll_region, 0, 5, 30, 10, 2);
    compute_control_geometry(region);
    EXPECT_EQ(region->pixel_top, 199);
    EXPECT_EQ(region->pixel_left, 15);
    EXPECT_EQ(region->pixel_width, 210 + sys_metrics().cx_vscroll);
    region->columns = new region_columns;
    region->columns->starts = {1, 10};
    // A field crossing the region's right edge is cut at it.
    screen_obj* field = add(obj_type::edit_field, 0x2000, 1, 6, 11, 28);
    compute_control_geometry(field);
    // Places inside a region count from the region's inner corner, here 15 + 4 across and 199 + 3
    // down, not from the window.
    EXPECT_EQ(field->pixel_left, 28 * 7 - (15 + 4));
    EXPECT_EQ(field->pixel_top, 220 - (199 + 3) + 2);
    // The region ends at column 2 + 30 = 32 and the field would run to 28 + 6 = 34, so two of its
    // six cells are cut off.
    EXPECT_EQ(field->pixel_width, 6 * 7 - 2 * 7);
    // The test allocated the columns itself, so it frees them and clears the pointer to leave
    // nothing stale in the object.
    delete region->columns;
    region->columns = nullptr;
}

TEST_F(Geometry, MovingAControlReportsAChange)
{
    screen_obj* text = add(obj_type::text, 0x1, 1, 5, 3, 3);
    compute_control_geometry(text);
    // A negative row is refused, although the column differs; the next call names the present
    // place and is no change either.
    EXPECT_FALSE(move_control(text, -1, 4));
    EXPECT_FALSE(move_control(text, 3, 3));
    EXPECT_TRUE(move_control(text, 4, 3));
    EXPECT_EQ(text->row, 4);
    // The move recomputes the pixels at once, with no separate geometry call.
    EXPECT_EQ(text->pixel_top, 80 + 1);
}

namespace {
// Text is 10 pixels a character at 100 percent, less at smaller sizes.
class fake_fitter : public font_fitter {
public:
    // Records the percentage at each font selection, so a test can see the steps tried and their
    // order.
    std::vector<int> selected;
    void select_font(screen_obj* o) override { selected.push_back(o->percent); }
    void measure(screen_obj* o, const std::string& text, int& w, int& h) override
    {
        w = static_cast<int>(text.size()) * 10 * o->percent / 100;
        h = 20 * o->percent / 100;
    }
    void measure_normal(const std::string& text, int& w, int& h) override
    {
        w = static_cast<int>(text.size()) * 10;
        h = 20;
    }
};
}  // namespace

TEST_F(Geometry, CapitalsThatDoNotFitShrinkTheFont)
{
    screen_obj* field = add(obj_type::edit_field, 0x2, 1, 10, 0, 0);
    field->pixel_width = 94;  // room 90: ten capitals need 100
    fake_fitter f;
    fit_control_font(field, "ABCDEFGHIJ", f);
    EXPECT_TRUE(field->layout_bits & layout_bit::shrunk);
    // At 95 percent the text is 95 pixels wide and still too wide for 90; at 90 percent it fits.
    // The object's percent is back at 100 afterwards, and the shrunk bit alone keeps the result.
    EXPECT_EQ(f.selected, (std::vector<int>{95, 90}));
    EXPECT_EQ(field->percent, 100);
    // One lower-case letter keeps the normal font.
    fake_fitter g;
    fit_control_font(field, "ABCDEFGHIj", g);
    // The same field still carried the bit from the first fit, so this also shows that a fit
    // clears it.
    EXPECT_FALSE(field->layout_bits & layout_bit::shrunk);
    EXPECT_EQ(g.selected, std::vector<int>{100});
}

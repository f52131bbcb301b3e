// Screen objects: reuse and replacement by the type masks, alignment, finds,
// moves and help texts, seen through the scripted front end's picture.
#include "base/textwin/windows.h"

#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;

namespace {
class Objects : public test::scripted_test {
protected:
    void SetUp() override
    {
        test::scripted_test::SetUp();
        w = new_window(nullptr, 0, 4, 20, 0, 0);
        open_window(w, "objects");
    }
    int count() const
    {
        int n = 0;
        for (screen_obj* o = w->newest_obj; o; o = o->older)
            ++n;
        return n;
    }
    screen_obj* text(uint32_t flags, int row, int column, const char* t)
    {
        screen_obj* o = new_screen_obj(obj_type::text, w, 0, flags, 1, static_cast<int>(strlen(t)), row, column);
        return show_screen_obj(o, t, 0);
    }
    // Marks an object, so that a test can tell it from a new one made at the
    // same address after it was freed.
    static void mark(screen_obj* o) { o->picture_index = 99; }
    static bool marked(const screen_obj* o) { return o->picture_index == 99; }
    win_rec* w = nullptr;
};
}  // namespace

TEST_F(Objects, ATextWhereAnEditFieldStandsIsShownInTheField)
{
    screen_obj* field = new_screen_obj(obj_type::edit_field, w, 0, 0, 1, 5, 1, 2);
    show_screen_obj(field, "ab", 0);
    EXPECT_EQ(fe.picture_text(w), "\n  ab___");
    screen_obj* shown = print_at(w, 0, 1, 2, "hello");
    EXPECT_EQ(shown, field);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(fe.picture_text(w), "\n  hello");
}

TEST_F(Objects, ANewTextRemovesTheTextsItOverlaps)
{
    text(0, 0, 0, "abcdef");
    screen_obj* kept = text(0, 0, 10, "kept");
    text(0, 0, 4, "XY");  // covers the end of the first text
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(fe.picture_text(w), "    XY    kept");
    // A text at the same place whose flags differ only in bits that the
    // text mask leaves out (0x1000) is the same object.
    mark(kept);
    screen_obj* first = text(0x1000, 0, 10, "kept");
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(marked(first));
    // A difference the mask sees makes a new object, which replaces the old.
    screen_obj* other = text(0x20, 0, 10, "kept");
    EXPECT_FALSE(marked(other));
    EXPECT_EQ(count(), 2);
}

TEST_F(Objects, EditFieldsAreReusedUnderTheEditMask)
{
    screen_obj* field = new_screen_obj(obj_type::edit_field, w, 0, 0x20, 1, 6, 2, 0);
    show_screen_obj(field, "x", 0);
    mark(field);
    // 0x40 is an attribute bit outside the mask: the field is reused and
    // takes the request's attribute bits.
    screen_obj* again = new_screen_obj(obj_type::edit_field, w, 0, 0x40, 1, 6, 2, 0);
    EXPECT_EQ(again, field);
    EXPECT_EQ(field->flags & obj_flag::edit_attributes, 0x40u);
    // 0x2000000 (fixed font) is inside the mask: a new field replaces it.
    screen_obj* fixed = new_screen_obj(obj_type::edit_field, w, 0, 0x2000000, 1, 6, 2, 0);
    EXPECT_FALSE(marked(fixed));
    EXPECT_EQ(count(), 1);
    // Another size at the same place is another field; the old one overlaps
    // and goes.
    mark(fixed);
    screen_obj* wider = new_screen_obj(obj_type::edit_field, w, 0, 0x2000000, 1, 8, 2, 0);
    EXPECT_FALSE(marked(wider));
    EXPECT_EQ(count(), 1);
}

TEST_F(Objects, AButtonWithTheSameIdIsReusedAndOneWithAnotherPercentageReplaced)
{
    screen_obj* ok = new_screen_obj(obj_type::button, w, 7, 0, 1, 6, 3, 10);
    show_screen_obj(ok, "&OK", 0);
    EXPECT_EQ(new_screen_obj(obj_type::button, w, 7, 0, 1, 6, 3, 10), ok);
    mark(ok);
    screen_obj* half = new_screen_obj_col(obj_type::button, w, 7, 0, 1, 6, 3, 10, 50, 0, 0);
    EXPECT_FALSE(marked(half));
    EXPECT_EQ(count(), 1);
    // A button does not remove a text it covers.
    text(0, 3, 10, "under");
    new_screen_obj(obj_type::button, w, 8, 0, 1, 6, 3, 10);
    EXPECT_EQ(count(), 3);
}

TEST_F(Objects, AlignedObjectsStandByTheirRightEdgeOrCentre)
{
    struct align_case {
        uint32_t flags;
        int column, width;
        int want_column, want_width;
    };
    const align_case cases[] = {
        {obj_flag::align | obj_flag::right_edge, 40, 10, 31, 10},
        {obj_flag::align | obj_flag::centre, 40, 10, 35, 10},
        {obj_flag::align | obj_flag::right_edge, 3, 10, 0, 4},  // the overshoot shortens it
        {obj_flag::right_edge, 40, 10, 40, 10},                 // without align nothing moves
    };
    win_rec* wide = new_window(nullptr, 0, 2, 80, 0, 0);
    for (const align_case& c : cases) {
        screen_obj* b = new_screen_obj(obj_type::button, wide, 0, c.flags, 1, c.width, 0, c.column);
        EXPECT_EQ(b->column, c.want_column) << c.column;
        EXPECT_EQ(b->width, c.want_width) << c.column;
        EXPECT_EQ(b->flags & obj_flag::align, 0u);
        free_screen_obj(b, 0);
    }
    free_window(wide);
}

TEST_F(Objects, ObjectsAskedAtMinusOneAreCentredInTheirWindow)
{
    screen_obj* o = new_screen_obj(obj_type::text, w, 0, 0, 2, 10, -1, -1);
    EXPECT_EQ(o->row, 1);
    EXPECT_EQ(o->column, 5);
    screen_obj* r = new_screen_obj_real(obj_type::text, w, 0, 0, 0, 3.5, 1.5, 2.25, 0, 0, 0);
    EXPECT_EQ(r->real_lines, 1);
    EXPECT_EQ(r->real_width, 3.5);
    EXPECT_EQ(r->row, 1);
    EXPECT_EQ(r->column, 2);
}

TEST_F(Objects, GridColumnsAreFoundFromTheOldestOtherObjectsFromTheNewest)
{
    screen_obj* grid = new_screen_obj(obj_type::data_grid, w, 50, 0, 3, 20, 0, 0);
    screen_obj* first = new_screen_obj(obj_type::grid_column, w, 51, 0, 1, 5, 0, 2);
    first->grid_id = 50;
    screen_obj* second = new_screen_obj(obj_type::grid_column, w, 52, 0, 1, 5, 0, 2);
    second->grid_id = 50;
    EXPECT_EQ(find_grid_column(w, 50, 2), first);
    EXPECT_EQ(find_screen_obj(w, obj_type::grid_column, 0, 0, 2), second);
    EXPECT_EQ(find_screen_obj(w, obj_type::grid_column, 51, -1, -1), first);
    EXPECT_EQ(find_screen_obj(w, 0, 50, -1, -1), grid);
    EXPECT_EQ(find_screen_obj(w, obj_type::box, 0, -1, -1), nullptr);
    // With an id asked, an object elsewhere is the fall-back.
    EXPECT_EQ(find_screen_obj(w, obj_type::grid_column, 52, 3, 3), second);
    EXPECT_EQ(find_grid_column(w, 50, 9), nullptr);
}

TEST_F(Objects, AMoveMakesTheObjectAnewAtItsNewPlace)
{
    screen_obj* t = text(0, 0, 0, "moving");
    text(0, 2, 0, "target");
    screen_obj* moved = change_screen_obj(t, 1, 0, 2, 1, nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->row, 2);
    EXPECT_EQ(moved->column, 1);
    EXPECT_EQ(fe.text_of(moved), "moving");
    // The text that stood there went, and so did the one at the old place.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(fe.picture_text(w), "\n\n moving");
    // A change without the move bit keeps the object; the front end stores
    // a new row and column given with it.
    EXPECT_EQ(change_screen_obj(moved, 0, 0x80, 3, -1, "bold"), moved);
    EXPECT_EQ(moved->row, 3);
    EXPECT_EQ(moved->column, 1);
    EXPECT_EQ(moved->flags & 0x80, 0x80u);
    EXPECT_EQ(change_screen_obj(moved, 2, 0x80, -1, -1, nullptr), moved);
    EXPECT_EQ(moved->flags & 0x80, 0u);
    EXPECT_EQ(fe.text_of(moved), "bold");
}

TEST_F(Objects, ColoursChangeOnlyWhenTheyDiffer)
{
    screen_obj* t = new_screen_obj_col(obj_type::text, w, 0, 0, 1, 4, 0, 0, 0, 0x8001, 0);
    EXPECT_EQ(t->colour1, 0x8001);
    change_obj_colours(t, 0, 0, -1, -1, 0x4000, 0x8123, nullptr);  // 0x4000: back to the default
    EXPECT_EQ(t->colour1, 0);
    EXPECT_EQ(t->colour2, 0x8123);
    // The same request again at the same place reuses the text with its
    // colours.
    EXPECT_EQ(new_screen_obj_col(obj_type::text, w, 0, 0, 1, 4, 0, 0, 0, 0, 0x8123), t);
}

TEST_F(Objects, HelpTextsAreCopiedWhenAskedAndFreedWithTheObject)
{
    screen_obj* t = text(0, 0, 0, "x");
    std::string help = "Enter the customer number";
    set_obj_help_text(t, help.c_str(), 1);
    EXPECT_NE(t->help_text, help.c_str());
    EXPECT_STREQ(t->help_text, "Enter the customer number");
    EXPECT_TRUE(t->flags & obj_flag::owned_help);
    const char* copy = t->help_text;
    set_obj_help_text(t, "Enter the customer number", 1);  // an equal text changes nothing
    EXPECT_EQ(t->help_text, copy);
    static const char fixed[] = "fixed";
    set_obj_help_text(t, fixed, 0);
    EXPECT_EQ(t->help_text, fixed);
    EXPECT_FALSE(t->flags & obj_flag::owned_help);
}

TEST_F(Objects, ObjectsWithoutAControlTypeGetNone)
{
    screen_obj* plain = new_screen_obj(obj_type::no_control, w, 0, 0, 1, 3, 0, 0);
    EXPECT_EQ(gui_show_obj(plain, "x", 0, 0), -1);
    EXPECT_EQ(plain->ctrl, nullptr);
    screen_obj* t = new_screen_obj(obj_type::text, w, 0, 0, 1, 3, 1, 0);
    EXPECT_EQ(gui_show_obj(t, "x", 0, 0), 0);
    EXPECT_NE(t->ctrl, nullptr);
}

TEST_F(Objects, ButtonPicturesAreReleasedWithTheButton)
{
    screen_obj* b = new_screen_obj(obj_type::button, w, 9, 0, 1, 6, 0, 0);
    b->pictures = new button_pictures;
    b->pictures->pictures[0] = gui_open_picture("ok.bmp");
    b->pictures->pictures[4] = gui_open_picture("ok_hot.bmp");
    EXPECT_EQ(gui_open_picture(nullptr), nullptr);
    free_screen_obj(b, 0);
    EXPECT_EQ(count(), 0);
}

TEST_F(Objects, CellsCompareWithinAMillionth)
{
    EXPECT_EQ(compare_cells(1.0, 1.0000005), 0);
    EXPECT_EQ(compare_cells(1.0, 1.00001), -1);
    EXPECT_EQ(compare_cells(2.5, 2.4), 1);
}

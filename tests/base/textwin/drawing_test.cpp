// Writing, clearing, scrolling and boxes, seen as the window's picture.
#include "base/textwin/drawing.h"

#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;

namespace {
class Drawing : public test::scripted_test {
protected:
    void SetUp() override
    {
        test::scripted_test::SetUp();
        w = new_window(nullptr, 0, 6, 16, 0, 0);
        open_window(w, "drawing");
    }
    int count() const
    {
        int n = 0;
        for (screen_obj* o = w->newest_obj; o; o = o->older)
            ++n;
        return n;
    }
    win_rec* w = nullptr;
};
}  // namespace

TEST_F(Drawing, ANewlineGoesToColumnZeroOfTheNextRowAndWrapsAtTheLastRow)
{
    print_at(w, 0, 2, 5, "abc\ndef");
    EXPECT_EQ(fe.picture_text(w), "\n\n     abc\ndef");
    EXPECT_EQ(w->cursor_row, 3);
    EXPECT_EQ(w->cursor_column, 3);
    print_at(w, 0, 5, 1, "last\ntop");
    EXPECT_EQ(fe.window_picture(w)[0].substr(0, 3), "top");
    EXPECT_EQ(fe.window_picture(w)[5].substr(0, 5), " last");
    // A tab at the start of a line moves four columns; the cursor carries on.
    print_at(w, 0, 1, 0, "\tx");
    print_at(w, 0, -1, -1, "y");
    EXPECT_EQ(fe.window_picture(w)[1].substr(0, 6), "    xy");
}

TEST_F(Drawing, BlanksWithoutFlagsClearAndWithFlagsMakeAnObject)
{
    print_at(w, 0, 0, 0, "abc");
    print_at(w, 0, 0, 0, "   ");
    EXPECT_EQ(count(), 0);  // the text lay inside the blanks: it went, and no blank object came
    print_at(w, 0, 0, 0, "abcdef");
    print_at(w, 0, 0, 0, "   ");
    EXPECT_EQ(count(), 1);  // a text that reaches further is not cut
    EXPECT_EQ(w->cursor_column, 3);
    clear_window(w);
    print_at(w, 0x1, 1, 0, "   ");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(fe.text_of(w->newest_obj), "   ");
    // Control characters other than newline become blanks in a padded line.
    print_at(w, 0, 2, 0, "a\bb");
    EXPECT_EQ(fe.window_picture(w)[2].substr(0, 3), "a b");
}

TEST_F(Drawing, FormattedAndWidthPrintsPadTheirText)
{
    print_at_fmt(w, 0, 0, 0, "%03d|%s", 7, "x");
    EXPECT_EQ(fe.text_of(w->newest_obj), "007|x");
    screen_obj* o = print_at_width(w, 0, 1, 0, "ab", 6, 0, 0, 0);
    EXPECT_EQ(o->width, 6);
    EXPECT_EQ(w->cursor_column, 6);
    EXPECT_EQ(put_padded_line(w, 0, 2, 1, "xy\nz", 5), 6);
    EXPECT_EQ(fe.text_of(w->newest_obj), "xy   ");
}

TEST_F(Drawing, AnAreaClearEmptiesFieldsRemovesTextsAndCutsOnlyWhenAsked)
{
    screen_obj* field = new_screen_obj(obj_type::edit_field, w, 0, 0x20, 1, 6, 1, 2);
    show_screen_obj(field, "value", 0);
    print_at(w, 0, 1, 10, "text");
    screen_obj* bold = print_at(w, 0x1, 2, 0, "bold");
    screen_obj* partial = new_screen_obj(obj_type::edit_field, w, 0, 0, 1, 10, 3, 4);
    show_screen_obj(partial, "partly", 0);

    clear_window_area(w, 1, 0, 2, 16, 0);
    EXPECT_EQ(fe.text_of(field), "");                         // kept, emptied
    EXPECT_EQ(field->flags & obj_flag::edit_attributes, 0u);  // its attributes go
    EXPECT_EQ(fe.text_of(bold), "");                          // a text with attributes is blanked
    EXPECT_EQ(count(), 3);                                    // the plain text went

    // A field that lies partly outside the area is left alone ...
    clear_window_area(w, 3, 0, 1, 8, 0);
    EXPECT_EQ(fe.text_of(partial), "partly");
    // ... unless the delete option is negative, or the field may be cut.
    clear_window_area(w, 3, 0, 1, 8, -1);
    EXPECT_EQ(count(), 2);
    screen_obj* cuttable = new_screen_obj(obj_type::edit_field, w, 0, obj_flag::cuttable, 1, 10, 4, 4);
    show_screen_obj(cuttable, "cut", 0);
    clear_window_area(w, 4, 0, 1, 8, 0);
    EXPECT_EQ(fe.text_of(cuttable), "");
    // A positive delete option frees what lies wholly inside, fields too.
    clear_window_area(w, 0, 0, 6, 16, 1);
    EXPECT_EQ(count(), 0);
}

TEST_F(Drawing, ClearingADataGridTakesItsColumns)
{
    screen_obj* grid = new_screen_obj(obj_type::data_grid, w, 40, 0, 4, 16, 1, 0);
    show_screen_obj(grid, nullptr, 0);
    screen_obj* column = new_screen_obj(obj_type::grid_column, w, 41, 0, 1, 5, 1, 0);
    column->grid_id = 40;
    screen_obj* other = new_screen_obj(obj_type::grid_column, w, 42, 0, 1, 5, 1, 6);
    other->grid_id = 77;
    clear_window_area(w, 1, 0, 4, 16, 1);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(w->newest_obj, other);
}

TEST_F(Drawing, ScrollingUpMovesEachRowUpAndEmptiesTheLast)
{
    win_rec* tall = new_window(nullptr, 0, 12, 10, 0, 0);
    open_window(tall, "tall");
    for (int r = 5; r <= 10; ++r)
        print_at_fmt(tall, 0, r, 0, "row%d", r);
    // An object without a control moves with its row all the same.
    screen_obj* mark = new_screen_obj(obj_type::no_control, tall, 9, 0, 1, 1, 8, 8);
    scroll_window_lines(tall, 5, 10, 1);
    EXPECT_EQ(mark->row, 7);
    EXPECT_EQ(mark->real_row, 7);
    const std::vector<std::string> pic = fe.window_picture(tall);
    EXPECT_EQ(pic[5].substr(0, 4), "row6");
    EXPECT_EQ(pic[9].substr(0, 5), "row10");
    EXPECT_EQ(pic[10], std::string(10, ' '));
    EXPECT_EQ(fe.scroll_percent, 50);
    scroll_window_lines(tall, 5, 10, 0);
    EXPECT_EQ(fe.window_picture(tall)[5], std::string(10, ' '));
    EXPECT_EQ(fe.window_picture(tall)[6].substr(0, 4), "row6");
    // While the screen code builds rows only the stored row changes.
    screen_code().row_building = true;
    screen_obj* o = print_at(tall, 0, 2, 0, "built");
    scroll_window_lines(tall, 1, 3, 1);
    EXPECT_EQ(o->row, 1);
    free_window(tall);
}

TEST_F(Drawing, ABoxClearsItsEdgeRowsFirst)
{
    print_at(w, 0, 2, 0, "edge");
    print_at(w, 0, 3, 0, "other");
    draw_box(w, 0, 2, 0, 1, 8);  // one line: only its own row is cleared
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(fe.window_picture(w)[3].substr(0, 5), "other");
    clear_window(w);

    print_at(w, 0, 1, 1, "inside");
    print_at(w, 0, 3, 2, "bottom");
    draw_titled_box(w, "Totals", 0, 0, 0, 4, 12);
    EXPECT_EQ(fe.picture_text(w), "+Totals----+\n|inside    |\n|          |\n+----------+");
    // A box over the whole window is the window's frame: nothing is drawn.
    const int before = count();
    draw_box(w, 0, 0, 0, 6, 16);
    EXPECT_EQ(count(), before);
}

TEST_F(Drawing, ClearingAWindowFreesEverythingAndHomesTheCursor)
{
    print_at(w, 0, 3, 3, "gone");
    clear_window(w);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(w->cursor_row, 0);
    EXPECT_EQ(w->cursor_column, 0);
    set_window_cursor(w, 2, -1);
    EXPECT_EQ(w->cursor_row, 2);
    EXPECT_EQ(w->cursor_column, 0);
}

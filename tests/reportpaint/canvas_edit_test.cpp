// The canvas's edits on the statements' text.
#include "reportpaint/canvas_edit.h"
#include "rpaint_fixture.h"

namespace quo::testing {
namespace {

class CanvasEdit : public ReportModel {
protected:
    // The edits work at the canvas cursor, counted from 0, while the columns written into the text
    // count from 1.
    void at(int row, int col)
    {
        canvas().row = row;
        canvas().col = col;
    }
};

TEST_F(CanvasEdit, TypingMakesAndExtendsLiterals)
{
    load("\tprint 'T'\n");
    // Row 1 has no statement yet. The first character creates one, with column 4 written as col 5,
    // and moves the cursor on, so the second extends that literal instead of starting another.
    at(1, 4);
    EXPECT_TRUE(place_character('A'));
    EXPECT_TRUE(place_character('B'));
    EXPECT_EQ(text(), "\tprint 'T'\n\tprint \"AB\" in col 5\n");
    EXPECT_EQ(canvas().col, 6);
    // Into the middle of a literal; a quote of its own kind is refused.
    at(0, 0);
    // The x goes in front of the T. A single quote would end this literal early, so it is refused.
    EXPECT_TRUE(place_character('x'));
    EXPECT_EQ(line(0), "\tprint 'xT'");
    EXPECT_FALSE(place_character('\''));
    // A character between two literals joins them.
    load("\tprint \"AB\" in col 1 no_new_line\n\tprint \"CD\" in col 4\n");
    // With no_new_line both statements share row 0: AB fills columns 0 and 1, CD starts at 3, and
    // column 2 is the gap that the x closes.
    ASSERT_EQ(canvas().texts.size(), 2u);
    at(0, 0);
    ASSERT_EQ(kind_of(canvas().cells[0][3]), item_kind::text);
    at(0, 2);
    EXPECT_TRUE(place_character('x'));
    EXPECT_EQ(text(), "\tprint \"ABxCD\" in col 1 no_new_line\n");
    // A repeat count makes a repeat literal; the cursor stays.
    load("\tprint 'T'\n");
    at(1, 2);
    edits().repeat = 5;
    EXPECT_TRUE(place_character('='));
    EXPECT_EQ(line(1), "\tprint 5\"=\" in col 3");
    EXPECT_EQ(canvas().col, 2);
    // The count is back at 1, so the refusal is due to the quote and not to the repeat.
    edits().repeat = 1;
    EXPECT_FALSE(place_character('"'));
}

TEST_F(CanvasEdit, DeletingKeepsTheReportLine)
{
    load("\tprint 'T'\n\tprint x\n\tprint 'y'\n");
    at(1, 0);
    // The emptied statement becomes a skip, which keeps 'y' on its row.
    EXPECT_TRUE(delete_expression());
    EXPECT_EQ(text(), "\tprint 'T'\n\tskip\n\tprint 'y'\n");
    at(0, 0);
    EXPECT_TRUE(delete_character());  // the only character: the item goes
    EXPECT_EQ(text(), "\tskip\n\tskip\n\tprint 'y'\n");
}

TEST_F(CanvasEdit, LinesAndSkips)
{
    load("\tprint 'a'\n\tskip 3\n\tprint 'b'\n\tskip to 20\n");
    at(0, 0);
    // Three new lines also move the absolute target, from 20 to 23; deleting one below takes it
    // back to 22.
    EXPECT_TRUE(open_canvas_line(false, 3));
    EXPECT_EQ(text(), "\tprint 'a'\n\tskip 3\n\tskip 3\n\tprint 'b'\n\tskip to 23\n");
    at(1, 0);
    EXPECT_TRUE(delete_canvas_line());
    EXPECT_EQ(text(), "\tprint 'a'\n\tskip 2\n\tskip 3\n\tprint 'b'\n\tskip to 22\n");
    at(1, 0);
    // On a row that a skip already covers, the skip grows from 2 to 3 and no statement is added.
    EXPECT_TRUE(open_canvas_line(false, 1));
    EXPECT_EQ(line(1), "\tskip 3");
    at(30, 0);
    EXPECT_FALSE(delete_canvas_line());
}

TEST_F(CanvasEdit, MovingItems)
{
    load("\tprint 'AAA' 'BB' in col 6\n\tprint x\n");
    at(0, 0);
    EXPECT_TRUE(begin_swap());
    at(0, 5);
    EXPECT_TRUE(end_swap());
    // 'AAA' goes to col 5, not 6: it is three wide, so the pair still ends in column 7, where 'BB'
    // ended before. The order in the statement stays.
    EXPECT_EQ(line(0), "\tprint 'AAA' in col 5 'BB' in col 1");
    at(1, 0);
    EXPECT_TRUE(begin_transfer());
    EXPECT_TRUE(canvas().transfer);
    at(1, 5);
    EXPECT_TRUE(end_transfer());
    EXPECT_EQ(line(1), "\tprint x in col 6");
    at(1, 0);
    // The argument is a shift, not a target: col 6 becomes col 8.
    EXPECT_TRUE(rewrite_row_positions(2));
    EXPECT_EQ(line(1), "\tprint x in col 8");
}

TEST_F(CanvasEdit, Expressions)
{
    load("\tprint 'T'\n\tskip\n");
    at(1, 9);
    EXPECT_TRUE(add_expression_item("price * qty", "ZZZ9.99", attr::bold));
    EXPECT_EQ(text(), "\tprint 'T'\n\tprint price * qty in col 10 pic ZZZ9.99 bold\n");
    ASSERT_EQ(canvas().exprs.size(), 1u);
    // The width comes from the picture, ZZZ9.99 being seven characters.
    EXPECT_EQ(canvas().exprs[0].width, 7);
    at(1, 9);
    // An empty picture and attributes of 0 take both clauses out of the statement, while the
    // column stays.
    EXPECT_TRUE(modify_expression_item("price", "", 0));
    EXPECT_EQ(line(1), "\tprint price in col 10");
    at(0, 0);
    EXPECT_TRUE(set_text_attributes(attr::underline));
    EXPECT_EQ(line(0), "\tprint 'T' underlined");
}

}  // namespace
}  // namespace quo::testing

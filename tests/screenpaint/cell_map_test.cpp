// The canvas cell map: runs, overlaps, the items on top and removal.
#include "screenpaint/cell_map.h"
#include "model_fixture.h"

namespace quo::testing {
namespace {

class CellMap : public PaintModel {
protected:
    void SetUp() override
    {
        PaintModel::SetUp();
        load("screen s\nend_screen\n");
        text_entry t;
        t.text = "Hello world";  // eleven cells
        model().texts.push_back(t);
        accept_entry a;
        a.name = "custno";
        a.width = 10;
        model().accepts.push_back(a);
        a.width = 20;
        model().accepts.push_back(a);
    }
    uint16_t at(int row, int col) const { return cells().paint_map[row][col]; }
};

TEST_F(CellMap, AnItemOnTopOfAnotherHidesAllOfIt)
{
    // The text in map columns 10 to 20, then a field in 5 to 14.
    place_item(4, 11, kind::text, 0);
    EXPECT_EQ(at(3, 10), kind::text);
    EXPECT_EQ(at(3, 20), kind::text);
    place_item(4, 6, kind::field, 0);
    EXPECT_EQ(at(3, 5), kind::field);
    EXPECT_EQ(at(3, 14), kind::field);
    EXPECT_EQ(at(3, 15), 0) << "the text is not fully on top: none of it shows";
    EXPECT_EQ(at(3, 20), 0);
    EXPECT_EQ(model().texts[0].overlap_mark, 1);
    EXPECT_EQ(model().accepts[0].overlap_mark, 1);
    EXPECT_EQ(cells().stacks[3][12].count, 2);
    // Placing it again adds no second entry.
    place_item(4, 6, kind::field, 0);
    EXPECT_EQ(cells().stacks[3][12].count, 2);
    // Removing the field shows the whole text again.
    remove_item_at(3, 12);
    EXPECT_EQ(at(3, 10), kind::text);
    EXPECT_EQ(at(3, 20), kind::text);
    EXPECT_EQ(cells().stacks[3][12].count, 1);
}

TEST_F(CellMap, RunsEndAtTheLastColumnAndRaisingRotates)
{
    place_item(1, 121, kind::field, 1);
    EXPECT_EQ(at(0, 119), 0);
    EXPECT_EQ(at(0, 120), kind::field | 1);
    EXPECT_EQ(at(0, 131), kind::field | 1);
    EXPECT_EQ(run_start(0, 125), 120);
    EXPECT_EQ(run_end(0, 125), 131);
    // Nothing outside the canvas is placed.
    place_item(0, 5, kind::text, 0);
    place_item(30, 5, kind::text, 0);
    EXPECT_EQ(cells().stacks[0][4].count, 0);
    // Two items over one another: G brings the lower one up.
    place_item(6, 1, kind::text, 0);
    place_item(6, 1, kind::field, 0);
    EXPECT_EQ(at(5, 0), kind::field);
    canvas().row = 5;
    canvas().col = 3;
    raise_next_item();
    EXPECT_EQ(at(5, 0), kind::text);
    EXPECT_EQ(at(5, 10), kind::text);
    // An item alone is not raised.
    canvas().row = 0;
    canvas().col = 125;
    raise_next_item();
    EXPECT_EQ(at(0, 120), kind::field | 1);
}

TEST_F(CellMap, AnOptionTakesTheBlocksWidthOrItsUnquotedText)
{
    option_entry o;
    o.text = "'Quit'";
    model().options.push_back(o);
    EXPECT_EQ(item_run_length(kind::option, 0), 4);
    current_block().option_width = 12;
    EXPECT_EQ(item_run_length(kind::option, 0), 12);
    current_block().option_width = -1;
    EXPECT_EQ(item_run_length(kind::option, 0), 4);
    EXPECT_EQ(room_at(2, 5, 0), canvas_cols - 5);
}

}  // namespace
}  // namespace quo::testing

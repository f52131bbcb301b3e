/*
 * Checks how a grid's sort order, column layout, filters and highlighting rules are stored as
 * registry text, read back and handed to the runtime. The fixture's grid points at six columns, so
 * a change to a column is seen through the grid at once. Most tests write values or save, then
 * load, then look at the columns or at the shared handover block. That block and the default
 * highlight colours are global, so they are reset before each test.
 */
#include "frontend/core/grid_settings.h"

#include "base/textwin/grid_handover.h"
#include "core_fixture.h"

using namespace quo;
using platform::reg_root;

namespace {
const std::string key = "Software/QUOLAN/ScreenSettings/orders";

class GridSettings : public test::core_test {
protected:
    void SetUp() override
    {
        test::core_test::SetUp();
        reset_grid_handover();
        reset_default_highlight_colours();
        // Column i gets id 100 + i and width 50 + i, so an expected id or width shows at once
        // which column it came from.
        for (int i = 0; i < 6; ++i) {
            columns[i].start_column = starts[i];
            columns[i].object_id = 100 + i;
            columns[i].object_width = 50 + i;
            grid.columns.push_back(&columns[i]);
        }
    }
    void value(const std::string& name, const std::string& text) { put(reg_root::current_user, key, name, text); }
    // Gives the sort list as start columns and directions, since the list itself holds pointers
    // that would be awkward to compare.
    std::vector<std::pair<int, int>> sorted() const
    {
        std::vector<std::pair<int, int>> s;
        for (const auto& [c, d] : grid.sort)
            s.emplace_back(c->start_column, d);
        return s;
    }
    const int starts[6] = {3, 12, 20, 30, 40, 50};
    grid_column_settings columns[6];
    grid_settings grid;
};
}  // namespace

TEST_F(GridSettings, EntriesNeedTheirClosingCharacter)
{
    using entries = std::vector<std::pair<int, int>>;
    EXPECT_EQ(parse_grid_entries("12/1 3/0 "), (entries{{12, 1}, {3, 0}}));
    // An entry counts only once a character follows its second number, so the unclosed 3/0 is
    // dropped. The writer ends each entry with a blank, which lets its text be read back whole.
    EXPECT_EQ(parse_grid_entries("12/1 3/0"), (entries{{12, 1}}));
    EXPECT_EQ(parse_grid_entries("12/80;3/"), (entries{{12, 80}}));
    EXPECT_EQ(grid_entries_text({{12, 80}, {3, 120}}), "12/80 3/120 ");
    colorref fg = 1, bg = 2;
    EXPECT_TRUE(parse_colour_pair("255/16777215", fg, bg));
    EXPECT_EQ(fg, 255u);
    EXPECT_EQ(bg, 16777215u);
    EXPECT_TRUE(parse_colour_pair("7", fg, bg));  // the background stays
    EXPECT_EQ(bg, 16777215u);
    EXPECT_FALSE(parse_colour_pair("", fg, bg));
}

TEST_F(GridSettings, SortColumnsLayoutAndHighlightingLoad)
{
    value("SortCols", "12/1 3/0 20/1 30/1 40/1 50/1 ");
    value("DataGrid", "20/90 99/10 3/70 ");
    value("FilterHighlight", "true");
    value("FilterHighlightColor", "65280/0");
    ASSERT_TRUE(load_grid_values(grid, key, true));
    // Six columns were stored but five are kept, in the order of the text; column 50 is dropped,
    // and it is also missing when the settings are saved below.
    EXPECT_EQ(sorted(), (std::vector<std::pair<int, int>>{{12, 1}, {3, 0}, {20, 1}, {30, 1}, {40, 1}}));
    apply_grid_layout(grid);
    // Column 99 no longer exists but keeps its place: column 3 is third.
    EXPECT_EQ(columns[2].order, 0);
    EXPECT_EQ(columns[2].width, 90);
    EXPECT_EQ(columns[0].order, 2);
    EXPECT_EQ(columns[0].width, 70);
    EXPECT_EQ(columns[1].order, 12);  // not in the layout: its start column
    EXPECT_EQ(columns[1].width, 51);
    EXPECT_EQ(grid.highlight_mode, 1);
    EXPECT_EQ(grid.highlight_fg, 65280u);
    // Loading the grid's own highlight colours changes the shared defaults as well.
    EXPECT_EQ(default_highlight_colours().fg, 65280u);
    // "true" is saved back as "passed".
    ASSERT_EQ(save_grid_values(grid, key, ""), 0);
    EXPECT_EQ(get(key, "FilterHighlight"), "passed");
    EXPECT_EQ(get(key, "SortCols"), "12/1 3/0 20/1 30/1 40/1 ");
    hand_over_sort(grid);
    const sort_handover& h = grid_handover().sort;
    // Column 12 leads the sort and is columns[1], hence id 101. The second entry, 3/0, gives
    // ascending 0, and the slot after the fifth column stays 0.
    EXPECT_EQ(h.column_ids[0], 101);
    EXPECT_EQ(h.ascending[1], 0);
    EXPECT_EQ(h.column_ids[5], 0);
}

TEST_F(GridSettings, FiltersAndRulesRoundTripAndResetOnALoad)
{
    columns[1].filter_op = 4 | 0x20;
    columns[1].filter_values = "\"a,b\", c";
    columns[1].rule[0] = {1, "x", rgb(255, 0, 0), rgb(0, 0, 255)};
    columns[1].rule[1] = {7, "y", 0, 0xFFFFFF};
    columns[2].filter_op = 2;
    columns[2].filter_values = "10";
    ASSERT_EQ(save_grid_values(grid, key, "12/51 3/50 "), 0);
    EXPECT_EQ(get(key, "DataGrid"), "12/51 3/50 ");
    // Operator and flag are stored as one decimal number: 4 + 32 = 36.
    EXPECT_EQ(get(key, "FilterOp_12"), "36");
    // The blue byte of a colorref is the highest, so pure blue is 255 x 65536 = 16711680, while
    // red is 255.
    EXPECT_EQ(get(key, "HiliteColColor_12_0"), "255/16711680");
    EXPECT_EQ(get(key, "HiliteCol_12_2"), "(none)");
    EXPECT_EQ(get(key, "FilterHighlight"), "false");
    EXPECT_EQ(get(key, "FilterHighlightColor"), "(none)");

    // Column 20's filter is taken away but its values stay: the load resets
    // it to -1, which goes to the runtime as 0 (the filter is dropped).
    platform::delete_registry_value(reg_root::current_user, key, "FilterOp_20");
    ASSERT_TRUE(load_grid_values(grid, key, true));
    EXPECT_EQ(columns[1].filter_op, 36);
    EXPECT_EQ(columns[1].filter_values, "\"a,b\", c");
    EXPECT_EQ(columns[1].rule[0].bg, rgb(0, 0, 255));
    EXPECT_EQ(columns[1].rule[1].values, "y");
    EXPECT_EQ(columns[2].filter_op, -1);
    // The handover list collects entries from call to call, so it must be emptied before the
    // columns are added.
    reset_filter_list();
    bool any = false;
    // Joining the results with |= still calls the function for each column; with || the calls
    // would stop after the first column that adds something.
    for (grid_column_settings* c : grid.columns)
        any |= add_column_filters(*c, false);
    EXPECT_TRUE(any);
    const filter_handover& f = grid_handover().filters;
    ASSERT_EQ(f.count(), 4);  // column 12: its filter and two rules; column 20: dropped
    EXPECT_EQ(filter_handover::field<int32_t>(f.entry(0), filter_handover::column_id), 101);
    EXPECT_EQ(filter_handover::field<int16_t>(f.entry(2), filter_handover::kind), 1);
    // The dropped filter goes out as operator 0 with its old values, "10", still in the text. Its
    // -1 has become 0 after the handover.
    EXPECT_EQ(filter_handover::field<int16_t>(f.entry(3), filter_handover::op), 0);
    EXPECT_EQ(filter_handover::field<int32_t>(f.entry(3), filter_handover::column_id), 102);
    EXPECT_EQ(f.text, "\"a,b\", c|x|y|10");
    EXPECT_EQ(columns[2].filter_op, 0);
    // A column without a filter before the load hands nothing over.
    EXPECT_FALSE(add_column_filters(columns[3], false));
}

TEST_F(GridSettings, HeaderImages)
{
    grid_column_settings c;
    EXPECT_EQ(header_image(c, 0), 0);
    EXPECT_EQ(header_image(c, 1), 186);
    EXPECT_EQ(header_image(c, -1), 187);
    c.rule[0].op = 1;
    // A highlighting rule moves the image on to a second set: 188 unsorted, 189 ascending and 190
    // descending.
    EXPECT_EQ(header_image(c, 0), 188);
    EXPECT_EQ(header_image(c, 1), 189);
    EXPECT_EQ(header_image(c, -1), 190);
    // The direction comes from the grid's sort, else the runtime's mark.
    columns[0].default_sort = -1;
    EXPECT_EQ(column_sort_direction(grid, columns[0]), -1);
    grid.sort.emplace_back(&columns[1], 1);
    // As soon as the grid has a sort of its own, the runtime's mark no longer counts, even for a
    // column that is not in that sort.
    EXPECT_EQ(column_sort_direction(grid, columns[0]), 0);
    EXPECT_EQ(column_sort_direction(grid, columns[1]), 1);
}

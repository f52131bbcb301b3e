#include "base/textwin/region_rows.h"

#include "base/textwin/drawing.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::scripted_test;

namespace {
class RegionRows : public scripted_test {
protected:
    void SetUp() override
    {
        scripted_test::SetUp();
        init_screen();
        w = new_window(nullptr, 0, 12, 40, 0, 0);
        open_window(w, "rows");
        region = new_screen_obj(obj_type::scroll_region, w, 50, 0, 5, 30, 5, 2);
        show_screen_obj(region, nullptr, 0);
        for (int r = 5; r <= 9; ++r) {
            char text[8];
            std::snprintf(text, sizeof text, "row%d", r);
            show_screen_obj(new_screen_obj(obj_type::text, w, 100 + r, 0x2000, 1, 5, r, 3), text, 0);
        }
    }
    std::vector<int> rows_of_texts()
    {
        std::vector<int> out;
        for (screen_obj* o = w->oldest_obj; o; o = o->newer)
            if (o->type == obj_type::text)
                out.push_back(o->row);
        return out;
    }
    win_rec* w = nullptr;
    screen_obj* region = nullptr;
};
}  // namespace

TEST(ColumnMarks, FieldsMarkTheirStartsAndCoverTheRest)
{
    clear_column_marks();
    mark_column_span(10, 5);
    mark_column_span(12, 3);  // starts inside the first: stays covered
    mark_column_span(0, 2);   // marked but never listed
    mark_column_span(130, 5);
    mark_column_span(200, 3);  // outside the marks: ignored
    EXPECT_EQ(column_marks()[12], column_mark::covered);
    EXPECT_EQ(column_marks()[130], column_mark::start);
    EXPECT_EQ(column_marks()[131], column_mark::covered);
    screen_obj region;
    region_columns old;
    int bar = 0;
    old.scroll_bar = &bar;
    region.columns = new region_columns(old);
    save_column_marks(&region);
    EXPECT_EQ(region.columns->starts, (std::vector<uint8_t>{10, 130}));
    EXPECT_EQ(region.columns->scroll_bar, &bar);  // the front end's bar stays
    delete region.columns;
}

TEST_F(RegionRows, DeletingARowMovesTheRowsBelowUp)
{
    shift_region_rows(w, nullptr, 5, 9, 1);
    EXPECT_EQ(rows_of_texts(), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(fe.scroll_percent, 50);
    EXPECT_EQ(fe.text_of(find_screen_obj(w, obj_type::text, 106, -1, -1)), "row6");
    EXPECT_EQ(find_screen_obj(w, obj_type::text, 106, -1, -1)->row, 5);
}

TEST_F(RegionRows, InsertingARowMovesTheRowsBelowDown)
{
    shift_region_rows(w, region, 6, 9, 0);
    EXPECT_EQ(rows_of_texts(), (std::vector<int>{5, 7, 8, 9}));
}

TEST_F(RegionRows, TheCurrentRowMarksItsFieldsUntilANegativeRow)
{
    set_current_row(w, nullptr, 7);
    EXPECT_EQ(region->percent, 7);
    screen_obj* on7 = find_screen_obj(w, obj_type::text, 107, -1, -1);
    EXPECT_TRUE(on7->flags & current_row_flag);
    // A row outside the region makes none current but keeps the marks.
    set_current_row(w, nullptr, 20);
    EXPECT_EQ(region->percent, 0);
    EXPECT_TRUE(on7->flags & current_row_flag);
    set_current_row(w, nullptr, -1);
    EXPECT_FALSE(on7->flags & current_row_flag);
}

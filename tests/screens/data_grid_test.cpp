// A data grid of 10 rows over 200: Page-Down and Page-Up to "At end" and
// "At start"; a new sort order handed over by the grid (-34) reorders the
// rows; a long sort shows its progress window, whose Cancel brings the
// rows back in the select's own order.
#include "screen_fixture.h"

#include "base/textwin/grid_handover.h"
#include "data/fields.h"
#include "platform/clock.h"

using namespace quo;
using namespace quo::testing;

namespace {

class DataGrid : public ScreenRun {
protected:
    // The key of the row the record holds, as the screen shows it.
    std::vector<double> seen;
    void note_row()
    {
        fe.run([this] {
            double v;
            load_field_number(object_record(item) + rec_offs(item, k), u16_at(b.at(k), op_field::type_word), &v);
            seen.push_back(v);
        });
    }
    std::string status_of(size_t snap) const
    {
        const std::string& s = snaps.at(snap);
        const size_t at = s.find("status: ");
        return s.substr(at + 8, s.find('\n', at) - at - 8);
    }
};

TEST_F(DataGrid, PagesReachBothEnds)
{
    make_review(kind_of_object::memory, 200, 10, true);
    note_row();
    for (int i = 0; i < 19; ++i) fe.key(key::page_down);
    note_row();
    fe.key(key::page_down).snap("past the end");
    note_row();
    for (int i = 0; i < 19; ++i) fe.key(key::page_up);
    fe.key(key::page_up).snap("past the start");
    note_row();
    fe.key(key::home);
    run();
    ASSERT_FALSE(ended) << captured() << all_snaps();
    // The first page stands on its first row; the last page (191-200) on
    // its last, which the page past the end keeps; back at the start the
    // screen stands on the first row.
    EXPECT_EQ(seen, (std::vector<double>{1, 200, 200, 1}));
    EXPECT_EQ(status_of(0), "At end");
    EXPECT_EQ(status_of(1), "At start");
}

TEST_F(DataGrid, AHandedOverSortOrderReordersTheRows)
{
    make_review(kind_of_object::memory, 200, 10, true);
    // Descending by k, then back to the select's own order.
    fe.hand_over_sort({{int32_t(k_block), false}});
    note_row();
    fe.hand_over_sort({});
    note_row();
    fe.key(key::home);
    run();
    ASSERT_FALSE(ended) << captured() << all_snaps();
    EXPECT_EQ(seen, (std::vector<double>{200, 1}));
}

TEST_F(DataGrid, ALongSortCancelledRevertsToTheSelectsOwnOrder)
{
    make_review(kind_of_object::memory, 200, 10, true);
    // The user presses the progress window's Cancel at once.
    fe.on_progress = [](int) { screen_code().progress_cancel = true; };
    fe.hand_over_sort({{int32_t(k_block), false}});
    fe.snap("cancelled").key(key::enter);
    note_row();
    fe.key(key::home);
    // The clock moves a second each time it is read: the sort lasts.
    run_hook = [this, hook = run_hook] {
        hook();
        platform::set_fixed_time(1710498600, 1);
    };
    run();
    platform::set_fixed_time(0);
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(seen, (std::vector<double>{1}));
    bool progress = false;
    for (const std::string& l : fe.log()) progress = progress || l == "progress 1";
    EXPECT_TRUE(progress);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(snaps[0], "Reverting to default sort order!")) << snaps[0];
    EXPECT_EQ(grid_handover().sort.column_ids[0], 0);
}

// The Cancel of a long filtered scan drops the column filters; the screen
// loop then starts the select again, and the rows come unfiltered with
// the first one current.
TEST_F(DataGrid, ACancelledFilteredScanDropsTheColumnFiltersAndStartsAgainUnfiltered)
{
    make_review(kind_of_object::memory, 200, 10, true);
    // No row passes the filter, so the scan runs on; its progress window
    // is cancelled as soon as it opens.
    fe.on_progress = [](int code) {
        if (code == 3) screen_code().progress_cancel = true;
    };
    fe.hand_over_filter(std::to_string(k_block), 1, "9999", 0);
    fe.snap("note").key(key::enter);
    fe.snap("unfiltered").key(key::home);
    run_hook = [this, hook = run_hook] {
        hook();
        platform::set_fixed_time(1710498600, 1);
    };
    run();
    platform::set_fixed_time(0);
    ASSERT_FALSE(ended) << captured() << all_snaps();
    bool progress = false;
    for (const std::string& l : fe.log()) progress = progress || l == "progress 3";
    EXPECT_TRUE(progress);
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_TRUE(shows(snaps[0], "NOTE: Ignoring all existing column filters!")) << snaps[0];
    EXPECT_EQ(status_of(1), "At start");
    // The fresh start stands on the first row, under "At start".
    EXPECT_TRUE(shows(snaps[1], "\n>   1    n1\n    2    n2\n")) << snaps[1];
}

}  // namespace

// The aggregates of a data grid column over the rows that pass its
// filters: numbers, dates and texts, no rows at all, a column that cannot
// be aggregated, and the progress window of a long scan.
#include "grid_fixture.h"

#include "base/pictures.h"
#include "base/textwin/grid_handover.h"
#include "platform/clock.h"
#include "screens/grid_aggregates.h"

#include <cmath>
#include <cstdio>

using namespace quo;
using namespace quo::testing;

namespace {

// Checks the figures worked out for one grid column against the same figures computed in the test
// from the credit formula. Each test fills the accounts, adds the columns, starts the screen and
// only then asks for aggregates, since the column numbers come from columns(). Filters reach the
// computation through the hand-over list and apply_column_filters(), not as arguments. The last
// test moves a fixed clock from the message pump so that the scan seems long.
class Aggregates : public GridTest {
protected:
    uint32_t id_col = 0, credit_col = 0, region_col = 0, opened_col = 0;
    void columns()
    {
        id_col = accept(id);
        credit_col = accept(credit, 0, "Credit");
        region_col = accept(region, 0, "Region");
        opened_col = display(opened);
    }
    static std::string money(double v)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", v);
        return buf;
    }
};

TEST_F(Aggregates, NumbersTextsAndDatesOverTheFilteredRows)
{
    fill_accounts(200);
    columns();
    start_screen();
    column_aggregates agg;
    ASSERT_TRUE(compute_column_aggregates(int32_t(credit_col), agg));
    double total = 0, lo = 1e9, hi = -1;
    for (int i = 1; i <= 200; ++i) {
        // Row i holds credit i * 37 mod 500: row 1 holds 37, row 14 holds 518 - 500 = 18. The
        // values lie in 0 to 499, so the starting bounds 1e9 and -1 both give way at the first
        // row.
        const int c = (i * 37) % 500;
        total += c;
        lo = std::min<double>(lo, c);
        hi = std::max<double>(hi, c);
    }
    EXPECT_EQ(agg.title, "Aggregates for: Credit");
    EXPECT_EQ(agg.rows, 200u);
    EXPECT_EQ(agg.minimum, money(lo));
    EXPECT_EQ(agg.maximum, money(hi));
    EXPECT_EQ(agg.total, money(total));
    EXPECT_EQ(agg.average, money(total / 200));

    // Filters reduce the rows counted.
    reset_filter_list();
    // Operator 5 is between with both ends included: row 3 (111) counts, row 1 (37) does not.
    add_filter_entry(int32_t(credit_col), 5, "100,200", 0, 0, 0);
    apply_column_filters();
    ASSERT_TRUE(compute_column_aggregates(int32_t(credit_col), agg));
    int rows = 0;
    total = 0;
    for (int i = 1; i <= 200; ++i)
        if (const int c = (i * 37) % 500; c >= 100 && c <= 200) ++rows, total += c;
    EXPECT_EQ(agg.rows, unsigned(rows));
    EXPECT_EQ(agg.total, money(total));

    // A date column: its earliest and latest day, no total or average.
    ASSERT_TRUE(compute_column_aggregates(int32_t(opened_col), agg));
    char first[16] = {}, last[16] = {};
    // Row 30 opens on day 1000 and row 29 on day 1029, the two ends of the days the rows take.
    format_value(first, 1000, date_type, 'D');
    format_value(last, 1029, date_type, 'D');
    EXPECT_EQ(agg.title, "Aggregates for:");
    EXPECT_EQ(agg.minimum, first);
    EXPECT_EQ(agg.maximum, last);
    EXPECT_EQ(agg.total, "");
    EXPECT_EQ(agg.average, "");

    // Texts by the collation.
    ASSERT_TRUE(compute_column_aggregates(int32_t(region_col), agg));
    EXPECT_EQ(agg.minimum, "north");
    EXPECT_EQ(agg.maximum, "south");
}

TEST_F(Aggregates, NoRowLeavesTheFourLinesBlankAndAnUnknownColumnIsRefused)
{
    fill_accounts(20);
    columns();
    start_screen();
    reset_filter_list();
    add_filter_entry(int32_t(credit_col), 1, "9999", 0, 0, 0);
    apply_column_filters();
    column_aggregates agg;
    ASSERT_TRUE(compute_column_aggregates(int32_t(credit_col), agg));
    EXPECT_EQ(agg.rows, 0u);
    // Joined together, the four texts are empty only if each one is.
    EXPECT_EQ(agg.minimum + agg.maximum + agg.total + agg.average, "");
    fe.statuses.clear();
    EXPECT_FALSE(compute_column_aggregates(777, agg));
    EXPECT_EQ(fe.all_statuses(), "Cannot sort, filter or aggregate this field\n");
}

TEST_F(Aggregates, ALongScanShowsProgressAndItsCancelShowsNoWindow)
{
    fill_accounts(400);
    columns();
    start_screen();
    platform::set_fixed_time(1700000000);
    bool shown = false;
    fe.on_pump = [&] {
        platform::set_fixed_time(platform::current_time() + 1);
        for (const std::string& l : fe.log()) shown = shown || l == "progress 2";
    };
    column_aggregates agg;
    ASSERT_TRUE(compute_column_aggregates(int32_t(credit_col), agg));
    EXPECT_TRUE(shown);
    EXPECT_EQ(agg.rows, 400u);
    // This hook replaces the first one and asks for the Cancel from the first pump on;
    // compute_column_aggregates() uses the request up before it returns false.
    fe.on_pump = [&] {
        platform::set_fixed_time(platform::current_time() + 1);
        set_cancel_requested(true);
    };
    EXPECT_FALSE(compute_column_aggregates(int32_t(credit_col), agg));
    EXPECT_FALSE(cancel_requested());
    fe.on_pump = nullptr;
    platform::set_fixed_time(0);
}

}  // namespace

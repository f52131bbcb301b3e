// Column filters, highlight rules and customisation filters on the rows of
// a memory file read by a screen's select: what each comparison keeps, row
// marking, the rules' colours, the refusals, and the timed scan with its
// progress window and Cancel.
#include "grid_fixture.h"

#include "base/pictures.h"
#include "base/textwin/grid_handover.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "screens/customisation.h"

#include <csignal>
#include <fstream>

using namespace quo;
using namespace quo::testing;

namespace {

// Checks which rows a screen's select gives when filters lie over it. A test fills the accounts,
// adds the columns, starts the screen, sends entries through hand_over() and fetches rows, often
// comparing their ids with a plain predicate over the row numbers. Applied filters live in the
// screen's state and last beyond one hand-over, so later steps in a test build on earlier ones
// unless they clear them. TimedScan adds a clock that moves from the message pump.
class GridFilters : public GridTest {
protected:
    uint32_t id_col = 0, credit_col = 0, region_col = 0, opened_col = 0;

    void columns()
    {
        id_col = accept(id);
        credit_col = accept(credit);
        region_col = accept(region);
        opened_col = display(opened);
    }
    // Fills the list, sets the marking mode, then applies both. Resetting the list does not touch
    // filters already applied. Kind 0 is a filter and kind 1 a highlight rule; mode 0 drops the
    // rows that fail, mode 1 marks those that pass and mode 2 those that fail. The two colours go
    // with each entry, but matter only to highlight rules.
    void hand_over(std::initializer_list<std::tuple<uint32_t, int, std::string, int>> entries, int mode = 0)
    {
        reset_filter_list();
        for (const auto& [column, op, values, kind] : entries)
            add_filter_entry(int32_t(column), int16_t(op), values, int16_t(kind), 0x0000FF, 0xFFFFFF);
        grid_handover().highlight_mode = uint8_t(mode);
        apply_column_filters();
    }
    static std::vector<int> ids_where(int n, const std::function<bool(int)>& keep)
    {
        std::vector<int> out;
        for (int i = 1; i <= n; ++i)
            if (keep(i)) out.push_back(i);
        return out;
    }
    // Must match the credits that fill_accounts() gives the rows: row 1 has 37, row 14 has 518 -
    // 500 = 18.
    static int credit_of(int i) { return (i * 37) % 500; }
};

TEST_F(GridFilters, BetweenKeepsTheRowsInRangeForwardsAndBackwards)
{
    fill_accounts(300);
    columns();
    start_screen();
    hand_over({{credit_col, 5, "100,200", 0}});
    // Both ends are met exactly: row 100 has 3700 mod 500 = 200 and row 300 has 11100 mod 500 =
    // 100, and both must be kept.
    const std::vector<int> expected = ids_where(300, [](int i) { return credit_of(i) >= 100 && credit_of(i) <= 200; });
    EXPECT_EQ(filtered_ids(), expected);
    EXPECT_EQ(filtered_ids(true), std::vector<int>(expected.rbegin(), expected.rend()));
    // The hand-over is used once.
    EXPECT_EQ(grid_handover().filters.count(), 0);
    // An entry with no operator drops the column's filter.
    hand_over({{credit_col, 0, "", 0}});
    EXPECT_EQ(filtered_ids().size(), 300u);
}

TEST_F(GridFilters, EachComparisonKeepsWhatItSays)
{
    fill_accounts(30);
    columns();
    start_screen();
    const auto even = [](int i) { return i % 2 == 0; };
    const auto odd = [](int i) { return i % 2 == 1; };
    struct row {
        const char* what;
        uint32_t column;
        int op;
        const char* values;
        std::function<bool(int)> keep;
    };
    // The codes are 1 equal, 2 less, 3 greater, 4 in, 5 between, 6 like and 7 contains. Adding 16
    // negates: 18 is not less, so greater or equal, and 19 is not greater, so less or equal.
    // Adding 0x20 ignores case. Blanks around listed values do not count, and between with one
    // value uses it for both ends.
    const std::vector<row> table = {
        {"equal text", region_col, 1, "north", even},
        {"equal ignoring case", region_col, 1 | 0x20, "NORTH", even},
        {"equal matching case", region_col, 1, "NORTH", [](int) { return false; }},
        {"not equal", region_col, 17, "north", odd},
        {"in stops at the first", id_col, 4, "3, 5,7", [](int i) { return i == 3 || i == 5 || i == 7; }},
        {"not in", id_col, 20, "3,5,7", [](int i) { return i != 3 && i != 5 && i != 7; }},
        {"between one value", id_col, 5, "7", [](int i) { return i == 7; }},
        {"not between", id_col, 21, "2,29", [](int i) { return i < 2 || i > 29; }},
        {"greater or equal", id_col, 18, "28", [](int i) { return i >= 28; }},
        {"less or equal", id_col, 19, "3", [](int i) { return i <= 3; }},
        {"like", region_col, 6, "nor%", even},
        {"not like", region_col, 22, "n_rth", odd},
        {"contains", region_col, 7, "out", odd},
        {"does not contain", region_col, 23, "out", even},
        {"quoted value with a comma", region_col, 4, "'so,uth' , north", even},
        {"an empty value equals a blank text", region_col, 1, "", [](int) { return false; }},
    };
    for (const row& r : table) {
        hand_over({{r.column, r.op, r.values, 0}});
        EXPECT_EQ(filtered_ids(), ids_where(30, r.keep)) << r.what;
        // Operator 0 clears the column again; otherwise this filter would also narrow the next
        // case when that is on another column.
        hand_over({{r.column, 0, "", 0}});
    }
}

TEST_F(GridFilters, DateValuesAndInvalidValues)
{
    fill_accounts(30);
    columns();
    start_screen();
    // opened is day 1000 + i mod 30: a date between two days.
    char from[16] = {}, to[16] = {};
    format_value(from, 1005, date_type, 'D');
    format_value(to, 1007, date_type, 'D');
    hand_over({{opened_col, 5, std::string(from) + "," + to, 0}});
    EXPECT_EQ(filtered_ids(), (std::vector<int>{5, 6, 7}));
    // A value that is no date is said once, and the filter lets every row by.
    fe.statuses.clear();
    hand_over({{opened_col, 1, "soon", 0}});
    EXPECT_EQ(filtered_ids().size(), 30u);
    EXPECT_EQ(fe.all_statuses(), "Invalid DATE value for filter 'soon'\n");
    hand_over({{id_col, 1, "x1", 0}});
    EXPECT_EQ(filtered_ids().size(), 30u);
    // The list still holds the DATE message, so the new one is searched for rather than compared
    // whole.
    EXPECT_NE(fe.all_statuses().find("Invalid NUMERIC value for filter 'x1'"), std::string::npos);
}

TEST_F(GridFilters, RowMarkingKeepsEveryRowAndCustomisationFiltersStillDrop)
{
    fill_accounts(10);
    columns();
    start_screen();
    // Reads the select from its start and returns the ids of the marked rows, then the number of
    // fetched rows negated. One comparison so shows both what was marked and what was dropped: -10
    // means that none of the ten rows was dropped.
    auto marked = [&] {
        std::vector<int> ids;
        open_select(sel(), 0, 0, 1);
        int all = 0;
        while (fetch_filtered_row(sel(), seld::next) == 0) {
            ++all;
            if (act.flags & filter_flag::row_marked) ids.push_back(int(current(id)));
        }
        ids.push_back(-all);  // the rows fetched, as a last entry
        return ids;
    };
    hand_over({{id_col, 19, "3", 0}}, 1);
    EXPECT_EQ(marked(), (std::vector<int>{1, 2, 3, -10}));
    hand_over({{id_col, 19, "3", 0}}, 2);
    EXPECT_EQ(marked(), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, -10}));
    // A customisation filter drops rows whatever the marking.
    set_filter_node(0, "id", 3, "8", 0, 0, 0);
    EXPECT_EQ(marked(), (std::vector<int>{9, 10, -2}));
}

TEST_F(GridFilters, AFilterRemovesTheColumnsHighlightRulesButNotTheOtherWayRound)
{
    fill_accounts(10);
    columns();
    start_screen();
    hand_over({{id_col, 3, "5", 0}, {id_col, 1, "7", 1}});
    std::vector<int> coloured;
    open_select(sel(), 0, 0, 1);
    while (fetch_filtered_row(sel(), seld::next) == 0) {
        uint16_t fg = 0, bg = 0;
        if (highlight_colours(int32_t(id_col), fg, bg)) {
            coloured.push_back(int(current(id)));
            // The low byte of the colour is red: 255 becomes 31 in bits 10 to 14, which is 0x7C00,
            // and the top bit makes it 0xFC00. White gives 0x7FFF and so 0xFFFF.
            EXPECT_EQ(fg, 0xFC00);  // red 0x0000FF as rgb555
            EXPECT_EQ(bg, 0xFFFF);
        }
    }
    EXPECT_EQ(coloured, (std::vector<int>{7}));
    EXPECT_EQ(screen_state_of().column_filters.size(), 2u);
    // A new highlight rule leaves the filter; a new filter takes the rule away.
    hand_over({{id_col, 1, "8", 1}});
    EXPECT_EQ(screen_state_of().column_filters.size(), 3u);
    hand_over({{id_col, 3, "6", 0}});
    // The new filter replaces the old one and removes both rules, so three entries become one.
    EXPECT_EQ(screen_state_of().column_filters.size(), 1u);
    // While filters are suspended no colours are given.
    hand_over({{id_col, 1, "7", 1}});
    open_select(sel(), 0, 0, 1);
    // The empty loop stops with row 7 as the current one. The colours are those of the current
    // row, so the calls below look at a row that the rule matches.
    while (fetch_filtered_row(sel(), seld::next) == 0 && current(id) != 7) {
    }
    uint16_t fg = 0, bg = 0;
    act.flags |= filter_flag::suspended;
    EXPECT_FALSE(highlight_colours(int32_t(id_col), fg, bg));
    act.flags &= ~filter_flag::suspended;
    EXPECT_TRUE(highlight_colours(int32_t(id_col), fg, bg));
}

TEST_F(GridFilters, ColumnsThatCannotBeFilteredAreRefused)
{
    fill_accounts(5);
    columns();
    const uint32_t counter_col = accept(counter);
    start_screen();
    const struct {
        uint32_t column;
        int op;
        const char* message;
    } table[] = {
        {counter_col, 1, "Cannot sort, filter or aggregate this field: i"},
        {4242, 1, "Cannot sort, filter or aggregate this field"},
        {credit_col, 6, "LIKE only valid for alpha columns: credit"},
        {credit_col, 7, "CONTAINS only valid for alpha columns: credit"},
    };
    // A refused entry leaves no filter behind, so the cases need no clearing in between. Column
    // 4242 belongs to no item, so its message ends without a name.
    for (const auto& r : table) {
        fe.statuses.clear();
        hand_over({{r.column, r.op, "1", 0}});
        EXPECT_EQ(fe.all_statuses(), std::string(r.message) + "\n");
        EXPECT_TRUE(screen_state_of().column_filters.empty());
    }
}

TEST_F(GridFilters, CustomisationFilterTexts)
{
    fill_accounts(12);
    columns();
    // Each filter of the table in a customisation file of its own group.
    const struct {
        // An operator, a comma and the values; a leading exclamation mark negates, so !>=,3 keeps
        // the ids below 3. Blanks around the operator or a value do not count.
        const char* filter;
        std::vector<int> ids;
    } table[] = {
        {"<=,10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"!=,3", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"! <=,10", {11, 12}},
        {">=,11", {11, 12}},
        {"!>=,3", {1, 2}},
        {"between,5,7", {5, 6, 7}},
        {"in,2,4", {2, 4}},
        {"< , 3", {1, 2}},
    };
    std::string pcs;
    int n = 0;
    for (const auto& r : table)
        pcs += "screen accounts\n{\naccept\n{\nname = id\nfilter = " + std::string(r.filter) + "\n}\n}\n",
            ++n;
    (void)n;
    // The groups are read newest first: take each in turn as the unit's.
    std::ofstream(dir / "prog.pcs") << pcs;
    std::filesystem::permissions(dir / "prog.pcs", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The path is needed only while start_screen() finds the customisation file, and is taken away
    // straight after so that it does not reach later tests.
    platform::set_env("QUOPCSPATH", dir.c_str());
    start_screen();
    platform::unset_env("QUOPCSPATH");
    customisation* c = customisation_of(rs().current);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->groups.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        // With 8 groups, table entry 0 is groups[7] and entry 7 is groups[0]. The customisation
        // keeps ownership; act only borrows the pointer.
        act.custom_group = c->groups[std::size(table) - 1 - i].get();
        screen_state_of().custom_filters.clear();
        apply_custom_filters();
        EXPECT_EQ(filtered_ids(), table[i].ids) << table[i].filter;
    }
    // An operator it does not know is said and the entry passed over.
    customisation bad;
    parse_customisation("screen accounts\n{\naccept\n{\nname = id\nfilter = about,3\n}\n}\n", "x.pcs", bad);
    act.custom_group = bad.groups[0].get();
    screen_state_of().custom_filters.clear();
    fe.statuses.clear();
    apply_custom_filters();
    EXPECT_EQ(fe.all_statuses(), "Invalid PCS filter operation: about,3\n");
    EXPECT_TRUE(screen_state_of().custom_filters.empty());
    // The group belongs to the local customisation above, so the pointer must not outlive this
    // test body.
    act.custom_group = nullptr;
}

// Starts from a fixed time and moves it one second at each pump, so the length of a scan depends
// on the pumps it makes and not on the machine's speed. The base class is set up first and torn
// down last.
class TimedScan : public GridFilters {
protected:
    void SetUp() override
    {
        GridFilters::SetUp();
        platform::set_fixed_time(1700000000);
        fe.on_pump = [] { platform::set_fixed_time(platform::current_time() + 1); };
    }
    void TearDown() override
    {
        // A test may leave a hook that refers to its own local variables, which are gone by now,
        // so it is dropped before the base class tears down.
        fe.on_pump = nullptr;
        platform::set_fixed_time(0);
        GridFilters::TearDown();
    }
};

TEST_F(TimedScan, ALongScanShowsProgressAndItsCancelDropsTheColumnFilters)
{
    fill_accounts(400);
    columns();
    start_screen();
    // No row passes: the scan runs on, a clock second at each pump of 64
    // rows; past 2 seconds the progress window opens, and a Cancel comes
    // at the next pump.
    hand_over({{credit_col, 1, "9999", 0}});
    // Each id is above 0, so this filter hides no row; that it stays shows only in the count of
    // custom filters.
    set_filter_node(0, "id", 3, "0", 0, 0, 0);  // a customisation filter stays
    bool shown = false;
    fe.on_pump = [&] {
        platform::set_fixed_time(platform::current_time() + 1);
        for (const std::string& l : fe.log())
            if (l == "progress 3") shown = true;
        if (shown) set_cancel_requested(true);
    };
    fe.statuses.clear();
    open_select(sel(), 0, 0, 1);
    EXPECT_EQ(fetch_filtered_row(sel(), seld::next), -1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(fe.all_statuses(),
              "NOTE: Ignoring all existing column filters!\nExit the data grid or change views to reactivate filters.\n");
    EXPECT_TRUE(screen_state_of().column_filters.empty());
    EXPECT_EQ(screen_state_of().custom_filters.size(), 1u);
    EXPECT_FALSE(cancel_requested());
    // Until the screen restarts the select no row comes; then every row does.
    EXPECT_EQ(fetch_filtered_row(sel(), seld::next), -1);
    act.flags &= ~filter_flag::dropped;
    EXPECT_EQ(filtered_ids().size(), 400u);
}

TEST_F(TimedScan, AScanThatFindsItsRowSoonerShowsNothingAndTheInterruptKeyCancels)
{
    fill_accounts(400);
    columns();
    start_screen();
    // Rows 1 to 100 fail before row 101 passes. With a pump every 64 rows the clock moves only one
    // second, too little for the progress window.
    hand_over({{id_col, 3, "100", 0}});
    open_select(sel(), 0, 0, 1);
    EXPECT_EQ(fetch_filtered_row(sel(), seld::next), 0);
    EXPECT_EQ(current(id), 101);
    for (const std::string& l : fe.log()) EXPECT_NE(l, "progress 3");
    // The interrupt key during a long scan is its Cancel.
    hand_over({{credit_col, 1, "9999", 0}});
    // This hook does not move the clock, so the recorded signal alone ends the scan, with the same
    // dropped flag as a Cancel.
    fe.on_pump = [] { platform::record_signal(SIGINT); };
    open_select(sel(), 0, 0, 1);
    EXPECT_EQ(fetch_filtered_row(sel(), seld::next), -1);
    EXPECT_TRUE(act.flags & filter_flag::dropped);
    EXPECT_FALSE(platform::signal_recorded());
}

}  // namespace

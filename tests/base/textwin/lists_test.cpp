// The list controllers' bookkeeping, seen through what they ask the painter
// to draw: which entry goes to which place, which entry is current, and
// what the message line says at the ends.
#include <string>
#include <vector>

#include "base/textwin/key_queue.h"
#include "base/textwin/lists.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::textwin_test;

namespace {
// One painter call: mark flag (1 marked, 0 not, -1 the single-column
// painter, which has none), entry, row, column.
struct painted {
    int mark, entry, row, column;
    bool operator==(const painted&) const = default;
};
std::vector<painted> calls;

void paint_row(int entry, int row, win_rec*) { calls.push_back({-1, entry, row, 0}); }
void paint_cell(int mark, int entry, int row, int column, win_rec*) { calls.push_back({mark, entry, row, column}); }

// The entries painted on each row of a single-column list, in order.
std::vector<int> rows_painted()
{
    std::vector<int> out;
    for (const painted& p : calls)
        out.push_back(p.entry);
    return out;
}

std::string message_line() { return messages_state().message_copy; }

class Lists : public textwin_test {
protected:
    void SetUp() override
    {
        textwin_test::SetUp();
        calls.clear();
        window = get_std_window(nullptr);
    }
    win_rec* window = nullptr;
};
}  // namespace

// ------------------------------------------------------ single column --

TEST_F(Lists, ShowAtPlacesTheEntryByRowMode)
{
    set_list_view(window, 2, 6, 20, paint_row);
    const struct {
        int entry, mode;
        int current, row;
        std::vector<int> painted;  // rows 2 to 6 in painting order, then the current again
    } cases[] = {
        {10, 1, 10, 2, {10, 11, 12, 13, 14, 10}},
        {10, 0, 10, 4, {8, 9, 10, 11, 12, 10}},
        {1, 0, 1, 3, {0, 1, 2, 3, 4, 1}},  // centring stops at the first entry
        {10, -1, 10, 6, {10, 9, 8, 7, 6, 10}},
        {25, 1, 19, 2, {19, -1, -1, -1, -1, 19}},  // beyond the count: the last entry
        {-3, 1, 0, 2, {0, 1, 2, 3, 4, 0}},
    };
    for (const auto& c : cases) {
        calls.clear();
        EXPECT_EQ(show_list_at(c.entry, c.mode), c.current) << c.entry << " " << c.mode;
        EXPECT_EQ(get_list_row(), c.row) << c.entry << " " << c.mode;
        EXPECT_EQ(rows_painted(), c.painted) << c.entry << " " << c.mode;
    }

    set_list_view(window, 2, 4, 0, paint_row);
    calls.clear();
    EXPECT_EQ(show_list_at(3, 0), 0);
    EXPECT_EQ(rows_painted(), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(get_list_current(), -1);
}

TEST_F(Lists, PagingPaintsTheEntriesBeyondTheCurrentOne)
{
    set_list_view(window, 2, 6, 12, paint_row);
    show_list_at(0, 1);
    const struct {
        bool down;
        int flag;
        int current, row;
        std::vector<int> painted;
    } steps[] = {
        {true, 0, 5, 6, {1, 2, 3, 4, 5}},
        {true, 0, 10, 6, {6, 7, 8, 9, 10}},
        {true, 0, 11, 2, {11}},  // the entries ran out: the last one is current
        {true, 0, 11, 2, {}},    // on the last entry nothing happens
        {false, 0, 6, 2, {10, 9, 8, 7, 6}},
        {false, 1, 5, 6, {5, 4, 3, 2, 1}},  // with the flag: the one before, on the last row
        {false, 0, 0, 2, {4, 3, 2, 1, 0}},
        {false, 0, 0, 2, {}},  // on the first entry nothing happens
        {true, 1, 1, 2, {1, 2, 3, 4, 5}},  // with the flag: the first painted, on the first row
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        calls.clear();
        const auto& s = steps[i];
        const int current = s.down ? list_page_down(s.flag) : list_page_up(s.flag);
        EXPECT_EQ(current, s.current) << i;
        EXPECT_EQ(get_list_row(), s.row) << i;
        EXPECT_EQ(rows_painted(), s.painted) << i;
    }
    // Paging up from near the start: the entries stand at the bottom and
    // the top entry painted becomes current.
    show_list_at(3, 1);
    calls.clear();
    EXPECT_EQ(list_page_up(0), 0);
    EXPECT_EQ(get_list_row(), 4);
    EXPECT_EQ(rows_painted(), (std::vector<int>{2, 1, 0}));
}

TEST_F(Lists, LineMovesScrollAtTheEdgesAndStopAtTheEnds)
{
    set_list_view(window, 2, 6, 7, paint_row);
    show_list_at(0, 1);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(list_line_down(), i);
    EXPECT_EQ(get_list_row(), 6);
    calls.clear();
    EXPECT_EQ(list_line_down(), 5);  // past the last row: repainted with it on the last row
    EXPECT_EQ(get_list_row(), 6);
    EXPECT_EQ(rows_painted(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list_line_down(), 6);
    calls.clear();
    EXPECT_EQ(list_line_down(), 6);
    EXPECT_EQ(message_line(), "At end");
    EXPECT_TRUE(calls.empty());

    for (int i = 5; i >= 2; --i)
        EXPECT_EQ(list_line_up(), i);
    EXPECT_EQ(get_list_row(), 2);
    calls.clear();
    EXPECT_EQ(list_line_up_quiet(), 1);
    EXPECT_EQ(rows_painted(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list_line_up(), 0);
    clear_message_line();
    EXPECT_EQ(list_line_up(), 0);
    EXPECT_EQ(message_line(), "At start");
}

TEST_F(Lists, DeletingAndAppendingKeepTheCurrentEntryInView)
{
    // A long list: the entry that comes into view on the last row is painted.
    set_list_view(window, 2, 6, 10, paint_row);
    show_list_at(0, 1);
    calls.clear();
    EXPECT_EQ(delete_list_entry(), 0);
    EXPECT_EQ(get_list_count(), 9);
    EXPECT_EQ(calls, (std::vector<painted>{{-1, 4, 6, 0}}));

    // Deleting the last entry moves the current entry up one row.
    set_list_view(window, 2, 6, 3, paint_row);
    show_list_at(2, 1);
    EXPECT_EQ(show_list_at(2, -1), 2);
    EXPECT_EQ(delete_list_entry(), 1);
    EXPECT_EQ(get_list_row(), 5);
    EXPECT_EQ(get_list_count(), 2);
    // The last entry on the first row leaves no current entry.
    show_list_at(1, 1);
    EXPECT_EQ(delete_list_entry(), -1);
    EXPECT_EQ(get_list_count(), 1);

    set_list_view(window, 2, 6, 3, paint_row);
    show_list_at(0, 1);
    EXPECT_EQ(list_append_entry(), 3);
    EXPECT_EQ(get_list_row(), 6);
    EXPECT_EQ(get_list_count(), 4);
}

TEST_F(Lists, AClickMovesTheCurrentEntryToTheClickedRow)
{
    window->row = 1;  // clicks come in screen rows
    set_list_view(window, 2, 6, 3, paint_row);
    show_list_at(0, 1);
    events().clicked_row = 1 + 4;
    EXPECT_EQ(go_list_mouse_row(), 2);
    EXPECT_EQ(get_list_row(), 4);
    events().clicked_row = 1 + 6;  // past the end: the last entry, "At end"
    EXPECT_EQ(go_list_mouse_row(), 2);
    EXPECT_EQ(message_line(), "At end");
    events().clicked_row = 1 + 2;
    EXPECT_EQ(go_list_mouse_row(), 0);
    events().clicked_row = 1 + 7;  // outside the list
    EXPECT_EQ(go_list_mouse_row(), -1);
    EXPECT_EQ(get_list_current(), 0);
}

TEST_F(Lists, SavedStateComesBackAfterANestedList)
{
    set_list_view(window, 2, 6, 12, paint_row);
    show_list_at(4, 0);
    list_view* saved = save_list_view();
    ASSERT_NE(saved, nullptr);
    set_list_view(window, 10, 12, 3, paint_row);
    show_list_at(2, 1);
    restore_list_view(saved);
    EXPECT_EQ(get_list_current(), 4);
    EXPECT_EQ(get_list_count(), 12);
    EXPECT_EQ(get_list_row(), 4);
}

// ------------------------------------------------------- multi column --

TEST_F(Lists, ColumnListPagesAreClampedToTheLastPage)
{
    // 25 entries in pages of 5 rows by 3 columns, columns 12 apart from
    // column 1, rows from 3.
    set_column_list(window, 3, 1, 12, 5, 3, 25, paint_cell);
    EXPECT_EQ(get_column_page_size(), 15);
    calls.clear();
    EXPECT_EQ(show_column_list_page(7, 0), 24);  // past the last page: page 1, its last entry
    EXPECT_EQ(get_column_page(), 1);
    ASSERT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls[0], (painted{0, 15, 3, 1}));
    EXPECT_EQ(calls[5], (painted{0, 20, 3, 13}));
    EXPECT_EQ(calls[10], (painted{0, -1, 3, 25}));
    EXPECT_EQ(calls[15], (painted{1, 24, 7, 13}));  // marked in its cell
    EXPECT_EQ(get_column_row(), 7);
    EXPECT_EQ(get_column_col(), 13);

    EXPECT_EQ(show_column_list_page(-2, 1), 0);
    EXPECT_EQ(show_column_list_page(1, 0), 15);
    EXPECT_EQ(column_list_page_up(0), 0);
    EXPECT_EQ(column_list_page_down(1), 24);

    // A list that fits on one page shows page 0 from its first entry.
    set_column_list(window, 3, 1, 12, 5, 3, 10, paint_cell);
    EXPECT_EQ(show_column_list_page(3, 1), 0);
    set_column_list(window, 3, 1, 12, 5, 3, 0, paint_cell);
    EXPECT_EQ(show_column_list_page(0, 0), -1);
}

TEST_F(Lists, ColumnListMovesDownColumnsAndAcrossPages)
{
    set_column_list(window, 3, 1, 12, 5, 3, 25, paint_cell);
    show_column_list_page(0, 0);
    const struct {
        int (*move)();
        int current, page, row, column;
    } steps[] = {
        {column_list_next, 1, 0, 4, 1},
        {column_list_right, 6, 0, 4, 13},
        {column_list_right, 11, 0, 4, 25},
        {column_list_right, 15, 1, 3, 1},  // from the last column: the next page's first entry
        {column_list_left, 14, 0, 7, 25},  // from the first column: the previous page's last
        {column_list_next, 15, 1, 3, 1},
        {column_list_prev, 14, 0, 7, 25},
        {column_list_prev, 13, 0, 6, 25},
        {column_list_left, 8, 0, 6, 13},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        EXPECT_EQ(s.move(), s.current) << i;
        EXPECT_EQ(get_column_page(), s.page) << i;
        EXPECT_EQ(get_column_row(), s.row) << i;
        EXPECT_EQ(get_column_col(), s.column) << i;
    }
    // No entry a whole column away: nothing.
    show_column_list_at(22);
    EXPECT_EQ(column_list_right(), 22);
    // The ends.
    show_column_list_at(24);
    EXPECT_EQ(column_list_next(), 24);
    EXPECT_EQ(message_line(), "At end");
    show_column_list_at(0);
    EXPECT_EQ(column_list_prev(), 0);
    EXPECT_EQ(message_line(), "At start");
    EXPECT_EQ(show_column_list_at(25), -1);
}

TEST_F(Lists, ColumnListClicksChooseTheClickedCell)
{
    window->row = 2;
    window->column = 4;
    set_column_list(window, 3, 1, 12, 5, 3, 12, paint_cell);
    show_column_list_page(0, 0);
    const struct {
        int row, column;  // in the window
        int result;
    } clicks[] = {
        {4, 14, 6},    // column 1, second row
        {4, 24, 6},    // the last character of that column
        {4, 25, 11},   // the first of the next
        {5, 30, -1},   // a cell past the last entry
        {2, 5, -1},    // above the list
        {3, 37, -1},   // right of the last column
        {3, 1, 0},
    };
    for (const auto& c : clicks) {
        events().clicked_row = 2 + c.row;
        events().clicked_column = 4 + c.column;
        EXPECT_EQ(go_column_mouse_cell(), c.result) << c.row << "," << c.column;
    }
}

TEST_F(Lists, ColumnListOpensAndDeletesInPlace)
{
    set_column_list(window, 0, 0, 10, 2, 2, 3, paint_cell);
    show_column_list_at(1);
    calls.clear();
    EXPECT_EQ(column_list_open_entry(), 1);
    EXPECT_EQ(get_column_count(), 4);
    // The entries from the current one move one cell on; the current cell
    // is left empty and marked.
    EXPECT_EQ(calls, (std::vector<painted>{{0, 1, 0, 10}, {0, 2, 1, 10}, {1, -1, 1, 0}}));

    calls.clear();
    EXPECT_EQ(column_list_delete_entry(), 1);
    EXPECT_EQ(get_column_count(), 3);
    EXPECT_EQ(calls, (std::vector<painted>{{0, 1, 1, 0}, {0, 2, 0, 10}, {0, -1, 1, 10}, {1, 1, 1, 0}}));
    // Deleting the last entry makes the one before it current.
    show_column_list_at(2);
    EXPECT_EQ(column_list_delete_entry(), 1);
    EXPECT_EQ(get_column_row(), 1);
}

// ----------------------------------------------------------- two panes --

namespace {
std::vector<std::string> pane_log;

const char* name_of(pane* p)
{
    pane_list* l = get_pane_list();
    return l && p == &l->master ? "master" : "detail";
}
void log_focus(pane* p, int entering) { pane_log.push_back(std::string("focus ") + name_of(p) + " " + std::to_string(entering)); }
void log_change(pane* p, int after) { pane_log.push_back(std::string("change ") + name_of(p) + " " + std::to_string(after)); }

class Panes : public Lists {
protected:
    void SetUp() override
    {
        Lists::SetUp();
        pane_log.clear();
        list.window = window;
        for (pane* p : {&list.master, &list.detail}) {
            p->first_row = 2;
            p->rows = 3;
            p->width = 10;
            p->painter = paint_cell;
            p->focus = log_focus;
            p->change = log_change;
        }
        list.master.column = 1;
        list.master.count = 5;
        list.detail.column = 20;
        list.detail.count = 1;
        list.detail.current = 0;
        list.detail.current_row = 2;
        start_pane_list(&list, 0);
    }
    void TearDown() override
    {
        set_pane_list(nullptr);
        Lists::TearDown();
    }
    pane_list list;
};
}  // namespace

TEST_F(Panes, PagingTheMasterRunsItsCallbacksAndTheDetailFollows)
{
    EXPECT_EQ(pane_log, (std::vector<std::string>{"change master 1"}));
    EXPECT_EQ(get_pane_current(pane_select::current), 0);
    pane_log.clear();
    calls.clear();
    EXPECT_EQ(pane_page_down(pane_select::master, 1), 3);
    EXPECT_EQ(pane_log, (std::vector<std::string>{"change master 0", "change master 1"}));
    // The master's rows from entry 3, then the detail repainted.
    const std::vector<painted> master_rows = {{0, 3, 2, 1}, {1, 3, 2, 1}, {0, 4, 3, 1}, {0, -1, 4, 1}};
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(std::vector<painted>(calls.begin() + 1, calls.begin() + 4),
              std::vector<painted>(master_rows.begin() + 1, master_rows.end()));
    EXPECT_EQ(calls.back(), (painted{1, 0, 2, 20}));

    // Past the end: the last entry, on the row where it stands.
    EXPECT_EQ(pane_page_down(pane_select::master, 1), 4);
    EXPECT_EQ(get_pane_row(pane_select::master), 3);
    EXPECT_EQ(pane_page_down(pane_select::master, 1), -1);
    EXPECT_EQ(pane_page_up(pane_select::master, 1), 0);
    EXPECT_EQ(get_pane_row(pane_select::master), 2);

    EXPECT_EQ(pane_line_down(pane_select::current), 1);
    EXPECT_EQ(get_pane_row(pane_select::master), 3);
    EXPECT_EQ(pane_line_up(pane_select::current), 0);
    clear_message_line();
    EXPECT_EQ(pane_line_up(pane_select::current), 0);
    EXPECT_EQ(message_line(), "At start");
}

TEST_F(Panes, AClickOnTheOtherPaneMovesTheFocus)
{
    window->row = 1;
    window->column = 2;
    pane_log.clear();
    events().clicked_row = 1 + 2;
    events().clicked_column = 2 + 22;
    EXPECT_EQ(go_pane_mouse_row(), 0);
    EXPECT_EQ(pane_log, (std::vector<std::string>{"focus master 0", "focus detail 1"}));
    EXPECT_EQ(pane_in_detail(), 1);

    // A click below the detail's entries lies in no pane.
    events().clicked_row = 1 + 3;
    EXPECT_EQ(go_pane_mouse_row(), -1);
    // Back in the master, two rows down.
    pane_log.clear();
    events().clicked_row = 1 + 4;
    events().clicked_column = 2 + 5;
    EXPECT_EQ(go_pane_mouse_row(), 2);
    EXPECT_EQ(pane_log,
              (std::vector<std::string>{"focus detail 0", "focus master 1", "change master 0", "change master 1"}));
    EXPECT_EQ(get_pane_row(pane_select::master), 4);
}

TEST_F(Panes, SwitchingAndDeletingInTheDetail)
{
    pane_log.clear();
    EXPECT_EQ(pane_to_master(), 0);  // already there: nothing
    EXPECT_TRUE(pane_log.empty());
    EXPECT_EQ(pane_to_detail(), 0);
    EXPECT_EQ(pane_log, (std::vector<std::string>{"focus master 0", "focus detail 1"}));
    // Deleting the only entry of the detail makes the master current.
    EXPECT_EQ(pane_delete_entry(pane_select::current), 0);
    EXPECT_EQ(pane_in_detail(), 0);
    EXPECT_EQ(get_pane_count(pane_select::detail), 0);
    // With an empty detail the master stays current.
    EXPECT_EQ(pane_to_detail(), 0);
    EXPECT_EQ(pane_in_detail(), 0);

    // Opening in the master: the rows from the current one move down and
    // the current row is left empty and marked.
    calls.clear();
    EXPECT_EQ(pane_open_entry(pane_select::master), 0);
    EXPECT_EQ(get_pane_count(pane_select::master), 6);
    EXPECT_EQ(calls.front(), (painted{0, 0, 3, 1}));
    EXPECT_EQ(calls.back(), (painted{1, -1, 2, 1}));
    reset_pane_list();
    EXPECT_EQ(pane_log.back(), "change master 0");
}

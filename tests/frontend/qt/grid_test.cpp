// The data grid in a window: its columns and cells, the header the user
// reorders, the column commands and dialogs that hand sorts and filters to
// the runtime, the vertical bar that only queues keys, the find bar, the
// progress window and the save-view dialog.
#include "modal_steps.h"
#include "qt_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "base/textwin/grid_handover.h"
#include "frontend/core/object_flags.h"
#include "frontend/core/user_registry.h"
#include "frontend/core/value_lists.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/find_bar.h"
#include "frontend/qt/grid_dialogs.h"
#include "frontend/qt/progress_window.h"

using namespace quo;

namespace {
// Each test builds the same six-column grid through the fixture, acts on it as a user or the
// runtime would, and then checks three places: the grid's own objects, the shared handover that
// carries sorts and filters, and the key queue. Dialogs and message boxes are answered from the
// at_wait hook, which has to be set before the command that opens them. Settings are checked by
// reading back the stored user values. Keys and message texts pile up between steps, so the order
// of the checks within a test matters.
constexpr uint32_t grid_id = 50;
// Command numbers as run_column_command takes them; the sort and filter tests call it directly
// instead of going through a menu.
constexpr int sort_new_ascending = 32802, sort_add_ascending = 32814, column_filter = 32793;

using test::later;
using test::modal_child;
using test::accept_box;

// Columns go by two numbers here: the object id, 51 + i, appears in the handovers, and the start
// column, 2 + 10 * i, appears in the stored settings. Column 2 is thus 53 in a sort handover and
// 22 in SortCols.
class Grid : public test::qt_test {
protected:
    // The handover and the default highlight colours live outside the fixture, so they are reset
    // for each test; entries left by an earlier test would upset checks such as the filter count
    // of 1.
    void SetUp() override
    {
        test::qt_test::SetUp();
        reset_grid_handover();
        reset_default_highlight_colours();
    }
    // Must run before the base class's TearDown, while the window still exists. The test for w
    // covers a test that ended before open() made a window.
    void TearDown() override
    {
        // The views' question on leaving a changed view is not these tests'.
        if (w && screen_of(w))
            screen_of(w)->view_changed = 0;
        test::qt_test::TearDown();
    }
    // Tests call this first, since w, grid, g and columns are unset until then. The scroll setting
    // is written either way, so one test's choice does not carry over to the next, and it is
    // written before start() so that the grid is created with it.
    void open(bool find_bar = false)
    {
        settings_of_workstation().quolan_vscroll = find_bar ? 1 : 0;
        start();
        w = new_window(nullptr, 0, 14, 72, 1, 1);
        w->screen_name = "orders";
        open_window(w, "Orders");
        // The grid is 6 rows high but its columns report 5 data rows, so rows 1 to 5 are valid and
        // row 9 serves the tests as one past the end.
        grid = new_screen_obj(obj_type::data_grid, w, grid_id, 0, 6, 66, 2, 2);
        show_screen_obj(grid, nullptr, 0);
        for (int i = 0; i < 6; ++i) {
            screen_obj* c = new_screen_obj(obj_type::grid_column, w, 51 + i, 0, 1, 10, 2, 2 + 10 * i);
            // Ties the column to its grid by id, set before the column is shown. For i = 3 the
            // column has id 54, starts at 32 and is headed "Col3".
            c->grid_id = grid_id;
            show_screen_obj(c, ("Col" + std::to_string(i)).c_str(), 0);
            columns.push_back(c);
        }
        g = grid_of_control(grid->ctrl);
        ASSERT_NE(g, nullptr);
        settle();
    }
    // The index is the order of creation, not of display: column(0) stays the same column after
    // its header has been dragged elsewhere.
    CGridColumn* column(int i) { return grid_column_of(columns[static_cast<size_t>(i)]->ctrl); }
    // Empties the queue as it reads, by moving the read position up to the write position with
    // wrap-around at the ring's size. A second call therefore returns only keys put since the
    // first, and an ignored action shows as an empty list.
    std::vector<int> queued()
    {
        std::vector<int> out;
        for (key_queue& q = keys(); q.read != q.write; q.read = (q.read + 1) % key_queue::size)
            out.push_back(q.slots[static_cast<size_t>(q.read)]);
        return out;
    }
    // The next message box is answered OK; its text kept.
    void answer_boxes()
    {
        // The hook is called as the wait is announced, so the answer is deferred with later()
        // until the box is up and can be accepted. Other kinds of wait pass through unanswered.
        gui().at_wait = [this](const char* kind) {
            if (std::string(kind) == "message box")
                later([this] {
                    accept_box(boxes);
                });
        };
    }
    // The settings key of the screen "orders", matching the screen_name given in open(); a tail
    // such as "/view1" names one of its saved views.
    std::string key_of(const char* tail = "") { return std::string(screen_settings_key) + "/orders" + tail; }

    win_rec* w = nullptr;
    screen_obj* grid = nullptr;
    std::vector<screen_obj*> columns;
    FieldDataGrid* g = nullptr;
    // Texts in the order the boxes appeared. They accumulate over a test, so a check of the whole
    // list needs a clear() after earlier boxes.
    std::vector<std::string> boxes;
};
}  // namespace

TEST_F(Grid, ColumnsCellsAndRows)
{
    open();
    EXPECT_EQ(g->header->count(), 6);
    EXPECT_EQ(column(0)->row_count, 5);
    EXPECT_EQ(g->columns_in_display_order().front(), column(0));
    // A cell update of row -1 writes the object's current row.
    CGridColumn* c = column(1);
    // This write to row 2 also makes it the current row, which the next call, with row -1, relies
    // on. Rows count from 1 and cells from 0, so row 2 is cells[1].
    gui_change_obj(columns[1], 0, 0, 2, -1, 0x8000 | 0x1F, 0, "two");
    gui_change_obj(columns[1], 0, 0, -1, -1, 0, 0, "TWO");
    EXPECT_EQ(c->cell_text(2), "TWO");
    EXPECT_EQ(c->cells[1].fg, 0);  // a code without bit 0x8000: the row's own colours
    gui_change_obj(columns[1], 0, 0, 4, -1, 0, 0, "four");
    EXPECT_EQ(c->update_grid_column(0, 0, 6, -1, 0, 0, "x"), 0);  // past the rows
    // Shifts rows 2 to 5 up by one: "four" goes from row 4 to row 3, and row 5, with nothing below
    // it in the range, is left empty.
    gui_shift_grid_rows(grid, 2, 5, 1);
    EXPECT_EQ(c->cell_text(3), "four");
    EXPECT_EQ(c->cell_text(5), "");
    gui_clear_grid_rows(grid, 1, 5);
    EXPECT_EQ(c->cell_text(3), "");
    // Row 9 lies past the 5 data rows, so the current row, kept in the object's percent, becomes 0
    // for none.
    g->set_grid_current_row(9);
    EXPECT_EQ(grid->percent, 0);
}

TEST_F(Grid, AHeaderDragStoresTheLayout)
{
    open();
    // Moves the first header section to the third place, giving start columns 12, 22, 2, 32 and so
    // on. That is why the first stored entry is 12 and the third is 2.
    g->header->moveSection(0, 2);
    settle();
    std::string stored;
    ASSERT_TRUE(read_user_value(key_of(), "DataGrid", stored));
    const std::vector<std::pair<int, int>> entries = parse_grid_entries(stored);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].first, 12);
    EXPECT_EQ(entries[2].first, 2);
    // The next load puts the columns back in that order.
    for (CGridColumn* c : g->columns)
        c->settings.order = c->settings.start_column;
    // The orders were just set back to the start columns; rebuilding brings column 0 to the front
    // again, so the load that follows has to move it for the last check to hold.
    g->rebuild_header();
    EXPECT_EQ(g->columns_in_display_order()[0], column(0));
    g->load_grid_settings(key_of(), true);
    EXPECT_EQ(g->columns_in_display_order()[2], column(0));
}

TEST_F(Grid, SortCommandsHandOverTheOrder)
{
    open();
    answer_boxes();
    column(2)->run_column_command(sort_new_ascending);
    // A reference to the live handover, so the later checks see the effect of each further
    // command. The ids are packed from the front and a 0 follows the last one in use.
    const sort_handover& h = grid_handover().sort;
    EXPECT_EQ(h.column_ids[0], 53);
    EXPECT_EQ(h.ascending[0], 1);
    EXPECT_EQ(h.column_ids[1], 0);
    EXPECT_EQ(queued(), (std::vector<int>{key::grid_sort}));
    column(2)->run_column_command(sort_add_ascending);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Column already in sort order"}));
    // Column 2 is already in the sort, so these four bring it to five, the most it takes. Column 4
    // comes last, hence id 55 at index 4; the sixth column is then refused and the list stays at
    // five.
    for (int i : {0, 1, 3, 4})
        column(i)->run_column_command(sort_add_ascending);
    EXPECT_EQ(h.column_ids[4], 55);
    EXPECT_EQ(h.column_ids[5], 0);
    column(5)->run_column_command(sort_add_ascending);
    EXPECT_EQ(boxes.back(), "Too many columns in sort");
    EXPECT_EQ(g->settings.sort.size(), 5u);
    // The sort is stored with the view's settings.
    ASSERT_EQ(g->save_grid_settings(key_of()), 0);
    std::string sort;
    ASSERT_TRUE(read_user_value(key_of(), "SortCols", sort));
    // Pairs of start column and direction, in sort order: 22/1 is column 2 ascending, followed by
    // columns 0, 1, 3 and 4.
    EXPECT_EQ(sort, "22/1 2/1 12/1 32/1 42/1 ");
}

TEST_F(Grid, TheFilterDialogChecksItsValues)
{
    open();
    // The hook runs twice: first for the dialog, where BETWEEN gets a single value and OK is
    // refused, then for the resulting message box. The correction is deferred once more so that it
    // runs after the box has closed and the dialog, still open, is the active one again.
    gui().at_wait = [this](const char* kind) {
        const std::string k = kind;
        if (k == "column filter")
            later([] {
                modal_child<QComboBox>("Comparison")->setCurrentIndex(9);  // BETWEEN
                modal_child<QLineEdit>("Values")->setText(QStringLiteral("5"));
                modal_child<QPushButton>("OK")->click();
            });
        else if (k == "message box")
            later([this] {
                accept_box(boxes);
                later([] {
                    QLineEdit* values = modal_child<QLineEdit>("Values");
                    EXPECT_EQ(values->maxLength(), 79);
                    values->setText(QStringLiteral("5,9"));
                    modal_child<QPushButton>("OK")->click();
                });
            });
    };
    column(1)->run_column_command(column_filter);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Incorrect number of values for the comparision!\n\nSeparate values with commas.\n"
                        "Place quotes around text containing spaces or commas.");
    // The operator code handed over is 5, whereas the combo box index chosen was 9: list position
    // and code are different numbers.
    EXPECT_EQ(column(1)->settings.filter_op, 5);
    const filter_handover& f = grid_handover().filters;
    ASSERT_EQ(f.count(), 1);
    // The template argument gives the width of the field read from the entry, so it must match the
    // field: 32 bits for the column id, 16 for the operator.
    EXPECT_EQ(filter_handover::field<int32_t>(f.entry(0), filter_handover::column_id), 52);
    EXPECT_EQ(filter_handover::field<int16_t>(f.entry(0), filter_handover::op), 5);
    EXPECT_EQ(f.text, "5,9");
    EXPECT_EQ(queued(), (std::vector<int>{key::grid_filter}));
    EXPECT_EQ(screen_of(w)->view_changed, 1u);
}

TEST_F(Grid, TheVerticalBarOnlyQueuesKeysAndTheWheelPutsAtMostFour)
{
    open();
    // The bar puts keys only in a window wait, and the test runs no real wait, so the mode and the
    // focus window are set by hand.
    keys().input_mode = input_mode::window_wait;
    quo::screen().focus = w;
    g->on_vscroll_action(QAbstractSlider::SliderSingleStepAdd);
    g->on_vscroll_action(QAbstractSlider::SliderToMinimum);  // dropped: a key waits
    EXPECT_EQ(queued(), (std::vector<int>{key::down}));
    g->on_vscroll_action(QAbstractSlider::SliderToMinimum);
    // A delta of -600 is five notches at the usual 120 each, but only four downs are put. Unlike
    // the bar's actions, the wheel is not dropped because a key already waits: go_start is still
    // ahead of them.
    g->on_wheel(-600);
    EXPECT_EQ(queued(), (std::vector<int>{key::go_start, key::down, key::down, key::down, key::down}));
    // In paging mode the runtime gets -29 with the direction and the grid.
    w->flags |= wf::runtime_pages;
    g->on_vscroll_action(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(queued(), (std::vector<int>{key::wheel_paging}));
    EXPECT_EQ(events().scroll_direction, 3);
    EXPECT_EQ(events().clicked_control, grid_id);
    // The thumb at the very top while the bar is near the top puts nothing.
    g->set_grid_scroll_pos(2);
    g->on_vscroll_thumb(1);
    EXPECT_TRUE(queued().empty());
    // While a field is edited nothing moves.
    keys().input_mode = input_mode::field_edit;
    g->on_vscroll_action(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_TRUE(queued().empty());
    // The input mode is not part of the fixture, so it is put back by hand.
    keys().input_mode = 0;
}

TEST_F(Grid, TheFindBarTakesTheBarsPlace)
{
    open(true);
    ASSERT_NE(g->find_bar, nullptr);
    EXPECT_EQ(g->vbar, nullptr);
    CFindBar* bar = g->find_bar;
    EXPECT_NE(bar->button(CFindBar::next_item), nullptr);
    g->set_grid_scroll_pos(1);
    // The check is made only when the bar has this button, as a low bar leaves some out. At
    // position 1 there is nothing further up to go to, so the button is inactive.
    if (CFindButton* start = bar->button(CFindBar::go_start)) {
        EXPECT_FALSE(start->active);
    }
    keys().input_mode = input_mode::window_wait;
    quo::screen().focus = quo::screen().active = w;
    bar->on_click(bar->button(CFindBar::next_item));
    EXPECT_EQ(queued(), (std::vector<int>{key::down}));
    keys().input_mode = input_mode::field_edit;
    bar->on_click(bar->button(CFindBar::next_item));
    EXPECT_TRUE(queued().empty());
    keys().input_mode = 0;
    // A low bar shows only the item buttons; one of width 0 no find button.
    CFindBar low(nullptr);
    // Width 0 and a height of three scroll bar widths: too little for the page buttons, while the
    // item buttons remain.
    low.create(grid, 0, 0, 0, 3 * sys_metrics().cx_vscroll);
    EXPECT_EQ(low.button(CFindBar::find), nullptr);
    EXPECT_EQ(low.button(CFindBar::previous_page), nullptr);
    EXPECT_NE(low.button(CFindBar::previous_item), nullptr);
}

TEST_F(Grid, ALoadAtTheScreensStartPutsNoKeys)
{
    open();
    // The suffix 12 is the start column of column 1, so these values must come back under id 52.
    // They are written after open(), so the explicit loads below are what picks them up.
    write_user_value(key_of(), "FilterOp_12", "1");
    write_user_value(key_of(), "FilterValues_12", "x");
    write_user_value(key_of(), "SortCols", "12/0 ");
    g->load_grid_settings(key_of(), true);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(grid_handover().sort.column_ids[0], 52);
    EXPECT_EQ(grid_handover().filters.count(), 1);
    // With false as second argument the same load also queues its keys, the filter before the
    // sort; with true it only filled the handover.
    g->load_grid_settings(key_of(), false);
    EXPECT_EQ(queued(), (std::vector<int>{key::grid_filter, key::grid_sort}));
}

TEST_F(Grid, ProgressCancelAndTheNinthView)
{
    open();
    ASSERT_TRUE(show_progress_window(1));
    CProgressWnd* p = progress_window();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Sorting..."));
    show_progress_window(3);
    EXPECT_EQ(progress_window()->windowTitle(), QStringLiteral("Sorting..."));  // the first caption stays
    screen_code().progress_cancel = false;
    // Cancel raises the flag and hides the window but does not destroy it, so p can still be
    // asked; after close_progress_window() it must not be used.
    p->cancel->click();
    EXPECT_TRUE(screen_code().progress_cancel);
    EXPECT_FALSE(p->isVisible());
    close_progress_window();
    EXPECT_EQ(progress_window(), nullptr);

    // Fills all eight view places, so the save that follows finds none free for "ninth" and
    // reports it instead of storing.
    for (int i = 1; i <= 8; ++i)
        write_user_value(key_of(("/view" + std::to_string(i)).c_str()), "SortCols", "");
    gui().at_wait = [this](const char* kind) {
        const std::string k = kind;
        if (k == "save view")
            later([] {
                modal_child<QLineEdit>("ViewName")->setText(QStringLiteral("ninth"));
                modal_child<QPushButton>("OK")->click();
            });
        else if (k == "message box")
            later([this] { accept_box(boxes); });
    };
    screen_of(w)->save_view_as();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot save new view.\nToo many views defined."}));
    // A name with a slash is refused by the dialog itself.
    boxes.clear();
    gui().at_wait = [this](const char* kind) {
        const std::string k = kind;
        if (k == "save view")
            later([] {
                modal_child<QLineEdit>("ViewName")->setText(QStringLiteral("a/b"));
                modal_child<QPushButton>("OK")->click();
            });
        else if (k == "message box")
            later([this] {
                accept_box(boxes);
                // The refused name leaves the dialog open, so it has to be closed, in a later step
                // once the box is gone; otherwise run_save_view_dialog would not return. Closing
                // it counts as not saved, hence false.
                later([] { QApplication::activeModalWidget()->close(); });
            });
    };
    std::string name;
    EXPECT_FALSE(run_save_view_dialog(name));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Invalid view name"}));
}

TEST_F(Grid, HighlightRulesMoveUpShareMatchCaseAndAreHandedOver)
{
    open();
    constexpr int column_highlight = 32800, column_aggregates = 32807;
    gui().at_wait = [](const char* kind) {
        if (std::string(kind) != "highlighting")
            return;
        // Each rule's controls are enabled only once the rule before it has a value. Choosing a
        // comparison for rule 2 is not enough to open rule 3; typing "b" is.
        later([] {
            auto* c1 = modal_child<QComboBox>("Comparison1");
            auto* c2 = modal_child<QComboBox>("Comparison2");
            auto* c3 = modal_child<QComboBox>("Comparison3");
            auto* v1 = modal_child<QLineEdit>("Values1");
            auto* v2 = modal_child<QLineEdit>("Values2");
            EXPECT_EQ(c1->currentData().toInt(), 1);  // EQUAL TO for a first rule of none
            EXPECT_FALSE(c2->isEnabled());
            v1->setText(QStringLiteral("10"));
            EXPECT_TRUE(c2->isEnabled());
            c2->setCurrentIndex(comparison_index(17));  // NOT EQUAL TO
            EXPECT_FALSE(c3->isEnabled());              // rule 2 has no value yet
            v2->setText(QStringLiteral("b"));
            EXPECT_TRUE(c3->isEnabled());
            EXPECT_TRUE(modal_child<QWidget>("TextColour2")->isEnabled());
            v1->clear();  // rule 1 emptied: rule 2 takes its place
            modal_child<QCheckBox>("MatchCase")->setChecked(false);
            modal_child<QPushButton>("OK")->click();
        });
    };
    column(3)->run_column_command(column_highlight);
    const grid_column_settings& s = column(3)->settings;
    // Turning off MatchCase adds 0x20 to the operator, so NOT EQUAL TO, 17, is kept as 49. The old
    // second rule now stands at index 0 and the slot it left has operator 0.
    EXPECT_EQ(s.rule[0].op, 17 | 0x20);
    EXPECT_EQ(s.rule[0].values, "b");
    EXPECT_EQ(s.rule[1].op, 0);
    EXPECT_EQ(s.rule[1].bg, 0xFFFFFFu);
    // The column's filter entry, then its rule, are handed over with -35.
    const filter_handover& f = grid_handover().filters;
    ASSERT_EQ(f.count(), 2);
    EXPECT_EQ(filter_handover::field<int16_t>(f.entry(0), filter_handover::kind), 0);
    EXPECT_EQ(filter_handover::field<int16_t>(f.entry(1), filter_handover::kind), 1);
    EXPECT_EQ(filter_handover::field<int32_t>(f.entry(1), filter_handover::column_id), 54);
    EXPECT_EQ(filter_handover::field<int16_t>(f.entry(1), filter_handover::op), 17 | 0x20);
    EXPECT_EQ(filter_handover::field<uint32_t>(f.entry(1), filter_handover::background_colour), 0xFFFFFFu);
    // All entries share one text; each finds its values by offset and length, so the rule's "b" is
    // cut out of it here.
    EXPECT_EQ(f.text.substr(static_cast<size_t>(filter_handover::field<int16_t>(f.entry(1), filter_handover::text_offset)),
                            static_cast<size_t>(filter_handover::field<int16_t>(f.entry(1), filter_handover::text_length))),
              "b");
    EXPECT_EQ(queued(), (std::vector<int>{key::grid_filter}));
    // The rules are stored with the view's settings and come back at a load.
    ASSERT_EQ(g->save_grid_settings(key_of()), 0);
    std::string stored;
    // The name holds the start column, 32 for column 3, and the rule's index after the move up, 0.
    ASSERT_TRUE(read_user_value(key_of(), "HiliteVal_32_0", stored));
    EXPECT_EQ(stored, "b");

    column(4)->run_column_command(column_aggregates);
    EXPECT_EQ(grid_handover().aggregate_column, 55);
    EXPECT_EQ(queued(), (std::vector<int>{key::aggregates}));
}

TEST_F(Grid, ACellIsEditedInPlaceAndKeepsTheText)
{
    open();
    gui_change_obj(columns[1], 0, 0, 2, -1, 0, 0, "old");
    screen_obj* edited = nullptr;
    // No later() is needed here: the field already exists when its wait is announced, so the keys
    // can be sent straight from the hook. Selecting all first makes "new" replace "old" rather
    // than add to it.
    gui().at_wait = [&edited](const char* kind) {
        if (std::string(kind) != "field")
            return;
        CEditField* f = edited_field();
        ASSERT_NE(f, nullptr);
        edited = f->object;
        QLineEdit* line = f->line();
        EXPECT_EQ(line->text(), QStringLiteral("old"));
        line->selectAll();
        QTest::keyClicks(line, "new");
        QTest::keyClick(line, Qt::Key_Return);
    };
    char buffer[32] = "old";
    EXPECT_EQ(gui_accept_grid_cell(columns[1], 2, buffer, 20, 0), 3);
    // The new text arrives both in the caller's buffer and in the cell, without a separate
    // gui_change_obj.
    EXPECT_STREQ(buffer, "new");
    EXPECT_EQ(column(1)->cell_text(2), "new");
    EXPECT_EQ(column(1)->edit_object, nullptr);  // the field lives for the entry
    // Only shows that the hook met a field object; the pointer must not be followed, since the
    // field is gone once the entry ends.
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(gui_accept_grid_cell(columns[1], 9, buffer, 20, 0), key::home);  // past the rows
}

TEST_F(Grid, TheFilterDialogsRowHandlingMarksRowsInsteadOfDiscardingThem)
{
    open();
    gui().at_wait = [](const char* kind) {
        if (std::string(kind) != "column filter")
            return;
        later([] {
            modal_child<QLineEdit>("Values")->setText(QStringLiteral("5"));  // EQUAL TO, preset
            modal_child<QRadioButton>("Handling1")->click();                  // mark the rows that pass
            EXPECT_TRUE(modal_child<QWidget>("TextColour")->isEnabled());
            modal_child<QPushButton>("OK")->click();
        });
    };
    column(0)->run_column_command(column_filter);
    EXPECT_EQ(grid_handover().highlight_mode, 1);
    // Five marks for five data rows: in this mode the filter command keeps a mark for each row,
    // and the mode itself is stored as "passed".
    EXPECT_EQ(g->row_marks.size(), 5u);  // one mark per data row
    EXPECT_EQ(queued(), (std::vector<int>{key::grid_filter}));
    ASSERT_EQ(g->save_grid_settings(key_of()), 0);
    std::string stored;
    ASSERT_TRUE(read_user_value(key_of(), "FilterHighlight", stored));
    EXPECT_EQ(stored, "passed");
}

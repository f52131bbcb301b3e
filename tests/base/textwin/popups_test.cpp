// Pop-up windows through the scripted front end: messages, questions
// answered by key, letter and click, and the dialogs of field groups,
// paged lists and menus. Every pop-up is gone when its call returns.
#include "base/textwin/popups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::scripted_test;

namespace {
// What a pop-up looked like while it waited: the newest window's size and
// lines.
struct seen_popup {
    int lines = 0, width = 0, row = 0, column = 0;
    std::vector<std::string> picture;
    std::string line(int r) const
    {
        if (r < 0 || r >= static_cast<int>(picture.size()))
            return "";
        std::string l = picture[r];
        l.erase(l.find_last_not_of(' ') + 1);
        return l;
    }
};

win_rec* newest_window()
{
    win_rec* w = screen().root;
    while (w && w->newest_child)
        w = w->newest_child;
    return w;
}

class Popups : public scripted_test {
protected:
    void SetUp() override
    {
        scripted_test::SetUp();
        main_window = get_std_window("main");
    }
    // Records the pop-up as it stands at this point of the script.
    scripted_front_end& look(seen_popup& into)
    {
        return fe.run([this, &into] {
            win_rec* w = newest_window();
            into.lines = w->lines;
            into.width = w->width;
            into.row = w->row;
            into.column = w->column;
            into.picture = fe.window_picture(w);
        });
    }
    int opened(const std::string& title) const
    {
        return static_cast<int>(std::count(fe.log().begin(), fe.log().end(), "open " + title));
    }
    bool only_main_left() const { return screen().root->newest_child == main_window && !main_window->newest_child; }
    win_rec* main_window = nullptr;
};
}  // namespace

TEST_F(Popups, AMessageShowsItsLinesOverAnOkButton)
{
    seen_popup p;
    look(p).key(key::enter);
    EXPECT_EQ(popup_message("Note", "Saved.\nThree records written"), 0);
    EXPECT_EQ(p.lines, 5);
    EXPECT_EQ(p.width, 23);  // the longest line and two columns
    EXPECT_EQ(p.row, (24 - 5) / 2);
    EXPECT_EQ(p.column, (80 - 23) / 2);
    EXPECT_EQ(p.line(1), " Saved.");
    EXPECT_EQ(p.line(2), " Three records written");
    EXPECT_EQ(p.line(4), "       OK");
    EXPECT_EQ(fe.beeps, 1);
    EXPECT_EQ(fe.log().back(), "close Note");
    EXPECT_TRUE(only_main_left());

    // Esc also closes it; PAGEDOWN does not.
    fe.key(key::page_down).key(key::home);
    EXPECT_EQ(popup_message("Note", "x"), -1);
    EXPECT_TRUE(fe.script_done());
}

// The tools' message box takes the title message the tool named, the
// product title before it names one.
TEST_F(Popups, AToolsMessageBoxIsTitledWithItsOwnMessage)
{
    fe.key(key::enter).key(key::enter);
    show_message_box("Enter 0, 1, 2 or 3 only");
    EXPECT_EQ(opened("QUOLAN-Vy"), 1);
    messages_state().message_box_title = MSG_OK;
    show_message_box("Aborted!!");
    EXPECT_EQ(opened("OK"), 1);
    EXPECT_TRUE(fe.script_done());
    messages_state().message_box_title = 0;
}

// A pop-up's place is kept in the focus window, which need not stand at
// the screen's corner: it is still centred on the screen, or held at the
// window's corner when the centre lies above it; the corner question stays
// in the screen's corner.
TEST_F(Popups, APopUpOverAPlacedWindowStaysOnTheScreen)
{
    struct {
        int row, column;           // the focus window's place on the screen
        int popup_row, popup_column;  // the message's place on the screen
    } cases[] = {{0, 0, 9, 28}, {6, 4, 9, 28}, {14, 40, 14, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        win_rec* focus = new_window(main_window, 0, 8, 36, c.row, c.column);
        open_window(focus, "placed");
        gui_activate_window(focus, 1);
        seen_popup p;
        double row = -1, column = -1;
        fe.run([&] { screen_place(newest_window(), row, column); }).key(key::enter);
        popup_message("Note", "Saved.\nThree records written");
        EXPECT_EQ(row, c.popup_row);
        EXPECT_EQ(column, c.popup_column);

        fe.run([&] { screen_place(newest_window(), row, column); }).key(key::home);
        ask_yes_no_cancel("Save", 0, "Save the changes?", 1, 1);
        EXPECT_EQ(row, 24 - 6);
        EXPECT_EQ(column, 80 - 36);
        free_window(focus);
    }
}

TEST_F(Popups, AMessageKeepsFourLinesCutAtTheFirstBlankAfterNinety)
{
    seen_popup p;
    look(p).key(key::enter);
    popup_message("Note", "L1\nL2\nL3\nL4\nL5\nL6");
    EXPECT_EQ(p.lines, 7);
    EXPECT_EQ(p.line(4), " L4");
    EXPECT_EQ(p.line(5), "");

    // 88 letters, a blank, a word that passes 90, a blank: the cut.
    const std::string text = std::string(88, 'a') + " bbbb cccc";
    look(p).key(key::enter);
    popup_message("Note", text.c_str());
    EXPECT_EQ(p.lines, 5);
    EXPECT_EQ(p.width, 80);  // at most 78 and the margin
    EXPECT_EQ(p.line(1), " " + std::string(79, 'a'));  // across the width less 1
    EXPECT_EQ(p.line(2), " cccc");
}

TEST_F(Popups, YesOrNoIsAnsweredByKeyLetterOrClick)
{
    const struct {
        const char* name;
        int default_button;
        std::vector<int> keys;
        int result;
    } cases[] = {
        {"default No", 1, {key::enter}, 1},
        {"right", 0, {key::right, key::enter}, 1},
        {"letter", 1, {'y'}, 0},
        {"escape", 0, {key::home}, -1},
        {"page down stays", 0, {key::page_down, key::page_up, key::enter}, 0},
    };
    for (const auto& c : cases) {
        for (int k : c.keys)
            fe.key(k);
        EXPECT_EQ(ask_yes_no("Stock", c.default_button, "Delete the record?"), c.result) << c.name;
        EXPECT_TRUE(fe.script_done()) << c.name;
        EXPECT_TRUE(only_main_left()) << c.name;
    }
    seen_popup p;
    look(p).click(2);  // the No button
    EXPECT_EQ(ask_yes_no("Stock", 0, "Delete the record?"), 1);
    EXPECT_EQ(p.lines, 4);
    EXPECT_EQ(p.width, 20);
    EXPECT_EQ(p.line(1), " Delete the record?");
    EXPECT_EQ(p.line(3), " Yes      No");  // centred, eight columns each

    fe.key('c');
    EXPECT_EQ(ask_retry_cancel("Printer", 0, "The printer is not ready"), 1);
    fe.key(key::enter);
    EXPECT_EQ(ask_retry_cancel("Printer", 0, "The printer is not ready"), 0);
}

TEST_F(Popups, YesNoCancelWithoutCancelCannotBeEscaped)
{
    fe.key(key::home).key('y');
    EXPECT_EQ(ask_yes_no_cancel("Save", 0, "Save the changes?", 0, 0), 1);
    EXPECT_EQ(opened("Save"), 2);  // asked again after Esc
    fe.key('n');
    EXPECT_EQ(ask_yes_no_cancel("Save", 0, "Save the changes?", 0, 0), 0);

    // With Cancel: Esc and the Cancel button both give -1, asked once.
    fe.clear_log();
    seen_popup p;
    look(p).key(key::home);
    EXPECT_EQ(ask_yes_no_cancel("Save", 0, "Save the changes?", 1, 1), -1);
    EXPECT_EQ(opened("Save"), 1);
    EXPECT_EQ(p.lines, 6);
    EXPECT_EQ(p.width, 36);  // the note's length and two
    EXPECT_EQ(p.line(3), " (CANCEL returns to the last field)");
    EXPECT_NE(p.line(5).find("Cancel"), std::string::npos);
    // In the screen's bottom right corner.
    EXPECT_EQ(p.row, 24 - 6);
    EXPECT_EQ(p.column, 80 - 36);
    fe.key(key::right).key(key::right).key(key::enter);
    EXPECT_EQ(ask_yes_no_cancel("Save", 0, "Save the changes?", 1, 0), -1);
    EXPECT_EQ(yes_no_cancel_result(7), 7);
}

namespace {
std::vector<int> buttons_seen;
win_rec* callback_window = nullptr;
// Button 0 ends the pop-up with 10; the other buttons and keys go on.
int first_ends(win_rec* w, int button)
{
    buttons_seen.push_back(button);
    callback_window = w;
    return button == 0 ? 10 : -2;
}
}  // namespace

TEST_F(Popups, ButtonsRunThroughTheCallbackUntilItEnds)
{
    buttons_seen.clear();
    menu_button b[3];
    b[0].label = MSG_OK;
    b[1].label = MSG_RETRY;
    b[2].label = MSG_CANCEL;
    for (menu_button& e : b)
        e.row = 3;
    popup_text_item items[1];
    items[0].row = 1;
    items[0].column = 2;
    items[0].message = MSG_PRESS_OK_TO_CONTINUE;
    seen_popup p;
    look(p).key('r').key(key::page_down).key(key::left).key(key::left).key(key::enter);
    EXPECT_EQ(popup_buttons(5, 30, 2, 3, "Choose", items, 1, b, 3, 0, first_ends, 2), 10);
    EXPECT_EQ(buttons_seen, (std::vector<int>{1, key::page_down, 0}));
    EXPECT_EQ(p.row, 2);
    EXPECT_EQ(p.column, 3);
    EXPECT_EQ(p.line(1), "  Press OK to continue");
    // Widths from the labels: 2 + 5 + 6 and two blanks, centred in 30.
    EXPECT_EQ(p.line(3), "       OK Retry Cancel");
    EXPECT_EQ(b[1].column, 10);
    EXPECT_STREQ(items[0].text, "Press OK to continue");
    EXPECT_EQ(items[0].length, 20);
    EXPECT_TRUE(only_main_left());
}

TEST_F(Popups, QuestionsOfABatchRunGetNoAnswer)
{
    messages_state().batch_mode = true;
    messages_state().quiet_mode = true;  // nothing on standard output
    fe.key('y');
    EXPECT_EQ(ask_yes_no("Stock", 0, "Go on?"), -1);
    EXPECT_EQ(ask_yes_no_cancel("Stock", 0, "Go on?", 1, 0), -1);
    EXPECT_FALSE(fe.script_done());
    fe.clear_script();
    messages_state().batch_mode = false;
    messages_state().quiet_mode = false;
}

// ------------------------------------------------------------- dialogs --

namespace {
char first_name[9];
char last_name[9];
int mandatory_last(char* text) { return *text ? 0 : 1; }
}  // namespace

TEST_F(Popups, AFieldGroupDialogEntersTheFieldsThenTheButtons)
{
    std::strcpy(first_name, "");
    std::strcpy(last_name, "");
    group_field f[2];
    f[0].row = 1;
    f[0].column = 2;
    f[0].text = first_name;
    f[0].buffer_size = sizeof first_name;
    f[1].row = 2;
    f[1].column = 2;
    f[1].text = last_name;
    f[1].buffer_size = sizeof last_name;
    f[1].check = mandatory_last;
    menu_button b[2];
    b[0].label = MSG_OK;
    b[1].label = MSG_CORRECT;
    b[0].row = b[1].row = 4;

    // Button mode: the fields first, then the buttons; OK ends it.
    seen_popup p;
    fe.type("Ada").key(key::enter).type("Lovelace").key(key::enter);
    look(p).key(key::enter);
    EXPECT_EQ(popup_fields(6, 24, -1, -1, "Person", nullptr, 0, f, 2, b, 2, 8, run_field_group_once, 1), 0);
    EXPECT_STREQ(first_name, "Ada");
    EXPECT_STREQ(last_name, "Lovelace");
    EXPECT_EQ(p.line(1), "  Ada_____");
    EXPECT_EQ(p.line(2), "  Lovelace");
    EXPECT_EQ(p.line(4), "   OK       Correct");

    // Only shown: the Correct button enters the fields once.
    fe.key('c').type("Bo").key(key::enter).key(key::enter);
    EXPECT_EQ(popup_fields(6, 24, -1, -1, "Person", nullptr, 0, f, 2, b, 2, 8, run_field_group_once, 0), 0);
    EXPECT_STREQ(first_name, "Bo");

    // PAGEDOWN in a field finishes the dialog at once; mode -1 returns
    // what the entry gave.
    fe.key(key::page_down);
    EXPECT_EQ(popup_fields(6, 24, -1, -1, "Person", nullptr, 0, f, 2, b, 2, 8, run_field_group_once, 1),
              key::page_down);
    fe.key(key::enter).key(key::enter);
    EXPECT_EQ(popup_fields(6, 24, -1, -1, "Person", nullptr, 0, f, 2, b, 2, 8, run_field_group_once, -1), 0);
    EXPECT_TRUE(fe.script_done());
    EXPECT_TRUE(only_main_left());
}

namespace {
// A list of 30 items painted as "Item nn"; a row without an entry blank.
void paint_item(int entry, int row, win_rec* w)
{
    char text[16] = "";
    if (entry >= 0)
        std::snprintf(text, sizeof text, "Item %02d", entry);
    print_at_width(w, 0, row, 1, text, 10, 0, 0, 0);
}
int picked = -1;
// The list's keys move it; Select picks the current entry and ends.
int list_keys(win_rec*, int button)
{
    switch (button) {
    case key::down:
        list_line_down();
        return -2;
    case key::up:
        list_line_up();
        return -2;
    case key::page_down:
        list_page_down(0);
        return -2;
    case key::page_up:
        list_page_up(0);
        return -2;
    case 0:
        picked = get_list_current();
        return 0;
    default:
        return button;
    }
}
}  // namespace

TEST_F(Popups, AListDialogIsPagedThroughItsButtonRow)
{
    // An outer list whose state the dialog keeps.
    set_list_view(main_window, 2, 5, 4, paint_item);
    show_list_at(2, 1);
    picked = -1;
    menu_button b[2];
    b[0].label = MSG_SELECT;
    b[1].label = MSG_CANCEL;
    b[0].row = b[1].row = 8;
    b[0].column = 2;
    b[1].column = 11;
    seen_popup first, paged, scrolled;
    look(first).key(key::page_down).key(key::page_down);
    look(paged).key(key::down);
    look(scrolled).key(key::enter);
    EXPECT_EQ(popup_list(10, 20, -1, -1, "Items", nullptr, 0, b, 2, 8, 1, 6, 30, 0, 1, paint_item, list_keys, 1), 0);
    EXPECT_EQ(picked, 13);
    EXPECT_EQ(first.line(1), " Item 00");
    EXPECT_EQ(first.line(6), " Item 05");
    EXPECT_EQ(first.line(8), "  Select   Cancel");
    EXPECT_EQ(paged.line(1), " Item 07");
    EXPECT_EQ(paged.line(6), " Item 12");
    EXPECT_EQ(scrolled.line(1), " Item 08");
    EXPECT_EQ(scrolled.line(6), " Item 13");
    EXPECT_EQ(fe.marked_row, 6);  // the front end marks the current row
    // The outer list is as it was.
    EXPECT_EQ(get_list_current(), 2);
    EXPECT_EQ(get_list_count(), 4);
    EXPECT_TRUE(only_main_left());

    // Esc ends it whatever the callback.
    fe.key(key::home);
    EXPECT_EQ(popup_list(10, 20, -1, -1, "Items", nullptr, 0, b, 2, 8, 1, 6, 30, 29, -1, paint_item, list_keys, 0),
              -1);
}

namespace {
void paint_cell(int mark, int entry, int row, int column, win_rec* w)
{
    char text[16] = "";
    if (entry >= 0)
        std::snprintf(text, sizeof text, "%c%02d", mark ? '>' : ' ', entry);
    print_at_width(w, 0, row, column, text, 4, 0, 0, 0);
}
// Keys move the cells; ENTER (-3) and a chosen button end the dialog.
int cell_keys(win_rec*, int button)
{
    switch (button) {
    case key::right:
        column_list_right();
        return -2;
    case key::down:
        column_list_next();
        return -2;
    case key::page_down:
        column_list_page_down(0);
        return -2;
    case key::end:
        picked = get_column_current();
        return key::end;
    default:
        return button;
    }
}
}  // namespace

TEST_F(Popups, AColumnListDialogHandsItsKeysToTheList)
{
    picked = -1;
    menu_button b[1];
    b[0].label = MSG_CANCEL;
    b[0].row = 7;
    b[0].column = 1;
    seen_popup p;
    fe.key(key::right).key(key::down);
    look(p).key(key::page_down).key(key::enter);
    EXPECT_EQ(popup_column_list(9, 20, 1, 1, "Codes", nullptr, 0, b, 1, 8, 1, 1, 5, 5, 3, 25, 0, 0, paint_cell,
                                cell_keys, 1),
              key::end);
    EXPECT_EQ(picked, 15);
    EXPECT_EQ(p.line(1), "  00   05   10");
    EXPECT_EQ(p.line(2), "  01  >06   11");
    EXPECT_EQ(p.line(5), "  04   09   14");
    EXPECT_EQ(p.line(7), " Cancel");
}

namespace {
win_rec* menu_callback_window = nullptr;
bool popup_gone_at_callback = false;
// The pop-up is a child of the focus window: gone when that has no child.
int after_menu(win_rec* w, int index)
{
    menu_callback_window = w;
    popup_gone_at_callback = w && !w->newest_child;
    return 100 + index;
}
}  // namespace

TEST_F(Popups, AMenuDialogHandsTheChoiceToItsCallbackAfterClosing)
{
    gui_activate_window(main_window, 0);
    menu_button m[3];
    const char* labels[] = {"&Open", "&Save", "E&xit"};
    for (int i = 0; i < 3; ++i) {
        m[i].row = static_cast<int16_t>(i + 1);
        m[i].column = 2;
        m[i].label_text = labels[i];
    }
    seen_popup p;
    look(p).key(key::page_up).key('x');  // PAGEUP stays in the menu
    EXPECT_EQ(popup_menu(5, 12, -1, -1, "File", nullptr, 0, m, 3, 0, after_menu, 0), 102);
    EXPECT_EQ(menu_callback_window, main_window);
    EXPECT_TRUE(popup_gone_at_callback);
    EXPECT_EQ(p.line(1), "  Open");
    EXPECT_EQ(p.line(3), "  Exit");

    fe.key(key::home);
    EXPECT_EQ(popup_menu(5, 12, -1, -1, "File", nullptr, 0, m, 3, 0, after_menu, 0), -1);
    EXPECT_TRUE(only_main_left());
}

namespace {
std::vector<std::string> pane_events;
void paint_pane_row(int mark, int entry, int row, int column, win_rec* w)
{
    char text[16] = "";
    if (entry >= 0)
        std::snprintf(text, sizeof text, "%c%d", mark ? '*' : ' ', entry);
    print_at_width(w, 0, row, column, text, 4, 0, 0, 0);
}
void note_change(pane*, int after)
{
    pane_events.push_back("change " + std::to_string(after));
    if (after)
        repaint_panes();
}
int pane_keys(win_rec*, int button)
{
    switch (button) {
    case key::down:
        pane_line_down(pane_select::current);
        return -2;
    case key::right:
        pane_to_detail();
        return -2;
    default:
        return button;
    }
}
}  // namespace

TEST_F(Popups, APaneListDialogKeepsTheCallersList)
{
    pane_list outer;
    set_pane_list(&outer);
    pane_list list;
    for (pane* q : {&list.master, &list.detail}) {
        q->first_row = 1;
        q->rows = 3;
        q->width = 4;
        q->painter = paint_pane_row;
    }
    list.master.column = 1;
    list.master.count = 4;
    list.master.change = note_change;
    list.detail.column = 8;
    list.detail.count = 2;
    list.detail.current = 0;
    list.detail.current_row = 1;
    menu_button b[1];
    b[0].label = MSG_OK;
    b[0].row = 5;
    b[0].column = 1;
    pane_events.clear();
    seen_popup p;
    fe.key(key::down);
    look(p).key(key::right).key(key::home);
    EXPECT_EQ(popup_pane_list(7, 16, -1, -1, "Pairs", nullptr, 0, b, 1, 8, &list, 1, pane_keys, 0), -1);
    EXPECT_EQ(pane_events, (std::vector<std::string>{"change 1", "change 0", "change 1"}));
    EXPECT_EQ(p.line(1), "  0     *0");
    EXPECT_EQ(p.line(3), " *2");
    EXPECT_EQ(list.current, &list.detail);
    EXPECT_EQ(get_pane_list(), &outer);
    set_pane_list(nullptr);
}

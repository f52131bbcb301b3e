// Text menus and button rows through the scripted front end: options
// chosen by arrow keys, letters, ENTER and clicks, the help line, the
// operator's level, and what the window shows.
#include "base/textwin/menus.h"

#include <string>
#include <vector>

#include "base/login.h"
#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/hooks.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::scripted_test;

namespace {
class Menus : public scripted_test {
protected:
    void SetUp() override
    {
        scripted_test::SetUp();
        reset_login();
        window = get_std_window("menu");
    }
    void TearDown() override
    {
        reset_login();
        scripted_test::TearDown();
    }
    void script(const std::vector<int>& codes)
    {
        for (int c : codes)
            fe.key(c);
    }
    // The window's picture, one string per line.
    std::string line(int row) const
    {
        std::string l = fe.window_picture(window)[row];
        l.erase(l.find_last_not_of(' ') + 1);
        return l;
    }
    win_rec* window = nullptr;
};

menu_button option(int row, int column, const char* label)
{
    menu_button e;
    e.row = static_cast<int16_t>(row);
    e.column = static_cast<int16_t>(column);
    e.label_text = label;
    return e;
}

// A column of three options; the last one's only ampersand is doubled.
std::vector<menu_button> column_menu()
{
    return {option(2, 3, "&Print"), option(3, 3, "P&review"), option(4, 3, "Save && Quit")};
}

// OK and Cancel by message number, eight columns wide.
std::vector<menu_button> ok_cancel()
{
    menu_button ok, cancel;
    ok.row = cancel.row = 5;
    ok.column = 2;
    cancel.column = 12;
    ok.label = MSG_OK;
    cancel.label = MSG_CANCEL;
    return {ok, cancel};
}
}  // namespace

TEST_F(Menus, AMenuIsChosenByArrowLetterEnterAndEnds)
{
    const struct {
        std::vector<int> keys;
        int result;
        int beeps;
    } cases[] = {
        {{key::down, key::enter}, 1, 0},
        {{key::down, key::down, key::down, key::enter}, 0, 0},  // DOWN on the last goes to the first
        {{key::up, key::enter}, 2, 0},
        {{key::right, key::blank, key::enter}, 2, 0},  // reading order
        {{key::down, key::backspace, key::enter}, 0, 0},
        {{'r'}, 1, 0},  // the accelerator the label marks
        {{'P'}, 0, 0},
        {{'s'}, 2, 0},  // the first letter of a label without one
        {{'x', key::enter}, 0, 1},  // no such letter: the bell
        {{key::text_double_click, key::page_down}, 0, 0},
        {{key::down, key::end}, 1, 0},
        {{key::home}, key::home, 0},
        {{key::page_up}, key::page_up, 0},
    };
    for (const auto& c : cases) {
        std::vector<menu_button> m = column_menu();
        fe.beeps = 0;
        script(c.keys);
        EXPECT_EQ(choose_menu_item(window, m.data(), 3, 0, 1, 0), c.result) << c.keys.front();
        EXPECT_EQ(fe.beeps, c.beeps) << c.keys.front();
        EXPECT_TRUE(fe.script_done());
    }
    // The labels as the buttons show them: marks gone, "&&" as one '&'.
    EXPECT_EQ(line(2), "   Print");
    EXPECT_EQ(line(3), "   Preview");
    EXPECT_EQ(line(4), "   Save & Quit");
    // That one's first letter became the accelerator of its button.
    EXPECT_EQ(fe.text_of(find_screen_obj(window, obj_type::button, 3, -1, -1)), "&Save && Quit");
    EXPECT_EQ(fe.text_of(find_screen_obj(window, obj_type::button, 2, -1, -1)), "P&review");
}

TEST_F(Menus, TheMouseChoosesOrMovesToAnOption)
{
    std::vector<menu_button> m = column_menu();
    fe.click(3);  // the third option's button (ids are index + 1)
    EXPECT_EQ(choose_menu_item(window, m.data(), 3, 0, 1, 0), 2);
    EXPECT_EQ(m[2].id, 3);
    EXPECT_EQ(find_screen_obj(window, obj_type::button, 3, -1, -1)->flags & menu_flag::chosen, menu_flag::chosen);

    fe.focus_to(2).key(key::enter);
    EXPECT_EQ(choose_menu_item(window, m.data(), 3, 0, 1, 0), 1);
}

TEST_F(Menus, TheCurrentOptionsHelpIsOnTheMessageLine)
{
    std::vector<menu_button> m = column_menu();
    m[0].help = MSG_HINT_FIND;
    m[1].help = MSG_HINT_NEXT_SCREEN;
    std::vector<std::string> seen;
    auto look = [&] { seen.push_back(fe.status_text); };
    fe.run(look).key(key::down).run(look).key(key::down).run(look).key(key::enter);
    EXPECT_EQ(choose_menu_item(window, m.data(), 3, 0, 1, 0), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"Find a record", "Next Screen", ""}));
    EXPECT_EQ(fe.status_text, "");  // the line is cleared after the wait
}

TEST_F(Menus, OptionsAboveTheOperatorsLevelAreNeitherShownNorReached)
{
    login().security_level = 3;
    std::vector<menu_button> m = column_menu();
    m[1].level = 5;
    fe.key(key::down).key(key::enter);
    EXPECT_EQ(choose_menu_item(window, m.data(), 3, 0, 1, 0), 2);
    EXPECT_EQ(line(3), "");
    fe.key('r');  // the letter of the hidden option reaches nothing
    fe.key(key::enter);
    EXPECT_EQ(choose_menu_item(window, m.data(), 3, 1, 1, 0), 2);  // the start moves on to a permitted one

    // Nothing permitted: -1 at once, without a wait.
    for (menu_button& e : m)
        e.level = 9;
    fe.key(key::enter);
    EXPECT_EQ(choose_menu_item(window, m.data(), 3, 0, 1, 0), key::home);
    EXPECT_FALSE(fe.script_done());
    fe.clear_script();
}

TEST_F(Menus, OptionsWithoutARowArePlacedAlongTheBottomRows)
{
    win_rec* narrow = new_window(nullptr, 0, 24, 20, 0, 0);
    open_window(narrow, "narrow");
    std::vector<menu_button> m = {option(-1, 0, "Alpha"), option(-1, 0, "&Bravo"), option(-1, 0, "Charlie"),
                                  option(-1, 0, "Delta")};
    menu_place_and_draw(narrow, m.data(), 4, 0, 0, 0);
    const int places[][2] = {{21, 1}, {21, 7}, {22, 1}, {22, 9}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m[i].row, places[i][0]) << i;
        EXPECT_EQ(m[i].column, places[i][1]) << i;
    }
    EXPECT_EQ(m[1].accelerator, 'B');
    EXPECT_EQ(m[0].accelerator, 0);
    const std::vector<std::string> pic = fe.window_picture(narrow);
    EXPECT_EQ(pic[21].substr(0, 12), " Alpha Bravo");
    EXPECT_EQ(pic[22].substr(0, 14), " Charlie Delta");
    // The first option is drawn highlighted, the others plain.
    EXPECT_TRUE(find_screen_obj(narrow, obj_type::button, 1, -1, -1)->flags & menu_flag::highlighted);
    EXPECT_FALSE(find_screen_obj(narrow, obj_type::button, 2, -1, -1)->flags & menu_flag::highlighted);
    // A width below 0 is a least width.
    draw_menu_item(narrow, m.data(), 3, 0, 0, -8);
    EXPECT_EQ(find_screen_obj(narrow, obj_type::button, 4, -1, -1)->width, 5);
    free_window(narrow);
}

TEST_F(Menus, AButtonRowReturnsTheKeysItDoesNotHandle)
{
    const struct {
        std::vector<int> keys;
        int result;
    } cases[] = {
        {{key::enter}, 0},
        {{key::right, key::enter}, 1},
        {{key::right, key::right, key::enter}, 0},  // wraps round
        {{key::left, key::enter}, 1},
        {{key::backtab, key::blank, key::enter}, 0},
        {{'c'}, 1},
        {{key::home}, key::home},
        {{key::page_up}, key::page_up},
        {{key::page_down}, key::page_down},
        {{key::end}, key::page_down},
        {{key::up}, key::up},
        {{key::down}, key::down},
        {{key::text_double_click}, key::text_double_click},
    };
    for (const auto& c : cases) {
        std::vector<menu_button> b = ok_cancel();
        script(c.keys);
        EXPECT_EQ(choose_button(window, b.data(), 2, 0, 1, 8), c.result) << c.keys.front();
    }
    // The row of buttons, each eight columns wide.
    EXPECT_EQ(line(5), "  OK        Cancel");
    EXPECT_EQ(find_screen_obj(window, obj_type::button, 2, -1, -1)->width, 8);
    EXPECT_TRUE(find_screen_obj(window, obj_type::button, 2, -1, -1)->flags & menu_flag::button_row);

    // Clicks: a button is chosen, anything else is a click on the screen.
    std::vector<menu_button> b = ok_cancel();
    fe.click(2);
    EXPECT_EQ(choose_button(window, b.data(), 2, 0, 1, 8), 1);
    screen_obj* text = print_at(window, 0, 8, 0, "elsewhere");
    text->id = 77;
    fe.click(77);
    EXPECT_EQ(choose_button(window, b.data(), 2, 0, 1, 8), key::cell_click);
    // The current button stays known to the screen code.
    fe.key(key::right).key(key::page_down);
    EXPECT_EQ(choose_button(window, b.data(), 2, 0, 1, 8), key::page_down);
    EXPECT_EQ(screen_code().current_button, 1);
}

TEST_F(Menus, EachWaitStartsOnTheCurrentEntrysButtonAndTheHighlightIsTheLoops)
{
    // What the front end holds while each wait runs: the id of the button
    // the wait started on, then the ids of the buttons drawn highlighted.
    std::vector<std::string> seen;
    auto look = [&] {
        std::string s = std::to_string(window->current_obj ? window->current_obj->id : 0) + ":";
        for (uint32_t id : {1u, 2u})
            if (find_screen_obj(window, obj_type::button, id, -1, -1)->flags & menu_flag::highlighted)
                s += std::to_string(id);
        seen.push_back(s);
    };
    std::vector<menu_button> b = ok_cancel();
    fe.run(look).key(key::right).run(look).key(key::left).run(look).key(key::enter);
    EXPECT_EQ(choose_button(window, b.data(), 2, 0, 1, 8), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:1", "2:2", "1:1"}));

    // Beside a list the start entry stays plain until the user moves to it.
    seen.clear();
    b = ok_cancel();
    fe.run(look).key('c');
    EXPECT_EQ(choose_button_key(window, b.data(), 2, 0, 1, 8), 1);
    fe.run(look).key(key::down);
    EXPECT_EQ(choose_button_key(window, b.data(), 2, 1, 1, 8), key::down);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:", "2:"}));
    EXPECT_TRUE(fe.script_done());
}

TEST_F(Menus, AButtonRowPostsHelpOnlyWhenTheButtonChanges)
{
    std::vector<menu_button> b = ok_cancel();
    b[0].help = MSG_HINT_ACCEPT;
    std::vector<std::string> seen;
    auto look = [&] { seen.push_back(fe.status_text); };
    fe.run(look).key('z').run(look).key(key::enter);
    EXPECT_EQ(choose_button(window, b.data(), 2, 0, 1, 8), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Accept the current values", ""}));
}

TEST_F(Menus, AButtonRowBesideAListHandsItsKeysBack)
{
    std::vector<menu_button> b = {option(6, 1, "Add"), option(6, 6, "Alter"), option(6, 13, "Delete")};
    textwin_hook_table().request_help = [] { return -1; };  // help hands the key on
    const struct {
        std::vector<int> keys;
        int result;
    } cases[] = {
        {{key::enter}, key::end},  // ENTER is the list's
        {{key::down}, key::down},
        {{key::page_down}, key::page_down},
        {{key::help}, key::help},
        {{key::wheel_paging}, key::wheel_paging},
        {{'d'}, 2},
        {{'a', 'a', key::enter}, key::end},  // two share A: moved to the first, not chosen
        {{'x', key::left}, key::left},
    };
    for (const auto& c : cases) {
        script(c.keys);
        EXPECT_EQ(choose_button_key(window, b.data(), 3, 0, 1, 0), c.result) << c.keys.front();
    }
    EXPECT_TRUE(window->flags & win_flag::button_row);
    EXPECT_EQ(line(6), " Add  Alter  Delete");

    fe.click(2);
    EXPECT_EQ(choose_button_key(window, b.data(), 3, 0, 1, 0), 1);
    screen_obj* text = print_at(window, 0, 8, 0, "list row");
    text->id = 78;
    fe.focus_to(78);
    EXPECT_EQ(choose_button_key(window, b.data(), 3, 0, 1, 0), key::focus_moved);
    fe.focus_to(3).key(key::enter);
    EXPECT_EQ(choose_button_key(window, b.data(), 3, 0, 1, 0), key::end);
}

// Windows: creation and placing, the window tree, screen names.
#include "base/textwin/windows.h"

#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;

namespace {
class Windows : public test::scripted_test {};
}  // namespace

TEST_F(Windows, ANewWindowIsCentredOnTheScreenWhenAskedWithMinusOne)
{
    struct place {
        int lines, columns, row, column;
        int want_row, want_column;
    };
    const place cases[] = {
        {10, 40, -1, -1, 7, 20},  // (24 - 10) / 2, (80 - 40) / 2
        {30, 100, -1, -1, 0, 0},  // larger than the screen: the corner
        {11, 21, -1, 5, 6, 5},    // halves are cut
        {5, 300, 2, 3, 2, 3},     // more than 255 columns become 255
    };
    for (const place& p : cases) {
        win_rec* w = new_window(nullptr, 0, p.lines, p.columns, p.row, p.column);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->row, p.want_row) << p.lines;
        EXPECT_EQ(w->column, p.want_column) << p.columns;
        EXPECT_EQ(w->width, std::min(p.columns, 255));
        free_window(w);
    }
    win_rec* full = new_window(nullptr, win_flag::full_screen, 3, 3, 4, 4);
    EXPECT_EQ(full->lines, 255);
    EXPECT_EQ(full->width, 255);
    EXPECT_EQ(full->row, 0);
    free_window(full);
}

TEST_F(Windows, TheScreenStartsWithARootOfOneCellAndAStandardWindow)
{
    EXPECT_TRUE(screen().not_started);
    win_rec* std_window = get_std_window("Stock");
    ASSERT_NE(screen().root, nullptr);
    EXPECT_FALSE(screen().not_started);
    EXPECT_EQ(screen().root->lines, 1);
    EXPECT_EQ(screen().root->flags, win_flag::root_or_freed);
    EXPECT_EQ(screen().line_limit, 255);
    EXPECT_EQ(std_window->parent, screen().root);
    EXPECT_EQ(std_window->lines, 23);
    EXPECT_EQ(std_window->width, 80);
    EXPECT_EQ(std_window->flags, win_flag::standard);
    EXPECT_TRUE(fe.is_open(std_window));
    EXPECT_EQ(fe.title_of(std_window), "Stock");
    EXPECT_EQ(get_std_window("again"), std_window);
    // A null window is the standard window.
    print_at(nullptr, 0, 1, 2, "hello");
    EXPECT_EQ(fe.window_picture(std_window)[1], "  hello" + std::string(73, ' '));
    end_screen();
    EXPECT_EQ(screen().root, nullptr);
    EXPECT_TRUE(screen().not_started);
}

TEST_F(Windows, FreeingAWindowFreesItsChildrenFirstAndActivatesItsParent)
{
    win_rec* outer = new_window(nullptr, 0, 10, 40, 1, 1);
    open_window(outer, "outer");
    gui_activate_window(outer, 0);
    win_rec* inner = new_window(nullptr, 0, 5, 20, 2, 2);  // a child of the active window
    ASSERT_EQ(inner->parent, outer);
    open_window(inner, "inner");
    win_rec* innermost = new_window(inner, 0, 2, 5, 0, 0);
    open_window(innermost, "innermost");
    gui_activate_window(inner, 0);
    EXPECT_EQ(outer->newest_child, inner);
    fe.clear_log();

    free_window(inner);
    EXPECT_EQ(fe.log(), (std::vector<std::string>{"close innermost", "close inner"}));
    EXPECT_EQ(screen().active, outer);
    EXPECT_EQ(outer->newest_child, nullptr);

    // With the child active, the activation goes up the tree as each window
    // closes, and ends on the parent of the window freed.
    inner = new_window(outer, 0, 5, 20, 2, 2);
    open_window(inner, "inner");
    innermost = new_window(inner, 0, 2, 5, 0, 0);
    open_window(innermost, "innermost");
    gui_activate_window(innermost, 0);
    free_window(inner);
    EXPECT_EQ(screen().active, outer);
    EXPECT_EQ(screen().focus, outer);
    free_window(outer);
}

TEST_F(Windows, TheUserClosingAWindowEndsTheExitAllStateWhenTheWindowGoes)
{
    win_rec* w = new_window(nullptr, 0, 5, 20, 0, 0);
    open_window(w, "w");
    messages_state().no_input_mode = -1;  // the front end entered exit all
    messages_state().quiet_mode = true;
    set_window_flags(w, 0, win_flag::user_closed, -1, -1, 0);
    EXPECT_EQ(messages_state().no_input_mode, -1);
    set_window_flags(w, 0, win_flag::root_or_freed, -1, -1, 0);
    EXPECT_EQ(w->flags & win_flag::user_closed, 0u);
    EXPECT_EQ(messages_state().no_input_mode, 0);
    EXPECT_FALSE(messages_state().quiet_mode);
    free_window(w);
}

TEST_F(Windows, OpeningAWindowEndsTheExitAllState)
{
    do_special_key(key::exit_all);
    ASSERT_EQ(messages_state().no_input_mode, -1);
    win_rec* w = new_window(nullptr, 0, 5, 20, 0, 0);
    EXPECT_EQ(open_window(w, "w"), 0);
    EXPECT_EQ(messages_state().no_input_mode, 0);
    free_window(w);
}

TEST_F(Windows, ScreenNamesComeFromTheProgramPath)
{
    struct name_case {
        const char* path;
        const char* screen;
        const char* want;
    };
    const name_case cases[] = {
        {"/apps/stock/enquiry.op6", "main", "stock/enquiry/main"},
        {"C:\\apps\\stock\\enquiry.op6", "main", "stock/enquiry/main"},
        {"enquiry.op6", "list", "enquiry/list"},
        {"d:enquiry.op6", "list", "enquiry/list"},
        {"/stock/enquiry", "main", "stock/enquiry/main"},
    };
    for (const name_case& c : cases) {
        win_rec* w = new_window(nullptr, 0, 5, 20, 0, 0);
        EXPECT_STREQ(set_screen_name(w, c.path, c.screen), c.want) << c.path;
        // A window keeps the name it has.
        EXPECT_STREQ(set_screen_name(w, "/x/y/z.op6", "other"), c.want);
        free_window(w);
    }
}

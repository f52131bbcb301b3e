// The bridge's services for the 4GL: colours, measures, the frame, views.
#include "base/textwin/bridge.h"

#include "base/test_support.h"
#include "base/textwin/screen.h"
#include "textwin_fixture.h"

using namespace quo;

namespace {
// Calls that reach the scripted front end leave text lines in fe.log(). A check on back() sees
// only the newest line, so it has to follow its call directly.
class Bridge : public test::scripted_test {};
}  // namespace

TEST_F(Bridge, TheColourDialogWorksInColourCodes)
{
    struct colour_case {
        int code;
        long answer;
        int want;
    };
    // An explicit colour has bit 0x8000 set and five bits each for red, green and blue, red
    // highest. The dialog answers with eight bits each, and the low three are dropped: 0x102030
    // gives 0x10 >> 3 = 2, 0x20 >> 3 = 4 and 0x30 >> 3 = 6.
    const colour_case cases[] = {
        {0x8000 | (31 << 10), 0x00ff00, 0x8000 | (31 << 5)},  // green chosen
        {0x8000 | (31 << 10), 0x102030, 0x8000 | (2 << 10) | (4 << 5) | 6},
        {0x8000 | 5, -1, 0x8000 | 5},  // cancelled: the code given
        {0x1234, -1, 0},               // not an explicit colour: from black, none chosen
    };
    for (const colour_case& c : cases) {
        fe.colour_answer = c.answer;
        EXPECT_EQ(pick_colour(c.code), c.want) << c.code;
    }
}

TEST_F(Bridge, MetricsComeFromTheFrontEnd)
{
    // Indexed by the metric number; 0 and 7 lie just outside the known numbers 1 to 6 and give 0.
    const int want[] = {0, 8, 16, 1024, 768, 800, 600, 0};
    for (int n = 0; n <= 7; ++n)
        EXPECT_EQ(get_screen_metric(n), want[n]) << n;
}

TEST_F(Bridge, TheMenuBarChangesOnlyWhenAskedOtherwise)
{
    enable_frame_menu(1);  // the frame has its bar already
    EXPECT_TRUE(fe.log().empty());
    enable_frame_menu(0);
    EXPECT_EQ(fe.log(), (std::vector<std::string>{"menu_bar off", "styles plain"}));
    enable_frame_menu(0);
    EXPECT_EQ(fe.log().size(), 2u);
    // Any nonzero value switches the bar on. Two lines were logged before, so this call's first
    // line is log()[2].
    enable_frame_menu(5);
    EXPECT_EQ(fe.log().back(), "styles menu");
    EXPECT_EQ(fe.log()[2], "menu_bar on");
}

TEST_F(Bridge, FrameTextsAndCodesAreCutAndPassedOn)
{
    // Forty characters go in; the first 29 are both stored and passed on.
    store_function_code(std::string(40, 'F').c_str());
    EXPECT_EQ(bridge().function_code.size(), 29u);
    EXPECT_EQ(fe.log().back(), "function " + std::string(29, 'F'));
    store_module_code("AR");
    EXPECT_EQ(fe.log().back(), "module AR");
    show_data_area("Live data", 1);
    EXPECT_EQ(fe.log().back(), "data_area Live data 1");
    set_frame_picture("logo.bmp", 1);
    EXPECT_EQ(fe.log().back(), "background logo.bmp 1");
    name_tree_root("Stock");
    EXPECT_EQ(fe.log().back(), "tree_root Stock");
    store_frame_text3("third");
    EXPECT_EQ(fe.log().back(), "text3 third");
    show_status_bar(0);
    EXPECT_EQ(fe.log().back(), "status_bar 0");
    // Set beforehand so that the check can see show_progress clear it.
    screen_code().progress_cancel = true;
    show_progress(3);
    EXPECT_FALSE(screen_code().progress_cancel);
    EXPECT_EQ(fe.log().back(), "progress 3");
}

TEST_F(Bridge, ViewsAndSortMarksReachTheScreenWindow)
{
    win_rec* w = new_window(nullptr, 0, 5, 20, 0, 0);
    open_window(w, "grid");
    screen_code().view_state[0] = 4;
    load_initial_view(w);
    EXPECT_EQ(screen_code().view_state[0], 0);
    EXPECT_EQ(fe.log().back(), "view -1");
    fe.view_name = "My long view name";
    // Room for seven characters and the terminating null, so the longer name is cut to "My long".
    char name[8];
    get_view_name(w, name, sizeof name);
    EXPECT_STREQ(name, "My long");

    screen_obj* column = new_screen_obj(obj_type::grid_column, w, 3, 0, 1, 6, 0, 0);
    show_screen_obj(column, "Qty", 0);
    // Showing the column may log lines too; the empty log then proves that direction 0 sends
    // nothing.
    fe.clear_log();
    mark_column_sort(column, 0);
    EXPECT_TRUE(fe.log().empty());
    mark_column_sort(column, -1);
    EXPECT_EQ(fe.log().back(), "sort_mark -1");
    set_fkey_mask(w, 0x10);
    EXPECT_EQ(w->fkey_mask, 0x10u);
    free_window(w);
}

TEST_F(Bridge, FilesExistWhenTheyCanBeReached)
{
    test::temp_dir dir;
    // A directory counts as existing, not just a regular file.
    EXPECT_EQ(file_exists(dir.path().c_str()), 1);
    EXPECT_EQ(file_exists((dir.path() + "/none").c_str()), 0);
    EXPECT_EQ(file_exists(""), 0);
    EXPECT_EQ(return_zero(), 0);
}

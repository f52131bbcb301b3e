/*
 * Checks the arithmetic and text rules of the main window: its stored size and title, its position
 * clear of the task bar, the background beside the tree and the keys that pick menu items.
 * Functions with several results write them through reference arguments. Some checks therefore
 * start from values that an earlier call left behind, and their order matters.
 */
#include "frontend/core/frame_rules.h"

#include <gtest/gtest.h>

using namespace quo;

TEST(FrameRules, MainWindowSizeTitleAndTaskBar)
{
    int w = 0, h = 0;
    parse_main_window_size("1024/700", w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 700);
    parse_main_window_size(" 0 / 0", w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(frame_title("Company1", "Orders", false), "Company1 - Orders");
    EXPECT_EQ(frame_title("Company1", "Company1", false), "Company1");
    EXPECT_EQ(frame_title("Company1", "Orders", true), "Company1 (Beta Release) - Orders");
    EXPECT_EQ(frame_title("", "Orders", false), "Orders");
    int left = 100, top = 500, width = 800, height = 520;
    // The lowest usable line is 984, and 500 + 520 = 1020 passes it, so the window moves up to
    // 464.
    keep_on_screen(left, top, width, height, 1280, 1024, 0, 984);  // a task bar along the bottom
    EXPECT_EQ(top, 984 - 520);
    left = 900;
    keep_on_screen(left, top, width, height, 1280, 1024, 0, 0);
    EXPECT_EQ(left, 1280 - 800);
    left = 0, top = 10, width = 800, height = 1200;
    keep_on_screen(left, top, width, height, 1280, 1024, 0, 984);
    // At 1200 pixels the window is taller than the 984 available; the top stops at 0 and does not
    // go negative, which keeps the caption reachable.
    EXPECT_EQ(top, 0);
}

TEST(FrameRules, WebAddressesAndPictureFiles)
{
    // A drive letter's colon alone does not make a web address, but a second colon does.
    for (const char* web : {"http://example.org/x.bmp", "page.htm", "report.asp", "intranet", "www.example.org",
                            "x.jsp", "c:\\a:b.bmp"})
        EXPECT_TRUE(is_web_address(web)) << web;
    for (const char* file : {"c:\\pictures\\logo.bmp", "/srv/pictures/logo.png", "logo.jpg"})
        EXPECT_FALSE(is_web_address(file)) << file;
}

TEST(FrameRules, LogoAndPictureStandCentredBesideTheTree)
{
    background_layout b;
    ASSERT_TRUE(lay_out_background(1000, 600, 200, 100, 60, 0, 0, b));
    // The tree takes 200 of the 1000 pixels, so the logo is centred in the other 800: 200 + (800 -
    // 100) / 2 = 550.
    EXPECT_EQ(b.logo_left, 550);
    EXPECT_EQ(b.logo_top, 270);
    ASSERT_TRUE(lay_out_background(1000, 600, 200, 100, 60, 300, 240, b));
    // Three equal gaps: above the logo, between, below the picture.
    EXPECT_EQ(b.logo_top, 100);
    EXPECT_EQ(b.picture_top, 60 + 200);
    EXPECT_EQ(600 - (b.picture_top + b.picture_height), 100);
    EXPECT_EQ(b.picture_left, 450);
    // A picture wider than the area is not drawn; the logo stays centred.
    ASSERT_TRUE(lay_out_background(1000, 600, 200, 100, 60, 900, 100, b));
    EXPECT_EQ(b.picture_width, 0);
    EXPECT_EQ(b.logo_top, 270);
    // Only 50 pixels remain beside the tree, too few for the 100-pixel logo, so there is no
    // layout.
    EXPECT_FALSE(lay_out_background(250, 600, 200, 100, 60, 0, 0, b));
}

TEST(FrameRules, MenuAccelerators)
{
    const std::vector<menu_item_text> items = {
        {"&Filter", false}, {"&Sort", true}, {"Rock && Roll", true}, {"", true}, {"&&&Find", true}};
    EXPECT_EQ(match_menu_accelerator('s', items), 1);
    EXPECT_EQ(match_menu_accelerator('S', items), 1);
    // In "&&&Find" the first two ampersands stand for a literal one and the third marks F.
    EXPECT_EQ(match_menu_accelerator('f', items), 4);  // "&Filter" is disabled
    // "Rock && Roll" has no marked letter, yet it answers to R, its first letter.
    EXPECT_EQ(match_menu_accelerator('r', items), 2);
    EXPECT_EQ(match_menu_accelerator('z', items), -1);
}

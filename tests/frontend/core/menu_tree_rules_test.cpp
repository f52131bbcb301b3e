/*
 * Checks how a menu entry's kind turns into tree icons, how its text is cleaned for display, and
 * when a jump to a tree node gives up. The first test calls lookup and text functions on fixed
 * values. The second runs on a clock of its own, so ten seconds pass without waiting. It begins,
 * questions and ends the jump in turn, as only one can run at a time.
 */
#include "frontend/core/menu_tree_rules.h"

#include <gtest/gtest.h>

#include "base/textwin/workstation.h"

using namespace quo;

namespace {
long long now_ms = 0;
long long test_clock() { return now_ms; }
}  // namespace

TEST(MenuTreeRules, KindsTextsAndTheRoot)
{
    const struct {
        int kind;
        int shown, open;
        bool mark;
    } table[] = {
        {1, 1, 0, true},    {18, 18, 0, true},  {15, 15, 19, true}, {17, 17, 21, true}, {64, 64, 74, true},
        {73, 73, 83, true}, {74, 74, 74, false}, {5, 5, 5, false},  {0, 1, 0, false},   {84, 1, 0, true},
    };
    for (const auto& row : table) {
        // The open icon often lies a fixed step above the closed one: 15 opens as 19 and 64 as 74.
        // Kinds 0 and 84 fall back to icon 1.
        const tree_node_icons i = tree_icons_of_kind(row.kind);
        EXPECT_EQ(i.kind, row.shown) << row.kind;
        EXPECT_EQ(i.open_icon, row.open) << row.kind;
        EXPECT_EQ(i.menu_mark, row.mark) << row.kind;
    }
    EXPECT_EQ(tree_icon_resource(0), 138);
    EXPECT_EQ(tree_icon_resource(22), 241);
    // The resource numbers have gaps, for example from 241 to 243 between icons 22 and 23, so they
    // cannot be had by adding one offset.
    EXPECT_EQ(tree_icon_resource(23), 243);
    EXPECT_EQ(tree_icon_resource(54), 275);
    EXPECT_EQ(tree_icon_resource(63), 289);
    EXPECT_EQ(tree_icon_resource(83), 309);
    EXPECT_EQ(tree_icon_resource(84), 0);

    EXPECT_EQ(tree_item_text("&Orders  "), "Orders");
    EXPECT_EQ(tree_item_text("Fish && Chips"), "Fish & Chips");
    EXPECT_EQ(tree_item_text("End&"), "End");
    EXPECT_EQ(tree_item_text(std::string(400, 'x')).size(), 299u);
    EXPECT_EQ(tree_root_name("zaqmenu"), "QUOLAN-Vy");
    EXPECT_EQ(tree_root_name("ZAQMENU"), "QUOLAN-Vy");
    EXPECT_EQ(tree_root_name(nullptr), "");
    EXPECT_EQ(tree_root_name(std::string(70, 'm').c_str()).size(), 59u);
}

TEST(MenuTreeRules, AGoToStopsAfterTenSecondsOrFiftyEscapes)
{
    set_timer_clock(test_clock);
    // These only lend their addresses as two distinct nodes.
    int node = 0, other = 0;
    now_ms = 1000;
    reset_tree_goto();
    ASSERT_TRUE(begin_tree_goto(&node));
    EXPECT_FALSE(begin_tree_goto(&other));  // one at a time
    int escapes = 0;
    // The clock stands still here, so only the limit of 50 can end this loop.
    while (tree_goto_wants_escape())
        ++escapes;
    EXPECT_EQ(escapes, 50);
    end_tree_goto(false);
    EXPECT_FALSE(tree_goto_wants_escape());

    // A new jump starts with a fresh count and time: it still asks for an escape after 9999 ms and
    // no longer at 10000.
    ASSERT_TRUE(begin_tree_goto(&node));
    now_ms += 9999;
    EXPECT_TRUE(tree_goto_wants_escape());
    now_ms += 1;
    EXPECT_FALSE(tree_goto_wants_escape());
    tree_goto().queued = &other;
    end_tree_goto(true);
    EXPECT_EQ(tree_goto().queued, &other);
    EXPECT_EQ(tree_goto().node, nullptr);
    // The clock is shared by the whole program, so the test's own must not stay in place for later
    // tests.
    set_timer_clock(nullptr);
}

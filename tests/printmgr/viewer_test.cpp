// The viewer's sideways window and its search: the left column of a wide
// report in the 80-column window, and what a line matches.
#include "pm_fixture.h"
#include "printmgr/viewer.h"

namespace quo::testing {
namespace {

TEST(Viewer, TheWindowMovesAcrossAWideReport)
{
    viewer_state v;
    v.report_width = 132;
    v.width = 80;
    // Window (step 0) goes right while columns remain beyond the window,
    // else back to 0; Left and Right by 10.
    const std::pair<int, int> moves[] = {{0, 53},   {0, 0},  {10, 10}, {10, 20}, {0, 53},
                                         {10, 53}, {-10, 43}, {0, 53}, {0, 0},   {-10, 0}};
    for (const auto& [step, left] : moves) {
        move_window_columns(v, step);
        EXPECT_EQ(v.left, left) << "the step to 70 is clamped to 132 - 79";
    }
    v.report_width = 60;
    move_window_columns(v, 10);
    EXPECT_EQ(v.left, 0) << "a narrow report does not move";
}

TEST(Viewer, LinesMatchWithoutRegardToCase)
{
    EXPECT_TRUE(page_line_matches("Grand Total 1806.00", "grand total"));
    EXPECT_TRUE(page_line_matches("abc", "B"));
    EXPECT_FALSE(page_line_matches("abc", "abcd"));
    EXPECT_FALSE(page_line_matches("abc", ""));
}

}  // namespace
}  // namespace quo::testing

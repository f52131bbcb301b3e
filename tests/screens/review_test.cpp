// A review area paging through the screen's select: a page at a time with
// Page-Down and Page-Up to "At end" and "At start", a row at a time with
// Down and Up, a partial last page.
#include "screen_fixture.h"

using namespace quo;
using namespace quo::testing;

namespace {

class Review : public ScreenRun, public ::testing::WithParamInterface<kind_of_object> {};

INSTANTIATE_TEST_SUITE_P(kinds, Review, ::testing::Values(kind_of_object::memory, kind_of_object::sqlite), kind_name);

// The rows a snap shows: the k of each line 2 to 6.
std::vector<int> rows_of(const std::string& snap)
{
    std::vector<int> out;
    std::istringstream in(snap);
    std::string line;
    std::getline(in, line);  // heading
    for (int n = 1; std::getline(in, line) && n <= 6; ++n) {
        if (n < 2) continue;
        const std::string k = line.size() > 5 ? line.substr(1, 4) : "";
        if (k.find_first_not_of(" _") != std::string::npos) out.push_back(std::stoi(k));
    }
    return out;
}

TEST_P(Review, PagesGoToTheEndsAndTheLastPageIsPartial)
{
    make_review(GetParam(), 12, 5);
    if (IsSkipped()) return;
    fe.snap("first");
    fe.key(key::page_down).snap("second").key(key::page_down).snap("last").key(key::page_down).snap("at end");
    fe.key(key::page_up).snap("back").key(key::page_up).key(key::page_up).snap("at start");
    fe.key(key::down).key(key::down).snap("down two").key(key::home);
    run();
    ASSERT_FALSE(ended) << captured() << all_snaps();
    ASSERT_EQ(snaps.size(), 7u) << all_snaps();
    EXPECT_EQ(rows_of(snaps[0]), (std::vector<int>{1, 2, 3, 4, 5})) << snaps[0];
    EXPECT_EQ(rows_of(snaps[1]), (std::vector<int>{6, 7, 8, 9, 10})) << snaps[1];
    EXPECT_EQ(rows_of(snaps[2]), (std::vector<int>{11, 12})) << snaps[2];
    EXPECT_TRUE(shows(snaps[3], "status: At end")) << snaps[3];
    EXPECT_EQ(rows_of(snaps[3]), (std::vector<int>{11, 12})) << snaps[3];
    EXPECT_EQ(rows_of(snaps[4]), (std::vector<int>{6, 7, 8, 9, 10})) << snaps[4];
    EXPECT_TRUE(shows(snaps[5], "status: At start")) << snaps[5];
    EXPECT_EQ(rows_of(snaps[5]), (std::vector<int>{1, 2, 3, 4, 5})) << snaps[5];
    EXPECT_EQ(rows_of(snaps[6]), (std::vector<int>{1, 2, 3, 4, 5})) << snaps[6];
}

TEST_P(Review, RowStepsPastThePageShiftTheRows)
{
    make_review(GetParam(), 12, 5);
    if (IsSkipped()) return;
    // The screen starts on the current record (the first): the fifth Down
    // shifts in row 6; Up back to the page's first row and once more
    // shifts row 1 in again; Up at the first row of the list says so.
    for (int i = 0; i < 5; ++i) fe.key(key::down);
    fe.snap("six");
    for (int i = 0; i < 4; ++i) fe.key(key::up);
    fe.snap("first of page");
    fe.key(key::up).snap("first").key(key::up).snap("at start").key(key::home);
    run();
    ASSERT_FALSE(ended) << captured() << all_snaps();
    ASSERT_EQ(snaps.size(), 4u) << all_snaps();
    EXPECT_EQ(rows_of(snaps[0]), (std::vector<int>{2, 3, 4, 5, 6})) << snaps[0];
    EXPECT_EQ(rows_of(snaps[1]), (std::vector<int>{2, 3, 4, 5, 6})) << snaps[1];
    EXPECT_EQ(rows_of(snaps[2]), (std::vector<int>{1, 2, 3, 4, 5})) << snaps[2];
    EXPECT_TRUE(shows(snaps[3], "status: At start")) << snaps[3];
    EXPECT_EQ(rows_of(snaps[3]), (std::vector<int>{1, 2, 3, 4, 5})) << snaps[3];
}

}  // namespace

// The parts of the menus that need no display: label widths and the
// movement among entries by key, letter and click.
#include <string>
#include <vector>

#include "base/login.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/menus.h"
#include "textwin_fixture.h"

using namespace quo;
using quo::test::textwin_test;

namespace {
class MenuHelpers : public textwin_test {
protected:
    void SetUp() override
    {
        textwin_test::SetUp();
        reset_login();
    }
    void TearDown() override
    {
        reset_login();
        textwin_test::TearDown();
    }
};

menu_button entry_at(int row, int column, const char* label, int level = 0)
{
    menu_button e;
    e.row = static_cast<int16_t>(row);
    e.column = static_cast<int16_t>(column);
    e.label_text = label;
    e.level = static_cast<int16_t>(level);
    return e;
}
}  // namespace

TEST_F(MenuHelpers, LabelWidthCountsEveryCharacterButAMarkingAmpersand)
{
    const struct {
        const char* label;
        int width;
    } cases[] = {
        {"&Print", 5},   {"P&review", 7}, {"Save && Quit", 11}, {"R&&D", 3},
        {"A & B", 5},    {"Trail&", 6},   {"", 0},              {"&&&Go", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(label_width(c.label), c.width) << c.label;
    EXPECT_EQ(label_width(nullptr), 0);
}

TEST_F(MenuHelpers, ReadingOrderMovesByRowThenColumnAndWraps)
{
    // Two rows of two, given out of reading order.
    std::vector<menu_button> m = {entry_at(2, 10, "b"), entry_at(2, 1, "a"), entry_at(3, 10, "d"),
                                  entry_at(3, 1, "c")};
    const int n = static_cast<int>(m.size());
    EXPECT_EQ(menu_next_item(m.data(), n, 1), 0);
    EXPECT_EQ(menu_next_item(m.data(), n, 0), 3);
    EXPECT_EQ(menu_next_item(m.data(), n, 2), 1);  // past the last: the first
    EXPECT_EQ(menu_prev_item(m.data(), n, 1), 2);  // before the first: the last
    EXPECT_EQ(menu_prev_item(m.data(), n, 3), 0);

    // An entry above the operator's level is passed over.
    m[3].level = 5;
    EXPECT_EQ(menu_next_item(m.data(), n, 0), 2);
    // No permitted entry at all: the index stays.
    for (menu_button& e : m)
        e.level = 9;
    EXPECT_EQ(menu_next_item(m.data(), n, 1), 1);
    EXPECT_EQ(menu_prev_item(m.data(), n, 1), 1);
}

TEST_F(MenuHelpers, VerticalMovesStayInTheColumnAndWrap)
{
    std::vector<menu_button> m = {entry_at(1, 1, "a"), entry_at(2, 1, "b"), entry_at(4, 1, "c"),
                                  entry_at(2, 20, "x")};
    const int n = static_cast<int>(m.size());
    EXPECT_EQ(menu_item_down(m.data(), n, 0), 1);
    EXPECT_EQ(menu_item_down(m.data(), n, 1), 2);  // the nearest lower row, across a gap
    EXPECT_EQ(menu_item_down(m.data(), n, 2), 0);  // from the last: the top of the column
    EXPECT_EQ(menu_item_up(m.data(), n, 0), 2);    // from the first: the bottom
    EXPECT_EQ(menu_item_up(m.data(), n, 2), 1);
    // Alone in its column: the entry itself.
    EXPECT_EQ(menu_item_down(m.data(), n, 3), 3);
    EXPECT_EQ(menu_item_up(m.data(), n, 3), 3);
    // A forbidden entry is skipped.
    m[1].level = 3;
    EXPECT_EQ(menu_item_down(m.data(), n, 0), 2);
}

TEST_F(MenuHelpers, LettersChooseAUniqueEntryAndMoveAmongSharedOnes)
{
    // Accelerators stand before labels' first letters.
    std::vector<menu_button> m = {entry_at(1, 1, "Alpha"), entry_at(2, 1, "  apple"), entry_at(3, 1, "Beta"),
                                  entry_at(4, 1, "Zulu")};
    m[3].accelerator = 'A';
    const int n = static_cast<int>(m.size());
    const struct {
        int index;
        int letter;
        int result;
        int found;
    } cases[] = {
        {0, 'b', 2, 1},  // only Beta: chosen
        {0, 'B', 2, 1},
        {0, 'a', 1, 0},  // three share A: the next after the index
        {1, 'a', 3, 0},
        {3, 'a', 0, 0},  // round the end
        {-1, 'a', 0, 0},  // from the first entry
        {2, 'q', 2, 0},  // none: the index, and the bell
    };
    for (const auto& c : cases) {
        int found = -1;
        EXPECT_EQ(find_menu_letter(m.data(), n, c.index, c.letter, found), c.result) << c.index << " " << c.letter;
        EXPECT_EQ(found, c.found) << c.index << " " << c.letter;
    }
    // Zulu is forbidden: the A of Alpha and apple remain.
    m[3].level = 4;
    int found = -1;
    EXPECT_EQ(find_menu_letter(m.data(), n, 1, 'A', found), 0);
    EXPECT_EQ(found, 0);
    m[1].level = 4;
    EXPECT_EQ(find_menu_letter(m.data(), n, 2, 'A', found), 0);
    EXPECT_EQ(found, 1);
}

TEST_F(MenuHelpers, ClicksFindThePermittedEntryWithTheClickedId)
{
    std::vector<menu_button> m = {entry_at(1, 1, "a"), entry_at(2, 1, "b"), entry_at(3, 1, "c")};
    m[0].id = 7;
    m[1].id = 8;
    m[2].id = 8;
    m[1].level = 2;
    events().clicked_control = 8;
    EXPECT_EQ(find_clicked_item(m.data(), 3, 0, 0), 2);
    events().clicked_control = 9;
    EXPECT_EQ(find_clicked_item(m.data(), 3, 1, 0), -1);
    EXPECT_EQ(find_clicked_item(m.data(), 3, 1, 1), 1);
    events().clicked_control = 0;
    EXPECT_EQ(find_clicked_item(m.data(), 3, 2, 1), 2);
}

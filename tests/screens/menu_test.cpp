// MENU units: options chosen by letter, arrows and clicks, a letter two
// options share, a hidden option's function key, the AFTER chain's
// BACK-TO-DETAIL, and the menu.log line of an option with a LOG text.
#include "engine/engine_fixture.h"

#include "base/dates.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "frontend/scripted/scripted_front_end.h"
#include "screens/entries.h"
#include "screens/menu_run.h"

#include <fstream>
#include <sstream>

using namespace quo;
using namespace quo::testing;

namespace {

class Menus : public EngineTest {
protected:
    scripted_front_end fe;
    uint32_t chosen = 0, after_count = 0;

    void SetUp() override
    {
        EngineTest::SetUp();
        set_u16(b.at(main_unit), proc_header::unit_flags, proc_header::kind_menu);
        chosen = b.field("chosen", 3, 'A');
        after_count = b.field("afters", int_4, 'N');
        run_hook = [this] {
            go_interactive(fe);
            register_screens();
        };
    }
    void TearDown() override
    {
        end_interactive();
        EngineTest::TearDown();
    }
    // OPTION @row,col "text" [LOG "log"]: its statements set chosen = tag.
    uint32_t option(int row, int column, const std::string& text, const std::string& tag,
                    const std::string& log = "", uint16_t styles = 0, int hot_key = 0)
    {
        const uint32_t block = b.alloc(option_block::size);
        set_u24(b.at(block), option_block::row, uint32_t(row));
        set_u24(b.at(block), option_block::column, uint32_t(column));
        set_u24(b.at(block), option_block::text, b.text_value(text).first);
        if (!log.empty()) set_u24(b.at(block), option_block::log, b.text_value(log).first);
        if (styles) {
            set_u8(b.at(block), option_block::flags, option_block::flag_styles);
            set_u16(b.at(block), option_block::styles, styles);
            set_u24(b.at(block), option_block::hot_key, uint32_t(hot_key));
        }
        const uint32_t op = b.emit(body, op_option);
        set_u24(b.at(op), op_args::option::block, block);
        b.assign(body, chosen, b.text_value(tag));
        return block;
    }
};

TEST_F(Menus, ALetterOfOneOptionChoosesItAndASharedOneOnlyMoves)
{
    option(2, 5, "Payroll", "pay");
    option(3, 5, "Personnel", "per");
    option(4, 5, "Accounts", "acc");
    // 'a' chooses Accounts at once; 'p' moves to Payroll, 'p' again to
    // Personnel, Enter chooses it; Escape leaves.
    fe.type("a").type("p").type("p").key(key::enter).key(key::home);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(text(chosen), "per");
}

TEST_F(Menus, ArrowsMoveInReadingOrderAndUpDownOnlyInTheirColumn)
{
    option(2, 5, "One", "one");
    option(2, 20, "Two", "two");
    option(3, 5, "Three", "thr");
    // Right from One reaches Two; Down from Two finds nothing in its column
    // and stays; Left goes back to One, Down to Three.
    fe.key(key::right).key(key::down).key(key::enter);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(text(chosen), "two");
}

TEST_F(Menus, AClickChoosesAndAHiddenOptionRunsByItsFunctionKey)
{
    option(2, 5, "One", "one");
    const uint32_t two = option(3, 5, "Two", "two");
    option(0, 0, "Secret", "sec", "", option_block::style_hidden | option_block::style_hot_key, 5);
    fe.click(two);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(text(chosen), "two");

    TearDown();
    SetUp();
    option(2, 5, "One", "one");
    option(0, 0, "Secret", "sec", "", option_block::style_hidden | option_block::style_hot_key, 5);
    fe.key(key::function_key(5));
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(text(chosen), "sec");
}

TEST_F(Menus, BackToDetailInTheAfterChainWaitsOnTheOptionsAgain)
{
    option(2, 5, "One", "one");
    option(3, 5, "Two", "two");
    // AFTER: afters = afters + 1; IF afters < 2 BACK-TO-DETAIL
    chain after;
    chain sum;
    b.push(sum, after_count);
    b.number(sum, 1);
    b.emit(sum, op_add);
    b.assign(after, after_count, sum);
    chain cond;
    b.push(cond, after_count);
    b.number(cond, 2);
    b.compare(cond, cmp_less);
    const uint32_t test = b.if_op(after, cond);
    const uint32_t back = b.emit(after, op_back_to_detail);
    b.else_after(test, back);
    b.set_chain(main_unit, proc_header::after_chain, after);
    // Escape, then (BACK-TO-DETAIL) 't' chooses Two, Escape again.
    fe.key(key::home).type("t").key(key::home);
    run();
    ASSERT_FALSE(ended) << captured();
    EXPECT_EQ(number(after_count), 2);
    EXPECT_EQ(text(chosen), "two");
}

TEST(MenuLog, TheLineNamesProgramOptionOperatorAndBothMoments)
{
    // 15 March 2024 10:30:00 chosen, ended 2 seconds later; '|' and
    // control characters of the texts become blanks.
    const int64_t start = 1710498600;
    EXPECT_EQ(menu_log_line("/apps/bin/menu.op6", "pay|roll", "jo\tq", start, start + 2),
              "menu|pay roll|jo q|0|15-MAR-2024|10:30:00|15-MAR-2024|10:30:02|\n");
}

TEST_F(Menus, AnOptionWithALogTextAppendsItsLine)
{
    option(2, 5, "Payroll", "pay", "pay");
    fe.type("p").key(key::home);
    run();
    ASSERT_FALSE(ended) << captured();
    std::ifstream in(dir / "lib" / "menu.log");
    std::stringstream got;
    got << in.rdbuf();
    const std::string line = got.str();
    EXPECT_EQ(line.substr(0, 9), "prog|pay|") << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 8) << line;
    struct stat st{};
    ASSERT_EQ(stat((dir / "lib" / "menu.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

}  // namespace

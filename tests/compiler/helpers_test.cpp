// The helpers the declaration compilers share, and the compiler's answers
// to the help and customisation keys.
#include <cstring>

#include <gtest/gtest.h>

#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "compiler/helpers.h"

namespace quo::testing {
namespace {

TEST(CompilerHelpers, DisplayWidth)
{
    struct width_case {
        uint16_t type_word;
        char letter;
        char option;
        int width;
    };
    // For alpha the width is the length in the type word: 0x0014 gives 20. The word alone does not
    // decide: 0x2100 is 8 wide as 'T' but 20 as 'J', and option '1' adds one to the first number.
    const width_case cases[] = {
        {0x24E2, 'N', ' ', 11},  // 7 digits, 2 decimals, signed
        {0x24E2, 'N', '1', 12},
        {0x20A0, 'N', ' ', 5},
        {0x0014, 'A', ' ', 20},
        {0x2080, 'D', ' ', 11},
        {0x2100, 'T', ' ', 8},
        {0x2100, 'J', ' ', 20},
    };
    for (const width_case& c : cases)
        EXPECT_EQ(fld_disp_width(c.type_word, c.letter, c.option), c.width) << std::hex << c.type_word;
}

TEST(CompilerHelpers, ClassifyName)
{
    // A character that is not allowed outranks the all-digits result: "12/5/2005" gives 2, while
    // "12" gives 3.
    const std::pair<const char*, int> cases[] = {
        {"Total-1", 0}, {"", 1}, {"a.b", 2}, {"12", 3}, {"display", 4}, {"x_$%", 0}, {"12/5/2005", 2},
    };
    for (const auto& [name, result] : cases) {
        // classify_name writes to its argument, so each literal is copied into a writable buffer
        // first.
        char buffer[32];
        std::strcpy(buffer, name);
        EXPECT_EQ(classify_name(buffer), result) << name;
    }
    char lowered[] = "Total-1";
    classify_name(lowered);
    EXPECT_STREQ(lowered, "total-1");
}

TEST(CompilerHelpers, TypeLetters)
{
    // Letter and word must agree: 0x15C4 fits 'Z' but not 'N', and a lower-case 'a' is refused
    // with the word that 'A' accepts.
    const std::tuple<char, uint16_t, int> cases[] = {
        {'A', 0x0028, 1}, {'A', 0x2020, 0}, {'B', 0x1020, 1}, {'B', 0x1021, 0}, {'D', 0x2080, 1},
        {'F', 0x45C4, 1}, {'J', 0x2100, 1}, {'N', 0x25C4, 1}, {'N', 0x15C4, 0}, {'P', 0x0DC4, 1},
        {'X', 0x0001, 1}, {'Z', 0x15C4, 1}, {'Q', 0x2000, 0}, {'a', 0x0028, 0},
    };
    for (const auto& [letter, tw, fits] : cases)
        EXPECT_EQ(check_type_letter(letter, tw), fits) << letter << std::hex << tw;
}

TEST(CompilerHelpers, HelpKeyShowsThePendingHelpOnce)
{
    // Messages and entry state outlive a test, so both are reset before and after.
    reset_message_state();
    reset_entry_state();
    entry().pending_help = "Enter the customer number";
    EXPECT_EQ(tool_help_f1(), 0);
    EXPECT_EQ(messages_state().message_copy, "Enter the customer number");
    // The first key used up the pending text, so the second finds none, although it is another
    // key.
    EXPECT_EQ(tool_help_ctrl_f1(), 0);
    EXPECT_EQ(messages_state().message_copy, "Sorry, no more help available");
    EXPECT_EQ(end_txn_stub(), -1);
    reset_message_state();
    reset_entry_state();
}

}  // namespace
}  // namespace quo::testing

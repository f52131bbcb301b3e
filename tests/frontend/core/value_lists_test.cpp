/*
 * Checks the lists of values typed for a comparison: how a text is split at its commas, whether
 * the number of values suits the comparison's code, and how codes map to places in the list of
 * comparisons. A text that can't be split is reported differently from one with the wrong number
 * of values.
 */
#include "frontend/core/value_lists.h"

#include <gtest/gtest.h>

using namespace quo;

TEST(ValueLists, SplittingValues)
{
    const struct {
        const char* text;
        bool ok;
        std::vector<std::string> values;
    } table[] = {
        {"a,b", true, {"a", "b"}},
        {"  a , b  ", true, {"a", "b"}},
        {"\"a,b\"", true, {"a,b"}},
        {"'it''s', x", true, {"it's", "x"}},
        {"\"say \"\"hi\"\"\"", true, {"say \"hi\""}},
        {"\"open", false, {}},
        {"a,,b", false, {}},
        {",a", false, {}},
        {"a,", false, {}},
        {"a, ", false, {}},
        {"\"a\" b", false, {}},
    };
    for (const auto& row : table) {
        std::vector<std::string> values;
        EXPECT_EQ(split_value_list(row.text, values), row.ok) << row.text;
        // After a refusal the content of values is left open; only the result counts.
        if (row.ok) {
            EXPECT_EQ(values, row.values) << row.text;
        }
    }
}

TEST(ValueLists, TheCountSuitsTheComparison)
{
    const std::string count = "Incorrect number of values for the comparision!\n\nSeparate values with commas.\n"
                              "Place quotes around text containing spaces or commas.";
    const std::string invalid = "Invalid values list!\n\nSeparate values with commas.\n"
                                "Place quotes around text containing spaces or commas.";
    EXPECT_EQ(check_value_list(5, "1"), count);
    EXPECT_EQ(check_value_list(5, "1,2,3"), count);
    // Code 5, BETWEEN, takes exactly two values: one or three give the count message.
    EXPECT_EQ(check_value_list(5, "1,2"), "");
    EXPECT_EQ(check_value_list(21 | 0x20, "a,b"), "");  // not between, without case
    EXPECT_EQ(check_value_list(4, "1,2,3"), "");
    EXPECT_EQ(check_value_list(20, " "), invalid);
    EXPECT_EQ(check_value_list(1, "a,b"), count);
    // The quotes make the comma part of the text, so this is one value, where a,b without them is
    // two.
    EXPECT_EQ(check_value_list(1, "\"a,b\""), "");
    EXPECT_EQ(check_value_list(7, "x,"), invalid);
}

TEST(ValueLists, TheComparisonList)
{
    const auto& list = comparison_list();
    ASSERT_EQ(list.size(), 15u);
    EXPECT_STREQ(list[9].text, "BETWEEN");
    EXPECT_EQ(list[9].code, 5);
    // 18 | 0x20 is 50; the index is found only once that bit is taken off again.
    EXPECT_EQ(comparison_index(18 | 0x20), 4);  // GREATER OR EQUAL TO, case bit ignored
    EXPECT_EQ(comparison_index(8), 0);
    EXPECT_EQ(comparison_index(23), 14);
}

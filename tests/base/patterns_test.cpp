#include "base/patterns.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quo;

TEST(Patterns, FirstMatchingPosition)
{
    struct pattern_case {
        const char* text;
        const char* pattern;
        int position;
    };
    const std::vector<pattern_case> cases = {
        {"ac", "^ab*c", 1},
        {"abc", "^ab*c", 1},
        {"abbbc", "^ab*c", 1},
        {"xabc", "^ab*c", 0},
        {"xabc", "~ab*c", 0},
        {"abc", "~abc", 1},
        {"zbx", "[a-c]x", 2},
        {"ax", "[~a]x", 0},
        {"bx", "[~a]x", 1},
        {"\nx", "[~a]x", 1},  // a negated set takes anything not in it, a newline too
        {"\nx", "[~\n]x", 0},
        {"what?", "\\?", 5},
        {"a\\b", "\\\\", 2},
        {"tax", "x$", 3},
        {"tax\nmore", "x$", 3},
        {"xa", "x$", 0},
        {"abc", "", 1},
        {"", "", 1},
        {"", "x*", 1},
        {"hello", "l*o", 3},
        {"a-b", "[-]", 2},
        {"a-b", "[b-]", 2},
        {"q]", "[\\]]", 2},
        {"report.spl", "\\.spl$", 7},
        {"report.spl.bak", "\\.spl$", 0},
        {"Report", "report", 0},  // case counts
        {"a\nb", "a?b", 0},       // ? takes no newline
        {"a\tb", "a?b", 1},
        {"**", "*", 1},           // '*' with nothing before it is itself
        {"ab**", "b**", 2},
        {"a$b", "a$b", 1},        // '$' inside is itself
        {"x^y", "x^y", 1},
        {"abc", "[abc", 0},       // an unclosed set matches nothing
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "a*a*a*a*a*a*a*a*a*a*c", 0},
        {"\xe9t\xe9", "[\xe0-\xef]", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(match_pattern(c.text, c.pattern), c.position) << c.text << " / " << c.pattern;
}

TEST(Patterns, OnePosition)
{
    EXPECT_EQ(match_pattern_at("abc", "ab", 0), 1);
    EXPECT_EQ(match_pattern_at("abc", "bc", 0), 0);
    EXPECT_EQ(match_pattern_at("abc", "^ab", 0), 0);
    EXPECT_EQ(match_pattern_at("abc", "^ab", 1), 1);
    EXPECT_EQ(match_pattern_at("abc", "ab$", 1), 0);
}

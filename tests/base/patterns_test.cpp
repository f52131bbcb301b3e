#include "base/patterns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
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

namespace {

// A pattern built from elements whose meaning is known, beside the text
// that spells it, for a plain recursive matcher to check the compiled one
// against.
struct element {
    std::string spelled;
    std::string takes;  // the characters it takes
    bool repeat = false;
};

bool takes(const element& e, char c) { return c != '\0' && e.takes.find(c) != std::string::npos; }

bool matches_from(const std::vector<element>& es, size_t i, const char* t, bool at_end)
{
    if (i == es.size()) return !at_end || *t == '\0' || *t == '\n';
    if (es[i].repeat && matches_from(es, i + 1, t, at_end)) return true;
    return takes(es[i], *t) && matches_from(es, es[i].repeat ? i : i + 1, t + 1, at_end);
}

int reference_position(const std::vector<element>& es, const std::string& text, bool at_start, bool at_end)
{
    for (size_t pos = 0; pos <= (at_start ? 0 : text.size()); ++pos)
        if (matches_from(es, 0, text.c_str() + pos, at_end)) return int(pos) + 1;
    return 0;
}

}  // namespace

// Patterns of every element (characters, escapes, '?', sets, repeats,
// anchors), short and past 63 and 128 elements, where the sets of states
// take more than a word, against a plain recursive matcher.
TEST(Patterns, CompiledPatternsMatchWhereTheirElementsDo)
{
    const std::string alphabet = "abx\n*?$";
    std::string any_but_newline, any_but_a;
    for (int c = 1; c < 256; ++c) {
        if (c != '\n') any_but_newline += char(c);
        if (c != 'a') any_but_a += char(c);
    }
    const std::vector<element> kinds = {
        {"a", "a"}, {"b", "b"}, {"x", "x"}, {"\\?", "?"}, {"\\*", "*"}, {"?", any_but_newline}, {"[ab]", "ab"},
        {"[~a]", any_but_a}, {"[a-b]", "ab"}, {"[\\]$]", "]$"}};
    std::mt19937 rng(5);
    const auto pick = [&](size_t n) { return size_t(rng() % n); };
    for (int round = 0; round < 4000; ++round) {
        const size_t count = round % 10 == 0 ? 60 + pick(90) : pick(7);
        std::vector<element> es;
        std::string pattern;
        const bool at_start = pick(4) == 0, at_end = pick(4) == 0;
        if (at_start) pattern += pick(2) ? "^" : "~";
        for (size_t k = 0; k < count; ++k) {
            element e = kinds[pick(kinds.size())];
            e.repeat = pick(3) == 0;
            pattern += e.spelled + (e.repeat ? "*" : "");
            es.push_back(e);
        }
        if (at_end) pattern += "$";
        std::string text;
        for (size_t k = 0, n = count > 50 ? count + pick(40) : pick(12); k < n; ++k) text += alphabet[pick(alphabet.size())];
        if (count > 50 && pick(4)) {  // a text the long pattern may match: each element's first character
            std::string spelled;
            for (const element& e : es)
                if (!e.repeat || pick(2)) spelled += e.takes[pick(2) ? 0 : pick(e.takes.size())];
            text.insert(pick(4) ? 0 : text.size() / 2, spelled);
        }
        ASSERT_EQ(match_pattern(text.c_str(), pattern.c_str()), reference_position(es, text, at_start, at_end))
            << "text [" << text << "] pattern [" << pattern << "]";
    }
}

// The lexer: literals, words, comments, line markers and the token rules
// the statement compilers rely on (push-back, sticking statement words,
// the end of input).
#include <cstring>

#include "base/verbs.h"
#include "compile_fixture.h"

namespace quo::testing {
namespace {

// A token as the table writes it: kind letter and text (and type word).
// Kinds: n name, a alpha literal, 9 number, d date, t time, k keyword, e end.
struct tok {
    char kind;
    std::string text;
    int type_word = -1;  // -1: not checked
};

// Six codes have letters of their own; any other code, punctuation such as "(" included, counts as
// a keyword.
char kind_of(uint32_t code)
{
    switch (code) {
    case tok_name: return 'n';
    case tok_alpha: return 'a';
    case tok_number: return '9';
    case tok_date: return 'd';
    case tok_time: return 't';
    case tok_eof: return 'e';
    default: return 'k';
    }
}

class LexerTest : public CompileTest {
protected:
    // Reads exactly count tokens, going on past the end of input if asked. Each token is copied
    // out at once because the next get_token overwrites the lexer's state. The state after the
    // last token stays readable through lexer() when the source is closed.
    std::vector<tok> scan(const std::string& text, int count)
    {
        scratch_source src(text);
        EXPECT_EQ(open_source(src.path().c_str()), 0);
        std::vector<tok> out;
        for (int i = 0; i < count; ++i) {
            uint32_t code = get_token();
            lexer_state& lex = lexer();
            out.push_back({kind_of(code), lex.token_text, lex.type_word});
            if (kind_of(code) == 'k') {
                // A keyword's code must be the one the verb table gives for its text.
                EXPECT_EQ(code, find_verb(lex.token_text)) << lex.token_text;
            }
            // A statement word is handed out again until it is accepted; without this, one SET
            // would fill all the remaining places.
            if (code & lex.statement_mask)
                accept_token();
        }
        close_source();
        return out;
    }
};

TEST_F(LexerTest, Literals)
{
    struct lit_case {
        const char* text;
        tok want;
        // -1 leaves the value unchecked, except for numbers, which are compared even when
        // negative. The time 12:30 is its seconds since midnight: 12 * 3600 + 30 * 60 = 45000.
        double value;
    };
    const lit_case cases[] = {
        {"0", {'9', "0", 0x4020}, 0},
        {"100", {'9', "100", 0x4060}, 100},
        {"0.50", {'9', "0.50", 0x4001}, 0.5},
        {"1.000", {'9', "1.000", 0x4020}, 1},
        {"-5", {'9', "-5", 0x4420}, -5},
        {"+12.25", {'9', "+12.25", 0x4042}, 12.25},
        {"12/5/2005", {'d', "12/5/2005", 0x4080}, -1},
        {"12:30", {'t', "12:30", 0x4100}, 45000},
        {"'It''s'", {'a', "It", 2}, -1},
        {"\"Mixed Case\"", {'a', "Mixed Case", 10}, -1},
        {"3'*'", {'a', "***", 3}, -1},
        {"4' '", {'a', "    ", 4}, -1},
    };
    for (const lit_case& c : cases) {
        // The set-up runs again for each row, so that no row starts from the state the row before
        // it left.
        SetUp();
        std::vector<tok> got = scan(c.text, 1);
        EXPECT_EQ(got[0].kind, c.want.kind) << c.text;
        EXPECT_EQ(got[0].text, c.want.text) << c.text;
        EXPECT_EQ(got[0].type_word, c.want.type_word) << c.text;
        if (c.value >= 0 || c.want.kind == '9') {
            EXPECT_DOUBLE_EQ(lexer().value, c.value) << c.text;
        }
    }
}

TEST_F(LexerTest, WordsAndPunctuation)
{
    // Operators need blanks: a+b is one name; a name followed by "(" splits.
    std::vector<tok> got = scan("a+b f(x) SET Set sEt Name'Keeps' // all of this is comment\nz//y", 11);
    // Keywords match in any case, and names are put in lower case except inside quotes. "//"
    // starts a comment after a blank but is part of the name in z//y.
    std::vector<std::pair<char, std::string>> want = {
        {'n', "a+b"}, {'n', "f"}, {'k', "("}, {'n', "x"}, {'k', ")"}, {'k', "set"},
        {'k', "set"}, {'k', "set"}, {'n', "name'Keeps'"}, {'n', "z//y"}, {'e', "[EOF]"}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].first) << i;
        EXPECT_EQ(got[i].text, want[i].second) << i;
    }
    EXPECT_EQ(errors(), 0) << diag_text();
}

TEST_F(LexerTest, ErrorsAreReportedAndTheTokenDelivered)
{
    struct err_case {
        const char* text;
        char kind;
        // Looked for anywhere in the diagnostics. In the "translate 5" row the word itself is not
        // delivered: the first token the caller gets is the number after it.
        const char* message;
    };
    const err_case cases[] = {
        {"''", 'a', "Invalid character"},
        {"'open", 'a', "Invalid alpha literal string"},
        {"'a'x", 'a', "Invalid character"},
        {"$1", 'a', "Parameter substitution not allowed - '$1'"},
        {"1.2.3", '9', "Numeric value invalid or out of range"},
        {"translate 5", '9', "Alpha-literal expected"},
    };
    for (const err_case& c : cases) {
        SetUp();
        std::vector<tok> got = scan(c.text, 1);
        EXPECT_EQ(got[0].kind, c.kind) << c.text;
        EXPECT_NE(diag_text().find(c.message), std::string::npos) << c.text << ": " << diag_text();
    }
}

TEST_F(LexerTest, EndOfInputRepeats)
{
    std::vector<tok> got = scan("x\n", 4);
    EXPECT_EQ(got[1].kind, 'e');
    EXPECT_EQ(got[3].kind, 'e');
    EXPECT_EQ(got[3].text, "[EOF]");
    // The source has no line marker, so no line is named.
    EXPECT_EQ(lexer().current_line, 0);
}

TEST_F(LexerTest, PushBackAndStickingStatementWords)
{
    scratch_source src("set x\n");
    ASSERT_EQ(open_source(src.path().c_str()), 0);
    uint32_t set = get_token();
    // No accept_token came between, so the same word is read twice. The name below is different:
    // it comes again only because it was pushed back.
    EXPECT_EQ(get_token(), set);  // a statement word stays until accepted
    accept_token();
    EXPECT_EQ(get_token(), tok_name);
    push_back_token();
    EXPECT_EQ(get_token(), tok_name);
    EXPECT_STREQ(lexer().token_text, "x");
}

TEST_F(LexerTest, LineMarkersNameTheFileAndLine)
{
    scratch_source src("# 7 \"prog.spl\"\nx\n#\ny\n");
    ASSERT_EQ(open_source(src.path().c_str()), 0);
    get_token();
    // The name keeps the quotes of its marker.
    EXPECT_STREQ(lexer().source_name, "\"prog.spl\"");
    EXPECT_EQ(lexer().current_line, 7);
    get_token();
    EXPECT_STREQ(lexer().token_text, "y");
    // A bare "#" takes the line number back to 0. The count below is 2 for four lines of source:
    // the markers are left out of it.
    EXPECT_EQ(lexer().current_line, 0);
    EXPECT_EQ(lexer().line_count, 2);
}

TEST_F(LexerTest, LongLineIsReportedNotCut)
{
    std::string line(600, 'a');
    scratch_source src(line + "\nother\n");
    ASSERT_EQ(open_source(src.path().c_str()), 0);
    get_token();
    EXPECT_EQ(std::strlen(lexer().token_text), 511u);  // the token text holds 511
    EXPECT_NE(diag_text().find("Source line longer than 512 characters"), std::string::npos);
    // The 89 characters beyond the token's 511 do not come back as a second token; reading goes on
    // with the next line.
    EXPECT_EQ(get_token(), tok_name);
    EXPECT_STREQ(lexer().token_text, "other");
}

}  // namespace
}  // namespace quo::testing

// The scanner pieces: the line reader, the word and number readers, the
// comment and directive steps, the repeated-character and string literal
// forms, and the skip to the next clause.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/verbs.h"
#include "screenpaint/paintkit/scan.h"

namespace quo {
namespace {

// Runs the scanner's reading steps one at a time over text placed in the shared scan_state, and
// checks the token, the position and the flags they leave there. words() and pieces() fill the
// line buffer and walk along it, while open_text() gives the line reader a real descriptor. Since
// everything goes through the one state behind scanner(), the fixture resets it before and after
// each case. Hooks such as report_error and read_token are set by the cases that need them.
class ScanPieces : public ::testing::Test {
protected:
    void SetUp() override { reset_scanner(); }
    void TearDown() override
    {
        // The descriptor from open_text is closed before the reset, while the state still holds
        // its number.
        if (scanner().fd >= 0) ::close(scanner().fd);
        reset_scanner();
    }
    // The words of a line as read_word_token cuts them, the separators
    // between them skipped as a token reader does.
    std::vector<std::string> words(const char* text, bool raw = false)
    {
        scan_state& s = scanner();
        std::snprintf(s.line, sizeof s.line, "%s", text);
        // The position starts anew, but comment_state does not: it carries over from whatever the
        // caller or the last line left.
        s.pos = 0;
        std::vector<std::string> out;
        for (;;) {
            while (s.line[s.pos] == ' ' || (!raw && (s.line[s.pos] == ',' || s.line[s.pos] == ';'))) ++s.pos;
            if (!s.line[s.pos] || s.line[s.pos] == '\n') break;
            // The same flag rules the skip above and the cut here: raw keeps "a,b;c" as one word,
            // otherwise commas and semicolons fall between words.
            s.raw = raw;
            read_word_token();
            // An empty token ends the walk, because a reader that took no character would be asked
            // about the same one for ever. State 2 is let through, since a comment's end may leave
            // an empty word that still has to be listed.
            if (!s.token[0] && s.comment_state != 2) break;
            out.push_back(s.token);
            if (s.comment_state == 2) break;
        }
        return out;
    }
    // A file of the text, opened as the line reader's.
    void open_text(const std::string& text)
    {
        // A writable array, because mkstemp puts the chosen name in place of the X characters.
        char name[] = "/tmp/scan_testXXXXXX";
        const int fd = ::mkstemp(name);
        // A fatal assertion leaves just this helper, which has to return void for it; the calling
        // test goes on.
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::lseek(fd, 0, SEEK_SET);
        ::unlink(name);
        // The open descriptor keeps the unlinked file readable until TearDown closes it. Its
        // offset was moved back to 0, as the write had left it at the end.
        scanner().fd = fd;
    }
};

TEST_F(ScanPieces, WordsEndAtSeparatorsAndSingleCharacters)
{
    EXPECT_EQ(words("a,b;c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(words("a,b;c", true), (std::vector<std::string>{"a,b;c"}));
    EXPECT_EQ(words("@5,20 x[3]"), (std::vector<std::string>{"@", "5", "20", "x", "[", "3", "]"}));
    // Raw mode leaves parentheses inside the word too, so a picture stays whole; the plain mode
    // below cuts "f(a)" at them.
    EXPECT_EQ(words("9(5).99", true), (std::vector<std::string>{"9(5).99"}));
    EXPECT_EQ(words("f(a)"), (std::vector<std::string>{"f", "(", "a", ")"}));
    // A "//" ends the word; "/*" is a word of its own at a word's start.
    scanner().comment_state = 0;
    EXPECT_EQ(words("abc//rest"), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(words("/*x"), (std::vector<std::string>{"/*", "x"}));
    EXPECT_EQ(words("ab/*x"), (std::vector<std::string>{"ab", "/*", "x"}));
}

TEST_F(ScanPieces, LettersAreKeptAndTheFoldIsTheCallers)
{
    words("Name");
    EXPECT_STREQ(scanner().token, "Name");
    EXPECT_TRUE(scanner().had_upper);
    lower_token();
    EXPECT_STREQ(scanner().token, "name");
    // had_upper belongs to the latest word: reading one in small letters clears it, so it must be
    // used before the next read.
    words("name");
    EXPECT_FALSE(scanner().had_upper);
}

TEST_F(ScanPieces, ABlockCommentEndsTheWordAndRaisesTheState)
{
    scan_state& s = scanner();
    s.comment_state = 1;
    std::snprintf(s.line, sizeof s.line, "skipped*/next");
    s.pos = 0;
    read_word_token();
    EXPECT_STREQ(s.token, "skipped");
    EXPECT_EQ(s.comment_state, 2);
    EXPECT_STREQ(s.line + s.pos, "next");
}

TEST_F(ScanPieces, AControlCharacterIsErrorSixtyNineAndSkipped)
{
    // The hook captures nothing, so its list must be static; it is cleared because it outlives a
    // repeated run of the case.
    static std::vector<int> errors;
    errors.clear();
    scanner().report_error = [](int n) { errors.push_back(n); };
    // The literal is split because "c" and "d" are hex digits and would join the \x01 escape. The
    // character is dropped without ending the word.
    EXPECT_EQ(words("ab\x01" "cd"), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(errors, (std::vector<int>{69}));
}

// The directive hook of the piece reader: the rest of the line is taken.
int directives_seen = 0;
// Stops on the newline or terminator without passing it, which is where the loop in pieces() ends.
void take_directive()
{
    ++directives_seen;
    scan_state& s = scanner();
    while (s.line[s.pos] && s.line[s.pos] != '\n') ++s.pos;
}

// What read_scan_piece gives along a line, as a token reader walks it:
// words as read, "<q>" where a string starts (its quote is stepped over).
std::vector<std::string> pieces(const char* text)
{
    scan_state& s = scanner();
    std::snprintf(s.line, sizeof s.line, "%s", text);
    // comment_state is kept from the line before, so a second call can go on inside an open
    // comment.
    s.pos = 0;
    std::vector<std::string> out;
    while (s.line[s.pos] && s.line[s.pos] != '\n') {
        if (s.line[s.pos] == ' ') {
            ++s.pos;
            continue;
        }
        // The first argument says whether this is the line's start. In " #define x 1" the blank
        // has already moved pos to 1, so the "#" begins an ordinary word.
        switch (read_scan_piece(s.pos == 0, take_directive)) {
        case scan_piece::quote:
            out.push_back("<q>");
            // The reader reports a quote without taking it; without this step the loop would stay
            // on it.
            ++s.pos;
            break;
        case scan_piece::word:
            out.push_back(s.token);
            break;
        case scan_piece::nothing:
            EXPECT_EQ(s.token[0], 0);
            break;
        }
    }
    return out;
}

TEST_F(ScanPieces, CommentsAndDirectivesGiveNothing)
{
    struct row {
        const char* text;
        std::vector<std::string> expected;
        int directives;
    };
    // In the last row pieces() steps over just the opening quote, so the string's text comes as
    // the word "#y'", while the quotes inside the comment give nothing.
    const row rows[] = {
        {"a /* b c */ d", {"a", "d"}, 0},
        {"a /* b\n", {"a"}, 0},
        {"#define x 1", {}, 1},
        {" #define x 1", {"#define", "x", "1"}, 0},  // only at the line's start
        {"x '#y' /* 'z' */ w", {"x", "<q>", "#y'", "w"}, 0},
    };
    for (const row& r : rows) {
        reset_scanner();
        directives_seen = 0;
        EXPECT_EQ(pieces(r.text), r.expected) << r.text;
        EXPECT_EQ(directives_seen, r.directives) << r.text;
    }
    // An open block comment goes on over the next line.
    reset_scanner();
    pieces("a /* b");
    EXPECT_EQ(pieces("c */ d"), (std::vector<std::string>{"d"}));
}

TEST_F(ScanPieces, RepeatedCharacterForms)
{
    struct row {
        const char* word;
        const char* rest;  // the line after the word
        // When set, a blank-filled form is found only if its closing quote ends the word: " ' x"
        // passes and " 'x" does not.
        bool blank_ends;
        bool found;
        long count;
        char fill;
        // How many characters of rest the form uses: 2 for a blank fill, whose blank and closing
        // quote lie beyond the word, and 0 when the word holds the whole form.
        int taken;
    };
    const row rows[] = {
        {"20'-'", "", false, true, 20, '-', 0},
        {"3\"x\"", " y", true, true, 3, 'x', 0},
        {"0'-'", "", false, true, 0, '-', 0},  // the caller refuses a count of 0
        {"20'", " ' x", true, true, 20, ' ', 2},
        {"20'", " 'x", false, true, 20, ' ', 2},
        {"20'", " 'x", true, false, 0, 0, 0},  // the closing quote must end the word
        {"20'", " \"", false, false, 0, 0, 0},  // another quote
        {"'-'", "", false, false, 0, 0, 0},
        {"20'ab'", "", false, false, 0, 0, 0},
        {"20x", "", false, false, 0, 0, 0},
    };
    for (const row& r : rows) {
        scan_state& s = scanner();
        std::snprintf(s.token, sizeof s.token, "%s", r.word);
        std::snprintf(s.line, sizeof s.line, "%s%s", r.word, r.rest);
        // pos stands just after the word, as the blank fill has to be looked for in the line from
        // there.
        s.pos = int(std::strlen(r.word));
        repeat_form form;
        ASSERT_EQ(read_repeat_form(r.blank_ends, form), r.found) << r.word << r.rest;
        EXPECT_EQ(s.pos, int(std::strlen(r.word))) << "the caller moves on";
        if (!r.found) continue;
        EXPECT_EQ(form.count, r.count) << r.word;
        EXPECT_EQ(form.fill, r.fill) << r.word;
        EXPECT_EQ(form.taken, r.taken) << r.word;
        // strspn counts the leading digits, which gives the index of the opening quote: 2 in
        // "20'-'".
        EXPECT_EQ(form.quote, r.word[std::strspn(r.word, "0123456789")]) << r.word;
    }
}

TEST_F(ScanPieces, WhatMayFollowAClosingQuote)
{
    for (const char* fine : {"", "\n", " x", "\tx", "\rx", ",x", ";x", "//x", ")", "(", "[", "]", "@", "{", "}"})
        EXPECT_TRUE(ends_string_literal(fine, 0)) << "'" << fine << "'";
    // A single "/" does not end the literal, though "//" does.
    for (const char* bad : {"x", "'", "/x", "*", "."}) EXPECT_FALSE(ends_string_literal(bad, 0)) << bad;
}

TEST_F(ScanPieces, AHeldTokenIsReadAgain)
{
    scan_state& s = scanner();
    s.token_code = 42;
    // The flag marks the token as pushed back. Taking it clears the flag, so the second take finds
    // nothing.
    s.prev_code = 42 | scan_pushed_back;
    EXPECT_TRUE(take_held_token());
    EXPECT_EQ(s.prev_code, 42u);
    EXPECT_FALSE(take_held_token());
    // A statement word stands until it is accepted.
    s.token_code = s.prev_code = s.statement_mask | 7;
    // No flag is needed here: the mask bits in prev_code hold the word until prev_code is cleared.
    EXPECT_TRUE(take_held_token());
    s.prev_code = 0;
    EXPECT_FALSE(take_held_token());
}

TEST_F(ScanPieces, NumberLiterals)
{
    struct row {
        const char* text;
        int ok;
        // The digits without their point: "12.50" gives 1250, and the type carries the two
        // decimals.
        double value;
        // Digits before the point are counted from bit 5 up and decimals in the low bits; 0x400
        // marks a minus. "007" gives 3 << 5, so leading zeros count.
        uint16_t type;
    };
    const row rows[] = {
        {"12.50", 1, 1250, 0x4000 | 2 << 5 | 2},
        {"-7", 1, -7, 0x4420},
        {"+3", 1, 3, 0x4020},
        {".5", 1, 5, 0x4001},
        {"007", 1, 7, 0x4060},
        {"1.2.3", 0, 0, 0},
        {"-", 0, 0, 0},
        {".", 0, 0, 0},
        {"12a", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const row& r : rows) {
        double v = 0;
        uint16_t t = 0;
        EXPECT_EQ(read_number_literal(r.text, v, t), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(v, r.value) << r.text;
            EXPECT_EQ(t, r.type) << r.text;
        }
    }
}

TEST_F(ScanPieces, TheLineReaderGivesLinesAndLongLinesInPieces)
{
    open_text("one\r\ntwo\n" + std::string(600, 'x') + "\nlast");
    scan_state& s = scanner();
    // The count includes the newline, which the buffer does not keep: "one\r\n" gives 5 and leaves
    // "one\r".
    EXPECT_EQ(read_src_line(), 5);
    EXPECT_STREQ(s.line, "one\r");
    EXPECT_EQ(read_src_line(), 4);
    EXPECT_STREQ(s.line, "two");
    // The 600 characters come as 512 with line_cut set, then as 88 and a newline, 89, with it
    // clear.
    EXPECT_EQ(read_src_line(), 512);
    EXPECT_TRUE(s.line_cut);
    EXPECT_EQ(std::string(s.line), std::string(512, 'x'));
    EXPECT_EQ(read_src_line(), 89);
    EXPECT_FALSE(s.line_cut);
    EXPECT_EQ(std::string(s.line), std::string(88, 'x'));
    EXPECT_EQ(read_src_line(), 4);
    EXPECT_STREQ(s.line, "last");
    EXPECT_EQ(read_src_line(), 0);
}

TEST_F(ScanPieces, SkipToNextClauseStopsAtAClauseOrStatementWord)
{
    static std::vector<uint32_t> codes;
    static size_t at;
    codes = {0, 2, 1, VERB_CODE_HELP, 0};
    at = 0;
    scanner().read_token = [] {
        scan_state& s = scanner();
        // A reader put in this hook has to honour the pushed-back flag itself, or the word that
        // stops the skip would be lost.
        if (s.prev_code & scan_pushed_back) {
            s.prev_code = s.token_code;
            return s.token_code;
        }
        // Past the list it gives the end of the source, so a skip that finds no clause still ends.
        s.token_code = at < codes.size() ? codes[at++] : scan_end_of_source;
        s.prev_code = s.token_code;
        return s.token_code;
    };
    skip_to_next_clause();
    EXPECT_EQ(next_token(), VERB_CODE_HELP);
    // Four codes were taken from the list, so the help word was read once and then given again.
    EXPECT_EQ(at, 4u);
    codes = {0, VERB_CODE_DISPLAY};
    at = 0;
    scanner().prev_code = 0;
    skip_to_next_clause();
    EXPECT_EQ(next_token(), VERB_CODE_DISPLAY);
}

}  // namespace
}  // namespace quo

// The text and number built-ins through the dispatcher, one table per
// family: the arguments as the executor pushes them and the result entry.
#include "builtins_fixture.h"

#include "base/verbs.h"
#include "engine/builtins/text_builtins.h"

namespace quo::testing {
namespace {

using std::string;

// Checks the text and number built-ins by calling them through the dispatcher with the function
// codes below, which must agree with the dispatcher's own numbering. Most tests are one table in
// which a row gives the arguments and the whole entry expected back, including its type word and
// kind where they matter. A few look at the stack directly, to check the longest text an entry can
// hold or that a result points into its argument. The rows do not depend on each other.
enum code : int {
    c_asc = 6, c_chr = 7, c_concat = 13, c_format_picture = 31, c_fstr = 33, c_idx = 40,
    c_left_justify = 45, c_lower_case = 48, c_l_shift = 50, c_num = 61, c_pattern = 64,
    c_reserved = 68, c_right_justify = 69, c_r_shift = 71, c_str = 84, c_str_concat = 85,
    c_string_length = 86, c_sub_string = 87, c_upper_case = 97, c_valid_number = 99, c_zstr = 101,
};

// Built from a count and a character, because the literal "\0" would be read as an empty text and
// add nothing when joined.
const string nul(1, '\0');

using TextBuiltins = BuiltinTest;

TEST_F(TextBuiltins, SelectorIdxCopiesTheChosenEntry)
{
    // The selector counts from 0 and is held to the last entry, so 9 among three gives the third.
    // The chosen entry is copied whole, whatever its kind, and nothing is converted.
    check_cases({
        {"selector 0 gives the first", c_idx, {N(0), A("one"), A("two"), A("three")}, A("one")},
        {"selector 2.5 rounds to the third", c_idx, {N(2.5), A("one"), A("two"), A("three")}, A("three")},
        {"selector 9 among three gives the last", c_idx, {N(9), A("one"), A("two"), A("three")}, A("three")},
        {"selector 2 of numbers", c_idx, {N(2), N(10), N(20), N(30)}, N(20)},
        {"the chosen entry keeps its type word and kind", c_idx, {N(1), D(36000, 0x4080), N(5)}, D(36000, 0x4080)},
        {"a text chosen by a kind S entry", c_idx, {N(2), A("x"), S("y")}, S("y")},
    });
}

TEST_F(TextBuiltins, ShiftsMaskTheCountAndKeepTheFirstEntry)
{
    // The values are 32 bits wide and the count is taken modulo 32: 33 becomes 1, and 1 shifted by
    // it gives 2. Bit 31 is the sign, so 1 shifted by 31 is negative, while a right shift fills
    // with zeros: -1 shifted by 28 leaves four one bits, 15. Fractions are rounded first, so 255.6
    // and 3.6 act as 256 and 4, which gives 16.
    check_cases({
        {"l_shift of 1 by 33 shifts by 1", c_l_shift, {N(1), N(33)}, N(2)},
        {"l_shift is signed", c_l_shift, {N(1), N(31)}, N(-2147483648.0)},
        {"r_shift brings zeros in", c_r_shift, {N(-1), N(28)}, N(15)},
        {"r_shift rounds both", c_r_shift, {N(255.6), N(3.6)}, N(16)},
        {"the result keeps the first type word", c_l_shift, {N(3, 0x4400), N(2)}, N(12, 0x4400)},
    });
}

TEST_F(TextBuiltins, LengthsAndJustification)
{
    const string big(9000, 'q');
    // A tab at the end is dropped like a blank: " a b\t" has five characters and counts 4, the
    // leading blank included. A byte above 0x7F counts as text. The long runs of blanks take the
    // scan through whole blocks of eight bytes, with and without a NUL among them. right_justify
    // drops the trailing blanks before it pads or cuts, whereas left_justify skips leading blanks
    // and tabs and leaves the end alone.
    check_cases({
        {"string_length drops blanks and NULs at the end", c_string_length, {A("ab  " + nul)}, N(2, 0x4080)},
        {"string_length of an empty text", c_string_length, {A("")}, N(0, 0x4080)},
        {"string_length keeps inner blanks", c_string_length, {A(" a b\t")}, N(4, 0x4080)},
        {"string_length past blanks eight at a time", c_string_length, {A("a b" + string(29, ' '))}, N(3, 0x4080)},
        {"string_length past a NUL among blanks", c_string_length, {A("ab" + string(9, ' ') + nul + string(16, ' '))},
         N(2, 0x4080)},
        {"string_length keeps a byte above 0x7F", c_string_length, {A("ab\xa0" + string(13, ' '))}, N(3, 0x4080)},
        {"string_length of blanks alone", c_string_length, {A(string(19, ' '))}, N(0, 0x4080)},
        {"right_justify to 5", c_right_justify, {A("abc  "), N(5)}, S("  abc")},
        {"right_justify to 2 cuts on the left", c_right_justify, {A("abc  "), N(2)}, S("bc")},
        {"right_justify to -4 is empty", c_right_justify, {A("abc"), N(-4)}, S("")},
        {"left_justify is a window past the blanks", c_left_justify, {A(" \t ab c ")}, S("ab c ")},
        {"left_justify of blanks alone", c_left_justify, {A("   ")}, S("")},
    });
}

// A stack entry's type word is the length of its text, and a length that
// reaches the lowest numeric bit would read as a number: the widest text a
// function makes is the longest an entry holds.
TEST_F(TextBuiltins, WideResultsStopAtTheLongestStackText)
{
    const ops_stack_entry r = call(c_right_justify, {A("abc"), N(9000)});
    // Checked first, because the next lines read the type word as a length.
    ASSERT_FALSE(is_numeric_type(r.type_word));
    EXPECT_EQ(r.type_word, max_stack_text);
    // The padding is shortened, not the text: all three letters still stand at the right end.
    EXPECT_EQ(text_of(r), string(size_t(max_stack_text) - 3, ' ') + "abc");

    // Joined, the two halves have 3000 characters, which must be at least max_stack_text for the
    // expected result to be reached.
    const string half(1500, 'h');
    const ops_stack_entry c = call(c_concat, {A(half), A(half)});
    ASSERT_FALSE(is_numeric_type(c.type_word));
    EXPECT_EQ(text_of(c), string(size_t(max_stack_text), 'h'));
}

TEST_F(TextBuiltins, FormatPictureAndItsFallbacks)
{
    // A picture that does not fit the value's type, or does not compile, gives "?" and does not
    // end the program. A text picture only cuts: "ab" under x(5) stays two characters long. In the
    // date row day and month are both 3, so it does not depend on the order in which date_to_day
    // takes them.
    check_cases({
        {"a text picture cuts the text", c_format_picture, {A("abcdef"), A("xxx")}, A("abc")},
        {"a text picture keeps a shorter text", c_format_picture, {A("ab"), A("x(5)")}, A("ab")},
        {"a text picture applied to a number", c_format_picture, {N(5), A("xxx")}, A("?")},
        {"a numeric picture applied to a text", c_format_picture, {A("12"), A("999")}, A("?")},
        {"a picture that does not compile", c_format_picture, {N(5), A("9q9")}, A("?")},
        {"a numeric picture", c_format_picture, {N(12.5), A("zz9.99")}, A(" 12.50")},
        {"capital letters are small letters", c_format_picture, {N(12.5), A("ZZ9.99")}, A(" 12.50")},
        {"the picture stops at a NUL and drops trailing blanks", c_format_picture,
         {N(7), A("999  " + nul + "xx")}, A("007")},
        {"a date picture with the value's kind", c_format_picture, {D(date_to_day(3, 3, 2001)), A("dd/mm/yyyy")},
         A("03/03/2001")},
    });
}

TEST_F(TextBuiltins, NumbersFromTexts)
{
    // The 1 and the 98 blanks fill the first 99 characters, so the x is the hundredth. Were it
    // read, the text would no longer be a number.
    const string long_number = "1" + string(98, ' ') + "x" + string(50, 'y');
    // The type word is derived from the text: the digits before the point times 32, plus the
    // decimals, with 0x400 added for a minus sign. So 12.5 gives 0x4041 and -7 gives 0x4420. A
    // text that is no number gives 0 with no digits at all. A NUL ends the text, so what follows
    // it cannot spoil the number.
    check_cases({
        {"num of abc is 0", c_num, {A("abc")}, N(0, 0x4000)},
        {"num of 12.5 with the derived type word", c_num, {A("12.5")}, N(12.5, 0x4000 | 2 << 5 | 1)},
        {"num of -7", c_num, {A("-7")}, N(-7, 0x4400 | 1 << 5)},
        {"valid_number of abc", c_valid_number, {A("abc")}, N(0)},
        {"valid_number of 42", c_valid_number, {A("42")}, N(1)},
        {"a long text is judged on its first 99 characters", c_valid_number, {A(long_number)}, N(1)},
        {"num of the same long text", c_num, {A(long_number)}, N(1, 0x4000 | 1 << 5)},
        {"num of a text that ends in NULs, as a kind S field holds it", c_num, {A("12" + nul + nul + nul)},
         N(12, 0x4000 | 2 << 5)},
        {"valid_number of the same", c_valid_number, {A("42" + nul + "x")}, N(1)},
    });
}

TEST_F(TextBuiltins, TextsFromNumbers)
{
    // str returns no padding and no needless decimals. fstr pads with blanks and zstr with zeros
    // to the digits asked for, and a minus sign comes after them: -5 in 3 digits takes four
    // characters. Asking for 20 digits gives 18 and drops the decimals, so 1.25 shows as 1.
    // Negative decimals act as none, and 2.5 is rounded to 3.
    check_cases({
        {"str of 1.5", c_str, {N(1.5)}, A("1.5")},
        {"str of 10", c_str, {N(10)}, A("10")},
        {"str of 2", c_str, {N(2)}, A("2")},
        {"str of -3.25", c_str, {N(-3.25)}, A("-3.25")},
        {"str of 0", c_str, {N(0)}, A("0")},
        {"fstr of -5 with 3 digits", c_fstr, {N(-5), N(3), N(0)}, A("  5-")},
        {"zstr of -5 with 3 digits", c_zstr, {N(-5), N(3), N(0)}, A("005-")},
        {"fstr keeps at most 18 digits and no decimals then", c_fstr, {N(1.25), N(20), N(4)},
         A(string(17, ' ') + "1")},
        {"fstr with decimals", c_fstr, {N(3.14159), N(2), N(2)}, A(" 3.14")},
        {"zstr with a decimal", c_zstr, {N(7), N(3), N(1)}, A("007.0")},
        {"fstr with negative decimals", c_fstr, {N(2.5), N(2), N(-1)}, A(" 3")},
    });
}

// A number too large for 18 digits is shown in E notation; its exponent is
// not a run of trailing decimals to drop.
TEST_F(TextBuiltins, StrOfAHugeNumberKeepsItsExponent)
{
    const ops_stack_entry r = call(c_str, {N(1e20)});
    const string t = text_of(r);
    // The size is unsigned, so subtracting 4 from a shorter length would wrap round.
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t.substr(t.size() - 4), "E+20") << t;
    EXPECT_NE(t[0], ' ');
}

TEST_F(TextBuiltins, CharacterCodes)
{
    // The code is unsigned, so byte 0xE9 gives 233 and not a negative number. In the other
    // direction 321 is 256 + 65, and its low byte is the letter A.
    check_cases({
        {"asc of A", c_asc, {A("ABC")}, N(65, 0x4020)},
        {"asc of a byte above 127", c_asc, {A("\xe9")}, N(233, 0x4020)},
        {"asc of an empty text", c_asc, {A("")}, N(0, 0x4020)},
        {"chr of 321 takes the low byte", c_chr, {N(321)}, A("A")},
        {"chr of 97.6 rounds", c_chr, {N(97.6)}, A("b")},
    });
}

TEST_F(TextBuiltins, JoiningTexts)
{
    // Both functions stop each text at its first NUL. str_concat first drops the blanks and NULs
    // at the end, the last text's included, so "ab" with a blank and two NULs joined to "c " gives
    // "abc". Unlike string_length it keeps a tab at the end.
    check_cases({
        {"concat keeps the blanks between", c_concat, {A("ab  "), A("cd")}, A("ab  cd")},
        {"str_concat drops them", c_str_concat, {A("ab  "), A("cd")}, A("abcd")},
        {"concat stops each text at a NUL", c_concat, {A("a" + nul + "b"), A("c")}, A("ac")},
        {"str_concat drops trailing NULs and blanks", c_str_concat, {A("ab " + nul + nul), A("c ")}, A("abc")},
        {"str_concat keeps other control characters", c_str_concat, {A("a\t"), A("b")}, A("a\tb")},
        {"str_concat still stops at an inner NUL", c_str_concat, {A("a" + nul + "b"), A("c")}, A("ac")},
        {"concat of one text", c_concat, {A("only")}, A("only")},
        {"concat of four", c_concat, {A("a"), A("b"), A("c"), A("d")}, A("abcd")},
    });
}

TEST_F(TextBuiltins, SubStringIsAWindowOntoTheText)
{
    // Positions count from 1 and both ends are included. They are rounded, then clipped to the
    // text: 1.5 and 3.49 become 2 and 3, which gives "bc", and -0.5 to 2.5 becomes 1 to 3. An
    // empty range gives an empty text, and so does an end of 3e9, which counts as 0.
    check_cases({
        {"from 2 to 4", c_sub_string, {A("abcdef"), N(2), N(4)}, A("bcd")},
        {"a start below 1 is 1", c_sub_string, {A("abcdef"), N(0), N(2)}, A("ab")},
        {"an end beyond the text", c_sub_string, {A("abcdef"), N(5), N(99)}, A("ef")},
        {"an end before the start", c_sub_string, {A("abcdef"), N(4), N(2)}, A("")},
        {"an end below 1", c_sub_string, {A("abcdef"), N(3), N(0)}, A("")},
        {"a start beyond the text", c_sub_string, {A("abc"), N(7), N(9)}, A("")},
        {"the result is kind A", c_sub_string, {S("abcdef"), N(1), N(3)}, A("abc")},
        {"positions are rounded half away from zero", c_sub_string, {A("abcdef"), N(1.5), N(3.49)}, A("bc")},
        {"negative positions rounded", c_sub_string, {A("abcdef"), N(-0.5), N(2.5)}, A("abc")},
        {"a position past what a long holds is 0", c_sub_string, {A("abcdef"), N(1), N(3e9)}, A("")},
    });
    // A named string, since the stack entry refers to these characters and they must still be
    // there when the result is checked.
    const string source = "abcdef";
    empty_stack();
    push_text(source.data(), uint16_t(source.size()));
    push_number(3);
    push_number(5);
    call_builtin_function(c_sub_string, 3);
    // Comparing addresses shows that nothing was copied: position 3 is two characters into the
    // source.
    EXPECT_EQ(stack().values[0].text, source.data() + 2);
}

TEST_F(TextBuiltins, CaseFoldsOnlyAsciiLettersAndKeepsTheKind)
{
    check_cases({
        {"lower_case", c_lower_case, {A("AbC-\xc9z")}, A("abc-\xc9z")},
        {"upper_case", c_upper_case, {A("AbC-\xe9z")}, A("ABC-\xe9Z")},
        {"the full length, NULs included", c_upper_case, {A("a" + nul + "b  ")}, A("A" + nul + "B  ")},
        {"kind S stays", c_lower_case, {S("XY")}, S("xy")},
    });
    // concat stops each text at its first NUL, wherever it lies.
    for (size_t length : {1, 3, 4, 6, 7, 8, 12, 15, 16, 40, 70})
        for (size_t at = 0; at <= length; at += (length > 16 ? 7 : 1)) {
            string text(length, 'q');
            // When the position equals the length no NUL is written, so the text is joined whole.
            if (at < length) text[at] = '\0';
            check_cases({{"a NUL in a text", c_concat, {A(text), A("z")}, A(string(at, 'q') + "z")}});
        }
    // Every byte, in texts long enough to be folded eight bytes at a time,
    // at every alignment.
    for (size_t skew = 0; skew < 8; ++skew) {
        // The leading characters, 0 to 7 of them, move each byte through every position of an
        // eight-byte block. '@' lies just before 'A' and must itself stay unchanged.
        string all(skew, '@');
        for (int c = 0; c < 256; ++c) all += char(c);
        string upper = all, lower = all;
        // The expected text is worked out with plain comparisons, not the library's case
        // functions, so the locale has no say. The two cases lie 32 apart: 'a' is 97 and 'A' is
        // 65.
        for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        check_cases({
            {"every byte upper-cased", c_upper_case, {A(all)}, A(upper)},
            {"every byte lower-cased", c_lower_case, {A(all)}, A(lower)},
        });
    }
}

TEST_F(TextBuiltins, PatternSearchesTheTextWithANewLineAppended)
{
    // The result is the position of the first match counted from 1, so 0 is free to mean no match.
    check_cases({
        {"the position of the first match", c_pattern, {A("hello"), A("l")}, N(3, 0x4080)},
        {"no match", c_pattern, {A("hello"), A("z")}, N(0, 0x4080)},
        {"a NUL ends the text", c_pattern, {A("abc" + nul + "def"), A("d")}, N(0, 0x4080)},
        {"characters before the NUL", c_pattern, {A("abc" + nul + "def"), A("b")}, N(2, 0x4080)},
        {"an end anchor matches before the new line", c_pattern, {A("abc"), A("c$")}, N(3, 0x4080)},
        {"a start anchor", c_pattern, {A("abc"), A("^b")}, N(0, 0x4080)},
    });
}

TEST_F(TextBuiltins, ReservedLooksTheWordUp)
{
    // The expected codes are asked of find_verb, so they follow the verb table if its numbering
    // changes. In the last row "abs" and 76 blanks make 79 characters; the x after them is not
    // looked at.
    check_cases({
        {"ABS and a blank", c_reserved, {A("ABS ")}, N(double(find_verb("abs")), 0x4080)},
        {"a word of the language", c_reserved, {A("Sub_String")}, N(double(find_verb("sub_string")), 0x4080)},
        {"not a word", c_reserved, {A("nosuchword")}, N(0, 0x4080)},
        {"only the first 79 characters", c_reserved, {A("abs" + string(76, ' ') + "x")},
         N(double(find_verb("abs")), 0x4080)},
    });
    // Without this the rows for abs would also pass if the word were unknown, since both sides
    // would then be 0.
    EXPECT_NE(find_verb("abs"), 0u);
}

}  // namespace
}  // namespace quo::testing

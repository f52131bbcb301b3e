/*
 * Drives the operation stack directly: operands are pushed, one operation is run, and the entry it
 * leaves behind is read back. The fixture empties the stack, sets collation state 0 and turns a
 * fatal end into a C++ exception, so a test can catch it and look at the status and message. The
 * helpers start from an empty stack, so the stack index they find afterwards depends on the
 * operation alone. The left operand goes on first, the right one on top.
 */
#include "base/values/stack.h"

#include "base/optable/ops.h"
#include "base/fatal.h"
#include "base/values/storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace quo;

namespace {

// Thrown by the terminate hook, so that a fatal end unwinds into the test instead of ending the
// test process.
struct ended {
    int status;
};
std::string last_message;

class Stack : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_stack();
        reset_collation();
        // State 0 compares texts by their bytes, so the results below do not rest on a sort order
        // file.
        collation().state = 0;
        hooks() = fatal_hooks();
        hooks().terminate = [](int status) { throw ended{status}; };
        hooks().show_message = [](const char* text) { last_message = text; };
    }
    void TearDown() override { hooks() = fatal_hooks(); }
};

double top_number() { return stack().values[stack().top].number; }

// The result replaces both operands, so the index must be 0 afterwards, the first entry.
double binary(void (*op)(), double a, double b)
{
    reset_stack();
    push_number(a);
    push_number(b);
    op();
    EXPECT_EQ(stack().top, 0);
    return top_number();
}

int compare(const char* a, const char* b, int flags)
{
    reset_stack();
    push_text(a, uint16_t(std::strlen(a)));
    push_text(b, uint16_t(std::strlen(b)));
    return compare_top(flags);
}

int compare(double a, double b, int flags)
{
    reset_stack();
    push_number(a);
    push_number(b);
    return compare_top(flags);
}

}  // namespace

TEST_F(Stack, ArithmeticAndRemainder)
{
    EXPECT_EQ(binary(add_top, 2, 3), 5);
    EXPECT_EQ(binary(subtract_top, 2, 3), -1);
    EXPECT_EQ(binary(multiply_top, 2, 3), 6);
    EXPECT_EQ(binary(divide_top, 3, 2), 1.5);
    // The remainder takes the sign of the left operand: -7 mod 3 is -1. 2.99999999 is close enough
    // to 3 to count as a whole multiple and gives 0, but its negative is returned unchanged, and
    // so is a value divided by 0.
    struct row {
        double a, b, r;
    } rows[] = {{7, 3, 1}, {-7, 3, -1}, {7, -3, 1}, {2.99999999, 3, 0}, {-2.99999999, 3, -2.99999999}, {5, 0, 5}};
    for (const row& r : rows) EXPECT_NEAR(binary(modulo_top, r.a, r.b), r.r, 1e-12) << r.a << " mod " << r.b;
    reset_stack();
    push_number(4);
    negate_top();
    EXPECT_EQ(top_number(), -4);
    EXPECT_EQ(stack().type_words[0], tw_stack_number | tw_signed);
}

TEST_F(Stack, DivisionByZeroKeepsTheLeftOperandAndCallsTheHook)
{
    // Static, so the lambda can count in it without a capture; set to 0 here because a static
    // keeps its value if the test is repeated in one process.
    static int calls;
    calls = 0;
    stack().zero_divide_hook = [] { ++calls; };
    push_number(1);
    push_number(0);
    divide_top();
    EXPECT_EQ(stack().top, 0);
    EXPECT_EQ(top_number(), 1);
    EXPECT_EQ(calls, 1);
}

TEST_F(Stack, ComparisonsWithTheTolerance)
{
    // A difference of 1e-8 counts as equal while 1e-7 does not. The flags are alternatives: one
    // relation that holds makes the result 1, so less with greater means not equal.
    EXPECT_EQ(compare(1.00000001, 1.00000002, cmp_equal), 1);
    EXPECT_EQ(compare(1.0, 1.0000001, cmp_less), 1);
    EXPECT_EQ(compare(2, 1, cmp_less | cmp_equal), 0);
    EXPECT_EQ(compare(1, 2, cmp_less | cmp_greater), 1);  // not equal
    // The truth is left as the only entry.
    EXPECT_EQ(stack().top, 0);
    EXPECT_EQ(top_number(), 1);
}

TEST_F(Stack, TextComparisonsIgnoreTrailingBlanks)
{
    EXPECT_EQ(compare("ABC", "ABC  ", cmp_equal), 1);
    EXPECT_EQ(compare("ABC", "ABD", cmp_less), 1);
    EXPECT_EQ(compare("abc", "ABC", cmp_equal | cmp_nocase), 1);
    EXPECT_EQ(compare("abc", "ABC", cmp_equal), 0);
    EXPECT_EQ(compare_text("ABC", 3, "ABC  ", 5), 0);
    EXPECT_LT(compare_text("ABC", 3, "ABD", 3), 0);
}

// Long texts are compared eight bytes at a time: a difference or a NUL in
// any place of a word, and lengths on either side of eight, give what a
// comparison byte by byte gives.
TEST_F(Stack, LongTextsCompareAsByteByByte)
{
    // The reference: skip the common start, end both texts at their first NUL from there, then let
    // the first differing byte decide. If one text has ended, the rest of the other counts when it
    // holds a byte above a blank: "ABCDEFG" equals "ABCDEFG\x01" but is less than "ABCDEFGa".
    const auto by_bytes = [](const std::string& a, const std::string& b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i] && a[i] != 0) ++i;
        const size_t ea = a.find('\0', i) == std::string::npos ? a.size() : a.find('\0', i);
        const size_t eb = b.find('\0', i) == std::string::npos ? b.size() : b.find('\0', i);
        if (i < ea && i < eb) return int(uint8_t(a[i])) - int(uint8_t(b[i]));
        for (size_t j = i; j < ea; ++j) if (uint8_t(a[j]) > ' ') return 1;
        for (size_t j = i; j < eb; ++j) if (uint8_t(b[j]) > ' ') return -1;
        return 0;
    };
    const std::string base = "ABCDEFGHIJKLMNOPQRSTUVWX";
    const char changes[] = {'\0', ' ', '\x01', 'a', '\xff'};
    for (size_t la : {size_t(7), size_t(8), size_t(9), size_t(16), size_t(24)})
        for (size_t lb : {size_t(8), size_t(15), size_t(24)})
            for (size_t at = 0; at < 24; ++at)
                for (char c : changes) {
                    const std::string a = base.substr(0, la);
                    std::string b = base.substr(0, lb);
                    if (at < lb) b[at] = c;
                    const int got = compare_text(a.data(), int(a.size()), b.data(), int(b.size()));
                    const int want = by_bytes(a, b);
                    ASSERT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << la << " " << lb << " " << at << " " << int(c);
                    const int back = compare_text(b.data(), int(b.size()), a.data(), int(a.size()));
                    ASSERT_EQ((back > 0) - (back < 0), (want < 0) - (want > 0)) << la << " " << lb << " " << at;
                }
    // Both texts end at the same NUL and differ after it: equal.
    for (size_t at = 0; at < 16; ++at) {
        std::string a = base, b = base;
        a[at] = b[at] = '\0';
        b[std::min<size_t>(at + 3, 23)] = 'z';
        EXPECT_EQ(compare_text(a.data(), 24, b.data(), 24), 0) << at;
    }
}

TEST_F(Stack, LikePatterns)
{
    for (const char* p : {"H%O", "H_LLO", "%", "HEL%", "%LL%", "HELLO"})
        EXPECT_EQ(like_match("HELLO", p, 5, int(std::strlen(p)), false), 0) << p;
    // A pattern must cover the whole text: "HELL" leaves the O over, and in "_ELLOX" the X finds
    // nothing to match.
    for (const char* p : {"H%X", "HELL", "_ELLOX"})
        EXPECT_EQ(like_match("HELLO", p, 5, int(std::strlen(p)), false), -1) << p;
    EXPECT_EQ(like_match("hello", "H%O", 5, 3, true), 0);
    EXPECT_EQ(compare("HELLO", "H%O", cmp_like | cmp_equal), 1);
}

TEST_F(Stack, KeptLeftOperandOfInLists)
{
    // x in {1, 2}: the first compare keeps x when false under its OR parent.
    reset_stack();
    // x is 2 here. Being false, the test against 1 removes the 1 and leaves x for the next; the
    // last test has no cmp_keep_left and leaves its truth.
    push_number(2);
    push_number(1);
    EXPECT_EQ(compare_top(cmp_equal | cmp_keep_left | cmp_parent_or), 0);
    EXPECT_EQ(stack().top, 0);  // x is still there
    push_number(2);
    EXPECT_EQ(compare_top(cmp_equal | cmp_parent_or), 1);
    EXPECT_EQ(stack().top, 0);
}

TEST_F(Stack, PopToFieldTrimsAndPads)
{
    char dest[6];
    reset_stack();
    push_text("ABCDEFGHIJ", 10);
    pop_to_field(dest, 6, 'A');
    EXPECT_EQ(std::string(dest, 6), "ABCDEF");
    push_text("AB", 2);
    pop_to_field(dest, 6, 'S');
    EXPECT_EQ(std::string(dest, 6), std::string("AB\0\0\0\0", 6));
    push_text("AB", 2);
    pop_to_field(dest, 6, 'A');
    EXPECT_EQ(std::string(dest, 6), "AB    ");
    uint8_t num[4];
    push_number(-1.5);
    pop_to_field(num, make_type_word(tw_integer, 3, 2, true), 'N');
    double v;
    load_field_number(num, make_type_word(tw_integer, 3, 2, true), &v);
    EXPECT_EQ(v, -1.5);
    EXPECT_EQ(stack().top, -1);
}

TEST_F(Stack, MalformedTablesEndTheRun)
{
    // A pop that leaves entries behind.
    reset_stack();
    // Popping one of two entries leaves the index at 0, not -1, which counts as a malformed table.
    push_number(1);
    push_number(2);
    char dest[4];
    try {
        pop_to_field(dest, 4, 'A');
        FAIL();
    } catch (const ended& e) {
        EXPECT_EQ(e.status, -1);
        EXPECT_EQ(last_message, "Internal error in operations table - aborting");
    }
    // An operation without its operands.
    reset_stack();
    EXPECT_THROW(add_top(), ended);
    // The 201st push.
    reset_stack();
    for (int i = 0; i < ops_stack_size; ++i) push_number(i);
    try {
        push_number(0);
        FAIL();
    } catch (const ended& e) {
        EXPECT_EQ(e.status, -1);
        EXPECT_EQ(last_message, "Internal operations stack overflow - aborting");
    }
}

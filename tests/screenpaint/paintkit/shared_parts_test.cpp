// The small pieces: list cursor moves, cell queues, text helpers, the
// expression loop over a program's readers, default field types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/verbs.h"
#include "screenpaint/paintkit/cell_queue.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/paintkit/list_cursor.h"
#include "screenpaint/paintkit/scan.h"
#include "screenpaint/paintkit/text_helpers.h"

namespace quo {
namespace {

// Checks the parts the painters share: cursor moves and text helpers as plain calls on values, the
// cell queue through its links and count, and the expression loop over a fixed word list. The loop
// cases work through hooks: fake_tokens supplies words to scanner() and operands and operators to
// expr_analysis(), and ExprLoop resets both states before setting them. A case that runs a second
// list must rewind it, clear prev_code and empty the text itself. The last case goes through the
// signal and alarm state and puts it back at its end.
TEST(ListCursor, MovesWithinTheColumnsRows)
{
    struct row {
        // The lowest row in use is rows_first + entries - 1: four entries from row 2 end at row 5,
        // so down from 5 wraps to 2 and up from 2 goes to 5.
        int rows_first, rows_last, row, entries, down, up;
    };
    const row rows[] = {
        {2, 13, 2, 12, 3, 13},   // a full column of the report painter's list
        {2, 13, 13, 12, 2, 12},  // down from the last row wraps
        {2, 13, 5, 4, 2, 4},     // the last entry: down wraps, up moves
        {2, 13, 2, 4, 3, 5},     // up from the first row to the lowest entry
        {2, 14, 14, 13, 2, 13},  // the program generator's thirteen rows
        {3, 13, 3, 0, 3, 3},     // an empty column stays on its first row
        {3, 13, 3, 11, 4, 13},   // the development menu's rows
    };
    for (const row& r : rows) {
        const list_rows lr{r.rows_first, r.rows_last};
        EXPECT_EQ(list_cursor_down(r.row, r.entries, lr), r.down) << r.row << " " << r.entries;
        EXPECT_EQ(list_cursor_up(r.row, r.entries, lr), r.up) << r.row << " " << r.entries;
    }
    EXPECT_EQ(column_entries(0, 25, {2, 13}), 12);
    EXPECT_EQ(column_entries(24, 25, {2, 13}), 1);
    // A column that starts past the last entry has 0 entries, not 25 - 36 = -11.
    EXPECT_EQ(column_entries(36, 25, {2, 13}), 0);
}

std::vector<int> codes_of(const item_queue& q)
{
    // Follows the links from the head and ignores count, so the tests check the two separately.
    std::vector<int> out;
    for (const cell_entry* e = q.head; e; e = e->next) out.push_back(e->code);
    return out;
}

TEST(CellQueue, NewestFirstOncePerCodeAndRotation)
{
    item_queue q;
    queue_init(q);
    // Dropping from an empty queue is allowed and gives -1, unlike the peek, which ends the
    // program.
    EXPECT_EQ(queue_drop_head(q), -1);
    queue_push(q, 0x4001, 3, 10, 5);
    queue_push_new(q, 0x2002, 3, 8, 4);
    // The code is already queued, so nothing is added and its entry keeps its place.
    queue_push_new(q, 0x4001, 3, 10, 5);
    EXPECT_EQ(codes_of(q), (std::vector<int>{0x2002, 0x4001}));
    EXPECT_EQ(q.count, 2);
    EXPECT_EQ(queue_peek(q), 0x2002);
    queue_push(q, 0x1003, 3, 9, 2);
    // Each step takes the head to the tail: 1003, 2002, 4001 becomes 2002, 4001, 1003, and tail
    // has to follow.
    queue_rotate(q, 1);
    EXPECT_EQ(codes_of(q), (std::vector<int>{0x2002, 0x4001, 0x1003}));
    EXPECT_EQ(q.tail->code, 0x1003);
    queue_rotate(q, 2);
    EXPECT_EQ(codes_of(q), (std::vector<int>{0x1003, 0x2002, 0x4001}));
    // The result is the number of entries left, not the code dropped.
    EXPECT_EQ(queue_drop_head(q), 2);
    EXPECT_EQ(q.head->row, 3);
    EXPECT_EQ(q.head->start_col, 8);
    EXPECT_EQ(q.head->length, 4);
    queue_clear(q);
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(q.head, nullptr);
    EXPECT_EQ(q.tail, nullptr);
    queue_push(q, 7, 0, 0, 1);
    queue_rotate(q, 3);
    EXPECT_EQ(codes_of(q), (std::vector<int>{7}));
    queue_init(q);
    EXPECT_EQ(q.count, 0);
}

TEST(CellQueue, PeekingAnEmptyQueueEndsTheProgram)
{
    item_queue q;
    // Runs in a child process, because the peek exits with status 255 instead of returning.
    EXPECT_EXIT(queue_peek(q), ::testing::ExitedWithCode(255), "Queue is emtpy");
}

TEST(CellQueue, RunStartColumn)
{
    const uint16_t row[] = {0, 5, 5, 5, 7, 7, 0};
    // The walk goes left while the code is the same: from column 3 the 5s reach back to 1. From
    // column 5 it stops at 4, though the neighbour there is not empty.
    EXPECT_EQ(run_start_col(row, 3), 1);
    EXPECT_EQ(run_start_col(row, 1), 1);
    EXPECT_EQ(run_start_col(row, 5), 4);
    EXPECT_EQ(run_start_col(row, 0), 0);
}

TEST(TextHelpers, NumbersSubscriptsAndParentheses)
{
    char out[32];
    EXPECT_EQ(uint_to_text(0, out), 1);
    EXPECT_STREQ(out, "0");
    // The largest 32-bit value takes ten digits, so a buffer needs eleven characters with the
    // terminator.
    EXPECT_EQ(uint_to_text(4294967295u, out), 10);
    EXPECT_STREQ(out, "4294967295");
    EXPECT_EQ(subscript_text(3, out), 3);
    EXPECT_STREQ(out, "[3]");
    // Zero gives empty brackets and a negative subscript gives no text at all.
    EXPECT_EQ(subscript_text(0, out), 2);
    EXPECT_STREQ(out, "[]");
    EXPECT_EQ(subscript_text(-1, out), 0);
    EXPECT_STREQ(out, "");
    char* p = out;
    *p++ = '9';
    // p is moved past what was written: one character for the 9 and four for "(12)" make out + 5.
    // A zero writes nothing and leaves p there.
    put_paren_number(12, p);
    EXPECT_STREQ(out, "9(12)");
    EXPECT_EQ(p, out + 5);
    put_paren_number(0, p);
    EXPECT_EQ(p, out + 5);
}

// A reader of a fixed token list for the expression loop: names are
// operands, '+' and '*' operators, "{" a brace list.
struct fake_tokens {
    static inline std::vector<std::string> words;
    static inline size_t at = 0;
    static uint32_t read()
    {
        scan_state& s = scanner();
        // A pushed-back token is given again without moving at, so no word of the list is skipped.
        if (s.prev_code & scan_pushed_back) {
            s.prev_code = s.token_code;
            return s.token_code;
        }
        if (at >= words.size()) return s.token_code = s.prev_code = scan_end_of_source;
        std::snprintf(s.token, sizeof s.token, "%s", words[at++].c_str());
        // find_verb gives 0 for a word that is no verb, which is how names come to have code 0.
        const uint32_t verb = find_verb(s.token);
        s.token_code = verb ? verb : 0;
        s.prev_code = s.token_code;
        return s.token_code;
    }
    static int operand()
    {
        const uint32_t code = next_token();
        // The hook adds its own word to the text and counts itself as a term; the expected texts
        // and counts rest on this.
        append_expr_text(scanner().token);
        ++expr_analysis().term_count;
        // A brace list that does not close becomes 22, which analyse_expr passes on to its caller.
        if (code == VERB_CODE_LEFT_BRACE) return analyse_brace_list() ? 22 : 0;
        return 0;
    }
    static int op()
    {
        const uint32_t code = next_token();
        if (code == VERB_CODE_PLUS || code == VERB_CODE_MULTIPLY) {
            append_expr_text(scanner().token);
            ++expr_analysis().term_count;
            return 1;
        }
        // The word belongs to whatever follows the expression, so it must be put back for the next
        // read.
        push_back();
        return 0;
    }
};

class ExprLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_scanner();
        reset_expr_analysis();
        // The hooks are set after the resets, so that these cannot undo them.
        scanner().read_token = fake_tokens::read;
        expr_analysis().read_operand = fake_tokens::operand;
        expr_analysis().read_operator = fake_tokens::op;
        fake_tokens::at = 0;
    }
    void TearDown() override
    {
        reset_scanner();
        reset_expr_analysis();
    }
};

TEST_F(ExprLoop, OperandsAndOperatorsUpToTheFirstNonOperator)
{
    fake_tokens::words = {"qty", "*", "price", "accept"};
    EXPECT_EQ(analyse_expr(1), 0);
    EXPECT_STREQ(expr_analysis().text, "qty * price ");
    // Two operands and one operator: both kinds count as terms.
    EXPECT_EQ(expr_analysis().term_count, 3);
    EXPECT_EQ(expr_analysis().in_allowed, 0);
    EXPECT_EQ(next_token(), VERB_CODE_ACCEPT);
}

TEST_F(ExprLoop, TheResetKeepsAPrefixAndTheLimitStopsAppending)
{
    fake_tokens::words = {"a", "+", "b"};
    std::strcpy(expr_analysis().text, "x ");
    expr_analysis().kind = 'A';
    expr_analysis().digits = 5;
    // Text already there is added to, while kind and digits start again. The argument shows in
    // in_allowed: 0 gives 1 here, and 1 gave 0 in the case above.
    EXPECT_EQ(analyse_expr(0), 0);
    EXPECT_STREQ(expr_analysis().text, "x a + b ");
    EXPECT_EQ(expr_analysis().kind, 'N');
    EXPECT_EQ(expr_analysis().digits, 0);
    EXPECT_EQ(expr_analysis().in_allowed, 1);
    fake_tokens::at = 0;
    scanner().prev_code = 0;
    expr_analysis().text[0] = 0;
    expr_analysis().text_limit = 5;
    EXPECT_EQ(analyse_expr(1), 0);
    // "a + " is four characters; "b " would reach the limit.
    EXPECT_STREQ(expr_analysis().text, "a + ");
    // The word left out is still counted and the result is still 0. The count began again, or it
    // would be 6.
    EXPECT_EQ(expr_analysis().term_count, 3);
}

TEST_F(ExprLoop, BraceLists)
{
    fake_tokens::words = {"{", "a", "b", "}", "+", "c"};
    EXPECT_EQ(analyse_expr(1), 0);
    EXPECT_STREQ(expr_analysis().text, "{ a b } + c ");
    fake_tokens::words = {"{", "a", "display"};
    fake_tokens::at = 0;
    scanner().prev_code = 0;
    expr_analysis().text[0] = 0;
    // "display" is a verb and ends the list before any "}"; it stays to be read next.
    EXPECT_EQ(analyse_expr(1), 22);
    EXPECT_EQ(next_token(), VERB_CODE_DISPLAY);
}

TEST(DefaultFieldType, KindFromTypeOrTypeFromKind)
{
    struct row {
        char kind;
        uint16_t type;
        char want_kind;
        uint16_t want_type;
    };
    const row rows[] = {
        {0, 0x4020, 'N', 0x4020}, {0, 12, 'A', 12}, {'A', 0, 'A', 40}, {'S', 0, 'S', 40},
        {'D', 0, 'D', 0x40C0}, {'N', 0, 'N', 0x45C4}, {'Z', 0, 'Z', 0x45C4}, {'N', 0x40E2, 'N', 0x40E2},
    };
    for (const row& r : rows) {
        char k = r.kind;
        uint16_t t = r.type;
        // Both are passed by reference and the missing one is filled in: type 12 gives kind 'A',
        // kind 'D' gives type 0x40C0, and 'N' with 0x40E2 stays as it is.
        default_field_type(k, t);
        EXPECT_EQ(k, r.want_kind);
        EXPECT_EQ(t, r.want_type);
    }
}

}  // namespace
}  // namespace quo

#include <csignal>

#include "base/alarm.h"
#include "platform/signals.h"
#include "screenpaint/paintkit/interrupt.h"

namespace quo {
namespace {

TEST(CatchInterrupt, TheExitRoutineGetsTheSignalAtTheNextSafePoint)
{
    static int status = 0;
    struct ended {};
    // The routine throws a type of its own, so control comes back to the test and no other
    // exception can pass for it.
    catch_interrupt([](int s) {
        status = s;
        throw ended{};
    });
    // Recording just notes the signal; the routine runs later, in run_pending_signals.
    platform::record_signal(SIGINT);
    EXPECT_EQ(status, 0);
    EXPECT_THROW(run_pending_signals(), ended);
    EXPECT_EQ(status, SIGINT);
    // The routine belongs to this test, so the alarm, signal and paint states are put back before
    // other tests run.
    reset_alarm_state();
    platform::default_signal(SIGINT);
    reset_paint_pieces();
}

}  // namespace
}  // namespace quo

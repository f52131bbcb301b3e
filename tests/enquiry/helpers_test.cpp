// The scrolled-list moves the generator's screens share, and the names of
// expression columns.
#include <gtest/gtest.h>

#include "base/textwin/screen.h"
#include "enquiry/helpers.h"

namespace quo {
namespace {

struct move_case {
    enq_list before;
    int count;
    bool (*move)(enq_list&, int);
    bool moved;
    int top, current;
};

bool up(enq_list& v, int) { return enq_list_up(v); }
bool down(enq_list& v, int count) { return enq_list_down(v, count); }
bool page_up(enq_list& v, int) { return enq_list_page_up(v); }
bool page_down(enq_list& v, int count) { return enq_list_page_down(v, count); }

TEST(EnquiryLists, CursorMoves)
{
    messages_state().batch_mode = true;  // "At start" and "At end" go to the message line
    // top, drawn top, current, drawn current, row, column, height
    const move_case cases[] = {
        {{0, -1, 0, -1, 0, 0, 5}, 10, up, false, 0, 0},         // at start
        {{2, -1, 2, -1, 0, 0, 5}, 10, up, true, 1, 1},          // top follows
        {{0, -1, 9, -1, 0, 0, 5}, 10, down, false, 0, 9},       // at end
        {{0, -1, 4, -1, 0, 0, 5}, 10, down, true, 1, 5},        // top follows
        {{0, -1, 0, -1, 0, 0, 5}, 0, down, false, 0, 0},        // an empty list
        {{7, -1, 8, -1, 0, 0, 5}, 10, page_up, true, 2, 2},
        {{2, -1, 3, -1, 0, 0, 5}, 10, page_up, true, 0, 0},     // never above the first
        {{0, -1, 1, -1, 0, 0, 5}, 10, page_down, true, 5, 5},
        {{6, -1, 6, -1, 0, 0, 5}, 10, page_down, true, 6, 9},   // the rest fits: the last item
        {{5, -1, 9, -1, 0, 0, 5}, 10, page_down, false, 5, 9},  // at end
    };
    for (const move_case& c : cases) {
        enq_list v = c.before;
        EXPECT_EQ(c.move(v, c.count), c.moved) << c.before.top << " " << c.before.current;
        EXPECT_EQ(v.top, c.top) << c.before.top << " " << c.before.current;
        EXPECT_EQ(v.current, c.current) << c.before.top << " " << c.before.current;
    }
    reset_message_state();
}

TEST(EnquiryLists, ExpressionColumnsAreNamedByDigits)
{
    EXPECT_TRUE(all_digits(""));
    EXPECT_TRUE(all_digits("12"));
    EXPECT_FALSE(all_digits("a1"));
}

}  // namespace
}  // namespace quo

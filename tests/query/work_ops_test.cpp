// The work area and the evaluator of work operations.
#include <gtest/gtest.h>

#include <cstring>

#include "base/optable/ops.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "query/work_ops.h"

namespace quo {
namespace {

// Checks the work area allocator and then work_eval, which runs a linked list of ops against one
// shared value stack. The helpers build ops in the work area and link them in postfix order,
// operands before their operator. Each evaluation starts from an emptied stack and must leave
// exactly one value.
TEST(WorkArea, GivesZeroedAlignedPiecesOfAnySize)
{
    auto* small = static_cast<uint8_t*>(alloc_bss(3));
    auto* big = static_cast<uint8_t*>(alloc_bss(70000));  // more than one piece of the arena
    auto* after = static_cast<uint8_t*>(alloc_bss(16));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 8, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(after) % 8, 0u);
    for (size_t i = 0; i < 70000; ++i)
        ASSERT_EQ(big[i], 0) << i;
    std::memset(big, 0xFF, 70000);
    // Filling all 70000 bytes of big must not spill into the piece allocated before it or the one
    // after.
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(after[0], 0);
    void* mark = bss_mark();
    alloc_bss(100);
    release_bss(mark);
    // Releasing to the mark rewinds the area, so the next request gets the same address again.
    EXPECT_EQ(alloc_bss(8), mark);
}

work_op* literal(double v)
{
    auto* op = bss_new<work_op>();
    op->opcode = wop_literal;
    // The word comes to 0x2100; type_length of it must not exceed the 8 bytes of stored.
    const uint16_t tw = 0x2000 | (8 << 5);
    uint8_t stored[8];
    store_value_number(v, tw, stored);
    op->operand.literal = bss_bytes(stored, type_length(tw));
    op->type = static_cast<int16_t>(tw);
    return op;
}

work_op* chain(std::initializer_list<work_op*> ops)
{
    work_op* first = nullptr;
    // tail addresses the link to fill next, so the first op needs no special case and an empty
    // list gives null. An op can appear only once, having a single next.
    work_op** tail = &first;
    for (work_op* op : ops) {
        *tail = op;
        tail = &op->next;
    }
    return first;
}

work_op* op_of(uint8_t code, int16_t type = 0)
{
    auto* op = bss_new<work_op>();
    op->opcode = code;
    op->type = type;
    return op;
}

TEST(Evaluator, ArithmeticAndShortCircuitConditions)
{
    empty_stack();
    // Postfix for (2 + 3) * 4.
    work_eval(chain({literal(2), literal(3), op_of(wop_add), literal(4), op_of(wop_multiply)}));
    ASSERT_EQ(stack_depth(), 1);
    EXPECT_DOUBLE_EQ(stack().values[0].number, 20);
    // 1 = 2 OR 3 = 3: the first comparison is false, its OR parent goes on
    // to the second, which is true.
    empty_stack();
    work_op* first = op_of(wop_compare, static_cast<int16_t>(cmp_equal | cmp_parent_or));
    work_op* second = op_of(wop_compare, static_cast<int16_t>(cmp_equal | cmp_parent_or));
    work_op* either = op_of(wop_false);
    // Both comparisons share one parent, which also stands last in the chain.
    first->operand.parent = either;
    second->operand.parent = either;
    work_eval(chain({literal(1), literal(2), first, literal(3), literal(3), second, either}));
    ASSERT_EQ(stack_depth(), 1);
    EXPECT_DOUBLE_EQ(stack().values[0].number, 1);
    // 1 = 1 AND 2 = 3 is false; 1 = 2 AND ... stops at the first.
    empty_stack();
    work_op* a = op_of(wop_compare, cmp_equal);
    work_op* b = op_of(wop_compare, cmp_equal);
    work_op* both = op_of(wop_true);
    a->operand.parent = both;
    b->operand.parent = both;
    work_op* never = op_of(wop_negate);  // would fail on an empty stack if it ran
    // The false comparison must jump straight to both: b would find only the literal 3 pushed for
    // it.
    work_eval(chain({literal(1), literal(2), a, never, literal(3), b, both}));
    ASSERT_EQ(stack_depth(), 1);
    EXPECT_DOUBLE_EQ(stack().values[0].number, 0);
    empty_stack();
}

}  // namespace
}  // namespace quo

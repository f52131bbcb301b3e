// The numeric operands of statements and unit headers: a literal is taken
// as it stands (0 included), an expression is evaluated with the limits
// and floors of each reading.
#include "engine_fixture.h"

#include "engine/operands.h"

namespace quo::testing {
namespace {

TEST_F(EngineTest, OperandsTakeLiteralsAsTheyStandAndExpressionsWithTheirLimits)
{
    const uint32_t zero = b.constant(0), eighty_one = b.constant(81), near_eighty = b.constant(79.5),
                   half = b.constant(0.5), minus = b.constant(-2.5), big = b.constant(7.25);
    run();
    ASSERT_EQ(status, 0);
    auto expr = [](uint32_t op) { return op | operand_expr_bit; };
    // Literal 0 stays 0; an expression giving 0 (or less) counts as 1.
    EXPECT_EQ(get_real_operand(0), 0.0);
    EXPECT_EQ(get_real_operand(expr(zero)), 1.0);
    EXPECT_EQ(get_real_operand(expr(half)), 1.0);
    EXPECT_EQ(get_real_operand(expr(big)), 7.25);
    EXPECT_EQ(get_count_operand(0), 0);
    EXPECT_EQ(get_count_operand(expr(zero)), 1);
    EXPECT_EQ(get_count_operand(12), 12);
    // Limits: past the limit or negative is 0; halves round away from zero.
    EXPECT_EQ(get_int_operand(expr(eighty_one), 80), 0);
    EXPECT_EQ(get_int_operand(expr(near_eighty), 80), 80);
    EXPECT_EQ(get_int_operand(expr(minus), 80), 0);
    EXPECT_EQ(get_int_operand(expr(minus), -1), -3);
    EXPECT_EQ(get_int_operand(200, 80), 200);
    EXPECT_EQ(get_real_value(expr(minus)), -2.5);
}

}  // namespace
}  // namespace quo::testing

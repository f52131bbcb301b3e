/*
 * Reads numeric operands. A literal is returned as it stands, so the bounds in the getters apply
 * to expression results.
 */
#include "engine/operands.h"

#include "base/helpers.h"
#include "base/optable/access.h"
#include "base/values/stack.h"
#include "engine/executor.h"

namespace quo {

namespace {

double evaluate(uint32_t operand)
{
    // The whole stack is emptied on both sides of the run, so nothing a caller left there
    // survives; a chain that leaves no value counts as 0.0.
    empty_stack();
    execute_ops(operand & operand_value_mask);
    const double v = stack().top >= 0 ? stack().values[stack().top].number : 0.0;
    empty_stack();
    return v;
}

}  // namespace

int32_t get_int_operand(uint32_t operand, int32_t limit)
{
    if (!(operand & operand_expr_bit)) return int32_t(operand);
    const int32_t v = round_to_long(evaluate(operand));
    if (v < 0 && limit >= 0) return 0;
    // With limit 80 a result of 81 gives 0, not 80; limit 0 passes 81 but turns -1 into 0.
    if (limit > 0 && v > limit) return 0;
    return v;
}

double get_whole_operand(uint32_t operand)
{
    if (!(operand & operand_expr_bit)) return double(operand);
    return double(round_to_long(evaluate(operand)));
}

int32_t get_count_operand(uint32_t operand)
{
    if (!(operand & operand_expr_bit)) return int32_t(operand);
    const int32_t v = round_to_long(evaluate(operand));
    return v <= 0 ? 1 : v;
}

double get_real_operand(uint32_t operand)
{
    if (!(operand & operand_expr_bit)) return double(operand);
    const double v = evaluate(operand);
    return v < 1.0 ? 1.0 : v;
}

double get_real_value(uint32_t operand)
{
    if (!(operand & operand_expr_bit)) return double(operand);
    return evaluate(operand);
}

}  // namespace quo

// Numeric operands of unit headers and statements: a 24-bit operand is the
// value itself, or, with bit 23 set, the offset of an expression chain that
// is evaluated (and the stack emptied after it).
#pragma once

#include <cstdint>

namespace quo {

// The operand, or the expression's value rounded; an expression value is 0
// when negative and limit >= 0, or when limit > 0 and it exceeds limit.
int32_t get_int_operand(uint32_t operand, int32_t limit);
// The operand, or the expression's value rounded, without limits.
double get_whole_operand(uint32_t operand);
// The operand (also 0), or the expression's value rounded; 1 when that is 0 or less.
int32_t get_count_operand(uint32_t operand);
// The operand, or the expression's value unrounded; 1.0 when below 1.0.
double get_real_operand(uint32_t operand);
// The operand, or the expression's value unrounded, without limits.
double get_real_value(uint32_t operand);

}  // namespace quo

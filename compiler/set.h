// SET (assignment, compound assignment, report settings, whole arrays and
// object copies) and STRING (in-place editing of an alpha field).
#pragma once

#include <cstdint>

namespace quo {

// for_flag 1: the start of a FOR (no report settings, arrays or copies).
// The assignment op, or 0 when nothing was written.
uint32_t compile_set(int for_flag);
void compile_string();

// The operator of an assignment token: + for +=, - for -=, * for *=, / for
// /=, % for %=, 0 for = and TO. False when the token is none of these.
bool assignment_operator(uint32_t token, uint32_t& compound);
// The value after an assignment's operator: with a compound operator (the
// target's current value compiled already as its left operand) the
// operator and the expression in parentheses, else the expression. False
// after a diagnostic.
bool compile_assigned_value(uint32_t compound);

// Warns when the value of an assignment is a lone literal its target cannot
// hold: a signed number into an unsigned field (48), more digits or decimals
// than the field has, or a longer text (108). Through the operation hooks, so
// that the query tools' work operations are checked the same way.
void check_literal(uint32_t chain, uint16_t target);

}  // namespace quo

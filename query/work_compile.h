// The expression compiler's hooks for work operations, shared by the query
// tools. The compiler names an operation by a number; here the number is a
// handle into a table of work_op (and literal) pointers, and every field
// the compiler writes goes to the work_op member that holds it.
#pragma once

#include <cstdint>

#include "compiler/expr.h"
#include "query/work_ops.h"

namespace quo {

// Installs the emitter and the field and literal hooks (the tool installs
// its operand compilers beside them) and empties the handle table.
void install_work_op_hooks();
// The operation of a handle (0: none), and back.
work_op* work_op_of(uint32_t handle);
inline uint32_t handle_of(const work_op* op) { return op ? op->handle : 0; }
// The bytes of a literal handle.
const uint8_t* work_literal_of(uint32_t handle);
// Appends an operation to the current expression level's chain.
work_op* put_work_op(int opcode);
// The chain of the current level.
work_op* level_chain();
// A handle for a tool's own record (an aggregate entry, a field entry that a
// built-in takes whole), and back.
uint32_t work_pointer_handle(void* pointer);
void* work_pointer_of(uint32_t handle);
// Forgets the table (the operations themselves stay in the work area).
void reset_work_op_handles();

// The type word of an aggregate's result (function: the built-in code of
// count, sum, average, max or min): a count, or a call without argument, is
// a 9-digit whole number; the others follow the argument's summary, a sum
// four digits wider, an average four digits and two decimals more, a text
// its length.
int16_t aggregate_result_type(uint32_t function, bool has_argument, const expr_summary& argument);
// The kind letter of an aggregate's result: a count, or a call without
// argument, is a number ('N'); a text is 'A'; the others take the
// argument's letter, so that the largest or smallest of dates is a date.
uint8_t aggregate_result_kind(uint32_t function, bool has_argument, const expr_summary& argument);
// The aggregate a call compiles to (the expression compiler's put_aggregate:
// its verb code, its argument's chain, DISTINCT), its result typed by the
// summary so far and put first on list; the handle of its entry.
uint32_t put_aggregate_entry(uint32_t function_code, uint32_t argument_chain, bool distinct, aggr_entry*& list);

}  // namespace quo

// The statement executor: runs a chain of operations of the current
// program's code area. Expression operations work on the operations stack,
// control operations recurse into nested chains, statements go to the areas
// that carry them out, and the operations only a screen or menu driver can
// handle make it return the offset of that operation to its caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quo {

struct op_slot;

// 0 when the chain ran to its end; the offset of an operation the caller
// must handle (ops 20, 21, 25, 35, 60, 61, 71, 72, 83, 84); -1 when a loop
// body or a data loop asked to leave; or what a nested loop returned.
// Runs the chain from an operation to its end; with a resume place, only
// the operation at offset, the place where its chain goes on (0: its end)
// stored there. 0, or the op handed back (BREAK, ACCEPT, EXIT ...), or -1.
int32_t execute_ops(uint32_t offset, uint32_t* resume = nullptr);

// The short-circuit walk of a condition: from the op at offset along the
// parent links to the first op whose parent-is-OR mark says the truth
// decides there. Execution continues after the op returned.
uint32_t skip_condition(uint32_t offset, int truth);

// 1 when the current I/O error is handled by the statement's error-number
// list (an empty list, a table without lists, or an entry equal to it).
int match_on_error(uint32_t list);

// SWITCH: the op after which execution continues.
uint32_t switch_case(uint32_t op);

// Runs a chain that may hold accept ops, entering them as the mode asks
// (mode 0 loops and blocks, 2 stop at the first op that is no accept op):
// 0 at the end, -1 when escaped, or the op that stopped it.
int32_t run_field_chain(uint32_t unit, uint32_t start, int mode);

// DO (op_do, op_do_args) at offset: true when the chain it is part of ends
// there (an exit asked for in a sub-screen).
bool run_do(uint32_t offset, bool args);

// One of a body's first statements run without the executor's dispatch,
// as execute_ops runs it (engine/calls.cpp): an assignment into a plain
// field (one whose fast form, if any, was tried first and declined), a
// WHILE or REPEAT with a fast form (its region, its registers or its fast
// body, as the loop's case runs it), or a DO that takes the light call
// (under the nesting guard execute_ops puts on it). False when it is
// none of those, nothing having run; else the result as execute_ops would
// return it (0: go on after it), or head_chain_ended when the body's chain
// ends there (an exit asked for in a sub-screen: execute_ops returns 0).
constexpr int32_t head_chain_ended = INT32_MIN;
bool run_head_statement(const op_slot& slot, int32_t& result);

// How many more levels of nesting the executor's guard allows below the
// caller when each level takes at most level_stack bytes of the stack
// (where the system tells the stack's extent) or at most level_guards of
// the guard's nestings (where it does not): a recursion run elsewhere
// than on the stack that stays within it ends as its ordinary calls
// would, with no report (0: none).
uint32_t nesting_room(size_t level_stack, int level_guards);

// Pushes the value of one operand operation (a literal, a text item, a
// field, a SELECT field or an aggregate) without following its next link.
void push_operand(uint32_t op);

// Whether a display statement refreshes the screen now.
int refresh_now(uint32_t op);

}  // namespace quo

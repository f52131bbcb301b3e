// Building and writing the operations table: the op emitter, the minor
// version rule and the writer of the .op6 file with its language step.
#pragma once

#include <cstdint>

namespace quo {

// Appends one operation to the chain of the current expression level and
// returns its offset; its operands are zero until the caller fills them.
// Opcode 19 only opens an empty chain: with a chain already begun it does
// nothing and returns 0.
uint32_t emit_op(int opcode);

// Raises the file's minor version to n when n is higher.
void max_opt_ver(int n);

// Writes the table of the file compiled: a temporary file beside the .op6,
// flushed, then renamed over it. A failure is fatal for the file and leaves
// the old table untouched.
void write_op_table();

// The language mapping step after writing: 0, or -1 after a failure.
int run_nls_step();

}  // namespace quo

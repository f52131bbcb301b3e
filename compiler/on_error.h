// ON ERROR blocks: the statements that run when an operation fails, placed
// inline right after its op, optionally limited to a list of error numbers,
// with an optional ELSE part that runs when it succeeds. The op records
// where the block ends (its bytes 9-11): a success continues after that op,
// a handled failure with the op after the operation, the block's first.
// With ELSE the end is a jump op that closes the error statements and
// continues after the ELSE statements.
#pragma once

#include <cstdint>

namespace quo {

// Called with the word ON just read: reads ERROR and the rest of the
// clause. list_at is the op's place for the error-number list (0: none);
// end_at the place of the block's end in the record (an ACCEPT keeps it in
// its accept block).
void compile_on_error(uint32_t op, bool else_allowed, int list_at, int end_at = 9);
// The error numbers up to the block's first statement, each at the head of
// the list at list_at; false when one does not compile (statement skipped).
bool compile_error_numbers(uint32_t op, int list_at);

}  // namespace quo

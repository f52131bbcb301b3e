// Statements whose run time this engine does not carry out yet. Each ends
// the run with a fatal report that names it, so that no run reports
// success for work it did not do. When a statement's own routine is built
// it takes the statement out of the list in unbuilt.cpp; the statements
// whose area registers a hook (EXTRACT and SELECT loops, CALL, COMMAND and
// QUERY) come here only while no area has registered one.
#pragma once

#include <cstdint>

namespace quo {

// The statement word of an opcode that is not carried out, or null.
const char* unbuilt_statement_name(unsigned opcode);
// "Statement not implemented: <word>" as a miscellaneous error.
[[noreturn]] void report_unbuilt_statement(uint32_t op);

}  // namespace quo

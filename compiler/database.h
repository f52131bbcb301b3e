// The record statements: OPEN, CLOSE, INSERT, UPDATE, DELETE, UNLOCK, SAVE,
// PUSH, RESTORE, POP, INITIALISE, the transaction statements (BEGIN,
// COMMIT, ROLL-BACK, TRANSACTION), LOCKING-METHOD and AUDIT, and the keyed
// ones GET, POSITION and SERIAL (compiler/keys.h). Each compiles into one op
// whose operands name the op_object and the statement's options.
#pragma once

#include <cstdint>

namespace quo {

// Compiles the record statement whose word is current.
void compile_database_statement(uint32_t word);

}  // namespace quo

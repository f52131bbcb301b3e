// Programs that run programs: CALL (op 63) of another 4GL program, inside
// this engine or in a new engine process, QUERY (op 64) of the query tool
// and COMMAND (op 62) of an outside program. Each statement names a call
// descriptor (run_block, base/optable/records.h) with the program, the
// values passed, the directory to run in, the fields that receive returned
// values and the argument limit.
//
// A CALL in this engine runs the child with a top program_ctx of its own on
// the caller's thread; the child ends by returning from its main unit or
// through terminate_program, which throws back here (a failure of the CALL,
// child status -2). A program in a new process gets an argument vector and
// the environment explicitly (never a shell line); a 4GL child returns its
// values through a file made here and named by option -p.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

// The run_program hook of ops 62-64: 1 when the run succeeded.
int run_program_statement(uint32_t op);
// Registers it (and the run statistics) in the engine's hooks.
void register_child_programs();

// CALL in this engine (a CALL that asks for a new process goes on to
// run_external). error_end is the op's ON ERROR end: nonzero makes the
// loader quiet. 1 on success, 0 on failure.
int call_program(uint32_t block, uint32_t error_end);
// CALL in a new engine process, QUERY and COMMAND. 1 or 0.
int run_external(unsigned opcode, uint32_t block, uint32_t error_end);

// The texts a statement passes: the value of each entry of its parameter
// list, a whole array element by element. The argument limit counts list
// entries, or every value when each_value is set (a new process).
std::vector<std::string> call_arguments(uint32_t block, bool each_value);

// Fills the fields of a returning list from the values a child returned,
// in order: from the child's list (values), or from the return-values file
// (file), which is removed whatever happens. Too few values, or none, end
// the run.
void read_return_values(uint32_t returning, const std::vector<std::string>* values, const std::string* file);

// Changes the working directory and the environment's CWD entry. 1, or 0
// with errno.
int change_dir(const std::string& path);
// change_dir, or the fatal "CAN'T CHDIR TO '%s'".
void change_dir_or_fail(const std::string& path);

}  // namespace quo

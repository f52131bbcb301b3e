// Built-in functions and named constants. Operand words of the language are
// either named constants, turned into literal tokens, or built-in functions,
// compiled into a call of the run-time dispatcher by function number (or,
// for the aggregate words, into an aggregate of the SELECT). The table gives
// each function word its code, result type and argument kinds
// (base/builtins.h, shared with the engine's dispatcher).
#pragma once

#include <cstdint>

#include "base/builtins.h"

namespace quo {

// The row of a function word's verb code, or nullptr.
const builtin_function* find_builtin(uint32_t verb_code);

// The current token as a named constant: turns it into a literal token and
// returns the new token code (the code unchanged when it is no constant).
uint32_t named_constant();

int compile_function_call(uint32_t verb_code);

}  // namespace quo

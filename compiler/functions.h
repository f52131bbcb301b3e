// Built-in functions and named constants. Operand words of the language are
// either named constants, turned into literal tokens, or built-in functions,
// compiled into a call of the run-time dispatcher by function number (or,
// for the aggregate words, into an aggregate of the SELECT). The table gives
// each function word its number, result type and argument kinds.
#pragma once

#include <cstdint>

namespace quo {

// Argument kinds (negative: the same kind repeated for all further arguments).
inline constexpr int16_t arg_numeric = 1;
inline constexpr int16_t arg_alpha = 2;
inline constexpr int16_t arg_any = 3;           // max, min, idx: gives the result its type
inline constexpr int16_t arg_field = 4;
inline constexpr int16_t arg_typed_field = 5;   // max_value, min_value
inline constexpr int16_t arg_numeric_field = 6;
inline constexpr int16_t arg_alpha_field = 7;
inline constexpr int16_t arg_object = 8;
inline constexpr int16_t arg_report = 9;        // may be left out as the last argument

struct builtin_function {
    const char* word;
    uint16_t number;       // passed to call_builtin_function
    uint16_t result_type;  // 0: follows the argument
    uint16_t kind;         // result kind letter; 0: follows the argument
    int16_t args[7];       // 0 ends the list
};

// The row of a function word's verb code, or nullptr.
const builtin_function* find_builtin(uint32_t verb_code);

// The current token as a named constant: turns it into a literal token and
// returns the new token code (the code unchanged when it is no constant).
uint32_t named_constant();

int compile_function_call(uint32_t verb_code);

}  // namespace quo

// The text built-ins of a register region (engine/fast_forms.h): concat,
// str, sub_string, upper_case, lower_case, string_length and val carried
// out on the region's text and number registers, without the operations
// stack, with the results of the engine's own routines
// (engine/builtins/text_builtins.cpp) byte for byte.
//
// A text register is a pointer and a length, as a stack entry holds a
// text: a field's or a literal's bytes, a window onto another text
// (sub_string), or a new text in the string work area, taken in the same
// sizes and order as the routines take it, so that the area wraps where it
// would on the stack.
//
// A call takes the register form only while the engine's own routine is
// the code's (no area has put another in its place), the code is allowed
// (the allow list of the ODBC back end's queries) and its argument count
// is one the routine takes; each of these is settled when the region is
// decoded. Any other call runs through the executor.
#pragma once

#include <cstdint>

namespace quo {

struct region_op;

enum class region_text_fn : uint8_t { concat, str, sub_string, upper_case, lower_case, string_length, val };

// The function of a call of built-in `code` with arg_count arguments when
// the register form takes it.
bool region_text_function(uint16_t code, int arg_count, region_text_fn& fn);

// Whether argument k of fn is a text (else a number), and its result.
bool region_text_argument(region_text_fn fn, int k);
bool region_text_result(region_text_fn fn);
// Whether fn takes its result from the string work area.
bool region_text_allocates(region_text_fn fn);

// A call: op.shift the function, op.y the argument count; the arguments
// in op.a, op.b and op.x (text register indexes for texts, number
// registers for numbers; concat's texts are the registers op.a to op.a +
// op.y - 1), the result into op.d (a text register or a number register).
// Each function has a routine of its own, called through the table.
using region_text_routine = void (*)(const region_op& op, const char** text, int* text_size, double* r);
extern const region_text_routine region_text_routines[];

// fn: the op's function (op.shift).
inline void run_region_text(const region_op& op, const char** text, int* text_size, double* r, uint8_t fn)
{
    region_text_routines[fn](op, text, text_size, r);
}

}  // namespace quo

// The built-ins of the fast forms: the text built-ins (concat, str,
// sub_string, upper_case, lower_case, string_length, val, pattern, fstr,
// zstr) and idx, carried out on a register region's text and number
// registers (engine/fast_forms.h), and the built-ins on numbers and dates
// (integer, abs, fraction, sign_of, day, month, year, days_in_month,
// julian, ...), carried out on its number registers and in the steps of a
// fast assignment; all without the operations stack, with the results of
// the engine's own routines (engine/builtins/) byte for byte, each made of
// the same pieces (engine/builtins/text_builtins.h, number_values.h).
//
// A text register is a pointer and a length, as a stack entry holds a
// text: a field's or a literal's bytes, a window onto another text
// (sub_string, idx), or a new text in the string work area, taken in the
// same sizes and order as the routines take it, so that the area wraps
// where it would on the stack. A number register holds the double an
// entry holds; the type word a routine gives its result changes nothing
// the registers are used for (arithmetic, compares, stores by the
// storage rules, the built-ins here).
//
// A call takes the fast form only while the engine's own routine is the
// code's (no area has put another in its place), the code is allowed (the
// allow list of the ODBC back end's queries) and its argument count is one
// the routine takes; each of these is settled when the form is decoded.
// Any other call runs through the executor.
#pragma once

#include <cstdint>

namespace quo {

struct region_op;

// A built-in on numbers alone: its routine on its arguments' numbers
// (args[0] the first), how many it takes, and what the region's
// whole-number code knows of its result: a whole number within bound
// whatever the arguments (bound 0 or more), or, of a first argument that
// is a whole number, that number (its bound) or 0.
using number_routine = double (*)(const double* args);
struct number_builtin {
    enum : uint8_t { not_whole, itself, zero };
    uint16_t code;
    uint8_t args;
    number_routine run;
    double bound;  // negative: none of its own
    uint8_t of_whole;
};
// The built-in of `code` with arg_count arguments when the fast forms take
// it; null for any other call.
const number_builtin* number_builtin_of(uint16_t code, int arg_count);
// Its index among the built-ins on numbers.
uint32_t number_builtin_index(const number_builtin& b);
const number_builtin& number_builtin_at(uint32_t index);

enum class region_fn : uint8_t {
    concat, str, sub_string, upper_case, lower_case, string_length, val, pattern, fstr, zstr,
    idx_text,    // idx choosing among texts
    idx_number,  // idx choosing among numbers
    number,      // a built-in on numbers alone (op.aux its index)
};

// The function of a call of built-in `code` with arg_count arguments when
// the register form takes it; second: whether its arguments after the
// first are texts (idx, whose result is of their kind).
bool region_function(uint16_t code, int arg_count, bool texts_after_first, region_fn& fn);

// Whether argument k of fn is a text (else a number), and its result.
bool region_argument_is_text(region_fn fn, int k);
bool region_result_is_text(region_fn fn);
// Whether fn takes its result from the string work area.
bool region_allocates(region_fn fn);

// A call: op.shift the function, op.y the argument count; the arguments
// in op.a, op.b and op.x (text register indexes for texts, number
// registers for numbers; concat's texts are the registers op.a to op.a +
// op.y - 1; idx's selector is in op.a and its values in the registers
// op.b to op.b + op.y - 2), the result into op.d (a text register or a
// number register). Each function has a routine of its own, called
// through the table.
using region_routine = void (*)(const region_op& op, const char** text, int* text_size, double* r);
extern const region_routine region_routines[];

// fn: the op's function (op.shift).
inline void run_region_builtin(const region_op& op, const char** text, int* text_size, double* r, uint8_t fn)
{
    region_routines[fn](op, text, text_size, r);
}

}  // namespace quo

// The fixture of the fast forms' tests: a generator of programs (random
// expressions over every stored number kind, loops the registers hold,
// regions with every statement they take, units their calls decode) and
// their runs with the fast forms and without. fast_forms_programs.cpp
// builds the assignments and register loops, fast_regions_programs.cpp the
// regions' statements, fast_region_calls_programs.cpp the units they call.
#ifndef QUO_TESTS_ENGINE_FAST_FORMS_FIXTURE_H
#define QUO_TESTS_ENGINE_FAST_FORMS_FIXTURE_H

#include "engine_fixture.h"

#include "base/fatal.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"
#include "engine/code.h"
#include "engine/debug/debugger.h"
#include "engine/executor.h"
#include "engine/fast_forms.h"
#include "engine/region_builtins.h"
#include "platform/env.h"
#include "platform/signals.h"

#include <functional>
#include <map>
#include <random>
#include <tuple>

namespace quo::testing {

struct kind_of_number {
    uint16_t tw;
    char letter;
};

const kind_of_number number_kinds[] = {
    {make_type_word(tw_integer, 4, 0, true), 'N'},       {make_type_word(tw_integer, 3, 1, false), 'N'},
    {make_type_word(tw_integer, 8, 0, true), 'N'},       {make_type_word(tw_integer, 6, 2, true), 'N'},
    {make_type_word(tw_integer, 7, 1, false), 'N'},      {make_type_word(tw_integer, 11, 2, true), 'N'},
    {make_type_word(tw_integer, 14, 4, true), 'N'},      {make_type_word(tw_integer, 18, 0, true), 'N'},
    {make_type_word(tw_integer, 9, 9, true), 'N'},       {make_type_word(tw_integer, 16, 2, false), 'N'},
    {make_type_word(tw_text_digits, 5, 0, false), 'Z'},  {make_type_word(tw_text_digits, 6, 2, true), 'Z'},
    {make_type_word(tw_float, 4, 2, true), 'F'},         {make_type_word(tw_float, 10, 4, true), 'F'},
    {make_type_word(tw_decimal, 9, 2, true), 'P'},       {make_type_word(tw_decimal, 14, 4, true), 'P'},
};

// Rounding boundaries, signs, magnitudes past 2^53 and 2^63, zeros.
const double literals[] = {0,      1,          7,           -7,         3,          -14,           -2.5,
                           0.5,    0.49999998, 2.49999999,  2.4999999,  0.00005,    0.00004999,    123.456,
                           -0.0001, 65535,     32767,       99999999,   1e12,       -1e15,         4503599627370496.0,
                           1e18,   -9.2e18,    1.5e19,      10000,      0.25,       -1};

class FastForms : public EngineTest {
protected:
    std::mt19937 rng;
    std::vector<uint32_t> fields;  // the program's fields, global and local
    std::vector<uint32_t> counters;
    // Whole-number programs: literals and first values mostly whole
    // numbers, at the bounds within which fields keep them and past them.
    bool wholes = false;
    std::vector<uint32_t> texts;  // text fields whose string_length expressions use

    int pick(int n) { return int(rng() % unsigned(n)); }
    // The judge unit and its calls draw on a generator of their own, so
    // that the rest of a seed's program is what it was without them.
    std::mt19937 judge_rng;
    int judge_pick(int n) { return int(judge_rng() % unsigned(n)); }
    // So do the built-ins on numbers and the text built-ins put among the
    // expressions and texts (builtin_call, text_builtin), the pure unit's
    // on a stream of their own.
    std::mt19937 builtin_rng, pure_builtin_rng;
    // So do the recursive units and their calls.
    std::mt19937 rec_rng;
    int rec_pick(int n) { return int(rec_rng() % unsigned(n)); }
    // While one lives, pick draws on another stream (the judge's by default).
    struct judge_draws {
        FastForms& t;
        std::mt19937& other;
        explicit judge_draws(FastForms& f) : judge_draws(f, f.judge_rng) {}
        judge_draws(FastForms& f, std::mt19937& stream) : t(f), other(stream) { std::swap(t.rng, other); }
        ~judge_draws() { std::swap(t.rng, other); }
    };
    // So do the pure unit and its calls, and the statements on text
    // elements and those left to the executor beside the fields a region
    // holds (element_statement).
    std::mt19937 pure_rng;
    std::mt19937 element_rng;
    // And the unit adds' EXIT and the reads of the child status after
    // pure's calls.
    std::mt19937 status_rng;

    void literal(chain& c);
    void in_block(chain& c, const std::function<void(chain&)>& fill);
    void string_length(chain& c, uint32_t text);
    void text_fields();
    void expression(chain& c, int depth);
    void assignment(chain& c);
    void loop(chain& c);
    std::vector<std::pair<uint32_t, uint32_t>> number_fields(std::vector<uint32_t>& into, bool integers_only);
    void copy_locals_out(const std::vector<std::pair<uint32_t, uint32_t>>& local_copies);
    void build(unsigned seed);

    // Loops the registers can hold: integer counters and fields of every
    // length, sign and decimals, whole literals, no division or negation;
    // first values next to what a field holds, so that results run past it
    // mid-loop, remainders by fields that reach 0, and now and then a
    // statement the registers cannot hold (a subscripted push of a field
    // the loop assigns) among the body's.
    std::vector<uint32_t> integers;  // the integer fields (global and local)

    void whole_expression(chain& c, int depth);
    void register_loop(chain& c);
    void build_register_loops(unsigned seed);

    // Whole loops in regions: FOR, WHILE and REPEAT with IF / ELSE-IF /
    // ELSE on compound conditions, nested loops, BREAK and CONTINUE under
    // an IF, elements of OCCURS fields read and written by subscripts in
    // and out of bounds, fields of every stored number kind, text
    // statements and string_length, SWITCH and statements the registers
    // do not take (a subscripted text copy, a DO of a unit that changes
    // a field the loop holds).
    std::vector<uint32_t> arrays;
    uint32_t total_unit = 0, total_field = 0;
    uint32_t weigh_unit = 0, weighed_field = 0;  // y = x * w % 17 + a global field
    uint32_t steps_unit = 0;  // a unit of a loop (below)
    uint32_t judge_unit = 0;  // a unit run through the executor (below)
    uint32_t pure_unit = 0;   // a unit of its own fields only (below), decoded into the regions that call it
    uint32_t rec_unit = 0;    // a recursion (below) that pure and the regions call
    uint32_t rec_twin = 0;    // now and then rec's way down (a mutual recursion), else 0
    std::vector<uint32_t> pure_fields;  // its numeric fields
    std::vector<uint32_t> pure_texts;   // its text fields
    std::vector<bool> pure_text_params;  // its parameters that are texts, in order
    std::pair<uint32_t, uint32_t> pure_copy;  // two of its text fields of one stored form (0: none)
    uint32_t pure_text_return = 0;  // its returned text (0: none)
    // Fields of the data area of the stored form of its first text
    // parameter and of its returned text (0: none).
    uint32_t pure_like_param = 0, pure_like_return = 0;
    int pure_params = 0;
    bool pure_two_returns = false;
    uint32_t words = 0;  // a text OCCURS field, compared by subscript
    uint32_t codes = 0;  // a text OCCURS field of kind S and another length
    uint32_t overlay = 0;  // a field over the second element of arrays[0]
    std::vector<uint32_t> outs;  // text fields of kinds A and S that text results are stored into

    void call_builtin(chain& c, uint16_t code, int args)
    {
        const uint32_t op = b.emit(c, op_builtin);
        set_u16(b.at(op), op_args::builtin::function, code);
        b.at(op)[op_args::builtin::arg_count] = uint8_t(args);
    }

    void exact(chain& c, double v);

    // Now and then (by a stream of its own, so that the rest of a seed's
    // program stays as it was) a call of a built-in on numbers in place of
    // an operand: each argument an operand of the caller's kind or a value
    // at the function's edges (a hair from a whole number, -0, past 2^31
    // and 2^53, day numbers, months and years in and out of range), each in
    // a block as the compiler puts it; or idx among two to four numbers.
    // While one lives, a built-in is being made: pick draws on its stream
    // (stream, else builtin_rng) and its arguments make none of their own.
    bool builtin_inside = false;
    struct builtin_draws {
        FastForms& t;
        judge_draws own;
        builtin_draws(FastForms& f, std::mt19937* stream) : t(f), own(f, stream ? *stream : f.builtin_rng) { t.builtin_inside = true; }
        ~builtin_draws() { t.builtin_inside = false; }
    };
    // Whether a built-in goes in here, one time in eight.
    bool builtin_drawn(std::mt19937* stream) { return !builtin_inside && (stream ? *stream : builtin_rng)() % 8 == 0; }

    bool builtin_call(chain& c, const std::function<void(chain&)>& operand, const std::function<void(chain&)>& text = {},
                      std::mt19937* stream = nullptr);
    bool text_builtin(chain& c, const std::function<void(chain&)>& text, const std::function<void(chain&)>& number,
                      std::mt19937* stream = nullptr);
    void region_text(chain& c, int depth);

    // string_length or val of a text worked out by the text built-ins.
    void text_number(chain& c)
    {
        in_block(c, [&](chain& a) { region_text(a, 2); });
        call_builtin(c, pick(2) ? builtin_code("string_length") : builtin_code("val"), 1);
    }

    void text_operand(chain& c);
    void region_switch(chain& c, int depth, bool in_loop);
    void switch_of(chain& c, const chain& value, bool on_text, const char* const* cases, size_t case_count,
                   const std::function<void(chain&)>& arm);

    // An element of an array at a random subscript: mostly within the
    // bounds, now and then 0 or past the end (an error that ends the run).
    void element(chain& c)
    {
        b.push(c, arrays[size_t(pick(int(arrays.size())))], random_subscript(5));
    }

    chain random_subscript(int occurs);
    void region_expression(chain& c, int depth);
    chain region_condition();
    void weigh_call(chain& c);
    void steps_of(const std::vector<uint32_t>& globals);
    void judge_of(const std::vector<uint32_t>& globals);
    void judge_call(chain& c);
    void steps_call(chain& c);
    void pure_expression(chain& c, int depth);
    void pure_text(chain& c, int depth);
    chain pure_condition();
    void pure_statement(chain& c, int depth);

    // A text field for pure: 1 to 14 characters, of kind A or S.
    uint32_t pure_text_field(const std::string& name)
    {
        return b.local_field(pure_unit, name, uint16_t(1 + pick(14)), pick(3) ? 'A' : 'S');
    }

    uint32_t field_like(uint32_t of, const std::string& name);
    void pure_of();
    std::array<uint32_t, 5> unit_of_two(const char* name, const std::array<const char*, 4>& names,
                                        const std::array<kind_of_number, 4>& kinds);
    void wrap_in_builtin(chain& value);
    void rec_of();
    void rec_call(chain& c, uint32_t into);
    void pure_call(chain& c);
    void element_statement(chain& c);
    uint32_t rec_target();
    void region_statement(chain& c, int depth, bool in_loop);
    void element_copy(chain& c);
    void region_loop(chain& c, int depth);
    void build_regions(unsigned seed);

    double number_at(const std::vector<uint8_t>& data, uint32_t field)
    {
        double v = 0;
        load_field_number(data.data() + b.value_offset(field), u16_at(b.at(field), op_field::type_word), &v);
        return v;
    }

    struct outcome {
        std::vector<uint8_t> data;
        bool ended;
        int status;
        std::string report;
        std::vector<uint8_t> uses;  // the units' screen information, their use counts among it
        int work_used;  // the string work area's place: the texts taken from it, in the same sizes
    };

    void (*zero_divide_hook)() = check_zero_divide;

    outcome run_with(bool fast, bool zero_divide_fatal, bool interrupt = false);

    // A program of its own for a case of a test: a new builder and main unit.
    void new_program()
    {
        b = op_builder();
        body = chain();
        main_unit = b.unit("main");
    }

    // A unit with a parameter x and a returned field y, local fields of
    // one type.
    struct unit_xy {
        uint32_t unit, x, y;
    };
    unit_xy unit_of_x_y(const char* name, uint16_t type);
    void call_in_a_loop(uint32_t unit, uint32_t i, uint32_t total, int last, std::initializer_list<uint32_t> targets);
    void passes_of(chain& c, uint32_t j, int last, const chain& body);
    void divide_when_seventh(chain& c, uint32_t x, uint32_t y, uint32_t j);
    void expect_the_same_both_ways(unsigned seed, const std::function<void(unsigned)>& build_program);
};

}  // namespace quo::testing

#endif

// The fast forms of assignments and loops against the reference path:
// generated programs of random expressions over every stored number kind
// (integers of every length, signed and not, with decimals; text digits;
// floats of 4 and 8 bytes; decimals), with literals at the rounding
// boundaries, negative values, values past what a field holds and
// divisions by zero, and FOR loops with such bodies, run once with the
// fast forms and once without; every stored byte and the end of the run
// must be the same.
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
namespace {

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

    // A numeric literal: as the compiler stores one, or (now and then) a
    // float literal, which can hold -0 and fractions of any length.
    void literal(chain& c)
    {
        // 900719925474 is the largest whole number a TYPE NUMBER field
        // (8 bytes, 4 decimals) keeps below 2^53 once scaled.
        static const double whole_literals[] = {0, 1, 2, 3, 7, -7, -1, 10, 100, 65535, 32767, 99999999, 2147483647,
                                                3000000000.0, 1e12, 900719925474.0, 900719925475.0, -1e15,
                                                4503599627370496.0, 9007199254740991.0, 9007199254740992.0, 1e18};
        if (wholes && pick(8) != 0) {
            const double w = whole_literals[pick(int(std::size(whole_literals)))];
            if (pick(10) != 0) {
                b.number(c, w);
                return;
            }
            const double f = pick(2) ? -0.0 : -w;  // -0 or a negative, as a float literal
            const uint32_t value = b.bytes_in_code(&f, 8);
            const uint32_t op = b.emit(c, op_push_literal);
            set_u24(b.at(op), op_args::push_literal::value, value);
            set_u16(b.at(op), op_args::push_literal::type_word, make_type_word(tw_float, 10, 4, true));
            return;
        }
        const double v = literals[pick(int(std::size(literals)))];
        if (pick(6) != 0) {
            b.number(c, v);
            return;
        }
        const uint16_t tw = make_type_word(tw_float, 10, 4, true);
        const double f = pick(4) == 0 ? -0.0 : v / 3;
        const uint32_t value = b.bytes_in_code(&f, 8);
        const uint32_t op = b.emit(c, op_push_literal);
        set_u24(b.at(op), op_args::push_literal::value, value);
        set_u16(b.at(op), op_args::push_literal::type_word, tw);
    }

    // A block of the chain fill makes, as the compiler wraps a function's
    // arguments.
    void in_block(chain& c, const std::function<void(chain&)>& fill)
    {
        chain inner;
        fill(inner);
        const uint32_t op = b.emit(c, op_block);
        set_u24(b.at(op), op_args::block::chain, inner.first);
    }

    // string_length(text): its argument in a block as the compiler puts it,
    // or (now and then) pushed alone.
    void string_length(chain& c, uint32_t text)
    {
        if (pick(4))
            in_block(c, [&](chain& inner) { b.push(inner, text); });
        else
            b.push(c, text);
        const uint32_t op = b.emit(c, op_builtin);
        set_u16(b.at(op), op_args::builtin::function, builtin_code("string_length"));
        b.at(op)[op_args::builtin::arg_count] = 1;
    }

    // Text fields for string_length: a global one with trailing blanks,
    // control bytes, NULs or none, and now and then a local one.
    void text_fields()
    {
        static const char* const contents[] = {"item 12", "", "a\tb\0 \x01", "xxxxxxxxxxxxxxx", "  ab \x1f", "\0\0"};
        texts.clear();
        for (int n = 0; n < 2; ++n) {
            const uint16_t length = uint16_t(1 + pick(15));
            const uint32_t t = b.field("t" + std::to_string(n), length, 'A');
            std::string bytes(contents[pick(int(std::size(contents)))], 0, length);
            if (n == 1) bytes.assign(bytes.c_str());  // up to a NUL
            bytes.resize(length, ' ');
            std::memcpy(b.data.data() + b.value_offset(t), bytes.data(), length);
            texts.push_back(t);
        }
        if (pick(3) == 0) {
            const uint32_t t = b.local_field(main_unit, "lt", 11, 'A');
            b.assign(body, t, b.text_value("in a local"));
            texts.push_back(t);
        }
    }

    // A random expression in postfix order.
    void expression(chain& c, int depth)
    {
        if (builtin_call(c, [&](chain& a) { expression(a, 0); })) return;
        if (depth == 0 || pick(3) == 0) {
            if (!texts.empty() && pick(6) == 0)
                string_length(c, texts[size_t(pick(int(texts.size())))]);
            else if (pick(3) == 0)
                literal(c);
            else if (pick(5) == 0)
                in_block(c, [&](chain& inner) { b.push(inner, fields[size_t(pick(int(fields.size())))]); });
            else
                b.push(c, fields[size_t(pick(int(fields.size())))]);
            return;
        }
        if (pick(8) == 0) {
            expression(c, depth - 1);
            b.emit(c, op_negate);
            return;
        }
        static const unsigned ops[] = {op_add, op_subtract, op_multiply, op_divide, op_remainder};
        expression(c, depth - 1);
        expression(c, depth - 1);
        b.emit(c, ops[pick(int(std::size(ops)))]);
    }

    // dest = a random expression (never a loop's counter).
    void assignment(chain& c)
    {
        uint32_t dest;
        do
            dest = fields[size_t(pick(int(fields.size())))];
        while (std::find(counters.begin(), counters.end(), dest) != counters.end());
        chain value;
        expression(value, pick(3) ? 1 : 2 + pick(2));
        b.assign(c, dest, value);
    }

    // FOR counter FROM 0 WHILE counter <cmp> limit STEP: a body of
    // assignments (an expression statement left to the operations now and
    // then), the step counter = counter + step.
    void loop(chain& c)
    {
        static const kind_of_number counter_kinds[] = {{make_type_word(tw_integer, 8, 0, true), 'N'},
                                                      {make_type_word(tw_integer, 14, 4, true), 'N'},
                                                      {make_type_word(tw_float, 10, 4, true), 'F'},
                                                      {make_type_word(tw_decimal, 9, 2, true), 'P'},
                                                      {make_type_word(tw_text_digits, 6, 2, true), 'Z'}};
        const kind_of_number& k = counter_kinds[pick(int(std::size(counter_kinds)))];
        const uint32_t counter = b.field("c" + std::to_string(counters.size()), k.tw, k.letter);
        counters.push_back(counter);
        fields.push_back(counter);
        b.assign(c, counter, b.value(0));
        static const uint16_t compares[] = {cmp_less, cmp_less | cmp_equal, cmp_greater | cmp_less};
        chain condition;
        b.push(condition, counter);
        b.number(condition, 1 + pick(12));
        b.compare(condition, compares[pick(int(std::size(compares)))]);
        chain body;
        for (int n = 1 + pick(3); n > 0; --n) assignment(body);
        if (pick(5) == 0) {  // not a fast form: a subscripted push
            chain value, subscript;
            b.number(subscript, 1);
            b.push(value, fields[0], subscript);
            b.assign(body, fields[1], value);
        }
        chain step, step_value;
        b.push(step_value, counter);
        b.number(step_value, pick(2) ? 1 : 0.5);
        b.emit(step_value, op_add);
        b.assign(step, counter, step_value);
        b.while_op(c, condition, body, step);
    }

    // A global field of every number kind (or every integer kind) and now
    // and then a local one of it, with the global field its value is
    // copied into at the end (copy_locals_out), so that its bytes can be
    // compared.
    std::vector<std::pair<uint32_t, uint32_t>> number_fields(std::vector<uint32_t>& into, bool integers_only)
    {
        std::vector<std::pair<uint32_t, uint32_t>> local_copies;
        for (const kind_of_number& k : number_kinds) {
            if (integers_only && !(k.tw & tw_integer)) continue;
            const std::string n = std::to_string(into.size());
            into.push_back(b.field("g" + n, k.tw, k.letter));
            if (pick(3) == 0) {
                const uint32_t local = b.local_field(main_unit, "l" + n, k.tw, k.letter);
                into.push_back(local);
                local_copies.push_back({b.field("copy" + n, k.tw, k.letter), local});
            }
        }
        return local_copies;
    }

    void copy_locals_out(const std::vector<std::pair<uint32_t, uint32_t>>& local_copies)
    {
        for (const auto& [copy, local] : local_copies) {
            chain v;
            b.push(v, local);
            b.assign(body, copy, v);
        }
    }

    // Builds the program of a seed: fields of every kind (and local ones),
    // their first values, random assignments and loops, and at the end the
    // locals copied into global fields so that their bytes can be compared.
    void build(unsigned seed)
    {
        rng.seed(seed);
        builtin_rng.seed(seed * 49979687u + 11);
        fields.clear();
        counters.clear();
        const auto local_copies = number_fields(fields, false);
        text_fields();
        // First values: a literal, or for a global integer field now and
        // then raw bytes (as a record read from a file brings them), odd
        // ones past 2^53 among them.
        for (uint32_t f : fields) {
            const uint16_t tw = u16_at(b.at(f), op_field::type_word);
            if ((tw & tw_integer) && s16_at(b.at(f), op_field::origin) != op_field::origin_local && pick(3) == 0) {
                // Whole numbers (multiples of the scale), odd and even, up to
                // and past 2^53, or any bytes at all.
                int64_t v = pick(2) ? (int64_t(1) << (46 + pick(10))) + pick(1000) : pick(100000);
                int64_t scaled;
                if (__builtin_mul_overflow(v, int64_t(powers_of_ten[type_decimals(tw)]), &scaled)) scaled = v;
                if (pick(2)) scaled = -scaled;
                const uint64_t raw = pick(4) ? uint64_t(scaled) : uint64_t(rng()) << 32 | rng();
                write_be_integer(raw, b.data.data() + b.value_offset(f), type_length(tw));
                continue;
            }
            chain v;
            literal(v);
            b.assign(body, f, v);
        }
        for (int n = 0; n < 40; ++n) {
            if (pick(8) == 0)
                loop(body);
            else
                assignment(body);
        }
        copy_locals_out(local_copies);
    }

    // Loops the registers can hold: integer counters and fields of every
    // length, sign and decimals, whole literals, no division or negation;
    // first values next to what a field holds, so that results run past it
    // mid-loop, remainders by fields that reach 0, and now and then a
    // statement the registers cannot hold (a subscripted push of a field
    // the loop assigns) among the body's.
    std::vector<uint32_t> integers;  // the integer fields (global and local)

    void whole_expression(chain& c, int depth)
    {
        static const double wholes[] = {0, 1, 2, 3, 7, 10, 100, 9999, 32767, 65535, 99999999, 1e12, 4503599627370496.0};
        if (depth == 0 || pick(3) == 0) {
            if (pick(3) == 0)
                b.number(c, wholes[pick(int(std::size(wholes)))]);
            else
                b.push(c, integers[size_t(pick(int(integers.size())))]);
            return;
        }
        static const unsigned ops[] = {op_add, op_subtract, op_multiply, op_remainder, op_add, op_remainder};
        whole_expression(c, depth - 1);
        whole_expression(c, depth - 1);
        b.emit(c, ops[pick(int(std::size(ops)))]);
    }

    void register_loop(chain& c)
    {
        static const kind_of_number counter_kinds[] = {{make_type_word(tw_integer, 14, 4, true), 'N'},
                                                      {make_type_word(tw_integer, 8, 0, true), 'N'},
                                                      {make_type_word(tw_integer, 4, 0, true), 'N'},
                                                      {make_type_word(tw_integer, 3, 1, false), 'N'}};
        const kind_of_number& k = counter_kinds[pick(int(std::size(counter_kinds)))];
        const uint32_t counter = b.field("c" + std::to_string(counters.size()), k.tw, k.letter);
        counters.push_back(counter);
        b.assign(c, counter, b.value(pick(3)));
        chain condition;
        b.push(condition, counter);
        b.number(condition, 1 + pick(60));
        b.compare(condition, pick(2) ? cmp_less : cmp_less | cmp_equal);
        chain body;
        const int statements = 1 + pick(4);
        const int foreign = pick(5) == 0 ? pick(statements) : -1;
        std::vector<uint32_t> assigned;
        for (int n = 0; n < statements; ++n) {
            if (n == foreign && !assigned.empty()) {  // reads a field the registers would hold
                chain value, subscript;
                b.number(subscript, 1);
                b.push(value, assigned[size_t(pick(int(assigned.size())))], subscript);
                b.number(value, 1);
                b.emit(value, op_add);
                b.assign(body, integers[size_t(pick(int(integers.size())))], value);
                continue;
            }
            const uint32_t dest = integers[size_t(pick(int(integers.size())))];
            chain value;
            whole_expression(value, 1 + pick(2));
            b.assign(body, dest, value);
            assigned.push_back(dest);
        }
        chain step, step_value;
        b.push(step_value, counter);
        b.number(step_value, 1 + pick(2));
        b.emit(step_value, op_add);
        b.assign(step, counter, step_value);
        b.while_op(c, condition, body, step);
    }

    void build_register_loops(unsigned seed)
    {
        rng.seed(seed);
        counters.clear();
        integers.clear();
        const auto local_copies = number_fields(integers, true);
        texts.clear();
        // First values: small whole numbers, whole numbers next to the
        // largest the field holds, or (global fields, now and then) any bytes.
        for (uint32_t f : integers) {
            const uint16_t tw = u16_at(b.at(f), op_field::type_word);
            const uint32_t length = type_length(tw);
            const bool local = s16_at(b.at(f), op_field::origin) == op_field::origin_local;
            if (!local && pick(8) == 0) {
                write_be_integer(uint64_t(rng()) << 32 | rng(), b.data.data() + b.value_offset(f), length);
                continue;
            }
            double v = pick(20);
            if (pick(3) == 0) {
                const double top = std::min(std::ldexp(1.0, int(8 * length) - ((tw & tw_signed) ? 1 : 0)), 9e15);
                v = std::floor(top / powers_of_ten[type_decimals(tw)]) - pick(40);
            }
            if ((tw & tw_signed) && pick(3) == 0) v = -v;
            chain value;
            b.number(value, std::fabs(v));
            if (v < 0) b.emit(value, op_negate);
            b.assign(body, f, value);
        }
        for (int n = 0; n < 12; ++n) {
            if (pick(2) == 0) {
                register_loop(body);
            } else {
                chain value;
                whole_expression(value, 1);
                b.assign(body, integers[size_t(pick(int(integers.size())))], value);
            }
        }
        copy_locals_out(local_copies);
    }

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

    // A number literal of exactly this double (-0 and fractions too).
    void exact(chain& c, double v)
    {
        const uint32_t value = b.bytes_in_code(&v, 8);
        const uint32_t op = b.emit(c, op_push_literal);
        set_u24(b.at(op), op_args::push_literal::value, value);
        set_u16(b.at(op), op_args::push_literal::type_word, make_type_word(tw_float, 10, 4, true));
    }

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
                      std::mt19937* stream = nullptr)
    {
        if (!builtin_drawn(stream)) return false;
        const builtin_draws own(*this, stream);
        if (text && pick(5) == 0) {  // pattern of a text, its pattern a literal or a text worked out
            static const char* const patterns[] = {";", "ab", "a*b", "[0-9]*", "^it", "2$", "?", "[~a]", "", "\\?",
                                                   "m 1", "[a-z]*[0-9]", "*", "b*$", "[ab"};
            in_block(c, text);
            in_block(c, [&](chain& a) {
                if (pick(4) == 0) return text(a);
                b.string(a, patterns[pick(int(std::size(patterns)))]);
            });
            call_builtin(c, builtin_code("pattern"), 2);
            return true;
        }
        // kind: n numbers, d a day number or seconds then numbers of months
        // and years, c months, years and days; args 0: idx of 3 to 5.
        struct function {
            uint16_t code;
            int args;
            char kind;
        };
        static const function functions[] = {
            {builtin_code("abs"), 1, 'n'},      {builtin_code("integer"), 1, 'n'},   {builtin_code("fraction"), 1, 'n'},
            {builtin_code("sign_of"), 1, 'n'},  {builtin_code("square_root"), 1, 'n'}, {builtin_code("power_of"), 2, 'n'},
            {builtin_code("sin"), 1, 'n'},      {builtin_code("cos"), 1, 'n'},       {builtin_code("tan"), 1, 'n'},
            {builtin_code("a_and"), 2, 'n'},    {builtin_code("a_or"), 2, 'n'},      {builtin_code("a_not"), 1, 'n'},
            {builtin_code("l_shift"), 2, 'n'},  {builtin_code("r_shift"), 2, 'n'},   {builtin_code("day"), 1, 'd'},
            {builtin_code("month"), 1, 'd'},    {builtin_code("year"), 1, 'd'},      {builtin_code("dow"), 1, 'd'},
            {builtin_code("julian"), 3, 'c'},   {builtin_code("days_in_month"), 2, 'c'}, {builtin_code("leap_year"), 1, 'c'},
            {builtin_code("add_month"), 3, 'd'}, {builtin_code("hour"), 1, 'd'},     {builtin_code("minute"), 1, 'd'},
            {builtin_code("second"), 1, 'd'},   {builtin_code("idx"), 0, 'n'}};
        static const double numbers[] = {0, -0.0, 1, -1, 2.5, -2.5, 2.999999995, -2.999999995, 0.999999991, 7.00000001,
                                         0.5, -0.5, 1e10, -3e9, 2147483647.6, 4294967296.0, 9007199254740993.0, 1e300, 31};
        static const double days[] = {0, 1, 59, 36525, 44000, 65535, 65536, -5, 40000.5, 86399, -3600};
        static const double months[] = {0, 1, 2, 12, 13, -1, 25, 2000, 99, 1900, 2079, 2080, 1899};
        static const double wholes_of_any[] = {0, 1, -1, 7, 65535, 2147483647, 3000000000.0, 1e12, 9007199254740991.0};
        const function* f = &functions[pick(int(std::size(functions)))];
        const int args = f->args ? f->args : 3 + pick(3);
        for (int k = 0; k < args; ++k)
            in_block(c, [&](chain& a) {
                // (A day number mostly one of the list: few others are dates.)
                if (f->kind == 'd' && k == 0 && pick(4)) return exact(a, days[pick(int(std::size(days)))]);
                if (pick(2)) return operand(a);
                if (f->kind == 'd' && k == 0) return exact(a, days[pick(int(std::size(days)))]);
                if (f->kind != 'n') return exact(a, months[pick(int(std::size(months)))]);
                exact(a, wholes ? wholes_of_any[pick(int(std::size(wholes_of_any)))] : numbers[pick(int(std::size(numbers)))]);
            });
        call_builtin(c, f->code, args);
        // In programs of whole numbers, now and then its remainder by a
        // literal: of a whole number, within the lesser of two bounds and
        // stored into fields whose own bounds lie on either side of it.
        if (wholes && pick(2) == 0) {
            static const double divisors[] = {7, 100, 1000, 65536, 1000000};
            b.number(c, divisors[pick(int(std::size(divisors)))]);
            b.emit(c, op_remainder);
        }
        return true;
    }

    // Now and then (as builtin_call draws) a text of fstr or zstr of a
    // number (digits and decimals in and out of their ranges), or idx
    // among two to four texts.
    bool text_builtin(chain& c, const std::function<void(chain&)>& text, const std::function<void(chain&)>& number,
                      std::mt19937* stream = nullptr)
    {
        if (!builtin_drawn(stream)) return false;
        const builtin_draws own(*this, stream);
        static const double values[] = {0, -0.0, 12.5, -3.75, 2.675, 0.004999999, 1e17, -123456.789, 99.995, 7};
        static const double digits[] = {0, 1, 3, 7, 12, 18, 20, -2, 4.6};
        static const double decimals[] = {0, 1, 2, 4, -1, 10, 2.5};
        if (pick(3) == 0) {
            in_block(c, [&](chain& a) {
                if (pick(2)) return number(a);
                exact(a, double(1 + pick(4)));
            });
            const int n = 2 + pick(3);
            for (int k = 0; k < n; ++k) in_block(c, text);
            call_builtin(c, builtin_code("idx"), n + 1);
            return true;
        }
        in_block(c, [&](chain& a) {
            if (pick(2)) return number(a);
            exact(a, values[pick(int(std::size(values)))]);
        });
        in_block(c, [&](chain& a) { exact(a, digits[pick(int(std::size(digits)))]); });
        in_block(c, [&](chain& a) { exact(a, decimals[pick(int(std::size(decimals)))]); });
        call_builtin(c, pick(2) ? builtin_code("fstr") : builtin_code("zstr"), 3);
        return true;
    }

    // A text worked out by the text built-ins, each argument in a block as
    // the compiler puts it: concat of two to four texts, str of any number
    // (every stored kind, fractions, -0, past 2^53), sub_string at
    // positions and lengths in and out of the text, upper_case and
    // lower_case; or a text operand, a stored result or a text that val
    // reads (well formed or not).
    void region_text(chain& c, int depth)
    {
        static const char* const numbers[] = {"12", " 3.5 ", "-7", "1e5", "12abc", "", "1,000", "0.0001",
                                              "-0", "abc", "99999999999999999999", "+4", "3.", ".5", "1 2", "  -12.75"};
        static const double positions[] = {-3, 0, 1, 2, 3, 5, 8, 13, 40, 2.5, 1.4999, 0.5, -0.5};
        const auto arg = [&](const std::function<void(chain&)>& fill) { in_block(c, fill); };
        const auto position = [&](chain& a) {
            if (pick(4) == 0)
                region_expression(a, 0);
            else
                b.number(a, positions[pick(int(std::size(positions)))]);
        };
        if (text_builtin(c, [&](chain& a) { region_text(a, depth - 1); }, [&](chain& a) { region_expression(a, 1); }))
            return;
        switch (depth > 0 ? pick(10) : pick(4)) {
        case 0: text_operand(c); return;
        case 1: b.push(c, outs[size_t(pick(int(outs.size())))]); return;
        case 2:
        case 3: b.string(c, numbers[pick(int(std::size(numbers)))]); return;
        case 4:
        case 5: {
            const int n = 2 + pick(3);
            for (int k = 0; k < n; ++k) arg([&](chain& a) { region_text(a, depth - 1); });
            return call_builtin(c, builtin_code("concat"), n);
        }
        case 6:
            arg([&](chain& a) { region_expression(a, pick(2)); });
            return call_builtin(c, builtin_code("str"), 1);
        case 7:
            arg([&](chain& a) { region_text(a, depth - 1); });
            arg(position);
            arg(position);
            return call_builtin(c, builtin_code("sub_string"), 3);
        default:
            arg([&](chain& a) { region_text(a, depth - 1); });
            return call_builtin(c, pick(2) ? builtin_code("upper_case") : builtin_code("lower_case"), 1);
        }
    }

    // string_length or val of a text worked out by the text built-ins.
    void text_number(chain& c)
    {
        in_block(c, [&](chain& a) { region_text(a, 2); });
        call_builtin(c, pick(2) ? builtin_code("string_length") : builtin_code("val"), 1);
    }

    // A text operand of a comparison: a text field, an element of the
    // text array (now and then out of bounds) or a literal with trailing
    // blanks, a NUL, other case or none.
    void text_operand(chain& c)
    {
        static const char* const literals[] = {"", "ab", "ab  ", "AB", "item 12", "b", "a\0z", "zz"};
        const int k = pick(3);
        if (k == 0 && !texts.empty()) {
            b.push(c, texts[size_t(pick(int(texts.size())))]);
        } else if (k == 1) {
            b.push(c, words, random_subscript(4));
        } else {
            const char* l = literals[pick(int(std::size(literals)))];
            b.string(c, std::string(l, l[0] == 'a' && l[1] == '\0' ? 3 : std::strlen(l)));
        }
    }

    // SWITCH on a number: one to three CASEs of one or two values (whole,
    // fractions, negative, now and then a text value that never matches),
    // with or without ELSE, laid out as the compiler lays it out.
    void region_switch(chain& c, int depth, bool in_loop)
    {
        // Now and then a SWITCH on a text (a field, an element, a literal
        // or a text worked out) against texts with trailing blanks, other
        // case or a NUL, and a number that never matches a text.
        static const char* const texts_of_cases[] = {"ab", "ab  ", "AB", "item 12", "b", "", "zz", "a\0z"};
        const bool on_text = pick(3) == 0;
        chain value;
        if (on_text && !outs.empty() && pick(3) == 0) {
            region_text(value, 1);
        } else if (on_text && pick(2)) {  // an element within the bounds
            chain subscript;
            b.number(subscript, 1 + pick(4));
            b.push(value, words, subscript);
        } else if (on_text) {
            text_operand(value);
        } else {
            region_expression(value, 1);
        }
        switch_of(c, value, on_text, texts_of_cases, std::size(texts_of_cases),
                  [&](chain& arm) { region_statement(arm, depth - 1, in_loop); });
    }

    // A SWITCH on value, laid out as the compiler lays it out: one to three
    // CASEs of one or two values (of the value's kind, now and then one of
    // the other that never matches: numbers from region_switch's list,
    // texts from cases), each with one or two statements of arm, with or
    // without an ELSE of one.
    void switch_of(chain& c, const chain& value, bool on_text, const char* const* cases, size_t case_count,
                   const std::function<void(chain&)>& arm)
    {
        static const double values[] = {0, 1, 2, 3, -1, 0.5, 2.00000001, 4};
        const uint32_t sw = b.emit(c, op_switch);
        set_u24(b.at(sw), op_args::switch_op::expression, value.first);
        std::vector<uint32_t> jumps;
        uint32_t previous = 0;
        for (int n = 1 + pick(3); n > 0; --n) {
            if (previous) jumps.push_back(b.emit(c, op_jump));
            const uint32_t k = b.emit(c, op_case);
            set_u24(b.at(previous ? previous : sw),
                    previous ? op_args::case_op::next_case : op_args::switch_op::first_case, k);
            for (int m = 1 + pick(2); m > 0; --m) {
                const char* t = cases[pick(int(case_count))];
                const uint32_t literal =
                    on_text ? (pick(8) ? b.text_constant(std::string(t, t[0] == 'a' && t[1] == '\0' ? 3 : std::strlen(t)))
                                       : b.constant(1))
                            : pick(8) ? b.constant(values[pick(int(std::size(values)))]) : b.text_constant("1");
                const uint32_t entry = b.alloc(8);
                set_u24(b.at(entry), case_value::next, u24_at(b.at(k), op_args::case_op::values));
                set_u24(b.at(entry), case_value::value, u24_at(b.at(literal), op_args::push_literal::value));
                set_u16(b.at(entry), case_value::type_word, u16_at(b.at(literal), op_args::push_literal::type_word));
                set_u24(b.at(k), op_args::case_op::values, entry);
            }
            for (int m = 1 + pick(2); m > 0; --m) arm(c);
            previous = k;
        }
        if (pick(2)) {
            jumps.push_back(b.emit(c, op_jump));
            set_u24(b.at(sw), op_args::switch_op::no_match, jumps.back());
            arm(c);
        } else {
            set_u24(b.at(sw), op_args::switch_op::no_match, b.emit(c, op_placeholder));
        }
        for (uint32_t j : jumps) b.else_after(j, c.last);
    }

    // An element of an array at a random subscript: mostly within the
    // bounds, now and then 0 or past the end (an error that ends the run).
    void element(chain& c)
    {
        b.push(c, arrays[size_t(pick(int(arrays.size())))], random_subscript(5));
    }

    // A subscript of an OCCURS n: mostly within the bounds (a literal, or
    // a counter's remainder by n plus 1), now and then 0 or n + 1.
    chain random_subscript(int occurs)
    {
        chain subscript;
        if (pick(12) == 0) {
            b.number(subscript, pick(2) ? 0 : occurs + 1);
        } else if (!counters.empty() && pick(2)) {
            b.push(subscript, counters[size_t(pick(int(counters.size())))]);
            b.number(subscript, occurs);
            b.emit(subscript, op_remainder);
            b.number(subscript, 1);
            b.emit(subscript, op_add);
        } else {
            b.number(subscript, 1 + pick(occurs));
        }
        return subscript;
    }

    void region_expression(chain& c, int depth)
    {
        if (builtin_call(c, [&](chain& a) { region_expression(a, 0); }, [&](chain& a) { region_text(a, 1); })) return;
        if (depth == 0 || pick(3) == 0) {
            const int k = pick(10);
            if (k < 2)
                literal(c);
            else if (k < 4)
                element(c);
            else if (k == 4 && !outs.empty() && pick(2))
                text_number(c);
            else if (k == 4 && !texts.empty())
                string_length(c, texts[size_t(pick(int(texts.size())))]);
            else if (k == 5 && !counters.empty())
                b.push(c, counters[size_t(pick(int(counters.size())))]);
            else
                b.push(c, fields[size_t(pick(int(fields.size())))]);
            return;
        }
        if (pick(10) == 0) {
            region_expression(c, depth - 1);
            b.emit(c, op_negate);
            return;
        }
        if (pick(12) == 0) {
            // A remainder by a divisor worked out in a register (not a
            // literal's), at the edges of the integer remainder: negative,
            // fractional and -0 operands, by 0, past 31 and 32 bits and at 2^53.
            static const double edges[] = {0,  -0.0, 7,  -7, 7.5, -2.25, 2147483647, -2147483648.0, 4294967296.0,
                                           9007199254740991.0, 9007199254740992.0, 1e17, -3000000000.0};
            const auto edge = [&] {
                if (pick(3) == 0) return region_expression(c, 0);
                b.number(c, edges[pick(int(std::size(edges)))]);
                b.number(c, 1);
                b.emit(c, op_multiply);
            };
            edge();
            edge();
            b.emit(c, op_remainder);
            return;
        }
        static const unsigned ops[] = {op_add, op_subtract, op_multiply, op_divide, op_remainder, op_add};
        region_expression(c, depth - 1);
        region_expression(c, depth - 1);
        b.emit(c, ops[pick(int(std::size(ops)))]);
    }

    // A condition: one comparison, or two joined by AND or OR, or
    // (now and then) a bare value.
    chain region_condition()
    {
        static const uint16_t compares[] = {cmp_less, cmp_less | cmp_equal, cmp_equal, cmp_greater,
                                            cmp_greater | cmp_equal, cmp_less | cmp_greater};
        chain c;
        const auto one = [&] {
            if (pick(4) == 0) {  // two texts
                if (outs.empty() || pick(2)) {
                    text_operand(c);
                } else {
                    region_text(c, 1);
                }
                if (pick(4) == 0) {  // LIKE a pattern
                    static const char* const patterns[] = {"a%", "%b", "_b%", "AB", "%", "i%1_", "%z%", "b  "};
                    b.string(c, patterns[pick(int(std::size(patterns)))]);
                    return b.compare(c, uint16_t(cmp_equal | cmp_like | (pick(3) ? 0 : cmp_nocase)));
                }
                if (outs.empty() || pick(2))
                    text_operand(c);
                else
                    region_text(c, 1);
                return b.compare(c, uint16_t(compares[pick(int(std::size(compares)))] | (pick(4) ? 0 : cmp_nocase)));
            }
            region_expression(c, pick(2));
            if (pick(3) == 0)
                b.number(c, pick(7));
            else
                region_expression(c, pick(2));
            return b.compare(c, compares[pick(int(std::size(compares)))]);
        };
        // BETWEEN and IN lists as the compiler lays them out: compares that
        // keep their left operand for the next one, joined by AND (BETWEEN)
        // or OR (IN), or under NOT with the compares inverted and the two
        // swapped; over numbers or texts.
        const auto range_or_list = [&] {
            const bool inverted = pick(3) == 0, text = pick(4) == 0;
            const auto flipped = [&](uint16_t code) {
                return inverted ? uint16_t((~code & (cmp_less | cmp_equal | cmp_greater)) | (code & 7)) : code;
            };
            const auto operand = [&] {
                if (text)
                    text_operand(c);
                else if (pick(2))
                    b.number(c, pick(7));
                else
                    region_expression(c, pick(2));
            };
            operand();
            if (pick(2)) {  // BETWEEN
                operand();
                const uint32_t low = b.compare(c, flipped(cmp_equal | cmp_greater | cmp_keep_left));
                operand();
                const uint32_t high = b.compare(c, flipped(cmp_equal | cmp_less));
                const uint32_t both = b.emit(c, inverted ? op_or : op_and);
                b.link_parent(low, both);
                b.link_parent(high, both);
                return both;
            }
            const int values = 1 + pick(4);
            uint32_t joined = 0;
            for (int n = 0; n < values; ++n) {
                operand();
                const uint32_t k = b.compare(c, flipped(n + 1 < values ? cmp_equal | cmp_keep_left : cmp_equal));
                if (n == 0) {
                    joined = k;
                    continue;
                }
                const uint32_t logic = b.emit(c, inverted ? op_and : op_or);
                b.link_parent(joined, logic);
                b.link_parent(k, logic);
                joined = logic;
            }
            return joined;
        };
        const int shape = pick(6);
        if (shape == 0) {
            region_expression(c, 1);
            return c;
        }
        const uint32_t left = pick(4) ? one() : range_or_list();
        if (shape < 3) return c;
        const uint32_t right = pick(4) ? one() : range_or_list();
        const uint32_t parent = b.emit(c, pick(2) ? op_and : op_or);
        b.link_parent(left, parent);
        b.link_parent(right, parent);
        return c;
    }

    // DO weigh parameters a field, a literal or an expression, a literal returning a
    // field (as often a local as a global one): what the call reads of the
    // region's fields is written first, and its returning target is loaded
    // again after it.
    void weigh_call(chain& c)
    {
        chain x, w;
        const int shape = pick(3);
        if (shape == 0)
            b.push(x, fields[size_t(pick(int(fields.size())))]);
        else if (shape == 1)
            literal(x);
        else  // an expression: its fast steps, or the chain on a division by zero
            region_expression(x, 1);
        literal(w);
        std::vector<uint32_t> locals;
        for (uint32_t f : fields)
            if (s16_at(b.at(f), op_field::origin) == op_field::origin_local) locals.push_back(f);
        uint32_t target;
        do
            target = !locals.empty() && pick(2) ? locals[size_t(pick(int(locals.size())))]
                                                : fields[size_t(pick(int(fields.size())))];
        while (std::find(counters.begin(), counters.end(), target) != counters.end());
        b.do_op(c, weigh_unit, {x, w}, {target});
    }

    // The unit steps parameters n returning y, its body a loop of its own
    // region: while n >= 1, t = n % 3 (set before it is read), y = y + t
    // (read before it is set, unless the body sets it first), IF t > 0 a
    // global field changed by t (a field of its caller's data area, now
    // and then with a built-in's value added), now and then y plus an
    // element by n (out of bounds past 5) or plus 6 / (n % 3) (a division
    // by zero), now and then DO weigh
    // parameters t, 2 returning t (a call from the callee), and IF n > 2
    // DO steps parameters n - 2 returning t (a recursion, at most three
    // deep); n = n - 1. After the loop, now and then y = t (a copy when
    // the two have one stored form). Without a DO, and without a join of
    // the global field, steps is a leaf.
    void steps_of(const std::vector<uint32_t>& globals)
    {
        const auto kind = [&] { return number_kinds[size_t(pick(int(std::size(number_kinds))))]; };
        const kind_of_number kn = kind(), ky = kind(), kt = pick(2) ? ky : kind();
        steps_unit = b.unit("steps");
        const uint32_t n = b.local_field(steps_unit, "n", kn.tw, kn.letter);
        const uint32_t y = b.local_field(steps_unit, "y", ky.tw, ky.letter);
        const uint32_t t = b.local_field(steps_unit, "t", kt.tw, kt.letter);
        b.add_param(steps_unit, n);
        b.add_returning(steps_unit, y);
        chain unit_body, condition, loop_body, step, v;
        if (pick(2)) b.assign(unit_body, y, b.value(1));
        b.push(condition, n), b.number(condition, 1), b.compare(condition, cmp_greater | cmp_equal);
        b.push(v, n), b.number(v, 3), b.emit(v, op_remainder);
        b.assign(loop_body, t, v);
        v = chain();
        b.push(v, y), b.push(v, t), b.emit(v, op_add);
        b.assign(loop_body, y, v);
        chain positive;
        b.push(positive, t), b.number(positive, 0), b.compare(positive, cmp_greater);
        const uint32_t i = b.if_op(loop_body, positive);
        if (!globals.empty()) {
            // Now and then through a built-in, a statement whose writes
            // the caller's region does not work out at decode.
            const uint32_t g = globals[size_t(pick(int(globals.size())))];
            v = chain();
            b.push(v, g), b.push(v, t), b.emit(v, op_add);
            if (pick(3) == 0) string_length(v, texts[0]), b.emit(v, op_add);
            b.assign(loop_body, g, v);
        } else {
            b.assign(loop_body, y, b.value(2));
        }
        b.else_after(i, loop_body.last);
        if (pick(4) == 0) {
            // An element by n (from 1 to 7: past the end of 5 now and then,
            // an error in the callee's loop).
            chain subscript;
            v = chain();
            b.push(subscript, n);
            b.push(v, y), b.push(v, arrays[size_t(pick(int(arrays.size())))], subscript), b.emit(v, op_add);
            b.assign(loop_body, y, v);
        }
        if (pick(4) == 0) {
            // y + 6 / (n % 3): a division by zero in the callee's loop.
            v = chain();
            b.push(v, y), b.number(v, 6), b.push(v, n), b.number(v, 3), b.emit(v, op_remainder);
            b.emit(v, op_divide), b.emit(v, op_add);
            b.assign(loop_body, y, v);
        }
        if (pick(3) == 0) {
            chain x, w;
            b.push(x, t), b.number(w, 2);
            b.do_op(loop_body, weigh_unit, {x, w}, {t});
        }
        if (pick(3) == 0) {
            chain deeper, arg;
            b.push(deeper, n), b.number(deeper, 2), b.compare(deeper, cmp_greater);
            const uint32_t j = b.if_op(loop_body, deeper);
            b.push(arg, n), b.number(arg, 2), b.emit(arg, op_subtract);
            b.do_op(loop_body, steps_unit, {arg}, {t});
            b.else_after(j, loop_body.last);
        }
        v = chain();
        b.push(v, n), b.number(v, 1), b.emit(v, op_subtract);
        b.assign(step, n, v);
        b.while_op(unit_body, condition, loop_body, step);
        if (pick(2)) {
            chain copy;
            b.push(copy, t);
            b.assign(unit_body, y, copy);
        }
        b.set_chain(steps_unit, proc_header::detail_chain, unit_body);
    }

    // The unit judge parameters p, v returning q, its body run through the
    // executor: an IF / ELSE-IF / ELSE whose conditions compare two of p,
    // q, its own local, a field of its caller's data area and a literal
    // (every stored kind, at the rounding boundaries; now and then a
    // condition of AND or OR, which takes its chain); in its arms q set
    // from an expression, a global field added to (a total of the data
    // area), DO weigh from the callee, now and then q + 6 / (p % 3) (a
    // division by zero), or EXIT with a status. Called from loops and
    // from the main unit's body, outside any region.
    void judge_of(const std::vector<uint32_t>& globals)
    {
        const judge_draws draws(*this);
        const auto kind = [&] { return number_kinds[size_t(pick(int(std::size(number_kinds))))]; };
        const kind_of_number kp = kind(), kq = kind(), ko = kind();
        const auto [unit, p, v, q, own] = unit_of_two("judge", {"p", "v", "q", "own"}, {kp, kq, kq, ko});
        judge_unit = unit;
        std::vector<uint32_t> named{p, v, q, own};
        named.insert(named.end(), globals.begin(), globals.end());
        const auto operand = [&](chain& c) {
            if (pick(3) == 0)
                literal(c);
            else
                b.push(c, named[size_t(pick(int(named.size())))]);
        };
        static const uint16_t compares[] = {cmp_less, cmp_less | cmp_equal, cmp_equal, cmp_greater,
                                            cmp_greater | cmp_equal, cmp_less | cmp_greater};
        const auto condition = [&] {
            chain c;
            operand(c), operand(c);
            const uint32_t left = b.compare(c, compares[pick(int(std::size(compares)))]);
            if (pick(5) == 0) {  // AND or OR: the chain
                operand(c), operand(c);
                const uint32_t right = b.compare(c, compares[pick(int(std::size(compares)))]);
                const uint32_t parent = b.emit(c, pick(2) ? op_and : op_or);
                b.link_parent(left, parent);
                b.link_parent(right, parent);
            }
            return c;
        };
        const auto arm = [&](chain& c) {
            const int k = pick(6);
            chain value;
            if (k == 0 && !globals.empty()) {
                const uint32_t g = globals[size_t(pick(int(globals.size())))];
                b.push(value, g), operand(value), b.emit(value, op_add);
                b.assign(c, g, value);
            } else if (k == 1 && weigh_unit) {
                chain x, w;
                operand(x), literal(w);
                b.do_op(c, weigh_unit, {x, w}, {pick(2) ? q : own});
            } else if (k == 2 && pick(3) == 0) {
                b.push(value, q), b.number(value, 6), b.push(value, p), b.number(value, 3), b.emit(value, op_remainder);
                b.emit(value, op_divide), b.emit(value, op_add);
                b.assign(c, q, value);
            } else if (k == 3 && pick(4) == 0) {
                b.exit_op(c, pick(3));
            } else {
                operand(value), operand(value), b.emit(value, pick(2) ? op_add : op_multiply);
                b.assign(c, pick(3) ? q : own, value);
            }
        };
        chain unit_body, first;
        if (pick(2)) operand(first), b.assign(unit_body, own, first);
        const int arms = 1 + pick(3);
        std::vector<uint32_t> jumps;
        for (int n = 0; n < arms; ++n) {
            const uint32_t i = b.if_op(unit_body, condition());
            for (int m = 1 + pick(2); m > 0; --m) arm(unit_body);
            if (n != arms - 1 || pick(2)) jumps.push_back(b.emit(unit_body, op_jump));
            b.else_after(i, unit_body.last);
        }
        if (pick(2)) arm(unit_body);  // ELSE
        for (uint32_t j : jumps) b.else_after(j, unit_body.last);
        chain after;
        b.push(after, q), b.push(after, own), b.emit(after, op_add);
        b.assign(unit_body, q, after);
        b.set_chain(judge_unit, proc_header::detail_chain, unit_body);
    }

    // DO judge parameters a field or a field and a literal, a literal returning a
    // field that is no loop's counter.
    void judge_call(chain& c)
    {
        const judge_draws draws(*this);
        chain x, w;
        b.push(x, fields[size_t(pick(int(fields.size())))]);
        if (pick(2)) literal(x), b.emit(x, pick(2) ? op_subtract : op_multiply);
        literal(w);
        uint32_t target;
        do
            target = fields[size_t(pick(int(fields.size())))];
        while (std::find(counters.begin(), counters.end(), target) != counters.end());
        b.do_op(c, judge_unit, {x, w}, {target});
    }

    // DO steps parameters field % 7 (from -7 to 7: a few passes) returning
    // a field that is no loop's counter.
    void steps_call(chain& c)
    {
        chain n;
        b.push(n, fields[size_t(pick(int(fields.size())))]), b.number(n, 7), b.emit(n, op_remainder);
        uint32_t target;
        do
            target = fields[size_t(pick(int(fields.size())))];
        while (std::find(counters.begin(), counters.end(), target) != counters.end());
        b.do_op(c, steps_unit, {n}, {target});
    }

    // An expression over the fields of the pure unit and literals, now and
    // then with string_length or val of one of its texts.
    void pure_expression(chain& c, int depth)
    {
        const std::function<void(chain&)> no_text, pure_texts_of = [&](chain& a) { pure_text(a, 0); };
        if (builtin_call(c, [&](chain& a) { pure_expression(a, 0); }, pure_texts.empty() ? no_text : pure_texts_of,
                         &pure_builtin_rng))
            return;
        if (depth == 0 || pick(3) == 0) {
            if (!pure_texts.empty() && pick(6) == 0) {
                if (pick(2)) {
                    string_length(c, pure_texts[size_t(pick(int(pure_texts.size())))]);
                } else {
                    in_block(c, [&](chain& a) { pure_text(a, 1); });
                    call_builtin(c, pick(2) ? builtin_code("string_length") : builtin_code("val"), 1);
                }
            } else if (pick(3) == 0) {
                literal(c);
            } else {
                b.push(c, pure_fields[size_t(pick(int(pure_fields.size())))]);
            }
            return;
        }
        static const unsigned ops[] = {op_add, op_subtract, op_multiply, op_divide, op_remainder, op_add, op_multiply};
        pure_expression(c, depth - 1);
        pure_expression(c, depth - 1);
        b.emit(c, ops[pick(int(std::size(ops)))]);
    }

    // A text of the pure unit: one of its text fields, a literal (blank,
    // short, longer than its fields, with trailing blanks), or one worked
    // out by concat, upper_case, lower_case, sub_string (positions in and
    // out of the text) or str of an expression (a division by zero now
    // and then, after the texts before it).
    void pure_text(chain& c, int depth)
    {
        static const char* const literals[] = {"", "ab", "AB  ", "CD", "EFG", "item 12", "abcdefghijklmnopqrstu", " x", "cd"};
        static const double positions[] = {-1, 0, 1, 2, 3, 5, 9, 2.5};
        const auto arg = [&](const std::function<void(chain&)>& fill) { in_block(c, fill); };
        if (text_builtin(c, [&](chain& a) { pure_text(a, 0); }, [&](chain& a) { pure_expression(a, 0); }, &pure_builtin_rng))
            return;
        switch (depth > 0 ? pick(7) : pick(2)) {
        case 0:
        case 6: b.push(c, pure_texts[size_t(pick(int(pure_texts.size())))]); return;
        case 1: b.string(c, literals[pick(int(std::size(literals)))]); return;
        case 2: {
            const int n = 2 + pick(2);
            for (int k = 0; k < n; ++k) arg([&](chain& a) { pure_text(a, depth - 1); });
            return call_builtin(c, builtin_code("concat"), n);
        }
        case 3:
            arg([&](chain& a) { pure_text(a, depth - 1); });
            return call_builtin(c, pick(2) ? builtin_code("upper_case") : builtin_code("lower_case"), 1);
        case 4:
            arg([&](chain& a) { pure_text(a, depth - 1); });
            arg([&](chain& a) { b.number(a, positions[pick(int(std::size(positions)))]); });
            arg([&](chain& a) { b.number(a, positions[pick(int(std::size(positions)))]); });
            return call_builtin(c, builtin_code("sub_string"), 3);
        default:
            arg([&](chain& a) { pure_expression(a, 1); });
            return call_builtin(c, builtin_code("str"), 1);
        }
    }

    // A condition over the pure unit's fields, or (when it has texts) now
    // and then a comparison of two of its texts or a LIKE.
    chain pure_condition()
    {
        static const uint16_t compares[] = {cmp_less, cmp_less | cmp_equal, cmp_equal, cmp_greater, cmp_less | cmp_greater};
        chain c;
        if (!pure_texts.empty() && pick(3) == 0) {
            pure_text(c, 1);
            if (pick(4) == 0) {
                static const char* const patterns[] = {"a%", "%b", "_D%", "AB", "%", "item%", "e_g"};
                b.string(c, patterns[pick(int(std::size(patterns)))]);
                b.compare(c, uint16_t(cmp_equal | cmp_like | (pick(3) ? 0 : cmp_nocase)));
                return c;
            }
            pure_text(c, 1);
            b.compare(c, uint16_t(compares[pick(int(std::size(compares)))] | (pick(4) ? 0 : cmp_nocase)));
            return c;
        }
        pure_expression(c, pick(2));
        if (pick(2))
            b.number(c, pick(5));
        else
            pure_expression(c, pick(2));
        b.compare(c, compares[pick(int(std::size(compares)))]);
        return c;
    }

    // A statement of the pure unit: an assignment to one of its fields, now
    // and then an IF with an ELSE; when it has texts, now and then a text
    // stored into one of them, a text field copied into another (byte for
    // byte where the two have one stored form) or a SWITCH on a text.
    void pure_statement(chain& c, int depth)
    {
        const auto assign = [&](chain& into) {
            chain value;
            pure_expression(value, 1 + pick(2));
            b.assign(into, pure_fields[size_t(pick(int(pure_fields.size())))], value);
        };
        if (!pure_texts.empty() && pick(3) == 0) {
            const int k = pick(depth > 0 ? 4 : 3);
            chain value;
            const uint32_t into = pure_texts[size_t(pick(int(pure_texts.size())))];
            if (k == 0 && pure_copy.first) {
                b.push(value, pick(2) ? pure_copy.first : pure_copy.second);
                b.assign(c, pick(2) ? pure_copy.second : pure_copy.first, value);
            } else if (k == 1) {
                b.push(value, pure_texts[size_t(pick(int(pure_texts.size())))]);
                b.assign(c, into, value);
            } else if (k < 3) {
                pure_text(value, 2);
                b.assign(c, into, value);
            } else {
                static const char* const cases[] = {"ab", "AB", "CD", "EFG", "", "item 12", "cd  "};
                pure_text(value, 1);
                switch_of(c, value, true, cases, std::size(cases), [&](chain& arm) { pure_statement(arm, depth - 1); });
            }
            return;
        }
        if (depth > 0 && pick(4) == 0) {
            const uint32_t i = b.if_op(c, pure_condition());
            pure_statement(c, depth - 1);
            const uint32_t j = b.emit(c, op_jump);
            b.else_after(i, c.last);
            pure_statement(c, depth - 1);
            b.else_after(j, c.last);
            return;
        }
        assign(c);
    }

    // A text field for pure: 1 to 14 characters, of kind A or S.
    uint32_t pure_text_field(const std::string& name)
    {
        return b.local_field(pure_unit, name, uint16_t(1 + pick(14)), pick(3) ? 'A' : 'S');
    }

    // A field of the data area of the stored form of one of pure's, with
    // a text in it: what a call passes or returns byte for byte.
    uint32_t field_like(uint32_t of, const std::string& name)
    {
        const uint16_t tw = u16_at(b.at(of), op_field::type_word);
        const uint32_t f = b.field(name, tw, char(b.at(of)[op_field::type_letter]));
        const std::string bytes = std::string("Smith  12  CD  ").substr(0, tw);
        std::memcpy(b.data.data() + b.value_offset(f), bytes.data(), bytes.size());
        return f;
    }

    // The unit pure parameters p0 .. (one to three, of every stored
    // kind, and in half the programs now and then a text) returning y
    // (and now and then z, and a text q): fields of its own storage and
    // now and then of the data area, so that a region decodes its calls
    // into its own code. Its body: statements and IFs over its fields,
    // then now and then k = 0 and while k < a few passes: statements (y +
    // 6 / (k - 1) now and then: a division by zero at its second pass,
    // after the texts of its first), a BREAK or CONTINUE under an IF, k =
    // k + 1; then y = y + t. Values past what a field holds and at its
    // rounding boundaries come with the arguments and the literals. Its
    // texts: its text parameters, a text local u (now and then a second of
    // the first text parameter's stored form), q, and now and then a text
    // field of the data area.
    void pure_of()
    {
        const judge_draws draws(*this, pure_rng);
        const auto kind = [&] { return number_kinds[size_t(pick(int(std::size(number_kinds))))]; };
        pure_unit = b.unit("pure");
        pure_fields.clear();
        pure_texts.clear();
        pure_text_params.clear();
        pure_copy = {0, 0};
        pure_text_return = pure_like_param = pure_like_return = 0;
        const bool with_texts = pick(2) == 0;
        pure_params = 1 + pick(3);
        for (int n = pure_params; n > 0; --n) {
            const bool text = with_texts && pick(2) == 0;
            pure_text_params.push_back(text);
            if (text) {
                pure_texts.push_back(pure_text_field("p" + std::to_string(n)));
                b.add_param(pure_unit, pure_texts.back());
                continue;
            }
            const kind_of_number k = kind();
            pure_fields.push_back(b.local_field(pure_unit, "p" + std::to_string(n), k.tw, k.letter));
            b.add_param(pure_unit, pure_fields.back());
        }
        const kind_of_number ky = kind(), kt = kind();
        const uint32_t y = b.local_field(pure_unit, "y", ky.tw, ky.letter);
        const uint32_t t = b.local_field(pure_unit, "t", kt.tw, kt.letter);
        b.add_returning(pure_unit, y);
        pure_fields.push_back(y);
        pure_fields.push_back(t);
        // Now and then a field of the data area it reads and writes too
        // (kept and put back when its decoded call goes to its do_unit).
        for (int n = pick(3) == 0 ? 1 + pick(2) : 0; n > 0; --n) {
            const uint32_t f = fields[size_t(pick(int(fields.size())))];
            if (s16_at(b.at(f), op_field::origin) != op_field::origin_local) pure_fields.push_back(f);
        }
        pure_two_returns = pick(3) == 0;
        if (pure_two_returns) {
            const kind_of_number kz = kind();
            pure_fields.push_back(b.local_field(pure_unit, "z", kz.tw, kz.letter));
            b.add_returning(pure_unit, pure_fields.back());
        }
        if (with_texts) {
            const bool text_params = !pure_texts.empty();  // the first of them is pure_texts[0]
            pure_texts.push_back(pure_text_field("u"));
            if (text_params) {
                const uint32_t p = pure_texts[0];
                pure_like_param = field_like(p, "pp");
                if (pick(2)) {
                    pure_copy = {p, b.local_field(pure_unit, "u2", u16_at(b.at(p), op_field::type_word),
                                                  char(b.at(p)[op_field::type_letter]))};
                    pure_texts.push_back(pure_copy.second);
                }
            }
            if (pick(2)) {
                pure_text_return = pure_text_field("q");
                b.add_returning(pure_unit, pure_text_return);
                pure_texts.push_back(pure_text_return);
                pure_like_return = field_like(pure_text_return, "pq");
            }
            if (pick(3) == 0) pure_texts.push_back(pick(2) ? outs[size_t(pick(int(outs.size())))] : texts[0]);
        }
        chain unit_body;
        for (int n = pick(3); n > 0; --n) pure_statement(unit_body, 1);
        if (pick(3)) {
            const uint32_t k = b.local_field(pure_unit, "k", make_type_word(tw_integer, 4, 0, true), 'N');
            b.assign(unit_body, k, b.value(0));
            chain condition, loop_body, step, v;
            b.push(condition, k), b.number(condition, 1 + pick(5)), b.compare(condition, cmp_less);
            for (int n = 1 + pick(3); n > 0; --n) pure_statement(loop_body, 1);
            if (pick(4) == 0) {
                b.push(v, y), b.number(v, 6), b.push(v, k), b.number(v, 1), b.emit(v, op_subtract);
                b.emit(v, op_divide), b.emit(v, op_add);
                b.assign(loop_body, y, v);
            }
            if (pick(3) == 0) {
                const uint32_t i = b.if_op(loop_body, pure_condition());
                const uint32_t leave = b.emit(loop_body, pick(2) ? op_continue : op_break);
                b.else_after(i, leave);
            }
            v = chain();
            b.push(v, k), b.number(v, 1), b.emit(v, op_add);
            b.assign(step, k, v);
            b.while_op(unit_body, condition, loop_body, step);
        }
        rec_of();
        if (rec_pick(2)) rec_call(unit_body, t);  // a decoded call that calls a recursion
        chain sum;
        b.push(sum, y), b.push(sum, t), b.emit(sum, op_add);
        b.assign(unit_body, y, sum);
        if (pure_text_return && pick(2)) {
            // q = concat(a text field, '|', another): each up to its first NUL.
            chain joined;
            for (const int k : {0, 1, 2}) {
                in_block(joined, [&](chain& a) {
                    if (k == 1)
                        b.string(a, "|");
                    else
                        b.push(a, pure_texts[size_t(pick(int(pure_texts.size())))]);
                });
            }
            call_builtin(joined, builtin_code("concat"), 3);
            b.assign(unit_body, pure_text_return, joined);
        }
        b.set_chain(pure_unit, proc_header::detail_chain, unit_body);
    }

    // A unit of two parameters returning a third field, with a fourth
    // field of its own (names and kinds in that order): the unit and the
    // four fields.
    std::array<uint32_t, 5> unit_of_two(const char* name, const std::array<const char*, 4>& names,
                                        const std::array<kind_of_number, 4>& kinds)
    {
        std::array<uint32_t, 5> u{b.unit(name)};
        for (size_t k = 0; k < 4; ++k) u[k + 1] = b.local_field(u[0], names[k], kinds[k].tw, kinds[k].letter);
        b.add_param(u[0], u[1]);
        b.add_param(u[0], u[2]);
        b.add_returning(u[0], u[3]);
        return u;
    }

    // The unit rec parameters n, v returning w (v and w of any stored
    // kind), on its own stream of draws:
    //   if n < 1: w = v + a literal (+ u now and then, not yet set), or u
    //   else: DO rec (or twin, which DOes rec) parameters n - 1, v op a
    //   literal (or n) returning u; now and then a field of the data area added
    //   to; w = u + v, or u + v / (n - z), a division by zero z levels up
    //   from the bottom, or u or v alone (a copy where it has w's stored form).
    // Called with depths of 0 to 6 and now and then about the frames a
    // region's decoded calls may take (past them: the ordinary call).
    // Half the time (on the pure unit's stream of built-ins) value becomes
    // a built-in on numbers of it, in a block.
    void wrap_in_builtin(chain& value)
    {
        static const uint16_t ones[] = {builtin_code("integer"), builtin_code("abs"), builtin_code("sign_of"),
                                        builtin_code("fraction"), builtin_code("day"), builtin_code("hour")};
        if (pure_builtin_rng() % 2) return;
        chain wrapped;
        const uint32_t block = b.emit(wrapped, op_block);
        set_u24(b.at(block), op_args::block::chain, value.first);
        call_builtin(wrapped, ones[pure_builtin_rng() % std::size(ones)], 1);
        value = wrapped;
    }

    void rec_of()
    {
        const judge_draws own(*this, rec_rng);
        const auto kind = [&] { return number_kinds[size_t(pick(int(std::size(number_kinds))))]; };
        const kind_of_number whole{make_type_word(tw_integer, 4, 0, true), 'N'};
        const auto make = [&](const char* name) {
            // u of w's stored form now and then, so that w = u is a copy
            // of the bytes the call returned into u; v too, for w = v.
            const kind_of_number kv = kind(), kw = pick(4) ? kind() : kv, ku = pick(2) ? kw : kind();
            return unit_of_two(name, {"n", "v", "w", "u"}, {whole, kv, kw, ku});
        };
        const auto r = make("rec");
        rec_unit = r[0];
        const bool mutual = pick(3) == 0;
        const auto t = mutual ? make("twin") : r;
        rec_twin = mutual ? t[0] : 0;
        uint32_t global = 0;
        for (const uint32_t f : fields)
            if (!global && s16_at(b.at(f), op_field::origin) != op_field::origin_local && pick(3) == 0) global = f;
        const auto body_of = [&](const std::array<uint32_t, 5>& me, uint32_t down) {
            const auto [unit, n, v, w, u] = me;
            chain body, condition, base, down_n, down_v, value;
            b.push(condition, n), b.number(condition, 1), b.compare(condition, cmp_less);
            const uint32_t i = b.if_op(body, condition);
            // Now and then u's initial value too: a field read before
            // anything sets it, now and then alone (a copy of its initial
            // bytes where u has w's stored form).
            if (pick(6) == 0) {
                b.push(base, u);
            } else {
                b.push(base, v), literal(base), b.emit(base, op_add);
                if (pick(3) == 0) b.push(base, u), b.emit(base, op_add);
            }
            wrap_in_builtin(base);
            b.assign(body, w, base);
            const uint32_t j = b.emit(body, op_jump);
            b.else_after(i, j);
            b.push(down_n, n), b.number(down_n, 1), b.emit(down_n, op_subtract);
            // Now and then n alone: a field of the caller's frame, of
            // another stored form than v mostly, which is not copied.
            if (pick(4) == 0)
                b.push(down_v, n);
            else
                b.push(down_v, v), literal(down_v), b.emit(down_v, pick(2) ? op_add : op_multiply);
            b.do_op(body, down, {down_n, down_v}, {u});
            if (global && pick(2)) {
                chain more;
                b.push(more, global), b.number(more, 1), b.emit(more, op_add);
                b.assign(body, global, more);
            }
            // Now and then v alone: the parameter, set as the call started
            // and held across it, copied as its bytes where w has its form.
            const bool v_alone = pick(6) == 0;
            b.push(value, v_alone ? v : u);
            if (!v_alone && pick(4) != 0) {
                b.push(value, v);
                if (pick(4) == 0)
                    b.push(value, n), b.number(value, 1 + pick(4)), b.emit(value, op_subtract), b.emit(value, op_divide);
                b.emit(value, op_add);
            }
            // Now and then a built-in on numbers of it (as builtin_call draws).
            wrap_in_builtin(value);
            b.assign(body, w, value);
            b.else_after(j, body.last);
            b.set_chain(unit, proc_header::detail_chain, body);
        };
        body_of(r, mutual ? t[0] : r[0]);
        if (mutual) body_of(t, r[0]);
    }

    // DO rec parameters a depth (mostly 0 to 6, now and then about the
    // frames a decoded call may take, those the ordinary calls' nesting
    // leaves room for from here, on either side of it), a field or a
    // literal returning into.
    void rec_call(chain& c, uint32_t into)
    {
        if (!rec_unit) return;
        const judge_draws own(*this, rec_rng);
        chain depth, v;
        const int room = int(nesting_room(fast_region::level_stack, fast_region::level_guards));
        b.number(depth, pick(8) == 0 ? std::max(room - 6, 0) + pick(12) : pick(7));
        if (pick(2))
            b.push(v, fields[size_t(pick(int(fields.size())))]);
        else
            literal(v);
        b.do_op(c, rec_unit, {depth, v}, {into});
    }

    // DO pure parameters fields, literals or expressions (one fewer now
    // and then) returning fields of the data area or local ones, of any
    // stored form. A text parameter takes a text field of another length
    // or of its own stored form, a literal (blank, shorter or longer), a
    // text worked out by the built-ins, or now and then a number; a number
    // parameter now and then a text. The returned text goes into a text
    // field of another length or of its own stored form, or now and then
    // a number field.
    void pure_call(chain& c)
    {
        const judge_draws draws(*this, pure_rng);
        static const char* const literals[] = {"", "ab", "CD", "EFG", "a much longer text than any", "Smith  12", "  "};
        std::vector<chain> args;
        const int n = pure_params - (pure_params > 1 && pick(5) == 0 ? 1 : 0);
        for (int k = 0; k < n; ++k) {
            args.emplace_back();
            chain& arg = args.back();
            const int shape = pick(4);
            if (pure_text_params[size_t(k)] && pick(8)) {
                const int text_shape = pick(5);
                const bool first = std::find(pure_text_params.begin(), pure_text_params.end(), true) ==
                                   pure_text_params.begin() + k;
                if (text_shape == 0 && first && pure_like_param)
                    b.push(arg, pure_like_param);
                else if (text_shape < 2)
                    b.push(arg, pick(2) ? outs[size_t(pick(int(outs.size())))] : texts[size_t(pick(int(texts.size())))]);
                else if (text_shape == 2)
                    b.string(arg, literals[pick(int(std::size(literals)))]);
                else
                    region_text(arg, 1);
            } else if (!pure_text_params[size_t(k)] && !pure_texts.empty() && pick(10) == 0) {
                b.string(arg, pick(2) ? "12" : "ab");
            } else if (shape < 2) {
                b.push(arg, fields[size_t(pick(int(fields.size())))]);
            } else if (shape == 2) {
                literal(arg);
            } else {
                region_expression(arg, 1);
            }
        }
        const auto target = [&] {
            uint32_t f;
            do
                f = fields[size_t(pick(int(fields.size())))];
            while (std::find(counters.begin(), counters.end(), f) != counters.end());
            return f;
        };
        std::vector<uint32_t> targets{target()};
        if (pure_two_returns) targets.push_back(target());
        if (pure_text_return) {
            const int shape = pick(8);
            targets.push_back(shape == 0   ? target()
                              : shape < 4 ? pure_like_return
                                          : pick(2) ? outs[size_t(pick(int(outs.size())))] : texts[0]);
        }
        const judge_draws own(*this, status_rng);
        // Now and then adds called just before, which may leave a child
        // status, and the child status read after it through the
        // executor: a field of the data area plus exit_status().
        if (total_unit && pick(3) == 0) b.do_op(c, total_unit);
        b.do_op(c, pure_unit, args, targets);
        if (pick(3) == 0) {
            const uint32_t f = fields[size_t(pick(int(fields.size())))];
            if (s16_at(b.at(f), op_field::origin) == op_field::origin_local ||
                std::find(counters.begin(), counters.end(), f) != counters.end())
                return;
            chain v;
            b.push(v, f), call_builtin(v, builtin_code("exit_status"), 0), b.emit(v, op_add);
            b.assign(c, f, v);
        }
    }

    // Texts in elements of text OCCURS fields read and written (in and
    // out of bounds), and statements the regions leave to the executor
    // beside the fields they hold, one writing an element that a field
    // held lies over.
    void element_statement(chain& c)
    {
        static const char* const literals[] = {"", "ab", "item 12 and more", "AB  ", "b\0c", "zz"};
        static const uint16_t compares[] = {cmp_less, cmp_less | cmp_equal, cmp_equal, cmp_greater,
                                            cmp_greater | cmp_equal, cmp_less | cmp_greater};
        const auto text_array = [&] { return pick(3) ? words : codes; };
        const auto occurs_of = [&](uint32_t a) { return a == words ? 4 : 3; };
        // Out of bounds less often than random_subscript (each ends the run).
        const auto subscript = [&](int occurs) {
            if (pick(6) == 0) return random_subscript(occurs);
            chain s;
            b.number(s, 1 + pick(occurs));
            return s;
        };
        const auto element = [&](chain& v) {
            const uint32_t a = text_array();
            b.push(v, a, subscript(occurs_of(a)));
        };
        const auto text_field = [&] {
            return pick(2) && !outs.empty() ? outs[size_t(pick(int(outs.size())))] : texts[size_t(pick(int(texts.size())))];
        };
        const auto into_element = [&](chain& at) {
            chain value;
            switch (pick(5)) {
            case 0:
            case 1: region_text(value, 2); break;  // a built-in's result
            case 2: b.push(value, text_field()); break;  // a field of another length
            case 3: element(value); break;  // another element
            default: {
                const char* l = literals[pick(int(std::size(literals)))];
                value = b.text_value(std::string(l, l[0] == 'b' && l[1] == '\0' ? 3 : std::strlen(l)));
            }
            }
            const uint32_t a = text_array();
            b.assign(at, a, value, subscript(occurs_of(a)));
        };
        const auto number_field = [&] {
            uint32_t f;
            do
                f = fields[size_t(pick(int(fields.size())))];
            while (std::find(counters.begin(), counters.end(), f) != counters.end());
            return f;
        };
        switch (pick(7)) {
        case 0:
        case 1: into_element(c); return;
        case 2: {  // an element into a field of another length
            chain value;
            element(value);
            b.assign(c, text_field(), value);
            return;
        }
        case 3: {  // an element compared with a field, a literal or another element
            chain condition;
            element(condition);
            const int k = pick(3);
            if (k == 0)
                b.push(condition, text_field());
            else if (k == 1)
                b.string(condition, literals[pick(int(std::size(literals)))]);
            else
                element(condition);
            // Now and then by the collation (none is loaded: byte by byte).
            b.compare(condition, uint16_t(compares[pick(int(std::size(compares)))] | (pick(4) ? 0 : cmp_nocase) |
                                          (pick(5) ? 0 : cmp_collate)));
            const uint32_t i = b.if_op(c, condition);
            into_element(c);
            b.else_after(i, c.last);
            return;
        }
        case 4:
        case 5: {  // through the executor (asc of str), into a field held or an element under one
            chain value;
            in_block(value, [&](chain& a) {
                in_block(a, [&](chain& v) { region_expression(v, 1); });
                call_builtin(a, builtin_code("str"), 1);
            });
            call_builtin(value, builtin_code("asc"), 1);
            if (pick(2))
                b.assign(c, number_field(), value);
            else
                b.assign(c, arrays[0], value, subscript(5));
            chain sum;
            b.push(sum, overlay);
            b.push(sum, number_field());
            b.emit(sum, op_add);
            b.assign(c, number_field(), sum);
            return;
        }
        default: {  // the field over the element stored in the region
            chain sum;
            b.push(sum, overlay);
            region_expression(sum, 0);
            b.emit(sum, op_add);
            b.assign(c, overlay, sum);
            return;
        }
        }
    }

    // A field rec may return into: any but a loop's counter.
    uint32_t rec_target()
    {
        uint32_t f;
        do
            f = fields[size_t(rec_pick(int(fields.size())))];
        while (std::find(counters.begin(), counters.end(), f) != counters.end());
        return f;
    }

    void region_statement(chain& c, int depth, bool in_loop)
    {
        // (Not in the programs of whole numbers, whose forms are counted.)
        if (!wholes && element_rng() % 10 == 0) {
            judge_draws draws(*this, element_rng);
            element_statement(c);
        }
        if (pick(3) == 0) b.statement(c, 1);  // where a debugger may stop
        const int k = pick(depth > 0 ? 15 : 8);
        if (k < 4) {  // dest = expression
            uint32_t dest;
            do
                dest = fields[size_t(pick(int(fields.size())))];
            while (std::find(counters.begin(), counters.end(), dest) != counters.end());
            chain value;
            region_expression(value, pick(3) ? 1 : 2);
            b.assign(c, dest, value);
        } else if (k < 6 && pick(4) == 0) {
            element_copy(c);
        } else if (k < 6) {  // an element = expression
            const uint32_t a = arrays[size_t(pick(int(arrays.size())))];
            chain subscript, value;
            if (pick(10) == 0)
                b.number(subscript, pick(2) ? 0 : 6);
            else
                b.number(subscript, 1 + pick(5));
            region_expression(value, 1);
            b.assign(c, a, value, subscript);
        } else if (k == 6) {  // text statements and a copy
            chain value;
            if (!outs.empty() && pick(2)) {  // a text worked out, stored into a field that may be shorter
                region_text(value, 2);
                b.assign(c, pick(4) ? outs[size_t(pick(int(outs.size())))] : texts[0], value);
            } else if (pick(3) == 0) {
                chain subscript;
                b.number(subscript, 1 + pick(4));
                b.assign(c, words, b.text_value(pick(2) ? "AB" : "zz"), subscript);
            } else if (pick(2)) {
                value = b.text_value(pick(2) ? "ab  " : "");
                b.assign(c, texts[0], value);
            } else if (pick(2)) {
                element_copy(c);
            } else {
                // In whole-number programs, a copy between two fields of one
                // stored form where there are two.
                uint32_t from = fields[size_t(pick(int(fields.size())))], to = fields[size_t(pick(int(fields.size())))];
                if (wholes)
                    for (uint32_t f : fields)
                        if (f != from && u16_at(b.at(f), op_field::type_word) == u16_at(b.at(from), op_field::type_word) &&
                            std::find(counters.begin(), counters.end(), f) == counters.end())
                            to = f;
                b.push(value, from);
                b.assign(c, to, value);
            }
        } else if (k == 7) {
            if (in_loop && pick(3) == 0) {  // IF condition BREAK / CONTINUE
                const uint32_t i = b.if_op(c, region_condition());
                const uint32_t leave = b.emit(c, pick(3) ? op_continue : op_break);
                b.else_after(i, leave);
            } else if (weigh_unit && pick(3)) {
                weigh_call(c);
            } else if (pure_unit && pick(2)) {
                pure_call(c);
            } else if (steps_unit && pick(2)) {
                steps_call(c);
            } else if (judge_unit && judge_pick(2)) {
                judge_call(c);
            } else if (total_unit) {  // DO a unit that adds to a field
                b.do_op(c, total_unit);
            } else {
                region_statement(c, depth, in_loop);
            }
        } else if (k < 11) {  // IF / ELSE-IF / ELSE
            const int arms = 1 + pick(3);
            std::vector<uint32_t> jumps;
            for (int n = 0; n < arms; ++n) {
                const uint32_t i = b.if_op(c, region_condition());
                for (int m = 1 + pick(2); m > 0; --m) region_statement(c, depth - 1, in_loop);
                const bool last = n == arms - 1 && pick(2);
                if (!last) jumps.push_back(b.emit(c, op_jump));
                b.else_after(i, c.last);
            }
            if (pick(2)) region_statement(c, depth - 1, in_loop);  // ELSE
            for (uint32_t j : jumps) b.else_after(j, c.last);
        } else if (k == 11) {
            region_switch(c, depth, in_loop);
        } else {  // a nested loop
            region_loop(c, depth - 1);
        }
    }

    // A byte copy with an element at one end or both (subscripts in and
    // out of bounds): between two elements of one array, numeric or text,
    // or between an element and a field of the array's stored form where
    // there is one.
    void element_copy(chain& c)
    {
        const bool text = pick(4) == 0;
        const uint32_t a = text ? words : arrays[size_t(pick(int(arrays.size())))];
        const int occurs = text ? 4 : 5;
        uint32_t same = 0;
        for (uint32_t f : (text ? texts : fields))
            if (u16_at(b.at(f), op_field::type_word) == u16_at(b.at(a), op_field::type_word) &&
                b.at(f)[op_field::type_letter] == b.at(a)[op_field::type_letter] &&
                u16_at(b.at(f), op_field::element_size) == u16_at(b.at(a), op_field::element_size) &&
                std::find(counters.begin(), counters.end(), f) == counters.end())
                same = f;
        chain value;
        const int shape = same ? pick(3) : 0;
        if (shape == 1) {  // a field from an element
            b.push(value, a, random_subscript(occurs));
            b.assign(c, same, value);
            return;
        }
        if (shape == 2)
            b.push(value, same);
        else
            b.push(value, a, random_subscript(occurs));
        b.assign(c, a, value, random_subscript(occurs));
    }

    void region_loop(chain& c, int depth)
    {
        static const kind_of_number counter_kinds[] = {{make_type_word(tw_integer, 14, 4, true), 'N'},
                                                      {make_type_word(tw_integer, 4, 0, true), 'N'},
                                                      {make_type_word(tw_decimal, 9, 2, true), 'P'},
                                                      {make_type_word(tw_text_digits, 6, 2, true), 'Z'}};
        const kind_of_number& k = counter_kinds[pick(int(std::size(counter_kinds)))];
        const uint32_t counter = b.field("c" + std::to_string(counters.size()), k.tw, k.letter);
        b.assign(c, counter, b.value(0));
        chain step_value;
        b.push(step_value, counter);
        b.number(step_value, pick(3) ? 1 : 0.5);
        b.emit(step_value, op_add);
        const bool repeat = pick(4) == 0;
        chain body, step;
        // REPEAT: the step first, so that a CONTINUE (to the UNTIL test)
        // still moves the counter.
        b.assign(repeat ? body : step, counter, step_value);
        counters.push_back(counter);
        if (weigh_unit && pick(3) == 0) weigh_call(body);
        if (steps_unit && pick(4) == 0) steps_call(body);  // a unit of a loop, called in a loop
        if (judge_unit && judge_pick(4) == 0) judge_call(body);
        if (pure_unit && pick(pure_texts.empty() ? 3 : 2) == 0) pure_call(body);  // one draw either way
        if (rec_unit && rec_pick(3) == 0) rec_call(body, rec_target());
        for (int n = 1 + pick(3); n > 0; --n) region_statement(body, depth, true);
        chain condition;
        const double limit = 1 + pick(8);
        if (!wholes) {
            b.push(condition, counter);
            b.number(condition, limit);
            b.compare(condition, repeat ? cmp_greater | cmp_equal : pick(2) ? cmp_less : cmp_less | cmp_equal);
        } else {
            // Every relation a loop's test may poll with: the counter
            // meets the limit exactly (it steps by 1 or 0.5 from 0), and
            // the limit is the left operand of > and >=.
            static const uint16_t whiles[] = {cmp_less, cmp_less | cmp_equal, cmp_less | cmp_greater, cmp_greater,
                                              cmp_greater | cmp_equal};
            static const uint16_t untils[] = {cmp_greater | cmp_equal, cmp_equal, cmp_greater};
            const int which = repeat ? pick(3) : pick(6);
            if (which == 5) {
                // WHILE done = 0, the step setting done once the counter
                // reaches the limit.
                const uint32_t done = b.field("d" + std::to_string(counters.size()), k.tw, k.letter);
                b.assign(c, done, b.value(0));
                chain reached;
                b.push(reached, counter), b.number(reached, limit), b.compare(reached, cmp_greater | cmp_equal);
                const uint32_t i = b.if_op(step, reached);
                b.assign(step, done, b.value(1));
                b.else_after(i, step.last);
                b.push(condition, done), b.number(condition, 0), b.compare(condition, cmp_equal);
            } else {
                const uint16_t relation = repeat ? untils[which] : whiles[which];
                const bool limit_first = !repeat && (relation & cmp_greater) && !(relation & cmp_less);
                if (limit_first) b.number(condition, limit);
                b.push(condition, counter);
                if (!limit_first) b.number(condition, limit);
                b.compare(condition, relation);
            }
        }
        if (repeat) {
            chain after;
            if (pick(2)) region_statement(after, 0, true);
            b.repeat_op(c, body, condition, after);
        } else {
            b.while_op(c, condition, body, step);
        }
        counters.pop_back();
    }

    void build_regions(unsigned seed)
    {
        rng.seed(seed);
        judge_rng.seed(seed * 7919u + 1);
        rec_rng.seed(seed * 104729u + 3);
        builtin_rng.seed(seed * 49979687u + 11);
        pure_builtin_rng.seed(seed * 67867967u + 13);
        rec_unit = rec_twin = 0;
        pure_rng.seed(seed * 15485863u + 5);
        status_rng.seed(seed * 32452843u + 7);
        fields.clear();
        counters.clear();
        arrays.clear();
        const auto local_copies = number_fields(fields, false);
        text_fields();
        const kind_of_number& k = number_kinds[size_t(pick(int(std::size(number_kinds))))];
        arrays.push_back(b.field("a", k.tw, k.letter, 5));
        // Now and then two records holding global fields, one of them in
        // both: an assignment to it is joined into the other record.
        std::vector<uint32_t> globals;
        for (uint32_t f : fields)
            if (s16_at(b.at(f), op_field::origin) != op_field::origin_local) globals.push_back(f);
        if (globals.size() >= 2 && pick(2)) {
            b.object("r1", 'M', "r1", {globals[0], globals[1]});
            b.object("r2", 'M', "r2", {globals[1], arrays[0]});
        }
        arrays.push_back(b.field("b", make_type_word(tw_integer, 14, 4, true), 'N', 5));
        words = b.field("w", 6, 'A', 4);
        {
            element_rng.seed(seed * 104729u + 3);
            judge_draws draws(*this, element_rng);
            codes = b.field("v", 9, 'S', 3);
            static const char* const held[] = {"ab\0\0\0\0\0\0\0", "item 12\0\0", "AB       ", "zz\0      "};
            for (int n = 0; n < 3; ++n)
                std::memcpy(b.data.data() + b.value_offset(codes) + 9 * n, held[pick(int(std::size(held)))], 9);
            const uint8_t* a = b.at(arrays[0]);
            overlay = b.field("ov", u16_at(a, op_field::type_word), char(a[op_field::type_letter]));
            set_u24(b.at(overlay), op_field::value, b.value_offset(arrays[0]) + u16_at(b.at(arrays[0]), op_field::element_size));
        }
        outs.clear();
        for (int n = 0; n < 3; ++n)
            outs.push_back(b.field("o" + std::to_string(n), uint16_t(1 + pick(24)), pick(3) ? 'A' : 'S'));
        static const char* const contents[] = {"ab    ", "AB    ", "item 1", "b     ", "zz\0   ", "      "};
        for (int n = 0; n < 4; ++n)
            std::memcpy(b.data.data() + b.value_offset(words) + 6 * n, contents[pick(int(std::size(contents)))], 6);
        total_field = fields[size_t(pick(int(fields.size())))];
        total_unit = 0;
        if (s16_at(b.at(total_field), op_field::origin) != op_field::origin_local) {
            total_unit = b.unit("adds");
            chain add, value;
            b.push(value, total_field);
            b.number(value, 3);
            b.emit(value, op_add);
            b.assign(add, total_field, value);
            // Now and then it ends with EXIT and a status, which a call of
            // pure after it sets back to 0.
            const judge_draws own(*this, status_rng);
            if (pick(2)) b.exit_op(add, 1 + pick(9));
            b.set_chain(total_unit, proc_header::detail_chain, add);
        }
        {
            const kind_of_number& kx = number_kinds[size_t(pick(int(std::size(number_kinds))))];
            const kind_of_number& ky = number_kinds[size_t(pick(int(std::size(number_kinds))))];
            weigh_unit = b.unit("weigh");
            const uint32_t x = b.local_field(weigh_unit, "x", kx.tw, kx.letter);
            const uint32_t w = b.local_field(weigh_unit, "w", kx.tw, kx.letter);
            const uint32_t y = b.local_field(weigh_unit, "y", ky.tw, ky.letter);
            b.add_param(weigh_unit, x);
            b.add_param(weigh_unit, w);
            b.add_returning(weigh_unit, y);
            weighed_field = globals.empty() ? 0 : globals[size_t(pick(int(globals.size())))];
            chain value, weighs;
            b.push(value, x), b.push(value, w), b.emit(value, op_multiply);
            b.number(value, 17), b.emit(value, op_remainder);
            if (weighed_field) b.push(value, weighed_field), b.emit(value, op_add);
            b.assign(weighs, y, value);
            b.set_chain(weigh_unit, proc_header::detail_chain, weighs);
        }
        steps_of(globals);
        judge_of(globals);
        pure_of();
        for (uint32_t f : fields) {
            chain v;
            const uint16_t tw = u16_at(b.at(f), op_field::type_word);
            if ((tw & tw_integer) && pick(3) == 0) {
                // A whole number next to the largest the field's bits hold
                // (or, in whole-number programs, the largest it keeps below
                // 2^53 once scaled): the loops' additions step over it.
                double top = std::min(std::ldexp(1.0, int(8 * type_length(tw)) - ((tw & tw_signed) ? 1 : 0)), 9e15);
                if (wholes && pick(2)) top = std::min(top, 9007199254740992.0);
                const double near = std::floor(top / powers_of_ten[type_decimals(tw)]) - pick(3);
                b.number(v, near);
                if ((tw & tw_signed) && pick(2)) b.emit(v, op_negate);
            } else {
                literal(v);
            }
            b.assign(body, f, v);
        }
        for (uint32_t a : arrays)
            for (int n = 1; n <= 5; ++n) {
                chain v, subscript;
                literal(v);
                b.number(subscript, n);
                b.assign(body, a, v, subscript);
            }
        if (pick(2)) pure_call(body);  // called outside a region too
        for (int n = 0; n < 6; ++n) {
            if (n == 0 || judge_pick(3) == 0) judge_call(body);  // a DO outside any region
            region_loop(body, 2);
        }
        copy_locals_out(local_copies);
    }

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

    // A run of the program built, with the fast forms or without; with an
    // interrupt recorded as it starts.
    outcome run_with(bool fast, bool zero_divide_fatal, bool interrupt = false)
    {
        reset_for_next_run(fast);
        fatal().zero_divide_check = zero_divide_fatal ? 1 : 0;
        stack().zero_divide_hook = zero_divide_hook;
        if (interrupt) platform::record_signal(SIGINT);
        run();
        return {tops.back()->data, ended, status, captured(), tops.back()->screen_info, rs().str_work_used};
    }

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
    unit_xy unit_of_x_y(const char* name, uint16_t type)
    {
        const uint32_t unit = b.unit(name);
        const unit_xy u{unit, b.local_field(unit, "x", type, 'N'), b.local_field(unit, "y", type, 'N')};
        b.add_param(unit, u.x);
        b.add_returning(unit, u.y);
        return u;
    }

    // The main unit's loop: for i = 1 to last, DO unit parameters i
    // returning targets, then total = total + the first target.
    void call_in_a_loop(uint32_t unit, uint32_t i, uint32_t total, int last, std::initializer_list<uint32_t> targets)
    {
        chain condition, loop_body, advance, next, arg, add;
        b.assign(body, i, b.value(1));
        b.push(condition, i), b.number(condition, last), b.compare(condition, cmp_less | cmp_equal);
        b.push(arg, i);
        b.do_op(loop_body, unit, {arg}, targets);
        b.push(add, total), b.push(add, *targets.begin()), b.emit(add, op_add);
        b.assign(loop_body, total, add);
        b.push(next, i), b.number(next, 1), b.emit(next, op_add);
        b.assign(advance, i, next);
        b.while_op(body, condition, loop_body, advance);
    }

    // j = 1, while j <= last: body, j = j + 1.
    void passes_of(chain& c, uint32_t j, int last, const chain& body)
    {
        chain condition, step, next;
        b.assign(c, j, b.value(1));
        b.push(condition, j), b.number(condition, last), b.compare(condition, cmp_less | cmp_equal);
        b.push(next, j), b.number(next, 1), b.emit(next, op_add);
        b.assign(step, j, next);
        b.while_op(c, condition, body, step);
    }

    // In such a loop: when x % 7 = 0, y = y + 6 / (j - 2), a division by
    // zero at its second pass.
    void divide_when_seventh(chain& c, uint32_t x, uint32_t y, uint32_t j)
    {
        chain sevens, q;
        b.push(sevens, x), b.number(sevens, 7), b.emit(sevens, op_remainder), b.number(sevens, 0);
        b.compare(sevens, cmp_equal);
        const uint32_t seventh = b.if_op(c, sevens);
        b.push(q, y), b.number(q, 6), b.push(q, j), b.number(q, 2), b.emit(q, op_subtract), b.emit(q, op_divide);
        b.emit(q, op_add);
        b.else_after(seventh, b.assign(c, y, q));
    }

    // The program a builder makes of a seed, run both ways: the same end,
    // status, report and stored bytes.
    void expect_the_same_both_ways(unsigned seed, const std::function<void(unsigned)>& build_program)
    {
        new_program();
        build_program(seed);
        const bool fatal_zero_divide = seed % 4 == 0;
        const outcome reference = run_with(false, fatal_zero_divide);
        const outcome fast = run_with(true, fatal_zero_divide);
        ASSERT_EQ(fast.ended, reference.ended) << "seed " << seed << "\n" << fast.report << reference.report;
        EXPECT_EQ(fast.status, reference.status) << "seed " << seed;
        EXPECT_EQ(fast.report, reference.report) << "seed " << seed;
        EXPECT_EQ(fast.work_used, reference.work_used) << "seed " << seed;
        ASSERT_EQ(fast.data.size(), reference.data.size());
        for (size_t i = 0; i < fast.data.size(); ++i)
            ASSERT_EQ(int(fast.data[i]), int(reference.data[i])) << "seed " << seed << ", data byte " << i;
        EXPECT_EQ(fast.uses, reference.uses) << "seed " << seed;
    }
};

// The integer remainder of whole numbers gives fmod's result bit for bit
// (the dividend's sign, -0 for a zero remainder of a negative or -0
// dividend, 32-bit and 64-bit divisions alike) and declines everything
// else: fractions, a divisor of 0, magnitudes from 2^53 on, NaN.
TEST(WholeRemainder, IsFmodBitForBitAndDeclinesTheRest)
{
    const double taken[][2] = {{7, 3}, {-7, 3}, {7, -3}, {-7, -3}, {6, 3}, {-6, 3}, {-0.0, 5}, {0, -5},
                               {2147483647, 2}, {-2147483648.0, 7}, {2147483648.0, 7}, {4294967296.0, 4294967295.0},
                               {9007199254740991.0, 10}, {-9007199254740991.0, 9007199254740991.0}, {5, 9007199254740991.0},
                               {2147483647, 3000000000.0}, {-2147483648.0, 2147483648.0}, {-5, -4294967295.0}};
    for (const auto& [a, d] : taken) {
        double got = 1234;
        ASSERT_TRUE(whole_remainder(a, d, got)) << a << " % " << d;
        const double want = std::fmod(a, std::fabs(d));
        EXPECT_EQ(got, want) << a << " % " << d;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << a << " % " << d;
    }
    const double declined[][2] = {{7.5, 2}, {7, 2.5}, {7, 0}, {7, -0.0}, {9007199254740992.0, 3}, {3, 9007199254740992.0},
                                  {-1e18, 7}, {std::nan(""), 3}, {3, std::nan("")}, {7, 0.5}};
    for (const auto& [a, d] : declined) {
        double got = 1234;
        EXPECT_FALSE(whole_remainder(a, d, got)) << a << " % " << d;
        EXPECT_EQ(got, 1234);
    }
}

// What the regions' whole-number code takes from the built-ins on numbers:
// one with a bound of its own gives whole numbers within it whatever its
// arguments; one that keeps its argument's gives a whole number back as it
// is (abs its magnitude) or 0 (fraction). Checked over arguments across
// their ranges: fractions, -0, signs, day numbers, months and years in and
// out of range, past 2^31 and 2^53, NaN and infinities.
TEST(NumberBuiltins, TheBoundsTheWholeNumberCodeTakesHold)
{
    std::vector<double> args = {0, -0.0, 0.5, -0.5, 0.999999991, 2.999999995, -2.999999995, 1, -1, 2, 7, 12, 13, 31, 59,
                                99, 100, 1900, 1999, 2000, 2079, 2080, 36525, 44000, 65535, 65536, 86399, 86400, -3600,
                                2147483647.0, 2147483648.0, -2147483649.0, 4294967296.0, 9007199254740993.0, 1e300,
                                -1e300, std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double d = -40; d <= 70000; d += 137.25) args.push_back(d);
    const uint16_t codes[] = {builtin_code("abs"), builtin_code("integer"), builtin_code("fraction"), builtin_code("sign_of"),
                              builtin_code("a_and"), builtin_code("a_or"), builtin_code("a_not"), builtin_code("l_shift"),
                              builtin_code("r_shift"), builtin_code("day"), builtin_code("month"), builtin_code("year"),
                              builtin_code("dow"), builtin_code("julian"), builtin_code("days_in_month"),
                              builtin_code("leap_year"), builtin_code("add_month"), builtin_code("hour"),
                              builtin_code("minute"), builtin_code("second")};
    const auto whole_within = [](double v, double bound) { return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) <= bound; };
    for (const uint16_t code : codes) {
        const number_builtin* nb = nullptr;
        for (int n = 1; n <= 3 && !nb; ++n) nb = number_builtin_of(code, n);
        ASSERT_NE(nb, nullptr) << code;
        std::mt19937 rng(code);
        for (size_t i = 0; i < 20000; ++i) {
            double v[3] = {args[i % args.size()], args[rng() % args.size()], args[rng() % args.size()]};
            const double r = nb->run(v);
            if (nb->bound >= 0) {
                ASSERT_TRUE(whole_within(r, nb->bound)) << code << ": " << v[0] << ", " << v[1] << ", " << v[2] << " gave " << r;
            } else if (nb->of_whole != number_builtin::not_whole && whole_within(v[0], 9007199254740992.0)) {
                const double want = nb->of_whole == number_builtin::zero ? 0 : code == builtin_code("abs") ? std::fabs(v[0]) : v[0];
                ASSERT_TRUE(whole_within(r, std::fabs(v[0])) && r == want) << code << ": " << v[0] << " gave " << r;
            }
        }
    }
}

TEST_F(FastForms, GeneratedProgramsStoreTheSameBytesBothWays)
{
    size_t calling = 0;  // fast assignments with built-ins on numbers among their steps
    for (unsigned seed = 1; seed <= 250 && !HasFatalFailure(); ++seed) {
        expect_the_same_both_ways(seed, [this](unsigned n) { build(n); });
        for (const fast_assign& a : tops.back()->ops.assigns)
            calling += std::find(a.ops, a.ops + a.count, fast_op::call) != a.ops + a.count;
    }
    EXPECT_GT(calling, 150u);
}

// Loops held in registers against the reference path: every stored byte,
// the end of the run and its report the same, with results that run past
// what a field holds, remainders by 0 and statements the registers cannot
// hold at any pass.
TEST_F(FastForms, GeneratedRegisterLoopsStoreTheSameBytesBothWays)
{
    size_t held = 0;
    for (unsigned seed = 1; seed <= 300 && !HasFatalFailure(); ++seed) {
        expect_the_same_both_ways(seed, [this](unsigned n) { build_register_loops(n); });
        held += tops.back()->ops.register_loops.size();
    }
    EXPECT_GT(held, 300u);  // most loops took their register form
}

// Whole loops in regions against the reference path: every stored byte,
// the end of the run, its status and its report the same, over branches,
// compound conditions, nested loops, BREAK and CONTINUE, elements in and
// out of bounds, every stored number kind, divisions by zero, text
// statements and calls.
TEST_F(FastForms, GeneratedRegionsStoreTheSameBytesBothWays)
{
    // QUO_REGION_SEEDS runs more seeds than CI's 300 (bench/README.md).
    const std::string setting = platform::env_or_empty("QUO_REGION_SEEDS");
    const unsigned seeds = setting.empty() ? 300 : unsigned(std::stoul(setting));
    size_t regions = 0, deferred = 0, text_calls = 0, text_stores = 0, loop_leaves = 0, leaf_calls = 0,
           element_copies = 0, text_switches = 0, kept_lefts = 0, likes = 0, inlined = 0, conditions = 0,
           element_stores = 0, narrowed = 0, unit_calls = 0;
    // The built-ins on numbers in the regions' code, in the ranges of the
    // decoded calls of pure and in the code of the units decoded once, and
    // pattern, fstr, zstr and idx.
    size_t number_calls = 0, range_number_calls = 0, unit_number_calls = 0, other_calls = 0;
    const auto is_number_call = [](const region_op& op) {
        return op.code == region_op::builtin_call && region_fn(op.shift) == region_fn::number;
    };
    // The decoded calls of pure with text ops between their entry and
    // end, the text SWITCHes there, the texts they return by a region
    // op, and the calls that ended there in those programs.
    size_t text_ranges = 0, range_switches = 0, text_returns = 0, text_inlined = 0;
    const auto is_text_op = [](const fast_region& g, const region_op& op) {
        return op.code == region_op::text_at || op.code == region_op::compare_text || op.code == region_op::switch_text ||
               op.code == region_op::builtin_call || op.code == region_op::store_text ||
               (op.code == region_op::copy && g.fields[op.aux].o.text_length);
    };
    for (unsigned seed = 1; seed <= seeds && !HasFatalFailure(); ++seed) {
        expect_the_same_both_ways(seed, [this](unsigned n) { build_regions(n); });
        regions += tops.back()->ops.regions.size();
        inlined += tops.back()->ops.inline_calls;
        unit_calls += tops.back()->ops.unit_calls;
        bool texts_decoded = false;
        for (const auto& g : tops.back()->ops.regions)
            for (const region_inline& in : g->inlined) {
                if (!in.site || in.site->unit != pure_unit) continue;
                bool texts_in_range = false;
                for (uint32_t i = in.begin; i < in.end; ++i) {
                    texts_in_range |= is_text_op(*g, g->code[i]);
                    range_switches += g->code[i].code == region_op::switch_text;
                    range_number_calls += is_number_call(g->code[i]);
                }
                for (uint32_t i = in.end + 1; i < g->code.size() && g->code[i].code != region_op::jump; ++i)
                    text_returns += g->code[i].code == region_op::store_text ||
                                    (g->code[i].code == region_op::copy && g->fields[g->code[i].aux].o.text_length);
                text_ranges += texts_in_range;
                texts_decoded |= texts_in_range;
            }
        if (texts_decoded) text_inlined += tops.back()->ops.inline_calls;
        conditions += tops.back()->ops.conditions.size();
        // steps called as a leaf, its loop on the kept storage.
        if (const auto it = tops.back()->ops.units.find(steps_unit);
            it != tops.back()->ops.units.end() && it->second.leaf == unit_plan::leaf_yes && it->second.leaf_slots) {
            ++loop_leaves;
            leaf_calls += tops.back()->ops.leaf_calls;
        }
        for (const auto& g : tops.back()->ops.regions) {
            deferred += g->deferred.size();
            for (const region_unit& u : g->units)
                for (uint32_t i = u.begin; i < u.end; ++i) unit_number_calls += is_number_call(g->code[i]);
            for (const region_op& op : g->code) {
                text_calls += op.code == region_op::builtin_call;
                number_calls += is_number_call(op);
                other_calls += op.code == region_op::builtin_call &&
                               (region_fn(op.shift) == region_fn::pattern || region_fn(op.shift) == region_fn::fstr ||
                                region_fn(op.shift) == region_fn::zstr || region_fn(op.shift) == region_fn::idx_text ||
                                region_fn(op.shift) == region_fn::idx_number);
                text_stores += op.code == region_op::store_text;
                element_copies += op.code == region_op::copy_element;
                text_switches += op.code == region_op::switch_text;
                element_stores += op.code == region_op::store_text_element;
                narrowed += op.code == region_op::generic && (op.flags & region_op::after_some);
                kept_lefts += (op.code == region_op::compare || op.code == region_op::compare_text) &&
                              (op.flags & cmp_keep_left);
                likes += op.code == region_op::compare_text && (op.flags & cmp_like);
            }
        }
    }
    EXPECT_GT(regions, 200u);  // seeds ran regions (loops of fast assignments take those forms)
    EXPECT_GT(deferred, regions);  // and most of their stores were deferred
    // The built-ins ran on the registers.
    EXPECT_GT(text_calls, 300u);
    EXPECT_GT(number_calls, 300u);
    EXPECT_GT(range_number_calls, 30u);
    EXPECT_GT(unit_number_calls, 10u);
    EXPECT_GT(other_calls, 150u);
    EXPECT_GT(text_stores, 75u);
    EXPECT_GT(element_copies, 50u);  // copies with elements ran in registers
    EXPECT_GT(text_switches, 15u);  // and SWITCHes on texts
    EXPECT_GT(kept_lefts, 150u);  // and BETWEEN and IN lists
    EXPECT_GT(likes, 15u);  // and LIKE
    EXPECT_GT(element_stores, 60u);  // and texts stored into elements
    // Statements through the executor loaded again only what they may write.
    EXPECT_GT(narrowed, 40u);
    // Units with loops took the leaf's call.
    EXPECT_GT(loop_leaves, 10u);
    EXPECT_GT(leaf_calls, 100u);
    // The calls of pure took their decoded form in the regions, those
    // with texts too.
    EXPECT_GT(inlined, 1000u);
    // and so did the calls of rec from decoded calls, its recursion too.
    EXPECT_GT(unit_calls, 1000u);
    EXPECT_GT(text_ranges, 40u);
    EXPECT_GT(range_switches, 12u);
    EXPECT_GT(text_returns, 15u);
    EXPECT_GT(text_inlined, 3000u);
    // judge's IFs through the executor tested their fast conditions (in
    // the runs that did not end in an error, which keep their forms).
    EXPECT_GT(conditions, 30u);
}

// The same over whole numbers: first values and literals mostly whole,
// now and then a fraction or -0, values at the bounds within which the
// regions' whole-number code takes fields and past them, copies between
// fields of one stored form, so that regions run that code and leave it
// at each kind of op (a store, a division, an overflow, a call, a
// statement through the executor).
TEST_F(FastForms, GeneratedRegionsOfWholeNumbersStoreTheSameBytesBothWays)
{
    const std::string setting = platform::env_or_empty("QUO_REGION_SEEDS");
    const unsigned seeds = setting.empty() ? 300 : unsigned(std::stoul(setting));
    wholes = true;
    size_t regions = 0, whole = 0;
    // The forms of an op for what follows it, in either code: polled
    // compares, and arithmetic fused with the store of its result.
    std::map<uint8_t, size_t> fused;
    for (unsigned seed = 1; seed <= seeds && !HasFatalFailure(); ++seed) {
        expect_the_same_both_ways(seed, [this](unsigned n) { build_regions(n); });
        regions += tops.back()->ops.regions.size();
        for (const auto& g : tops.back()->ops.regions) {
            whole += !g->whole_code.empty();
            for (const std::vector<region_op>* code : {&g->code, &g->whole_code})
                for (const region_op& op : *code)
                    if (op.code >= region_op::compare_polled && op.code < region_op::end) ++fused[op.code];
        }
    }
    wholes = false;
    EXPECT_GT(whole, regions / 2);  // most regions had whole-number code
    for (uint8_t c = region_op::compare_polled; c < region_op::end; ++c) EXPECT_GT(fused[c], 0u) << "form " << int(c);
}

// The regions' whole-number forms at their edges, each case against the
// reference path: remainders whose result is -0 or negative, by 0, of
// operands past 31 bits; sums and products at the bound within which a
// field keeps a whole number (900719925474 for TYPE NUMBER) and past it,
// and past 2^53; negative results into unsigned fields. Each result is
// stored into a field of its own and an element of an array of that kind,
// and at each pass into elements of float arrays (which keep -0) with
// what a push of that field then gives
// and its remainder by 4 (which a fraction let in would change); it is
// compared with the operands and copied on. Each case also runs with a DO
// in the loop, so that integer fields are stored at once and loaded again
// after it (whole or with a fraction), and once more with the fields'
// first values fractions.
TEST_F(FastForms, WholeNumberFormsAtTheirEdgesStoreTheSameBytesBothWays)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);  // TYPE NUMBER
    const uint16_t whole8 = make_type_word(tw_integer, 18, 0, true);
    const uint16_t whole4 = make_type_word(tw_integer, 8, 0, true);
    const uint16_t unsigned7 = make_type_word(tw_integer, 7, 1, false);
    const uint16_t packed = make_type_word(tw_decimal, 9, 2, true);
    const uint16_t zoned = make_type_word(tw_text_digits, 6, 2, true);
    const uint16_t float8 = make_type_word(tw_float, 10, 4, true);
    // rem_then_by: (x % z) % 3; by_then_rem: (x % 7) % z (a dividend of -0 from the first).
    enum { rem, rem_by_literal, mul, sub, add, div, rem_by_zero, rem_then_by, by_then_rem };
    struct edge {
        uint16_t operands, result;
        double x, z;
        int op;
        uint16_t compare;
    };
    const edge edges[] = {
        {number, number, -14, 7, rem, cmp_less},
        {number, number, 14, -7, rem, cmp_less | cmp_equal},
        {number, number, -14, 7, rem_by_literal, cmp_equal},
        {number, number, -15, 7, rem_by_literal, cmp_greater},
        {number, number, 7, 0, rem, cmp_less | cmp_greater},
        {number, number, -7, 0, rem, cmp_greater | cmp_equal},
        {number, number, 0, 0, rem, cmp_equal},
        {number, number, 2147483647, 3000000000.0, rem, cmp_less},
        {number, number, -2147483648.0, -2147483648.0, rem, cmp_greater},
        {number, number, -2147483648.0, 2147483648.0, rem, cmp_less},
        {number, number, 2147483647, -2147483648.0, rem, cmp_equal},
        {number, number, -2147483649.0, 7, rem, cmp_less},
        {number, number, -9, 1, rem, cmp_greater | cmp_equal},
        {number, float8, -14, 7, rem_then_by, cmp_equal},
        {number, float8, -14, 5, by_then_rem, cmp_less | cmp_equal},
        {number, float8, 14, 5, by_then_rem, cmp_greater},
        {whole8, whole8, 9007199254740991.0, 3000000000.0, rem, cmp_less},
        {whole8, whole8, -9007199254740991.0, 10, rem_by_literal, cmp_less},
        {number, number, 900719925474.0, 1, add, cmp_greater},
        {number, number, 900719925474.0, 1, sub, cmp_less},
        {number, number, -900719925474.0, -1, add, cmp_less},
        {number, number, 900719925474.0, 900719925474.0, mul, cmp_greater},
        {number, number, 900719925474.0, 100000, mul, cmp_greater},
        {number, number, -30011, 30013, mul, cmp_less | cmp_greater},
        {whole8, whole8, 9007199254740991.0, 1, add, cmp_equal},
        {whole8, whole8, 4503599627370496.0, 3, mul, cmp_greater},
        {whole4, whole4, 2147483647, 1, add, cmp_greater},
        {whole4, number, -2147483647, -2, sub, cmp_less},
        {unsigned7, unsigned7, 5, 9, sub, cmp_less},
        {unsigned7, unsigned7, 0, 7, rem, cmp_equal},
        {number, unsigned7, -14, 7, rem, cmp_equal},
        {packed, packed, -14, 7, rem, cmp_less},
        {packed, packed, 99999, 99999, mul, cmp_greater},
        {zoned, zoned, -9999, 10000, add, cmp_greater},
        {zoned, number, 9999, 9999, add, cmp_less | cmp_equal},
        {number, number, 7, 2, div, cmp_less},
        {number, number, 900719925474.0, 0.5, div, cmp_greater},
        {number, number, -14, 7, rem_by_zero, cmp_equal},
        {number, number, 14, 7, rem_by_zero, cmp_equal},
    };
    const auto letter = [](uint16_t tw) {
        return (tw & tw_decimal) ? 'P' : (tw & tw_text_digits) ? 'Z' : (tw & tw_float) ? 'F' : 'N';
    };
    for (const edge& e : edges)
    for (const int variant : {0, 1, 2, 3}) {
        const bool calls = variant == 1 || variant == 3, fractions = variant == 2;
        SCOPED_TRACE(::testing::Message() << e.x << " op " << e.op << " " << e.z << " variant " << variant);
        expect_the_same_both_ways(1, [&](unsigned) {
            const uint32_t x = b.field("x", e.operands, letter(e.operands)), z = b.field("z", e.operands, letter(e.operands));
            const uint32_t y = b.field("y", e.result, letter(e.result)), f = b.field("f", float8, 'F');
            const uint32_t each = b.field("each", float8, 'F', 3), kept = b.field("kept", float8, 'F', 3);
            const uint32_t rest = b.field("rest", float8, 'F', 3), held = b.field("held", e.result, letter(e.result), 3);
            const uint32_t w = b.field("w", number, 'N'), c = b.field("c", whole8, 'N');
            b.assign(body, x, b.value(e.x + (fractions ? 0.25 : 0)));
            b.assign(body, z, b.value(e.z));
            b.assign(body, c, b.value(0));
            b.assign(body, w, b.value(0));
            const auto value = [&] {
                chain v;
                b.push(v, x);
                if (e.op == rem_by_literal || e.op == by_then_rem)
                    b.number(v, e.op == by_then_rem ? 7 : e.z);
                else
                    b.push(v, z);
                static const unsigned ops[] = {op_remainder, op_remainder, op_multiply, op_subtract, op_add, op_divide,
                                               op_remainder, op_remainder, op_remainder};
                b.emit(v, ops[e.op]);
                if (e.op == rem_by_zero) b.push(v, z), b.push(v, z), b.emit(v, op_subtract), b.emit(v, op_remainder);
                if (e.op == rem_then_by) b.number(v, 3), b.emit(v, op_remainder);
                if (e.op == by_then_rem) b.push(v, z), b.emit(v, op_remainder);
                return v;
            };
            const auto count_if = [&](chain& in, chain condition, double by) {
                const uint32_t i = b.if_op(in, condition);
                chain more;
                b.push(more, w), b.number(more, by), b.emit(more, op_add);
                b.assign(in, w, more);
                b.else_after(i, in.last);
            };
            const auto pass = [&] {
                chain subscript;
                b.push(subscript, c), b.number(subscript, 1), b.emit(subscript, op_add);
                return subscript;
            };
            chain loop_body, condition, step, next, from_y;
            b.assign(loop_body, y, value());
            b.assign(loop_body, f, value());
            b.assign(loop_body, each, value(), pass());
            b.assign(loop_body, held, value(), pass());
            b.push(from_y, y);
            b.assign(loop_body, kept, from_y, pass());
            chain y_by_4;
            b.push(y_by_4, y), b.number(y_by_4, 4), b.emit(y_by_4, op_remainder);
            b.assign(loop_body, rest, y_by_4, pass());
            if (calls) {  // a unit that adds to w, a field the loop holds
                const uint32_t unit = b.unit("bump");
                chain add, more;
                b.push(more, w), b.number(more, variant == 3 ? 100.25 : 100), b.emit(more, op_add);
                b.assign(add, w, more);
                b.set_chain(unit, proc_header::detail_chain, add);
                b.do_op(loop_body, unit);
            }
            chain y_against_x, value_against_z;
            b.push(y_against_x, y), b.push(y_against_x, x), b.compare(y_against_x, e.compare);
            count_if(loop_body, y_against_x, 1);
            value_against_z = value();
            b.push(value_against_z, z), b.compare(value_against_z, e.compare);
            count_if(loop_body, value_against_z, 10);
            // SWITCH y % 5 + c, its case values matched within 2e-8 of a
            // whole number or never.
            chain on;
            b.push(on, y), b.number(on, 5), b.emit(on, op_remainder), b.push(on, c), b.emit(on, op_add);
            const uint32_t sw = b.emit(loop_body, op_switch);
            set_u24(b.at(sw), op_args::switch_op::expression, on.first);
            uint32_t previous = 0;
            std::vector<uint32_t> jumps;
            const std::vector<std::vector<double>> cases = {{2.00000001, 0.5}, {-1.0, 3.0, -4.0}, {-0.0}};
            for (const std::vector<double>& values : cases) {
                if (previous) jumps.push_back(b.emit(loop_body, op_jump));
                const uint32_t k = b.emit(loop_body, op_case);
                set_u24(b.at(previous ? previous : sw),
                        previous ? op_args::case_op::next_case : op_args::switch_op::first_case, k);
                for (const double v : values) {  // as float values, which hold them exactly
                    const uint32_t entry = b.alloc(8);
                    set_u24(b.at(entry), case_value::next, u24_at(b.at(k), op_args::case_op::values));
                    set_u24(b.at(entry), case_value::value, b.bytes_in_code(&v, 8));
                    set_u16(b.at(entry), case_value::type_word, float8);
                    set_u24(b.at(k), op_args::case_op::values, entry);
                }
                chain more;
                b.push(more, w), b.number(more, 1000 * (jumps.size() + 1)), b.emit(more, op_add);
                b.assign(loop_body, w, more);
                previous = k;
            }
            set_u24(b.at(sw), op_args::switch_op::no_match, b.emit(loop_body, op_placeholder));
            for (uint32_t j : jumps) b.else_after(j, loop_body.last);
            chain copy;
            b.push(copy, y);
            b.assign(loop_body, z, copy);  // a copy where the two have one stored form
            b.push(condition, c), b.number(condition, 3), b.compare(condition, cmp_less);
            b.push(next, c), b.number(next, 1), b.emit(next, op_add);
            b.assign(step, c, next);
            b.while_op(body, condition, loop_body, step);
        });
        if (HasFatalFailure()) return;
    }
}

// What a debugger stopped at each statement mark sees: the data area and
// the current activation's local storage.
std::vector<std::vector<uint8_t>>& stops()
{
    static std::vector<std::vector<uint8_t>> seen;
    return seen;
}

void record_stop(uint32_t)
{
    std::vector<uint8_t> seen(rs().data, rs().data + rs().data_size);
    if (const activation* a = rs().current_activation) seen.insert(seen.end(), a->locals.begin(), a->locals.end());
    stops().push_back(std::move(seen));
}

// A debugger stopping inside a region sees, at every stop, the same field
// values as the reference path shows it: regions write their deferred
// stores back before each statement mark.
TEST_F(FastForms, ADebuggerStopInARegionSeesTheFieldsOfTheReferencePath)
{
    // The debugger's state of the program, kept by the test: the end of a
    // run only lets go of it.
    debug_env debugged;
    run_hook = [&] { rs().current->debug_state = &debugged; };
    engine().reset_debug_env = [](program_ctx* p) { p->debug_state = nullptr; };
    engine().statement_mark = record_stop;
    size_t compared = 0, regions = 0, deferred = 0;
    for (unsigned seed = 1; seed <= 80 && !HasFatalFailure(); ++seed) {
        b = op_builder();
        body = chain();
        main_unit = b.unit("main");
        build_regions(seed);
        stops().clear();
        run_with(false, false);
        const std::vector<std::vector<uint8_t>> reference = std::move(stops());
        stops().clear();
        run_with(true, false);
        ASSERT_EQ(stops().size(), reference.size()) << "seed " << seed;
        for (size_t n = 0; n < reference.size(); ++n)
            ASSERT_EQ(stops()[n], reference[n]) << "seed " << seed << ", stop " << n;
        compared += reference.size();
        regions += tops.back()->ops.regions.size();
        for (const auto& g : tops.back()->ops.regions) deferred += g->deferred.size();
    }
    EXPECT_GT(compared, 1000u);
    EXPECT_GT(regions, 60u);  // the stops were inside regions
    EXPECT_GT(deferred, regions);  // whose stores are deferred: written back before each stop
    engine().statement_mark = nullptr;
}

// A signal recorded while a loop runs in registers: the fields are written
// back before it is acted on (here an interrupt the user declines, which
// records the next one), and the loop goes on in registers after it.
TEST_F(FastForms, ASignalInARegisterLoopFindsTheFieldsWrittenBack)
{
    // Once as a loop in registers, once with an IF in its body, which
    // makes it a region whose test polls in the whole-number code.
    for (const bool region : {false, true}) {
    SCOPED_TRACE(region ? "region" : "register loop");
    b = op_builder();
    body = chain();
    main_unit = b.unit("main");
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint32_t s = b.field("s", number, 'N');
    const uint32_t i = b.field("i", number, 'N');
    b.assign(body, s, b.value(5));
    b.assign(body, i, b.value(1));
    chain condition, loop_body, value, step, step_value;
    b.push(condition, i), b.number(condition, 200), b.compare(condition, cmp_less | cmp_equal);
    b.push(value, s), b.push(value, i), b.number(value, 7), b.emit(value, op_remainder), b.emit(value, op_add);
    if (region) {
        chain holds;  // s >= 0, always
        b.push(holds, s), b.number(holds, 0), b.compare(holds, cmp_greater | cmp_equal);
        const uint32_t k = b.if_op(loop_body, holds);
        b.assign(loop_body, s, value);
        b.else_after(k, loop_body.last);
    } else {
        b.assign(loop_body, s, value);
    }
    b.push(step_value, i), b.number(step_value, 1), b.emit(step_value, op_add);
    b.assign(step, i, step_value);
    b.while_op(body, condition, loop_body, step);

    // Each declined interrupt sees s and i as the operations leave them
    // after a whole pass (s the sum of the remainders so far) and records
    // the next one, ten times.
    static std::vector<std::pair<double, double>> seen;
    static uint32_t s_at, i_at;
    s_at = b.value_offset(s), i_at = b.value_offset(i);
    const fatal_hooks saved = hooks();
    hooks().batch_mode = [] { return false; };
    hooks().window.ask_abort = [] {
        double sv, iv;
        load_field_number(rs().data + s_at, make_type_word(tw_integer, 14, 4, true), &sv);
        load_field_number(rs().data + i_at, make_type_word(tw_integer, 14, 4, true), &iv);
        seen.push_back({sv, iv});
        if (seen.size() < 10) platform::record_signal(SIGINT);
        return false;
    };
    std::vector<std::vector<std::pair<double, double>>> both;
    std::vector<outcome> outcomes;
    for (bool fast : {false, true}) {
        seen.clear();
        outcomes.push_back(run_with(fast, false, true));
        both.push_back(seen);
        if (fast && !region) {
            EXPECT_EQ(tops.back()->ops.register_loops.size(), 1u);
        } else if (fast) {
            ASSERT_EQ(tops.back()->ops.regions.size(), 1u);
            const std::vector<region_op>& whole = tops.back()->ops.regions[0]->whole_code;
            EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](const region_op& op) {
                return op.code == region_op::not_greater_whole_polled;
            }));
        }
    }
    hooks() = saved;
    platform::clear_recorded_signals();
    ASSERT_FALSE(outcomes[1].ended) << outcomes[1].report;
    EXPECT_EQ(outcomes[1].data, outcomes[0].data);
    ASSERT_EQ(both[0].size(), 10u);
    ASSERT_EQ(both[1].size(), 10u);
    // Two are acted on before the loop (i still 0), two as it starts (at
    // the WHILE and at its first test); then each pass leaves i past it
    // and s its sum.
    EXPECT_EQ(both[1][3].second, 1);
    EXPECT_EQ(both[1].back().second, 7);
    for (const auto& [sv, iv] : both[1]) {
        if (iv == 0) continue;
        double want = 5;
        for (int n = 1; n < iv; ++n) want += n % 7;
        EXPECT_EQ(sv, want) << "i " << iv;
    }
    }
}

// string_length in an expression takes the fast form only while the
// built-in's own routine is in force: a routine put in its place is called.
TEST_F(FastForms, StringLengthOfATextFieldTakesTheRoutineInForce)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint32_t n = b.field("n", number, 'N');
    const uint32_t t = b.field("t", 12, 'A');
    std::memcpy(b.data.data() + b.value_offset(t), "item 7 \t   ", 12);
    chain value;
    b.number(value, 1);
    in_block(value, [&](chain& inner) { b.push(inner, t); });
    const uint32_t call = b.emit(value, op_builtin);
    set_u16(b.at(call), op_args::builtin::function, builtin_code("string_length"));
    b.at(call)[op_args::builtin::arg_count] = 1;
    b.emit(value, op_add);
    b.assign(body, n, value);
    for (bool own : {true, false}) {
        if (!own) set_builtin_handler(builtin_code("string_length"), [](int) { give_number(first_arg(1), 40); });
        const outcome reference = run_with(false, false);
        const outcome fast = run_with(true, false);
        reset_builtin_handlers();
        ASSERT_FALSE(fast.ended) << fast.report;
        EXPECT_EQ(fast.data, reference.data);
        EXPECT_EQ(number_at(fast.data, n), own ? 7 : 41);
        EXPECT_EQ(tops.back()->ops.assigns.size(), own ? 1u : 0u);
    }
}

// The text built-ins of a region take the register form only while the
// engine's own routine is in force and the allow list lets the code run:
// a routine put in its place is called, and a refused code ends the run
// as the executor ends it ("Function unknown").
TEST_F(FastForms, TextBuiltInsInARegionTakeTheRoutineInForceAndTheAllowList)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint32_t n = b.field("n", number, 'N');
    const uint32_t i = b.field("i", number, 'N');
    const uint32_t t = b.field("t", 8, 'A');
    // for i = 1 to 3: t = upper_case(concat('ab', str(i))); n = n + val(sub_string(t, 3, 3))
    chain condition, loop_body, step, text, total, next;
    b.assign(body, i, b.value(1));
    b.push(condition, i), b.number(condition, 3), b.compare(condition, cmp_less | cmp_equal);
    in_block(text, [&](chain& joined) {
        in_block(joined, [&](chain& a) { b.string(a, "ab"); });
        in_block(joined, [&](chain& a) {
            in_block(a, [&](chain& v) { b.push(v, i); });
            call_builtin(a, builtin_code("str"), 1);
        });
        call_builtin(joined, builtin_code("concat"), 2);
    });
    call_builtin(text, builtin_code("upper_case"), 1);
    b.assign(loop_body, t, text);
    b.push(total, n);
    in_block(total, [&](chain& a) {
        in_block(a, [&](chain& v) { b.push(v, t); });
        in_block(a, [&](chain& v) { b.number(v, 3); });
        in_block(a, [&](chain& v) { b.number(v, 3); });
        call_builtin(a, builtin_code("sub_string"), 3);
    });
    call_builtin(total, builtin_code("val"), 1);
    b.emit(total, op_add);
    b.assign(loop_body, n, total);
    b.push(next, i), b.number(next, 1), b.emit(next, op_add);
    b.assign(step, i, next);
    b.while_op(body, condition, loop_body, step);

    std::bitset<last_builtin_code + 1> all_but_upper_case;
    all_but_upper_case.set().reset(builtin_code("upper_case"));
    enum { own, replaced, refused };
    for (int routine : {own, replaced, refused}) {
        if (routine == replaced)
            set_builtin_handler(builtin_code("upper_case"), [](int) { give_text(first_arg(1), "ab7", 3, 'A'); });
        if (routine == refused) set_builtin_allow_list(&all_but_upper_case);
        const outcome reference = run_with(false, false);
        const outcome fast = run_with(true, false);
        size_t calls = 0;
        for (const auto& region : tops.back()->ops.regions)
            for (const region_op& op : region->code) calls += op.code == region_op::builtin_call;
        reset_builtin_handlers();
        set_builtin_allow_list(nullptr);
        EXPECT_EQ(fast.data, reference.data) << routine;
        EXPECT_EQ(fast.report, reference.report) << routine;
        EXPECT_EQ(fast.ended, routine == refused) << fast.report;
        if (routine == refused) {
            EXPECT_NE(fast.report.find("Function unknown - code = " + std::to_string(builtin_code("upper_case"))),
                      std::string::npos)
                << fast.report;
            continue;
        }
        ASSERT_EQ(tops.back()->ops.regions.size(), 1u) << routine;
        // Own routines: str, concat, upper_case, sub_string and val; with
        // upper_case replaced its statement runs through the executor.
        EXPECT_EQ(calls, routine == own ? 5u : 2u) << routine;
        EXPECT_EQ(number_at(fast.data, n), routine == own ? 6 : 21) << routine;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(fast.data.data() + b.value_offset(t)), 8),
                  routine == own ? "AB3     " : "ab7     ");
    }
}

// A join whose new text is taken, after the string work area wraps, over
// the bytes of one of its own arguments still joins what the arguments
// held (as the routine does, through a buffer): concat('zz', upper_case of
// three texts of 2000 bytes) takes its 2047 bytes at the area's start,
// where the first upper-cased text lies.
TEST_F(FastForms, AJoinOverItsOwnArgumentInTheWorkAreaKeepsTheArgument)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint32_t n = b.field("n", number, 'N');
    const uint32_t i = b.field("i", number, 'N');
    const uint32_t t = b.field("t", 2047, 'A');
    std::vector<uint32_t> sources;
    std::string expected = "zz";
    for (char c : {'b', 'k', 'q'}) {
        sources.push_back(b.field(std::string(1, c), 2000, 'A'));
        std::string bytes(2000, c);
        for (size_t k = 0; k < bytes.size(); k += 7) bytes[k] = char('a' + k % 26);
        std::memcpy(b.data.data() + b.value_offset(sources.back()), bytes.data(), bytes.size());
        for (char& x : bytes) x = char(std::toupper(static_cast<unsigned char>(x)));
        expected += bytes;
    }
    expected.resize(2047);
    chain condition, loop_body, step, text, total, next;
    b.assign(body, i, b.value(1));
    b.push(condition, i), b.number(condition, 1), b.compare(condition, cmp_less | cmp_equal);
    in_block(text, [&](chain& a) { b.string(a, "zz"); });
    for (uint32_t f : sources)
        in_block(text, [&](chain& a) {
            in_block(a, [&](chain& v) { b.push(v, f); });
            call_builtin(a, builtin_code("upper_case"), 1);
        });
    call_builtin(text, builtin_code("concat"), 4);
    b.assign(loop_body, t, text);
    b.push(total, n), b.push(total, i), b.emit(total, op_add);
    b.assign(loop_body, n, total);
    b.push(next, i), b.number(next, 1), b.emit(next, op_add);
    b.assign(step, i, next);
    b.while_op(body, condition, loop_body, step);
    // Each run from the area's start: the pass's join wraps to it.
    reset_str_work();
    const outcome reference = run_with(false, false);
    reset_str_work();
    const outcome fast = run_with(true, false);
    ASSERT_FALSE(fast.ended) << fast.report;
    ASSERT_EQ(tops.back()->ops.regions.size(), 1u);
    EXPECT_EQ(fast.data, reference.data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fast.data.data() + b.value_offset(t)), 2047), expected);
}

// A text built-in deep in an expression, past the text registers a
// region has (40 numbers pending under str): the statement runs through
// the executor, with the same result.
TEST_F(FastForms, ATextCallPastTheTextRegistersRunsThroughTheExecutor)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint32_t n = b.field("n", number, 'N');
    const uint32_t i = b.field("i", number, 'N');
    chain condition, loop_body, step, total, next;
    b.assign(body, i, b.value(1));
    b.push(condition, i), b.number(condition, 3), b.compare(condition, cmp_less | cmp_equal);
    b.push(total, n);
    for (int k = 0; k < 40; ++k) b.number(total, 1);
    in_block(total, [&](chain& a) {
        in_block(a, [&](chain& v) {
            in_block(v, [&](chain& w) { b.push(w, i); });
            call_builtin(v, builtin_code("str"), 1);
        });
        call_builtin(a, builtin_code("string_length"), 1);
    });
    for (int k = 0; k < 41; ++k) b.emit(total, op_add);
    b.assign(loop_body, n, total);
    b.push(next, i), b.number(next, 1), b.emit(next, op_add);
    b.assign(step, i, next);
    b.while_op(body, condition, loop_body, step);
    const outcome reference = run_with(false, false);
    const outcome fast = run_with(true, false);
    ASSERT_FALSE(fast.ended) << fast.report;
    EXPECT_EQ(fast.data, reference.data);
    EXPECT_EQ(number_at(fast.data, n), 3 * 41);
}

// Whole numbers at the edge of what a double holds: odd values past 2^53
// read from the stored bytes, products past 2^53 in the middle of an
// expression, remainders of negative dividends (a zero one is -0 for a
// float), each stored into an integer and a float field.
TEST_F(FastForms, WholeNumbersPastWhatADoubleHoldsGoTheWayOfTheDoubles)
{
    const uint16_t wide = make_type_word(tw_integer, 18, 0, true);
    const uint16_t real = make_type_word(tw_float, 10, 4, true);
    const int64_t big[] = {(int64_t(1) << 53) + 1, (int64_t(1) << 53) + 3, -((int64_t(1) << 53) + 1),
                           (int64_t(1) << 62) + 5, -7, 99999999, 3037000499};
    std::vector<uint32_t> sources;
    for (int64_t v : big) {
        sources.push_back(b.field("s" + std::to_string(sources.size()), wide, 'N'));
        write_be_integer(uint64_t(v), b.data.data() + b.value_offset(sources.back()), 8);
    }
    std::vector<std::pair<uint32_t, uint32_t>> results;  // integer and float destination
    auto both = [&](const std::function<void(chain&)>& expr) {
        for (uint16_t tw : {wide, real}) {
            const uint32_t dest = b.field("r" + std::to_string(results.size()), tw, tw == real ? 'F' : 'N');
            chain v;
            expr(v);
            b.assign(body, dest, v);
            results.push_back({dest, tw});
        }
    };
    for (uint32_t f : sources) {
        both([&](chain& v) { b.push(v, f), b.number(v, 7), b.emit(v, op_remainder); });
        both([&](chain& v) { b.push(v, f), b.number(v, 1), b.emit(v, op_subtract); });
        both([&](chain& v) { b.push(v, f), b.push(v, f), b.emit(v, op_multiply), b.number(v, 1), b.emit(v, op_subtract); });
        both([&](chain& v) { b.push(v, f), b.push(v, f), b.emit(v, op_multiply), b.number(v, 1000), b.emit(v, op_remainder); });
        both([&](chain& v) { b.push(v, f), b.number(v, 3), b.emit(v, op_multiply), b.number(v, 5), b.emit(v, op_remainder); });
        both([&](chain& v) { b.number(v, -14), b.push(v, f), b.emit(v, op_remainder); });
    }
    const outcome reference = run_with(false, false);
    const outcome fast = run_with(true, false);
    ASSERT_FALSE(reference.ended) << reference.report;
    ASSERT_FALSE(fast.ended) << fast.report;
    for (const auto& [dest, tw] : results) {
        const uint32_t at = b.value_offset(dest);
        const std::vector<uint8_t> want(reference.data.begin() + at, reference.data.begin() + at + 8);
        const std::vector<uint8_t> got(fast.data.begin() + at, fast.data.begin() + at + 8);
        EXPECT_EQ(got, want) << "result at " << at << (tw == real ? " (float)" : "");
    }
}

// Fields of one scale added, subtracted and multiplied by a literal on
// their raw integers: whole numbers and not, negative ones, on both sides
// of 2^49 (where the raw form stops) and past 2^53, into a signed and an
// unsigned field, store what the operations store.
TEST_F(FastForms, RawIntegersOfOneScaleStoreTheSameBytesBothWays)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint16_t plain = make_type_word(tw_integer, 14, 4, false);
    const uint16_t other = make_type_word(tw_integer, 14, 2, true);  // another scale: no raw form
    ASSERT_EQ(type_length(number), 8);
    ASSERT_EQ(type_length(plain), 8);
    const int64_t edge = int64_t(1) << 49;
    const int64_t raws[] = {0,        12345,         -12345,        30000,       -7,           edge - 1, edge,
                            -edge + 1, -edge,         edge - 12345,  edge / 2 + 3, -(edge / 2), (int64_t(1) << 53) + 7,
                            -((int64_t(1) << 55) + 1)};
    std::vector<uint32_t> sources;
    for (int64_t v : raws) {
        sources.push_back(b.field("s" + std::to_string(sources.size()), number, 'N'));
        write_be_integer(uint64_t(v), b.data.data() + b.value_offset(sources.back()), 8);
    }
    const uint32_t scaled_other = b.field("o", other, 'N');
    write_be_integer(uint64_t(12345), b.data.data() + b.value_offset(scaled_other), 8);
    sources.push_back(scaled_other);
    std::vector<uint32_t> results;
    auto both = [&](const std::function<void(chain&)>& expr) {
        for (uint16_t tw : {number, plain}) {
            results.push_back(b.field("r" + std::to_string(results.size()), tw, 'N'));
            chain v;
            expr(v);
            b.assign(body, results.back(), v);
        }
    };
    for (size_t i = 0; i < sources.size(); ++i) {
        const uint32_t f = sources[i], g = sources[(i + 1) % sources.size()], h = sources[(i + 5) % sources.size()];
        both([&](chain& v) { b.push(v, f), b.push(v, g), b.emit(v, op_add); });
        both([&](chain& v) { b.push(v, f), b.push(v, h), b.emit(v, op_subtract); });
        both([&](chain& v) { b.push(v, f), b.number(v, 1), b.emit(v, op_add); });
        both([&](chain& v) { b.number(v, 3), b.push(v, f), b.emit(v, op_subtract); });
        both([&](chain& v) { b.push(v, f), b.number(v, 2), b.emit(v, op_multiply); });
        both([&](chain& v) { b.number(v, 7), b.push(v, f), b.emit(v, op_multiply); });
        both([&](chain& v) { b.push(v, f), b.number(v, 0), b.emit(v, op_multiply); });
    }
    // The same with local fields (byte copies of the global ones) among
    // the operands and destinations: each mix of places and operation has
    // a routine of its own. Local results are copied out to be compared.
    size_t mixed = 0;
    const size_t same_scale = sources.size() - 1;
    for (size_t i = 0; i < same_scale; ++i) {
        const std::string n = std::to_string(i);
        const uint32_t f = sources[i], g = sources[(i + 3) % same_scale];
        const uint32_t lf = b.local_field(main_unit, "lf" + n, number, 'N');
        const uint32_t lg = b.local_field(main_unit, "lg" + n, plain, 'N');
        chain cf, cg;
        b.push(cf, f), b.assign(body, lf, cf);
        b.push(cg, g), b.assign(body, lg, cg);  // converted: an unsigned local
        const std::function<void(chain&)> exprs[] = {
            [&](chain& v) { b.push(v, lf), b.push(v, g), b.emit(v, op_add); },
            [&](chain& v) { b.push(v, f), b.push(v, lg), b.emit(v, op_subtract); },
            [&](chain& v) { b.push(v, lf), b.push(v, lg), b.emit(v, op_add); },
            [&](chain& v) { b.push(v, lf), b.number(v, 3), b.emit(v, op_multiply); },
            [&](chain& v) { b.number(v, 7), b.push(v, lg), b.emit(v, op_add); },
            [&](chain& v) { b.push(v, lf), b.number(v, 1), b.emit(v, op_subtract); },
        };
        for (const auto& expr : exprs) {
            const uint16_t tw = mixed % 2 ? plain : number;
            const uint32_t into = b.local_field(main_unit, "lr" + std::to_string(mixed), tw, 'N');
            chain v, out;
            expr(v);
            b.assign(body, mixed % 3 ? into : lg, v);  // now and then into an operand
            results.push_back(b.field("out" + std::to_string(mixed), tw, 'N'));
            b.push(out, mixed % 3 ? into : lg);
            b.assign(body, results.back(), out);
            ++mixed;
        }
    }
    const outcome reference = run_with(false, false);
    const outcome fast = run_with(true, false);
    ASSERT_FALSE(reference.ended) << reference.report;
    ASSERT_FALSE(fast.ended) << fast.report;
    for (uint32_t dest : results) {
        const uint32_t at = b.value_offset(dest);
        const std::vector<uint8_t> want(reference.data.begin() + at, reference.data.begin() + at + 8);
        const std::vector<uint8_t> got(fast.data.begin() + at, fast.data.begin() + at + 8);
        EXPECT_EQ(got, want) << "result " << dest << " at " << at;
    }
    // The raw form is taken where the scales agree, and only there.
    const op_cache& c = tops.back()->ops;
    size_t raw = 0;
    for (const fast_assign& a : c.assigns) raw += a.raw;
    EXPECT_EQ(raw, results.size() - 2 * 7 - 2 * 2);  // the other scale's own 7 and its 2 as g or h
}

// Loops over a counter compared with a literal on raw integers, the step
// and the next test done in one: signed and unsigned counters, whole and
// not, negative, going down, the literal on either side, started past
// 2^49 (where the raw forms stop) so that the first passes take the other
// forms, or stepping past it at the end, and counters the raw comparison
// must refuse (too many decimals, another length, a limit past 2^49);
// and two fields compared past 2^49.
// Each loop counts its passes and adds its counter up into a float (which
// keeps it out of registers): every stored byte the same both ways, and
// the counter form taken where it should be.
TEST_F(FastForms, CountersComparedOnRawIntegersStoreTheSameBytesBothWays)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint16_t plain = make_type_word(tw_integer, 14, 4, false);
    const uint16_t whole = make_type_word(tw_integer, 18, 0, true);
    const uint16_t fine = make_type_word(tw_integer, 17, 8, true);  // 8 decimals: no raw comparison
    const uint16_t small = make_type_word(tw_integer, 4, 0, true);  // 2 bytes: none either
    for (uint16_t tw : {number, plain, whole, fine}) ASSERT_EQ(type_length(tw), 8);
    const int64_t near_edge = 562949953170000;  // 56294995317, 2^49 being 562949953421312
    struct counter_case {
        uint16_t tw;
        int64_t first;  // the counter's first raw integer
        uint16_t compare;
        double limit;
        bool limit_left;  // limit <cmp> counter
        unsigned op;      // op_add: counter + step; op_subtract: counter - step; 0: step + counter
        double step;
        bool counter_form;
        int passes;
    };
    const counter_case cases[] = {
        {number, 10000, cmp_less | cmp_equal, 40, false, op_add, 1, true, 40},
        {number, 5000, cmp_less, 30, false, op_add, 2, true, 15},  // 0.5, 2.5 ...
        {number, -300000, cmp_less | cmp_equal, 0, false, 0, 1, true, 31},
        {number, 400000, cmp_greater, 3, false, op_subtract, 1, true, 37},
        {number, 400000, cmp_less, 10, true, op_subtract, 3, true, 10},
        {number, 10000, cmp_less | cmp_greater, 25, true, op_add, 1, true, 24},
        {plain, 5000, cmp_less | cmp_equal, 20, false, op_add, 1, true, 20},
        {plain, INT64_MIN + 5, cmp_less, 20, false, op_add, 1, true, 1},  // reads as a negative number
        {number, 562949953571312, cmp_greater, 56294995330.0, false, op_subtract, 1, true, 28},  // past 2^49 first
        {number, near_edge, cmp_less | cmp_equal, 56294995342.0, false, op_add, 1, true, 26},  // steps past it last
        {number, near_edge, cmp_less, 56294995343.0, false, op_add, 1, false, 26},  // a limit past 2^49
        {whole, 17, cmp_less, 60, false, op_add, 1, true, 43},
        {fine, 100000000, cmp_less | cmp_equal, 30, false, op_add, 1, false, 30},
        {small, 1, cmp_less | cmp_equal, 30, false, op_add, 1, false, 30},
    };
    const uint16_t real = make_type_word(tw_float, 10, 4, true);
    std::vector<uint32_t> passes;
    for (const counter_case& k : cases) {
        const std::string n = std::to_string(passes.size());
        const uint32_t counter = b.field("c" + n, k.tw, 'N');
        passes.push_back(b.field("n" + n, number, 'N'));
        write_be_integer(uint64_t(k.first), b.data.data() + b.value_offset(counter), type_length(k.tw));
        chain condition, loop_body, add_one, step, step_value;
        if (k.limit_left)
            b.number(condition, k.limit), b.push(condition, counter);
        else
            b.push(condition, counter), b.number(condition, k.limit);
        b.compare(condition, k.compare);
        b.push(add_one, passes.back()), b.number(add_one, 1), b.emit(add_one, op_add);
        b.assign(loop_body, passes.back(), add_one);
        const uint32_t total = b.field("t" + n, real, 'F');
        chain add_counter;
        b.push(add_counter, total), b.push(add_counter, counter), b.emit(add_counter, op_add);
        b.assign(loop_body, total, add_counter);
        if (k.op == 0)
            b.number(step_value, k.step), b.push(step_value, counter), b.emit(step_value, op_add);
        else
            b.push(step_value, counter), b.number(step_value, k.step), b.emit(step_value, k.op);
        b.assign(step, counter, step_value);
        b.while_op(body, condition, loop_body, step);
    }
    // Two fields compared: raw integers past 2^49 that differ by 1 are the
    // same double, equal for the operations.
    const uint32_t low = b.field("low", number, 'N'), high = b.field("high", number, 'N');
    const uint32_t rounds = b.field("rounds", number, 'N');
    write_be_integer(uint64_t(1) << 60, b.data.data() + b.value_offset(low), 8);
    write_be_integer((uint64_t(1) << 60) + 1, b.data.data() + b.value_offset(high), 8);
    chain condition, loop_body, add_one, step, step_value;
    b.push(condition, low), b.push(condition, high), b.compare(condition, cmp_less);
    b.push(add_one, rounds), b.number(add_one, 1), b.emit(add_one, op_add);
    b.assign(loop_body, rounds, add_one);
    b.push(step_value, low), b.number(step_value, 1), b.emit(step_value, op_add);
    b.assign(step, low, step_value);
    b.while_op(body, condition, loop_body, step);

    const outcome reference = run_with(false, false);
    const outcome fast = run_with(true, false);
    ASSERT_FALSE(reference.ended) << reference.report;
    ASSERT_FALSE(fast.ended) << fast.report;
    EXPECT_EQ(fast.data, reference.data);
    EXPECT_EQ(number_at(fast.data, rounds), 0);
    const op_cache& c = tops.back()->ops;
    ASSERT_EQ(c.loops.size(), std::size(cases) + 1);
    EXPECT_TRUE(c.loops.back().raw);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(c.loops[i].counter, cases[i].counter_form) << "case " << i;
        EXPECT_EQ(number_at(fast.data, passes[i]), cases[i].passes) << "case " << i;
    }
}

// The fast forms are taken: the loop's body and step, and the remainder
// of whole numbers, run without a chain and give what the operations give.
TEST_F(FastForms, AForOverACounterRunsItsBodyAsFastAssignments)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint32_t s = b.field("s", number, 'N');
    const uint32_t i = b.field("i", number, 'N');
    b.assign(body, s, b.value(0));
    b.assign(body, i, b.value(1));
    chain condition, loop_body, value, step, step_value;
    b.push(condition, i);
    b.number(condition, 1000);
    b.compare(condition, cmp_less | cmp_equal);
    b.push(value, s);
    b.push(value, i);
    b.number(value, 7);
    b.emit(value, op_remainder);
    b.emit(value, op_add);
    b.assign(loop_body, s, value);
    b.push(step_value, i);
    b.number(step_value, 1);
    b.emit(step_value, op_add);
    b.assign(step, i, step_value);
    const uint32_t w = b.while_op(body, condition, loop_body, step);
    run();
    ASSERT_FALSE(ended) << captured();
    double sum = 0, want = 0;
    load_field_number(rs().data + b.value_offset(s), number, &sum);
    for (int n = 1; n <= 1000; ++n) want += n % 7;
    EXPECT_EQ(sum, want);
    const op_cache& c = tops.back()->ops;
    ASSERT_EQ(c.loops.size(), 1u);
    EXPECT_EQ(c.loops[0].body_count, 1);
    EXPECT_NE(c.loops[0].step_assign, 0u);
    EXPECT_TRUE(c.assigns[c.loops[0].body_forms[0] - 1].whole);
    EXPECT_NE(c.loops[0].registers, 0u);  // held in registers
    EXPECT_NE(quo::decoded_op(w).fast, 0u);
}

// Calls of units in a loop, with their decoded form and reused storage,
// against the reference path: parameters of the caller's own type (a
// byte copy), of another type (converted) and given by an expression, an
// array parameter and an array returned into a field that a record
// holds too (joined), a local that each call must find at its initial
// value again, and a unit that calls itself, whose activations each keep
// their own locals, and a leaf (fast assignments only) that adds into a
// field of the caller. Every stored byte must be the same both ways.
TEST_F(FastForms, CallsInALoopStoreTheSameBytesBothWays)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint16_t digits = make_type_word(tw_text_digits, 6, 0, false);
    const uint16_t small = make_type_word(tw_integer, 4, 0, true);
    const uint32_t total = b.field("total", number, 'N');
    const uint32_t i = b.field("i", number, 'N');
    const uint32_t got = b.field("got", number, 'N');
    const uint32_t shown = b.field("shown", number, 'N');
    const uint32_t list = b.field("list", small, 'N', 3);
    const uint32_t label = b.field("label", 6, 'A');
    b.object("held", 'M', "held", {list});

    // step(x, z, items) returning y, items, w, tag: acc starts at 0 and tag
    // blank on every call.
    const uint32_t step = b.unit("step");
    const uint32_t x = b.local_field(step, "x", number, 'N');
    const uint32_t z = b.local_field(step, "z", digits, 'Z');
    const uint32_t items = b.local_field(step, "items", small, 'N', 3);
    const uint32_t y = b.local_field(step, "y", number, 'N');
    const uint32_t w = b.local_field(step, "w", digits, 'Z');
    const uint32_t acc = b.local_field(step, "acc", number, 'N');
    const uint32_t tag = b.local_field(step, "tag", 6, 'A');
    for (uint32_t f : {x, z, items}) b.add_param(step, f);
    for (uint32_t f : {y, items, w, tag}) b.add_returning(step, f);
    chain sb, v1, v2, v3, v4, first;
    b.push(v1, acc), b.push(v1, x), b.emit(v1, op_add);
    b.assign(sb, acc, v1);
    b.push(v2, acc), b.number(v2, 2), b.emit(v2, op_multiply), b.push(v2, z), b.emit(v2, op_add);
    b.assign(sb, y, v2);
    b.number(first, 1);
    b.push(v3, items, first), b.push(v3, x), b.emit(v3, op_add);
    b.assign(sb, items, v3, first);
    b.push(v4, z), b.number(v4, 3), b.emit(v4, op_multiply);
    b.assign(sb, w, v4);
    b.assign(sb, tag, b.text_value("xy"));
    b.set_chain(step, proc_header::detail_chain, sb);

    // down(k) returning r: r = k + (k - 1) + ... + 1, each level's k its own.
    const uint32_t down = b.unit("down");
    const uint32_t k = b.local_field(down, "k", number, 'N');
    const uint32_t r = b.local_field(down, "r", number, 'N');
    b.add_param(down, k);
    b.add_returning(down, r);
    chain db, positive, less, sum;
    b.push(positive, k), b.number(positive, 0), b.compare(positive, cmp_greater);
    const uint32_t if_positive = b.if_op(db, positive);
    b.push(less, k), b.number(less, 1), b.emit(less, op_subtract);
    b.do_op(db, down, {less}, {r});
    b.push(sum, r), b.push(sum, k), b.emit(sum, op_add);
    b.else_after(if_positive, b.assign(db, r, sum));
    b.set_chain(down, proc_header::detail_chain, db);
    // Its BEFORE chain counts its calls.
    const uint32_t calls = b.field("calls", number, 'N');
    chain before, more;
    b.push(more, calls), b.number(more, 1), b.emit(more, op_add);
    b.assign(before, calls, more);
    b.set_chain(down, proc_header::before_chain, before);

    // square(q) returning p: p = q * q, squares = squares + p.
    const uint32_t squares = b.field("squares", number, 'N');
    const auto [square, q, p] = unit_of_x_y("square", number);
    chain qb, times, plus;
    b.push(times, q), b.push(times, q), b.emit(times, op_multiply);
    b.assign(qb, p, times);
    b.push(plus, squares), b.push(plus, p), b.emit(plus, op_add);
    b.assign(qb, squares, plus);
    b.set_chain(square, proc_header::detail_chain, qb);

    chain condition, loop_body, advance, next, arg_x, arg_z, arg_list, arg_k, add_got, add_shown, arg_q;
    b.assign(body, i, b.value(1));
    b.push(condition, i), b.number(condition, 60), b.compare(condition, cmp_less | cmp_equal);
    b.push(arg_x, i);
    b.push(arg_z, i), b.number(arg_z, 1.6), b.emit(arg_z, op_multiply);
    b.push(arg_list, list);
    b.do_op(loop_body, step, {arg_x, arg_z, arg_list}, {got, list, shown, label});
    b.push(add_got, total), b.push(add_got, got), b.emit(add_got, op_add), b.push(add_got, shown), b.emit(add_got, op_add);
    b.assign(loop_body, total, add_got);
    b.push(arg_k, i), b.number(arg_k, 7), b.emit(arg_k, op_remainder);
    b.do_op(loop_body, down, {arg_k}, {got});
    b.push(add_shown, total), b.push(add_shown, got), b.emit(add_shown, op_add);
    b.assign(loop_body, total, add_shown);
    b.push(arg_q, i);
    b.do_op(loop_body, square, {arg_q}, {got});
    b.push(next, i), b.number(next, 1), b.emit(next, op_add);
    b.assign(advance, i, next);
    b.while_op(body, condition, loop_body, advance);

    const outcome reference = run_with(false, false);
    const outcome fast = run_with(true, false);
    ASSERT_FALSE(reference.ended) << reference.report;
    ASSERT_FALSE(fast.ended) << fast.report;
    EXPECT_EQ(fast.data, reference.data);
    const op_cache& c = tops.back()->ops;
    EXPECT_EQ(c.units.size(), 3u);  // the calls took their decoded form
    EXPECT_EQ(c.loops.at(0).body_count, 5);  // the body run without its chain
    ASSERT_EQ(c.do_forms.size(), 4u);  // the loop's three DO and down's own
    for (const auto& [offset, form] : c.do_forms) EXPECT_NE(form.site, nullptr) << offset;
    for (const auto& [unit, plan] : c.units)  // only square is a leaf
        EXPECT_EQ(plan.leaf, unit == square ? unit_plan::leaf_yes : unit_plan::leaf_no) << unit;
    // Every call: the first, decoded into the loop's region, found it out
    // as it began.
    EXPECT_EQ(c.leaf_calls, 60u);
    double squared = 0;
    load_field_number(fast.data.data() + b.value_offset(squares), number, &squared);
    EXPECT_EQ(squared, 60 * 61 * 121 / 6);
    double counted = 0;
    load_field_number(fast.data.data() + b.value_offset(calls), number, &counted);
    int levels = 0;
    for (int n = 1; n <= 60; ++n) levels += n % 7 + 1;
    EXPECT_EQ(counted, levels);
    double sum_of_all = 0;
    load_field_number(fast.data.data() + b.value_offset(total), number, &sum_of_all);
    double want = 0;
    for (int n = 1; n <= 60; ++n) {
        const int zn = int(std::lround(n * 1.6));
        want += n * 2 + zn + zn * 3 + (n % 7) * (n % 7 + 1) / 2;
    }
    EXPECT_EQ(sum_of_all, want);
    const uint32_t at = b.value_offset(list);
    EXPECT_EQ(stored_integer_whole(read_be_integer(fast.data.data() + at, 2), 2, small), 60 * 61 / 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fast.data.data() + b.value_offset(label)), 6), "xy    ");
}

// An exit asked for while a sub-screen's DO runs ends the chain the DO is
// part of, a DO the caller's body begins with as any other: the statements
// after it do not run, both ways.
TEST_F(FastForms, AnExitAskedForInASubScreenEndsTheBodyItsDoBeginsBothWays)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint32_t ran = b.field("ran", number, 'N');
    const uint32_t after_outer = b.field("after_outer", number, 'N');
    const uint32_t after_inner = b.field("after_inner", number, 'N');
    const uint32_t inner = b.unit("inner"), outer = b.unit("outer");
    chain ib, ob;
    b.assign(ib, ran, b.value(1));
    b.set_chain(inner, proc_header::detail_chain, ib);
    const uint32_t call_inner = b.do_op(ob, inner);
    b.assign(ob, after_inner, b.value(1));
    b.set_chain(outer, proc_header::detail_chain, ob);
    const uint32_t call_outer = b.do_op(body, outer);
    b.assign(body, after_outer, b.value(1));
    for (uint32_t op : {call_inner, call_outer})
        set_u16(b.at(op), op_args::do_unit::flags, uint16_t(u16_at(b.at(op), op_args::do_unit::flags) | do_sub_screen));
    std::vector<std::vector<uint8_t>> data;
    for (bool fast : {false, true}) {
        reset_for_next_run(fast);
        rs().exit_request = 1;
        run();
        ASSERT_FALSE(ended) << captured();
        data.push_back(tops.back()->data);
    }
    EXPECT_EQ(data[1], data[0]);
    for (const auto& [field, want] : {std::pair{ran, 1.0}, {after_inner, 0.0}, {after_outer, 0.0}}) {
        double v = -1;
        load_field_number(data[1].data() + b.value_offset(field), number, &v);
        EXPECT_EQ(v, want) << field;
    }
}

// Interrupts the user declines, acted on while a unit called in a loop
// runs its fast head (each records the next): the unit's other statements
// still run, the same bytes both ways.
TEST_F(FastForms, ASignalInACalledUnitLeavesTheRestOfItsBodyToRun)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint32_t i = b.field("i", number, 'N');
    const uint32_t total = b.field("total", number, 'N');
    const uint32_t got = b.field("got", number, 'N');
    const auto [twice, x, y] = unit_of_x_y("twice", number);
    chain tb, v1, v2;
    b.push(v1, x), b.number(v1, 2), b.emit(v1, op_multiply);
    b.assign(tb, y, v1);
    b.push(v2, y), b.push(v2, x), b.emit(v2, op_add);
    b.assign(tb, y, v2);
    b.set_chain(twice, proc_header::detail_chain, tb);

    call_in_a_loop(twice, i, total, 50, {got});

    static int declined, in_callee;
    static uint32_t callee;
    callee = twice;
    const fatal_hooks saved = hooks();
    hooks().batch_mode = [] { return false; };
    hooks().window.ask_abort = [] {
        if (rs().current_activation && rs().current_activation->unit == callee) ++in_callee;
        if (++declined < 40) platform::record_signal(SIGINT);
        return false;
    };
    std::vector<outcome> outcomes;
    std::vector<int> inside;
    for (bool fast : {false, true}) {
        declined = in_callee = 0;
        outcomes.push_back(run_with(fast, false, true));
        inside.push_back(in_callee);
    }
    hooks() = saved;
    platform::clear_recorded_signals();
    ASSERT_FALSE(outcomes[1].ended) << outcomes[1].report;
    EXPECT_EQ(outcomes[1].data, outcomes[0].data);
    EXPECT_GT(inside[1], 0);  // some were acted on inside the called unit
    ASSERT_EQ(tops.back()->ops.do_forms.size(), 1u);
    EXPECT_NE(tops.back()->ops.do_forms.begin()->second.site, nullptr);  // its light call
    EXPECT_EQ(tops.back()->ops.leaf_calls, 49u);  // as a leaf, its activation made for the signal
    double sum = 0;
    load_field_number(outcomes[1].data.data() + b.value_offset(total), number, &sum);
    EXPECT_EQ(sum, 3 * 50 * 51 / 2);
}

// A leaf with a loop, called in a loop: a region over float fields (with
// y + 6 / (x - j) in its body, a division by zero at the last pass of
// every call), registers over integer ones. Interrupts the user declines
// (each records the next) are acted on before its statements; each
// division by zero finds the unit's activation made and current (the leaf
// hands over first) and records an interrupt, acted on in the loop's next
// test. The same bytes, status and report both ways, the zero-divide
// check on and off.
TEST_F(FastForms, ALeafsLoopHandsOverToTheUnitsActivation)
{
    struct kind {
        uint16_t type;
        char letter;
        bool registers;
    };
    static int declined, in_callee, without_activation, zero_divides;
    static uint32_t callee;
    const auto current_is_made = [] {
        const activation* a = rs().current_activation;
        if (!a || a->unit != callee) return;
        ++in_callee;
        // A made activation is the run's current one too.
        if (!rs().top || rs().top->current_activation != a) ++without_activation;
    };
    static void (*check)() = nullptr;
    check = +current_is_made;
    const fatal_hooks saved = hooks();
    hooks().batch_mode = [] { return false; };
    hooks().window.ask_abort = [] {
        check();
        if (++declined < 100) platform::record_signal(SIGINT);
        return false;
    };
    zero_divide_hook = [] {
        check();
        ++zero_divides;
        platform::record_signal(SIGINT);
        check_zero_divide();
    };
    for (const kind k : {kind{make_type_word(tw_float, 10, 4, true), 'F', false},
                         kind{make_type_word(tw_integer, 14, 0, true), 'N', true}})
        for (const bool fatal_zero_divide : {false, true}) {
            b = op_builder();
            body = chain();
            main_unit = b.unit("main");
            const uint32_t i = b.field("i", k.type, k.letter);
            const uint32_t total = b.field("total", k.type, k.letter);
            const uint32_t got = b.field("got", k.type, k.letter);
            // sum(x) returning y: y = 0, j = 1, while j <= x: y = y + j * 3
            // (+ 6 / (x - j)), j = j + 1; then y = y + 1.
            const uint32_t sum = b.unit("sum");
            const uint32_t x = b.local_field(sum, "x", k.type, k.letter);
            const uint32_t y = b.local_field(sum, "y", k.type, k.letter);
            const uint32_t j = b.local_field(sum, "j", k.type, k.letter);
            b.add_param(sum, x);
            b.add_returning(sum, y);
            chain sb, condition, loop_body, step, v, w, u;
            b.assign(sb, y, b.value(0));
            b.assign(sb, j, b.value(1));
            b.push(condition, j), b.push(condition, x), b.compare(condition, cmp_less | cmp_equal);
            b.push(v, y), b.push(v, j), b.number(v, 3), b.emit(v, op_multiply), b.emit(v, op_add);
            if (!k.registers)
                b.number(v, 6), b.push(v, x), b.push(v, j), b.emit(v, op_subtract), b.emit(v, op_divide), b.emit(v, op_add);
            b.assign(loop_body, y, v);
            b.push(w, j), b.number(w, 1), b.emit(w, op_add);
            b.assign(step, j, w);
            b.while_op(sb, condition, loop_body, step);
            b.push(u, y), b.number(u, 1), b.emit(u, op_add);
            b.assign(sb, y, u);
            b.set_chain(sum, proc_header::detail_chain, sb);
            callee = sum;
            call_in_a_loop(sum, i, total, 30, {got});

            std::vector<outcome> outcomes;
            std::vector<int> inside;
            for (bool fast : {false, true}) {
                declined = in_callee = without_activation = zero_divides = 0;
                outcomes.push_back(run_with(fast, fatal_zero_divide, true));
                inside.push_back(in_callee);
            }
            platform::clear_recorded_signals();
            const std::string what = std::string(1, k.letter) + (fatal_zero_divide ? " fatal" : "");
            ASSERT_EQ(outcomes[1].ended, outcomes[0].ended) << what << outcomes[1].report;
            EXPECT_EQ(outcomes[1].status, outcomes[0].status) << what;
            EXPECT_EQ(outcomes[1].report, outcomes[0].report) << what;
            EXPECT_EQ(outcomes[1].data, outcomes[0].data) << what;
            EXPECT_GT(inside[1], 0) << what;  // some acted on inside the called unit
            EXPECT_EQ(without_activation, 0) << what;
            if (outcomes[1].ended) {
                EXPECT_EQ(zero_divides, 1) << what;  // the first call's, which found the unit out
                continue;
            }
            EXPECT_EQ(zero_divides, k.registers ? 0 : 30) << what;
            const op_cache& c = tops.back()->ops;
            ASSERT_EQ(c.units.count(sum), 1u);
            EXPECT_EQ(c.units.at(sum).leaf, unit_plan::leaf_yes) << what;
            EXPECT_TRUE(c.units.at(sum).leaf_slots) << what;
            EXPECT_EQ(c.leaf_calls, 29u) << what;  // all but the first
            EXPECT_EQ(c.register_loops.empty(), !k.registers) << what;
        }
    hooks() = saved;
    zero_divide_hook = check_zero_divide;
}

// A pure unit called under an IF in a loop's region, decoded into it: its
// own loop divides by zero at some calls (a restart: the ordinary call
// meets the division with the unit's activation), interrupts the user
// declines (each records the next) are acted on around and inside it.
// The same bytes, status and report both ways, the zero-divide check on
// and off; the hook and every interrupt acted on inside the unit find its
// activation made and current.
TEST_F(FastForms, APureUnitDecodedIntoARegionLeavesEachEventToItsOrdinaryCall)
{
    static int declined, in_callee, without_activation, zero_divides, divides_in_callee;
    static uint32_t callee;
    const auto in_the_callee = [] {
        const activation* a = rs().current_activation;
        if (!a || a->unit != callee) return false;
        if (!rs().top || rs().top->current_activation != a) ++without_activation;
        return true;
    };
    static bool (*inside)() = nullptr;
    inside = +in_the_callee;
    const fatal_hooks saved = hooks();
    hooks().batch_mode = [] { return false; };
    hooks().window.ask_abort = [] {
        in_callee += inside();
        if (++declined < 100) platform::record_signal(SIGINT);
        return false;
    };
    zero_divide_hook = [] {
        divides_in_callee += inside();
        ++zero_divides;
        platform::record_signal(SIGINT);
        check_zero_divide();
    };
    for (const bool fatal_zero_divide : {false, true}) {
        b = op_builder();
        body = chain();
        main_unit = b.unit("main");
        const uint16_t number = make_type_word(tw_integer, 14, 4, true);
        const uint16_t packed = make_type_word(tw_decimal, 9, 2, true);
        const uint32_t i = b.field("i", number, 'N');
        const uint32_t total = b.field("total", number, 'N');
        const uint32_t got = b.field("got", packed, 'P');
        // sum(x, w) returning y: j = 1, while j <= 3: y = y + j * w, and
        // when x % 7 = 0 also y + 6 / (j - 2); then y = y + x.
        const uint32_t sum = b.unit("sum");
        const uint32_t x = b.local_field(sum, "x", number, 'N');
        const uint32_t w = b.local_field(sum, "w", make_type_word(tw_float, 10, 4, true), 'F');
        const uint32_t y = b.local_field(sum, "y", number, 'N');
        const uint32_t j = b.local_field(sum, "j", make_type_word(tw_integer, 4, 0, true), 'N');
        b.add_param(sum, x);
        b.add_param(sum, w);
        b.add_returning(sum, y);
        chain sb, loop_body, v, end;
        b.push(v, y), b.push(v, j), b.push(v, w), b.emit(v, op_multiply), b.emit(v, op_add);
        b.assign(loop_body, y, v);
        divide_when_seventh(loop_body, x, y, j);
        passes_of(sb, j, 3, loop_body);
        b.push(end, y), b.push(end, x), b.emit(end, op_add);
        b.assign(sb, y, end);
        b.set_chain(sum, proc_header::detail_chain, sb);
        callee = sum;
        // for i = 1 to 40: if i % 3 > 0: DO sum parameters i, 0.5 returning
        // got, total = total + got; else total = total + 1.
        chain cond, lb, adv, nx, arg, half, add, one, odd;
        b.assign(body, i, b.value(1));
        b.push(cond, i), b.number(cond, 40), b.compare(cond, cmp_less | cmp_equal);
        b.push(odd, i), b.number(odd, 3), b.emit(odd, op_remainder), b.number(odd, 0), b.compare(odd, cmp_greater);
        const uint32_t branch = b.if_op(lb, odd);
        b.push(arg, i), b.number(half, 0.5);
        b.do_op(lb, sum, {arg, half}, {got});
        b.push(add, total), b.push(add, got), b.emit(add, op_add);
        b.assign(lb, total, add);
        const uint32_t jump = b.emit(lb, op_jump);
        b.else_after(branch, jump);
        b.push(one, total), b.number(one, 1), b.emit(one, op_add);
        b.else_after(jump, b.assign(lb, total, one));
        b.push(nx, i), b.number(nx, 1), b.emit(nx, op_add);
        b.assign(adv, i, nx);
        b.while_op(body, cond, lb, adv);

        std::vector<outcome> outcomes;
        std::vector<int> inside_counts, divides;
        for (bool fast : {false, true}) {
            declined = in_callee = without_activation = zero_divides = divides_in_callee = 0;
            outcomes.push_back(run_with(fast, fatal_zero_divide, true));
            inside_counts.push_back(in_callee);
            divides.push_back(zero_divides);
            EXPECT_EQ(divides_in_callee, zero_divides) << fatal_zero_divide;
            EXPECT_EQ(without_activation, 0) << fatal_zero_divide;
        }
        platform::clear_recorded_signals();
        ASSERT_EQ(outcomes[1].ended, outcomes[0].ended) << fatal_zero_divide << outcomes[1].report;
        EXPECT_EQ(outcomes[1].status, outcomes[0].status) << fatal_zero_divide;
        EXPECT_EQ(outcomes[1].report, outcomes[0].report) << fatal_zero_divide;
        EXPECT_EQ(outcomes[1].data, outcomes[0].data) << fatal_zero_divide;
        EXPECT_EQ(divides[1], divides[0]) << fatal_zero_divide;
        EXPECT_GT(inside_counts[1], 0) << fatal_zero_divide;
        if (outcomes[1].ended) continue;  // at the first division, in the seventh call
        EXPECT_EQ(divides[1], 4);  // the calls of 7, 14, 28 and 35, one each
        const op_cache& c = tops.back()->ops;
        ASSERT_EQ(c.regions.size(), 2u);  // the caller's loop and the unit's own
        EXPECT_EQ(c.regions[0]->inlined.size() + c.regions[1]->inlined.size(), 1u);
        // Its calls but those that divided by zero and those that met a
        // recorded interrupt.
        EXPECT_GT(c.inline_calls, 10u);
        EXPECT_LT(c.inline_calls, 26u);
    }
    hooks() = saved;
    zero_divide_hook = check_zero_divide;
}

// is_even / is_odd by n - 1 from a loop's region, three calls a run: a
// recursion within what the ordinary calls' nesting allows stays decoded,
// its frames made as it first reaches them (its first call too: the
// units' verdicts are found as it starts); one past that room restarts
// through its ordinary call, which the site takes from then on; one past
// the executor's guard ends the run with the guard's report both ways.
TEST_F(FastForms, ADeepRecursionStaysDecodedWithinTheOrdinaryCallsRoom)
{
    // The room a region running below this frame gets is at most this.
    const uint32_t room = nesting_room(fast_region::level_stack, fast_region::level_guards);
    ASSERT_GT(room, 40u);
    for (const uint32_t depth : {room - 20, room + 20, 50'000'000u}) {
        new_program();
        const uint16_t number = make_type_word(tw_integer, 14, 4, true);
        const uint32_t i = b.field("i", number, 'N');
        const uint32_t total = b.field("total", number, 'N');
        const uint32_t got = b.field("got", number, 'N');
        const unit_xy even = unit_of_x_y("is_even", number), odd = unit_of_x_y("is_odd", number);
        // if x < 1: y = 1 (0 for is_odd) else DO the other parameters x - 1
        // returning y.
        for (const auto& [me, other, base] : {std::tuple{even, odd, 1}, std::tuple{odd, even, 0}}) {
            chain ub, condition, down;
            b.push(condition, me.x), b.number(condition, 1), b.compare(condition, cmp_less);
            const uint32_t branch = b.if_op(ub, condition);
            b.assign(ub, me.y, b.value(base));
            const uint32_t jump = b.emit(ub, op_jump);
            b.else_after(branch, jump);
            b.push(down, me.x), b.number(down, 1), b.emit(down, op_subtract);
            b.else_after(jump, b.do_op(ub, other.unit, {down}, {me.y}));
            b.set_chain(me.unit, proc_header::detail_chain, ub);
        }
        chain lb, n, add;
        b.number(n, double(depth));
        b.do_op(lb, even.unit, {n}, {got});
        b.push(add, total), b.push(add, got), b.emit(add, op_add), b.push(add, i), b.emit(add, op_add);
        b.assign(lb, total, add);
        passes_of(body, i, 3, lb);

        const outcome reference = run_with(false, false);
        const outcome fast = run_with(true, false);
        ASSERT_EQ(fast.ended, reference.ended) << depth << fast.report;
        EXPECT_EQ(fast.status, reference.status) << depth;
        EXPECT_EQ(fast.data, reference.data) << depth;
        EXPECT_EQ(fast.uses, reference.uses) << depth;
        const op_cache& c = tops.back()->ops;
        if (depth > room + 20) {
            // The level the guard reports is the path's own (its frames
            // differ); the report is the same.
            for (const outcome* o : {&reference, &fast})
                EXPECT_NE(o->report.find("Procedure calls and blocks nested too deeply ("), std::string::npos)
                    << o->report.substr(0, 400);
            continue;
        }
        EXPECT_FALSE(fast.ended) << fast.report;
        ASSERT_EQ(c.regions.size(), 1u);
        const fast_region& g = *c.regions[0];
        ASSERT_EQ(g.inlined.size(), 1u);
        if (depth < room) {
            EXPECT_FALSE(g.inlined[0].too_deep);
            EXPECT_EQ(c.inline_calls, 3u + 3u * depth);  // every call decoded, the first's too
            EXPECT_EQ(c.unit_calls, 3u * depth);
            EXPECT_GE(g.frames.size(), depth);
            EXPECT_LT(g.frames.size(), 2u * depth);  // made as reached, not up to the limit
        } else {
            EXPECT_TRUE(g.inlined[0].too_deep);
            EXPECT_EQ(c.inline_calls, 0u);  // the first restarted, the others ordinary
        }
    }
}

// A recursion returning two values crossed: pair parameters x returning
// p, q: if x < 1: p = 1, q = 2, else DO pair parameters x - 1 returning
// q, p, then p = p * 3 + x. The callee's returned fields and the caller's
// targets are the same unit's fields, so each value goes through a place
// of its own; both ways leave the same bytes, and the calls are decoded.
TEST_F(FastForms, ARecursionReturningTwoValuesCrossedStoresTheSameBytesBothWays)
{
    for (const uint32_t depth : {0u, 1u, 2u, 7u}) {
        new_program();
        const uint16_t number = make_type_word(tw_integer, 14, 4, true);
        const uint32_t i = b.field("i", number, 'N');
        const uint32_t total = b.field("total", number, 'N');
        const uint32_t got_p = b.field("got_p", number, 'N'), got_q = b.field("got_q", number, 'N');
        const uint32_t unit = b.unit("pair");
        const uint32_t x = b.local_field(unit, "x", number, 'N');
        const uint32_t p = b.local_field(unit, "p", number, 'N'), q = b.local_field(unit, "q", number, 'N');
        b.add_param(unit, x);
        b.add_returning(unit, p);
        b.add_returning(unit, q);
        chain ub, condition, down, next;
        b.push(condition, x), b.number(condition, 1), b.compare(condition, cmp_less);
        const uint32_t branch = b.if_op(ub, condition);
        b.assign(ub, p, b.value(1));
        b.assign(ub, q, b.value(2));
        const uint32_t jump = b.emit(ub, op_jump);
        b.else_after(branch, jump);
        b.push(down, x), b.number(down, 1), b.emit(down, op_subtract);
        b.do_op(ub, unit, {down}, {q, p});
        b.push(next, p), b.number(next, 3), b.emit(next, op_multiply), b.push(next, x), b.emit(next, op_add);
        b.else_after(jump, b.assign(ub, p, next));
        b.set_chain(unit, proc_header::detail_chain, ub);
        chain lb, n, add;
        b.number(n, double(depth));
        b.do_op(lb, unit, {n}, {got_p, got_q});
        b.push(add, total), b.push(add, got_p), b.emit(add, op_add), b.push(add, got_q), b.emit(add, op_add);
        b.push(add, i), b.emit(add, op_add);
        b.assign(lb, total, add);
        passes_of(body, i, 3, lb);

        const outcome reference = run_with(false, false);
        const outcome fast = run_with(true, false);
        ASSERT_FALSE(fast.ended) << depth << fast.report;
        ASSERT_FALSE(reference.ended) << depth << reference.report;
        EXPECT_EQ(fast.status, reference.status) << depth;
        EXPECT_EQ(fast.data, reference.data) << depth;
        EXPECT_EQ(fast.uses, reference.uses) << depth;
        EXPECT_EQ(tops.back()->ops.unit_calls, 3u * depth) << depth;  // the nested calls decoded
    }
}

// A unit of texts decoded into its caller's region: tag parameters code
// (PIC X(4) of kind S, from a literal of two characters), n returning w
// (PIC X(10), into a PIC X(6)) and y: log = str(val(log) + n) on a text
// field of the data area (read before it is written), then three passes
// of w = upper_case(concat(code, str(n))) and, when n % 7 = 0, y + 6 /
// (j - 2): a division by zero at the second pass, after texts were taken
// from the string work area and log was written. Its call goes to its
// ordinary call from the start, log put back and the work area's place
// too, and both ways leave the same bytes, status, report and place. A
// leaf called at the same time, once with a text literal (a site a leaf's
// call does not take) and once with a text field, is decoded at both
// sites and counted as a leaf's call at the second only.
TEST_F(FastForms, ATextCallDecodedIntoARegionRestartsWithItsTextsPutBack)
{
    for (const bool fatal_zero_divide : {false, true}) {
        b = op_builder();
        body = chain();
        main_unit = b.unit("main");
        const uint16_t number = make_type_word(tw_integer, 14, 4, true);
        const uint32_t i = b.field("i", number, 'N');
        const uint32_t total = b.field("total", number, 'N');
        const uint32_t r = b.field("r", number, 'N');
        const uint32_t log = b.field("log", 24, 'A');
        const uint32_t got = b.field("got", 6, 'A');
        const uint32_t name = b.field("name", 4, 'S');
        const uint32_t tag = b.unit("tag");
        const uint32_t code = b.local_field(tag, "code", 4, 'S');
        const uint32_t n = b.local_field(tag, "n", number, 'N');
        const uint32_t w = b.local_field(tag, "w", 10, 'A');
        const uint32_t y = b.local_field(tag, "y", number, 'N');
        const uint32_t j = b.local_field(tag, "j", make_type_word(tw_integer, 4, 0, true), 'N');
        b.add_param(tag, code);
        b.add_param(tag, n);
        b.add_returning(tag, w);
        b.add_returning(tag, y);
        chain tb, logged, loop_body, word, length;
        const auto call = [&](chain& c, uint16_t function, std::initializer_list<std::function<void(chain&)>> args) {
            for (const auto& fill : args) in_block(c, fill);
            call_builtin(c, function, int(args.size()));
        };
        constexpr uint16_t concat = builtin_code("concat");
        call(logged, builtin_code("str"), {[&](chain& a) {
                 call(a, builtin_code("val"), {[&](chain& v) { b.push(v, log); }});
                 b.push(a, n), b.emit(a, op_add);
             }});
        b.assign(tb, log, logged);
        call(word, builtin_code("upper_case"), {[&](chain& a) {
                 call(a, concat, {[&](chain& p) { b.push(p, code); }, [&](chain& p) {
                                        call(p, builtin_code("str"), {[&](chain& s) { b.push(s, n); }});
                                    }});
             }});
        b.assign(loop_body, w, word);
        divide_when_seventh(loop_body, n, y, j);
        b.push(length, y), string_length(length, w), b.emit(length, op_add);
        b.assign(loop_body, y, length);
        passes_of(tb, j, 3, loop_body);
        b.set_chain(tag, proc_header::detail_chain, tb);
        // count parameters n, code returning y: y = n * 2, a leaf.
        const auto [count, cn, cy] = unit_of_x_y("count", number);
        b.add_param(count, b.local_field(count, "code", 4, 'A'));
        chain cb, twice;
        b.push(twice, cn), b.number(twice, 2), b.emit(twice, op_multiply);
        b.assign(cb, cy, twice);
        b.set_chain(count, proc_header::detail_chain, cb);
        // for i = 1 to 30: DO tag parameters 'ab', i returning got, r;
        // total = total + r; DO count parameters i, 'ab' returning r;
        // DO count parameters i, name returning r; total = total + r.
        std::memcpy(b.data.data() + b.value_offset(name), "xy\0\0", 4);
        chain lb, add, more, ab, pushed, passed;
        b.string(ab, "ab"), b.push(pushed, name), b.push(passed, i);
        b.do_op(lb, tag, {ab, passed}, {got, r});
        b.push(add, total), b.push(add, r), b.emit(add, op_add);
        b.assign(lb, total, add);
        b.do_op(lb, count, {passed, ab}, {r});
        b.do_op(lb, count, {passed, pushed}, {r});
        b.push(more, total), b.push(more, r), b.emit(more, op_add);
        b.assign(lb, total, more);
        passes_of(body, i, 30, lb);

        const outcome reference = run_with(false, fatal_zero_divide);
        const outcome fast = run_with(true, fatal_zero_divide);
        ASSERT_EQ(fast.ended, reference.ended) << fatal_zero_divide << fast.report;
        EXPECT_EQ(fast.status, reference.status) << fatal_zero_divide;
        EXPECT_EQ(fast.report, reference.report) << fatal_zero_divide;
        EXPECT_EQ(fast.work_used, reference.work_used) << fatal_zero_divide;
        EXPECT_EQ(fast.data, reference.data) << fatal_zero_divide;
        if (fast.ended) continue;  // at the first division, in the seventh call
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(fast.data.data() + b.value_offset(got)), 6), "AB30  ");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(fast.data.data() + b.value_offset(log)), 4), "465 ");
        const op_cache& c = tops.back()->ops;
        ASSERT_EQ(c.regions.size(), 2u);  // the caller's loop and tag's own
        EXPECT_EQ(c.regions[0]->inlined.size() + c.regions[1]->inlined.size(), 3u);
        // tag: all but the four that divided by zero; count: all, a leaf's
        // at the second site only (the first calls decoded too, each
        // unit's verdict found as its first decoded call began).
        EXPECT_EQ(c.inline_calls, 26u + 30u + 30u);
        EXPECT_EQ(c.leaf_calls, 30u);
    }
}

// A unit decoded into a loop's region, called at each pass: the calls
// after one that ended with nothing run outside the region between leave
// out its hooks and keep their counts for later. What runs outside the
// region finds what the reference path leaves: the run ended at the ninth
// pass by a division by zero in the region, an element out of bounds or a
// division in a statement through the executor, each after calls whose
// counts wait (the use counts as the error is reported compared); the
// child status a unit's EXIT 7 leaves, called every third pass before the
// decoded call, which sets it to 0 again, read by exit_status() the pass
// after.
TEST_F(FastForms, RepeatedDecodedCallsLeaveTheirEndsToWhatRunsOutside)
{
    static std::vector<uint8_t> uses_at_report;
    hooks().window.write_line = [](const char* text) {
        captured() += text;
        if (rs().current && uses_at_report.empty()) uses_at_report = rs().current->screen_info;
    };
    enum { divide = 1, element, statement, status };
    for (const int kind : {divide, element, statement, status}) {
        new_program();
        const uint32_t i = b.field("i", num_14_4, 'N');
        const uint32_t total = b.field("total", num_14_4, 'N');
        const uint32_t got = b.field("got", num_14_4, 'N');
        const uint32_t seen = b.field("seen", num_14_4, 'N');
        const uint32_t a = b.field("a", num_14_4, 'N', 8);
        // k parameters x returning y: y = x * 3 + 1.
        const auto [k, x, y] = unit_of_x_y("k", num_14_4);
        chain kb, kv;
        b.push(kv, x), b.number(kv, 3), b.emit(kv, op_multiply), b.number(kv, 1), b.emit(kv, op_add);
        b.assign(kb, y, kv);
        b.set_chain(k, proc_header::detail_chain, kb);
        const uint32_t quits = b.unit("quits");
        chain qb;
        b.exit_op(qb, 7);
        b.set_chain(quits, proc_header::detail_chain, qb);
        // IF i % 3 = n, the chain then made, END-IF.
        const auto when_third = [&](chain& c, int n, const std::function<void(chain&)>& then) {
            chain third;
            b.push(third, i), b.number(third, 3), b.emit(third, op_remainder), b.number(third, n);
            b.compare(third, cmp_equal);
            const uint32_t branch = b.if_op(c, third);
            then(c);
            b.else_after(branch, c.last);
        };
        const auto exit_status = [&](chain& c) { call_builtin(c, builtin_code("exit_status"), 0); };
        chain lb, arg, add;
        if (kind == status) when_third(lb, 0, [&](chain& c) { b.do_op(c, quits); });
        b.push(arg, i);
        b.do_op(lb, k, {arg}, {got});
        b.push(add, total), b.push(add, got), b.emit(add, op_add);
        // + 6 / (i - 9), or + a[i] (of 8 elements).
        const auto ninth = [&](chain& c) { b.number(c, 6), b.push(c, i), b.number(c, 9), b.emit(c, op_subtract); };
        if (kind == divide) ninth(add), b.emit(add, op_divide), b.emit(add, op_add);
        chain subscript;
        b.push(subscript, i);
        if (kind == element) b.push(add, a, subscript), b.emit(add, op_add);
        b.assign(lb, total, add);
        if (kind == statement) {
            // IF i = 9: seen = exit_status() + 6 / (i - 9), through the executor.
            chain at_ninth, v;
            b.push(at_ninth, i), b.number(at_ninth, 9), b.compare(at_ninth, cmp_equal);
            const uint32_t branch = b.if_op(lb, at_ninth);
            exit_status(v), ninth(v), b.emit(v, op_divide), b.emit(v, op_add);
            b.else_after(branch, b.assign(lb, seen, v));
        }
        if (kind == status)
            when_third(lb, 1, [&](chain& c) {
                chain v;
                b.push(v, seen), b.number(v, 10), b.emit(v, op_multiply), exit_status(v), b.emit(v, op_add);
                b.assign(c, seen, v);
            });
        passes_of(body, i, 12, lb);

        uses_at_report.clear();
        const outcome reference = run_with(false, true);
        const std::vector<uint8_t> reported = uses_at_report;
        uses_at_report.clear();
        const outcome fast = run_with(true, true);
        ASSERT_EQ(fast.ended, reference.ended) << kind << fast.report;
        EXPECT_EQ(fast.ended, kind != status) << kind;
        EXPECT_EQ(uses_at_report, reported) << kind;
        EXPECT_EQ(reported.empty(), kind == status) << kind;
        EXPECT_EQ(fast.status, reference.status) << kind;
        EXPECT_EQ(fast.report, reference.report) << kind;
        EXPECT_EQ(fast.data, reference.data) << kind;
        EXPECT_EQ(fast.uses, reference.uses) << kind;
        if (kind != status) continue;
        EXPECT_EQ(number_at(fast.data, seen), 0);  // the status read after a decoded call
        const op_cache& c = tops.back()->ops;
        ASSERT_EQ(c.regions.size(), 1u);
        EXPECT_EQ(c.regions[0]->inlined.size(), 1u);
        EXPECT_EQ(c.inline_calls, 12u);  // the first too, k's verdict found as it began
        EXPECT_EQ(c.leaf_calls, 12u);
    }
}

// A region run again inside its own run (the unit whose loop it is called
// from its loop) makes its calls' repeats of its own: back in the outer
// run, the call after the inner one's DO makes its whole end, which sets
// the child status the inner unit's EXIT 7 left back to 0 (read by
// exit_status() after it), the same bytes both ways.
TEST_F(FastForms, ARegionRunInsideItsOwnRunLeavesNoRepeatToTheOuterRun)
{
    const uint32_t level = b.field("level", num_14_4, 'N');
    const uint32_t got = b.field("got", num_14_4, 'N');
    const uint32_t seen = b.field("seen", num_14_4, 'N');
    const auto [k, x, y] = unit_of_x_y("k", num_14_4);
    chain kb, kv;
    b.push(kv, x), b.number(kv, 2), b.emit(kv, op_multiply);
    b.assign(kb, y, kv);
    b.set_chain(k, proc_header::detail_chain, kb);
    // r: for j = 1 to 4: DO k parameters j returning got; IF j = 2: IF
    // level < 1: level = level + 1, DO r; IF j = 3: seen = seen * 10 +
    // exit_status(). Then EXIT 7.
    const uint32_t r = b.unit("r");
    const uint32_t j = b.local_field(r, "j", num_14_4, 'N');
    chain rb, lb, arg, second, first, up, third, v;
    b.push(arg, j);
    b.do_op(lb, k, {arg}, {got});
    b.push(second, j), b.number(second, 2), b.compare(second, cmp_equal);
    const uint32_t at_second = b.if_op(lb, second);
    b.push(first, level), b.number(first, 1), b.compare(first, cmp_less);
    const uint32_t outer = b.if_op(lb, first);
    b.push(up, level), b.number(up, 1), b.emit(up, op_add);
    b.assign(lb, level, up);
    b.else_after(outer, b.do_op(lb, r));
    b.else_after(at_second, lb.last);
    b.push(third, j), b.number(third, 3), b.compare(third, cmp_equal);
    const uint32_t at_third = b.if_op(lb, third);
    b.push(v, seen), b.number(v, 10), b.emit(v, op_multiply), call_builtin(v, builtin_code("exit_status"), 0);
    b.emit(v, op_add);
    b.else_after(at_third, b.assign(lb, seen, v));
    passes_of(rb, j, 4, lb);
    b.exit_op(rb, 7);
    b.set_chain(r, proc_header::detail_chain, rb);
    b.do_op(body, r);

    const outcome reference = run_with(false, true);
    const outcome fast = run_with(true, true);
    ASSERT_FALSE(fast.ended) << fast.report;
    EXPECT_EQ(fast.data, reference.data);
    EXPECT_EQ(fast.uses, reference.uses);
    EXPECT_EQ(number_at(fast.data, seen), 0);
    const op_cache& c = tops.back()->ops;
    ASSERT_EQ(c.regions.size(), 1u);
    EXPECT_EQ(c.regions[0]->inlined.size(), 1u);
    EXPECT_GT(c.inline_calls, 5u);
}

// A leaf called in a loop whose second statement divides by zero at its
// fifth call, or at its first (decoded into the loop's region, its
// verdict found as it began, then made again as its ordinary call): with
// the zero-divide check on, the run ends there with the report the whole
// call gives (the trace back names the called unit), else it goes on
// with the first statement's value kept; the same bytes, status and
// report both ways.
TEST_F(FastForms, AnErrorInACalledUnitEndsTheRunAsTheWholeCallDoes)
{
    for (const int at : {5, 1}) {
        new_program();
        const uint16_t number = make_type_word(tw_integer, 14, 4, true);
        const uint32_t i = b.field("i", number, 'N');
        const uint32_t total = b.field("total", number, 'N');
        const uint32_t got = b.field("got", number, 'N');
        const auto [part, x, y] = unit_of_x_y("part", number);
        const uint32_t w = b.local_field(part, "w", number, 'N');
        const uint32_t thrice = b.field("thrice", number, 'N');
        b.add_returning(part, w);
        chain pb, v, t;
        b.push(t, x), b.number(t, 3), b.emit(t, op_multiply);
        b.assign(pb, w, t);
        b.number(v, 100), b.push(v, x), b.number(v, at), b.emit(v, op_subtract), b.emit(v, op_divide), b.push(v, w),
            b.emit(v, op_add);
        b.assign(pb, y, v);
        b.set_chain(part, proc_header::detail_chain, pb);

        call_in_a_loop(part, i, total, 9, {got, thrice});

        for (bool fatal_zero_divide : {true, false}) {
            const outcome reference = run_with(false, fatal_zero_divide);
            const outcome fast = run_with(true, fatal_zero_divide);
            EXPECT_EQ(reference.ended, fatal_zero_divide) << at << reference.report;
            ASSERT_EQ(fast.ended, reference.ended) << at << fast.report << reference.report;
            EXPECT_EQ(fast.status, reference.status) << at;
            EXPECT_EQ(fast.report, reference.report) << at;
            EXPECT_EQ(fast.data, reference.data) << at;
            if (fast.ended) {
                EXPECT_NE(fast.report.find("part"), std::string::npos) << fast.report;
                continue;  // the program is gone with its cache
            }
            const op_cache& c = tops.back()->ops;
            ASSERT_EQ(c.do_forms.size(), 1u);
            EXPECT_NE(c.do_forms.begin()->second.site, nullptr);  // its light call
            // Every call a leaf's: the others decoded, the one that divides
            // made again as its ordinary call (a leaf's, its activation made
            // at the division).
            EXPECT_EQ(c.leaf_calls, 9u) << at;
            EXPECT_EQ(c.inline_calls, 8u) << at;
            double last = 0;
            load_field_number(fast.data.data() + b.value_offset(thrice), number, &last);
            EXPECT_EQ(last, 27);
        }
    }
}

// A unit called in a loop is a leaf only when its whole body is fast
// assignments and loops that run alone: one statement more of another
// kind (a text assignment, a BEFORE chain) or a DO in its loop takes the
// light call with its activation. The same bytes both ways in each case.
TEST_F(FastForms, AUnitIsALeafOnlyWhenItsWholeBodyIsFast)
{
    enum { fast_only = 1, text_too, before_too, loop_alone, loop_calling };
    uint32_t unit = 0;
    for (unsigned kind : {fast_only, text_too, before_too, loop_alone, loop_calling}) {
        expect_the_same_both_ways(kind, [&](unsigned k) {
            const uint16_t number = make_type_word(tw_integer, 14, 4, true);
            const uint32_t i = b.field("i", number, 'N');
            const uint32_t total = b.field("total", number, 'N');
            const uint32_t got = b.field("got", number, 'N');
            const uint32_t label = b.field("label", 4, 'A');
            const unit_xy u = unit_of_x_y("u", number);
            const uint32_t x = u.x, y = u.y;
            unit = u.unit;
            chain ub, v, before, more;
            b.push(v, x), b.number(v, 2), b.emit(v, op_multiply);
            b.assign(ub, y, v);
            if (k == text_too) b.assign(ub, label, b.text_value("ab"));
            if (k == loop_alone || k == loop_calling) {
                // while w < 3: y = y + x (DO adds), w = w + 1
                const uint32_t w = b.local_field(unit, "w", number, 'N');
                chain condition, loop_body, step, add, next;
                b.push(condition, w), b.number(condition, 3), b.compare(condition, cmp_less);
                b.push(add, y), b.push(add, x), b.emit(add, op_add);
                b.assign(loop_body, y, add);
                if (k == loop_calling) {
                    const uint32_t adds = b.unit("adds");
                    chain ab, one;
                    b.push(one, total), b.number(one, 1), b.emit(one, op_add);
                    b.assign(ab, total, one);
                    b.set_chain(adds, proc_header::detail_chain, ab);
                    b.do_op(loop_body, adds);
                }
                b.push(next, w), b.number(next, 1), b.emit(next, op_add);
                b.assign(step, w, next);
                b.while_op(ub, condition, loop_body, step);
            }
            b.set_chain(unit, proc_header::detail_chain, ub);
            if (k == before_too) {
                b.push(more, total), b.number(more, 1), b.emit(more, op_add);
                b.assign(before, total, more);
                b.set_chain(unit, proc_header::before_chain, before);
            }
            call_in_a_loop(unit, i, total, 20, {got});
        });
        const op_cache& c = tops.back()->ops;
        const bool leaf = kind == fast_only || kind == loop_alone;
        ASSERT_EQ(c.units.count(unit), 1u) << kind;
        EXPECT_EQ(c.units.at(unit).leaf, leaf ? unit_plan::leaf_yes : unit_plan::leaf_no) << kind;
        // Every call of a leaf, the first decoded into the loop's region;
        // adds is a leaf itself.
        if (kind != loop_calling) EXPECT_EQ(c.leaf_calls, leaf ? 20u : 0u) << kind;
    }
}

// A loop whose body is fast assignments and DO statements runs them
// without its chain, its fields in storage across each call: the called
// unit reads the loop's counter and sum, changes both (the counter moves
// the loop on) and adds into a small field that overflows. The same bytes
// and the same report both ways, with the zero-divide and overflow
// settings either way.
TEST_F(FastForms, ALoopCallingAUnitKeepsItsFieldsInStorage)
{
    const uint16_t number = make_type_word(tw_integer, 14, 4, true);
    const uint16_t small = make_type_word(tw_integer, 4, 0, true);
    const uint32_t i = b.field("i", number, 'N');
    const uint32_t s = b.field("s", number, 'N');
    const uint32_t seen = b.field("seen", number, 'N');
    const uint32_t g = b.field("g", small, 'N');

    const uint32_t look = b.unit("look");
    chain lb, v1, v2, v3;
    b.push(v1, seen), b.push(v1, i), b.emit(v1, op_add), b.push(v1, s), b.emit(v1, op_add);
    b.assign(lb, seen, v1);
    b.push(v2, g), b.number(v2, 3), b.emit(v2, op_multiply), b.push(v2, i), b.emit(v2, op_add);
    b.assign(lb, g, v2);
    b.push(v3, i), b.number(v3, 2), b.emit(v3, op_add);
    b.assign(lb, i, v3);
    b.set_chain(look, proc_header::detail_chain, lb);

    chain condition, loop_body, advance, next, add_s, add_g;
    b.assign(body, i, b.value(1));
    b.push(condition, i), b.number(condition, 200), b.compare(condition, cmp_less | cmp_equal);
    b.push(add_s, s), b.push(add_s, i), b.number(add_s, 2), b.emit(add_s, op_multiply), b.emit(add_s, op_add);
    b.assign(loop_body, s, add_s);
    b.do_op(loop_body, look);
    b.push(add_g, g), b.push(add_g, s), b.emit(add_g, op_add);
    b.assign(loop_body, g, add_g);
    b.push(next, i), b.number(next, 1), b.emit(next, op_add);
    b.assign(advance, i, next);
    const uint32_t w = b.while_op(body, condition, loop_body, advance);

    for (bool fatal_zero_divide : {false, true}) {
        const outcome reference = run_with(false, fatal_zero_divide);
        const outcome fast = run_with(true, fatal_zero_divide);
        ASSERT_EQ(fast.ended, reference.ended) << fast.report << reference.report;
        EXPECT_EQ(fast.status, reference.status);
        EXPECT_EQ(fast.report, reference.report);
        EXPECT_EQ(fast.data, reference.data);
        const op_cache& c = tops.back()->ops;
        ASSERT_EQ(c.loops.size(), 1u);
        EXPECT_EQ(c.loops[0].body_count, 3);  // the DO with the assignments
        EXPECT_EQ(c.loops[0].body_forms[1], 0u);
        EXPECT_EQ(c.loops[0].registers, 0u);  // the fields stay in storage
        EXPECT_NE(quo::decoded_op(w).fast, 0u);
        EXPECT_EQ(c.leaf_calls, 66u);  // look, a leaf without storage, all but its first call
        double counted = 0, want = 0, sum = 0;
        for (int n = 1; n <= 200; n += 3) sum += n * 2, want += n + sum;
        load_field_number(fast.data.data() + b.value_offset(seen), number, &counted);
        EXPECT_EQ(counted, want);
    }
}

}  // namespace
}  // namespace quo::testing

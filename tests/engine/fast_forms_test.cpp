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
#include "engine/code.h"

#include <functional>
#include <random>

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

    int pick(int n) { return int(rng() % unsigned(n)); }

    // A numeric literal: as the compiler stores one, or (now and then) a
    // float literal, which can hold -0 and fractions of any length.
    void literal(chain& c)
    {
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

    // A random expression in postfix order.
    void expression(chain& c, int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            if (pick(3) == 0)
                literal(c);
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

    // Builds the program of a seed: fields of every kind (and local ones),
    // their first values, random assignments and loops, and at the end the
    // locals copied into global fields so that their bytes can be compared.
    void build(unsigned seed)
    {
        rng.seed(seed);
        fields.clear();
        counters.clear();
        std::vector<std::pair<uint32_t, uint32_t>> local_copies;
        for (const kind_of_number& k : number_kinds) {
            const std::string n = std::to_string(fields.size());
            fields.push_back(b.field("g" + n, k.tw, k.letter));
            if (pick(3) == 0) {
                const uint32_t local = b.local_field(main_unit, "l" + n, k.tw, k.letter);
                fields.push_back(local);
                local_copies.push_back({b.field("copy" + n, k.tw, k.letter), local});
            }
        }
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
        for (const auto& [copy, local] : local_copies) {
            chain v;
            b.push(v, local);
            b.assign(body, copy, v);
        }
    }

    struct outcome {
        std::vector<uint8_t> data;
        bool ended;
        int status;
        std::string report;
    };

    outcome run_with(bool fast, bool zero_divide_fatal)
    {
        reset_for_next_run(fast);
        fatal().zero_divide_check = zero_divide_fatal ? 1 : 0;
        stack().zero_divide_hook = check_zero_divide;
        run();
        return {tops.back()->data, ended, status, captured()};
    }
};

TEST_F(FastForms, GeneratedProgramsStoreTheSameBytesBothWays)
{
    for (unsigned seed = 1; seed <= 250; ++seed) {
        b = op_builder();
        body = chain();
        main_unit = b.unit("main");
        build(seed);
        const bool fatal_zero_divide = seed % 4 == 0;
        const outcome reference = run_with(false, fatal_zero_divide);
        const outcome fast = run_with(true, fatal_zero_divide);
        ASSERT_EQ(fast.ended, reference.ended) << "seed " << seed << "\n" << fast.report << reference.report;
        EXPECT_EQ(fast.status, reference.status) << "seed " << seed;
        EXPECT_EQ(fast.report, reference.report) << "seed " << seed;
        ASSERT_EQ(fast.data.size(), reference.data.size());
        for (size_t i = 0; i < fast.data.size(); ++i)
            ASSERT_EQ(int(fast.data[i]), int(reference.data[i])) << "seed " << seed << ", data byte " << i;
    }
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
    EXPECT_NE(quo::decoded_op(w).fast, 0u);
}

// Calls of units in a loop, with their decoded form and reused storage,
// against the reference path: parameters of the caller's own type (a
// byte copy), of another type (converted) and given by an expression, an
// array parameter and an array returned into a field that a record
// holds too (joined), a local that each call must find at its initial
// value again, and a unit that calls itself, whose activations each keep
// their own locals. Every stored byte must be the same both ways.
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

    chain condition, loop_body, advance, next, arg_x, arg_z, arg_list, arg_k, add_got, add_shown;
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
    b.push(next, i), b.number(next, 1), b.emit(next, op_add);
    b.assign(advance, i, next);
    b.while_op(body, condition, loop_body, advance);

    const outcome reference = run_with(false, false);
    const outcome fast = run_with(true, false);
    ASSERT_FALSE(reference.ended) << reference.report;
    ASSERT_FALSE(fast.ended) << fast.report;
    EXPECT_EQ(fast.data, reference.data);
    EXPECT_EQ(tops.back()->ops.units.size(), 2u);  // the calls took their decoded form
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

}  // namespace
}  // namespace quo::testing

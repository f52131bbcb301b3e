// The fast forms of assignments and loops against the reference path:
// generated programs of random expressions over every stored number kind
// (integers of every length, signed and not, with decimals; text digits;
// floats of 4 and 8 bytes; decimals), with literals at the rounding
// boundaries, negative values, values past what a field holds and
// divisions by zero, and FOR loops with such bodies, run once with the
// fast forms and once without; every stored byte and the end of the run
// must be the same.
#include "fast_forms_fixture.h"

namespace quo::testing {
namespace {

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

}  // namespace
}  // namespace quo::testing

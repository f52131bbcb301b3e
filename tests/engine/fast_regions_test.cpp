// The regions against the reference path: generated loops with everything
// the regions take, their whole-number code at its edges, a debugger's
// stops and the text built-ins in a region; every stored byte and the end
// of the run must be the same with the regions and without.
#include "fast_forms_fixture.h"

namespace quo::testing {
namespace {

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

}  // namespace
}  // namespace quo::testing

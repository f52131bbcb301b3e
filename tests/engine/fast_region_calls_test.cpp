// The calls of units from loops and regions against the reference path:
// the light call of a leaf, calls decoded into a region and units decoded
// once in frames of their own, with signals, errors, recursions, restarts
// and repeated calls; every stored byte, the counts and the end of the run
// must be the same both ways.
#include "fast_forms_fixture.h"

namespace quo::testing {
namespace {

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

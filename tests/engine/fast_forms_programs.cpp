// The fast forms' generated programs: random expressions over every stored
// number kind, assignments, FOR loops and the loops the registers hold,
// and the runs of a program both ways (fast_forms_fixture.h).
#include "fast_forms_fixture.h"

namespace quo::testing {

// A numeric literal: as the compiler stores one, or (now and then) a
// float literal, which can hold -0 and fractions of any length.
void FastForms::literal(chain& c)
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
void FastForms::in_block(chain& c, const std::function<void(chain&)>& fill)
{
    chain inner;
    fill(inner);
    const uint32_t op = b.emit(c, op_block);
    set_u24(b.at(op), op_args::block::chain, inner.first);
}

// string_length(text): its argument in a block as the compiler puts it,
// or (now and then) pushed alone.
void FastForms::string_length(chain& c, uint32_t text)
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
void FastForms::text_fields()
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
void FastForms::expression(chain& c, int depth)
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
void FastForms::assignment(chain& c)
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
void FastForms::loop(chain& c)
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
std::vector<std::pair<uint32_t, uint32_t>> FastForms::number_fields(std::vector<uint32_t>& into, bool integers_only)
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

void FastForms::copy_locals_out(const std::vector<std::pair<uint32_t, uint32_t>>& local_copies)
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
void FastForms::build(unsigned seed)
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

void FastForms::whole_expression(chain& c, int depth)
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

void FastForms::register_loop(chain& c)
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

void FastForms::build_register_loops(unsigned seed)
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

// A run of the program built, with the fast forms or without; with an
// interrupt recorded as it starts.
FastForms::outcome FastForms::run_with(bool fast, bool zero_divide_fatal, bool interrupt)
{
    reset_for_next_run(fast);
    fatal().zero_divide_check = zero_divide_fatal ? 1 : 0;
    stack().zero_divide_hook = zero_divide_hook;
    if (interrupt) platform::record_signal(SIGINT);
    run();
    return {tops.back()->data, ended, status, captured(), tops.back()->screen_info, rs().str_work_used};
}

FastForms::unit_xy FastForms::unit_of_x_y(const char* name, uint16_t type)
{
    const uint32_t unit = b.unit(name);
    const unit_xy u{unit, b.local_field(unit, "x", type, 'N'), b.local_field(unit, "y", type, 'N')};
    b.add_param(unit, u.x);
    b.add_returning(unit, u.y);
    return u;
}

// The main unit's loop: for i = 1 to last, DO unit parameters i
// returning targets, then total = total + the first target.
void FastForms::call_in_a_loop(uint32_t unit, uint32_t i, uint32_t total, int last, std::initializer_list<uint32_t> targets)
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
void FastForms::passes_of(chain& c, uint32_t j, int last, const chain& body)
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
void FastForms::divide_when_seventh(chain& c, uint32_t x, uint32_t y, uint32_t j)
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
void FastForms::expect_the_same_both_ways(unsigned seed, const std::function<void(unsigned)>& build_program)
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

}  // namespace quo::testing

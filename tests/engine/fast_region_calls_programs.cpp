// The units the regions' generated programs call and their calls: units
// run through the executor, leaves, pure units decoded into a region and
// recursions decoded once (fast_forms_fixture.h).
#include "fast_forms_fixture.h"

namespace quo::testing {

// DO weigh parameters a field, a literal or an expression, a literal returning a
// field (as often a local as a global one): what the call reads of the
// region's fields is written first, and its returning target is loaded
// again after it.
void FastForms::weigh_call(chain& c)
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
void FastForms::steps_of(const std::vector<uint32_t>& globals)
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
void FastForms::judge_of(const std::vector<uint32_t>& globals)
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
void FastForms::judge_call(chain& c)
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
void FastForms::steps_call(chain& c)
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
void FastForms::pure_expression(chain& c, int depth)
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
void FastForms::pure_text(chain& c, int depth)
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
chain FastForms::pure_condition()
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
void FastForms::pure_statement(chain& c, int depth)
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

// A field of the data area of the stored form of one of pure's, with
// a text in it: what a call passes or returns byte for byte.
uint32_t FastForms::field_like(uint32_t of, const std::string& name)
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
void FastForms::pure_of()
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
std::array<uint32_t, 5> FastForms::unit_of_two(const char* name, const std::array<const char*, 4>& names,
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
void FastForms::wrap_in_builtin(chain& value)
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

void FastForms::rec_of()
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
void FastForms::rec_call(chain& c, uint32_t into)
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
void FastForms::pure_call(chain& c)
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

}  // namespace quo::testing

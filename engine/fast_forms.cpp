// Decoding and running the fast forms of assignments and loops.
#include "engine/fast_forms.h"

#include "engine/builtins/dispatch.h"
#include "engine/builtins/text_builtins.h"
#include "engine/code.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/region_builtins.h"
#include "platform/signals.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quo {

namespace {

constexpr int64_t whole_limit = int64_t(1) << 53;  // doubles hold every whole number below it
constexpr int64_t raw_limit = int64_t(1) << 49;    // of the raw integers of fast_assign::raw
constexpr int64_t whole_powers[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000};

// ---- decoding ----------------------------------------------------------------

// A numeric field without object prefix or subscript as an operand; false
// for any other field.
bool field_operand(uint32_t field, fast_operand& o, fast_reach& reach)
{
    const uint8_t* f = checked_field(field);
    const uint16_t tw = u16_at(f, op_field::type_word);
    if (!is_numeric_type(tw)) return false;
    const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    o.where = s16_at(f, op_field::origin) == op_field::origin_local ? fast_operand::local_field : fast_operand::data_field;
    o.type_word = tw;
    o.integer = (tw & tw_integer) != 0;
    o.length = uint8_t(type_length(tw));
    o.place = u24_at(f, op_field::value);
    o.extent = u16_at(f, op_field::element_size) * occurs;
    o.scale = o.integer && type_decimals(tw) < int(std::size(whole_powers)) ? whole_powers[type_decimals(tw)] : 0;
    o.scaled_limit = o.scale ? uint64_t(whole_limit / o.scale) : 0;
    if (o.scale) {
        const int d = type_decimals(tw);
        uint64_t odd = 1;
        for (int n = 0; n < d; ++n) odd *= 5;
        uint64_t inverse = odd;  // Newton's steps double the bits that are right: 3, 6, ... 96
        for (int n = 0; n < 5; ++n) inverse *= 2 - odd * inverse;
        o.scale_shift = uint8_t(d);
        o.odd_inverse = inverse;
        o.odd_limit = ~uint64_t(0) / odd;
    }
    uint32_t& r = o.where == fast_operand::local_field ? reach.locals : reach.data;
    r = std::max(r, o.place + o.extent);
    return true;
}

// A push of a plain numeric field or of a numeric literal.
bool push_operand(const uint8_t* op, fast_operand& o, fast_reach& reach)
{
    switch (op[op_record::opcode]) {
    case op_push_field: {
        using A = op_args::push_field;
        if (u24_at(op, A::object) || u24_at(op, A::subscript)) return false;
        return field_operand(u24_at(op, A::field), o, reach);
    }
    case op_push_literal:
    case op_push_field_name:
    case op_push_mode:
    case op_push_object_name:
    case op_push_dated: {
        const uint16_t tw = u16_at(op, op_args::push_literal::type_word);
        if (!is_numeric_type(tw)) return false;
        // As the literal's slot holds it (decode_literal).
        load_field_number(code_at(u24_at(op, op_args::push_literal::value), type_length(tw)), tw, &o.value);
        o.where = fast_operand::literal;
        o.whole = o.value == std::trunc(o.value) && std::fabs(o.value) < double(whole_limit) && !std::signbit(o.value);
        o.whole_value = o.whole ? int64_t(o.value) : 0;
        return true;
    }
    default: return false;
    }
}

// A push of a plain text field followed by string_length of it alone
// (the built-in's own routine in force): the operand of its length; the
// offset of the built-in in `off`.
bool text_length_operand(uint32_t& off, fast_operand& o, fast_reach& reach)
{
    static constexpr int string_length = builtin_code("string_length");
    using P = op_args::push_field;
    const uint32_t next = u24_at(op_at(off), op_record::next);
    // The argument, alone in its blocks.
    const uint8_t* op = op_at(off);
    for (int n = 0; n < 4 && op[op_record::opcode] == op_block; ++n) {
        const uint32_t inner = u24_at(op, op_args::block::chain);
        if (!inner || u24_at(op_at(inner), op_record::next)) return false;
        op = op_at(inner);
    }
    if (op[op_record::opcode] != op_push_field || !next || u24_at(op, P::object) || u24_at(op, P::subscript)) return false;
    const uint8_t* call = op_at(next);
    if (call[op_record::opcode] != op_builtin || u16_at(call, op_args::builtin::function) != string_length ||
        call[op_args::builtin::arg_count] != 1 || !builtin_is_own(string_length))
        return false;
    const uint8_t* f = checked_field(u24_at(op, P::field));
    const uint16_t tw = u16_at(f, op_field::type_word);
    if (is_numeric_type(tw) || tw == 0 || f[op_field::type_letter] != 'A' || tw > u16_at(f, op_field::element_size))
        return false;
    const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    o.where = s16_at(f, op_field::origin) == op_field::origin_local ? fast_operand::local_field : fast_operand::data_field;
    o.text_length = true;
    o.type_word = tw;
    o.place = u24_at(f, op_field::value);
    o.extent = u16_at(f, op_field::element_size) * occurs;
    uint32_t& r = o.where == fast_operand::local_field ? reach.locals : reach.data;
    r = std::max(r, o.place + o.extent);
    off = next;
    return true;
}

// A value chain as fast steps: pushes, arithmetic and the built-ins on
// numbers, and blocks of them (a block only runs its chain, whose values
// stay on the stack).
bool decode_steps(uint32_t chain, fast_assign& a, int& depth, int nesting)
{
    for (uint32_t off = chain; off != 0; off = u24_at(op_at(off), op_record::next)) {
        if (a.count == fast_assign::max_steps) return false;
        const uint8_t* op = op_at(off);
        const int i = a.count;
        if (text_length_operand(off, a.operands[i], a.reach)) {
            a.ops[i] = fast_op::push;
            ++depth;
            ++a.count;
            continue;
        }
        if (op[op_record::opcode] == op_block) {
            if (nesting == 4 || !decode_steps(u24_at(op, op_args::block::chain), a, depth, nesting + 1)) return false;
            continue;
        }
        switch (op[op_record::opcode]) {
        case op_add: a.ops[i] = fast_op::add; break;
        case op_subtract: a.ops[i] = fast_op::subtract; break;
        case op_multiply: a.ops[i] = fast_op::multiply; break;
        case op_divide: a.ops[i] = fast_op::divide; break;
        case op_remainder: a.ops[i] = fast_op::remainder; break;
        case op_negate: a.ops[i] = fast_op::negate; break;
        case op_builtin: {
            const number_builtin* nb =
                number_builtin_of(u16_at(op, op_args::builtin::function), op[op_args::builtin::arg_count]);
            if (!nb || depth < nb->args) return false;
            a.ops[i] = fast_op::call;
            a.calls[i] = uint8_t(number_builtin_index(*nb));
            depth -= nb->args - 1;
            ++a.count;
            continue;
        }
        default:
            if (!push_operand(op, a.operands[i], a.reach)) return false;
            a.ops[i] = fast_op::push;
            break;
        }
        if (a.ops[i] == fast_op::push)
            ++depth;
        else if (a.ops[i] == fast_op::negate ? depth < 1 : depth-- < 2)
            return false;
        ++a.count;
    }
    return true;
}

// The value chain of an assignment as fast steps that leave exactly one
// value.
bool decode_value(uint32_t chain, fast_assign& a)
{
    int depth = 0;
    return decode_steps(chain, a, depth, 0) && depth == 1;
}

// An assignment (op 14) into a plain numeric field of a value chain of
// fast steps. A single push of a field of the destination's own type is
// the byte copy of the operations and is left to them.
bool decode_assign(uint32_t offset, fast_assign& a)
{
    using A = op_args::assign;
    const uint8_t* op = op_at(offset);
    if (op[op_record::opcode] != op_assign || u24_at(op, A::object) || u24_at(op, A::subscript)) return false;
    const uint32_t field = u24_at(op, A::field);
    if (!field_operand(field, a.dest, a.reach)) return false;
    const uint8_t* f = checked_field(field);
    a.field = field;
    a.linked = u24_at(f, op_field::first_link) != 0;
    const uint32_t chain = u24_at(op, A::value);
    if (!chain || !decode_value(chain, a)) return false;
    a.whole = a.dest.scale != 0;
    for (int i = 0; i < a.count; ++i) {
        if (a.ops[i] == fast_op::divide || a.ops[i] == fast_op::negate || a.ops[i] == fast_op::call) a.whole = false;
        if (a.ops[i] == fast_op::push && !(a.operands[i].where == fast_operand::literal ? a.operands[i].whole
                                                                                       : a.operands[i].scale != 0 ||
                                                                                             a.operands[i].text_length))
            a.whole = false;
    }
    const auto pushes = [&](std::initializer_list<int> at) {
        for (int i : at)
            if (a.ops[i] != fast_op::push) return false;
        return true;
    };
    const bool calls = std::find(a.ops, a.ops + a.count, fast_op::call) != a.ops + a.count;
    if (calls)
        a.shape = fast_shape::steps;
    else if (a.count == 3 && pushes({0, 1}))
        a.shape = fast_shape::pair;
    else if (a.count == 5 && pushes({0, 1, 2}))
        a.shape = fast_shape::right_pair;
    else if (a.count == 5 && pushes({0, 1, 3}))
        a.shape = fast_shape::left_pair;
    // The commonest shape of all: two 8-byte integer fields or whole
    // literals added, subtracted or multiplied into an 8-byte integer field.
    const auto eight = [](const fast_operand& o) {
        return o.where == fast_operand::literal ? o.whole : o.scale != 0 && o.length == 8;
    };
    a.quick = a.whole && a.shape == fast_shape::pair && eight(a.operands[0]) && eight(a.operands[1]) &&
              a.dest.length == 8 &&
              (a.ops[2] == fast_op::add || a.ops[2] == fast_op::subtract || a.ops[2] == fast_op::multiply);
    if (a.quick) {
        a.raw = true;
        int fields = 0;
        for (int i = 0; i < 2; ++i) {
            const fast_operand& o = a.operands[i];
            if (o.where != fast_operand::literal) {
                ++fields;
                if (type_decimals(o.type_word) != type_decimals(a.dest.type_word)) a.raw = false;
            } else if (a.ops[2] == fast_op::multiply) {
                a.raw_literal[i] = o.whole_value;
            } else if (__builtin_mul_overflow(o.whole_value, a.dest.scale, &a.raw_literal[i]) ||
                       a.raw_literal[i] >= raw_limit) {
                a.raw = false;
            }
        }
        if (a.ops[2] == fast_op::multiply ? fields != 1 : fields == 0) a.raw = false;
    }
    if (a.count == 1 && op_at(chain)[op_record::opcode] == op_push_field) {
        const uint8_t* v = op_at(chain);
        const uint8_t* sf = checked_field(u24_at(v, op_args::push_field::field));
        if (u16_at(sf, op_field::type_word) == a.dest.type_word && sf[op_field::type_letter] == f[op_field::type_letter] &&
            u16_at(sf, op_field::element_size) == u16_at(f, op_field::element_size))
            return false;
    }
    return true;
}

// The routine of a raw form's operation and places (fast_assign::raw_run).
using raw_runner = bool (*)(const fast_assign&);
raw_runner raw_runner_of(const fast_assign& a);

// The index + 1 of the fast assignment at an offset, decoded the first
// time it is asked for; 0 when it has none.
uint32_t fast_assign_at(uint32_t offset)
{
    op_cache& c = *rs().ops;
    if (auto it = c.fast_of.find(offset); it != c.fast_of.end()) return it->second;
    fast_assign a;
    uint32_t index = 0;
    if (decode_assign(offset, a)) {
        if (a.raw) a.raw_run = raw_runner_of(a);
        c.assigns.push_back(a);
        index = uint32_t(c.assigns.size());
    }
    c.fast_of[offset] = index;
    return index;
}

// ---- register loops ------------------------------------------------------------

// Registers: the fields first, a temporary for each depth of the stack,
// then the literals.
constexpr int first_temporary = fast_register_loop::max_fields;
constexpr int first_literal = first_temporary + fast_assign::max_steps;
static_assert(first_literal < fast_register_loop::max_registers);

struct register_decoder {
    fast_register_loop& g;
    bool ok = true;

    // The register of a field or literal operand; a field is given one
    // the first time it is met. A field with too many decimals, or one
    // whose bytes overlap another's without being the same field, cannot
    // be held.
    uint8_t operand(const fast_operand& o)
    {
        if (o.where == fast_operand::literal) {
            if (!o.whole || g.register_count == fast_register_loop::max_registers) return ok = false;
            g.initial[g.register_count] = o.whole_value;
            return g.register_count++;
        }
        if (o.scale == 0) return ok = false;
        for (uint8_t i = 0; i < g.field_count; ++i) {
            const fast_operand& f = g.fields[i];
            if (f.where != o.where) continue;
            if (f.place == o.place) {
                if (f.type_word != o.type_word || f.length != o.length) ok = false;
                return i;
            }
            if (f.place < o.place + o.length && o.place < f.place + f.length) return ok = false;
        }
        if (g.field_count == fast_register_loop::max_fields) return ok = false;
        g.fields[g.field_count] = o;
        return g.field_count++;
    }

    fast_register_op& emit(uint8_t code, uint8_t statement)
    {
        if (g.code_count == fast_register_loop::max_code) {
            ok = false;
            return g.code[0];
        }
        fast_register_op& op = g.code[g.code_count++];
        op.code = code;
        op.statement = statement;
        bound(op, nullptr);
        return op;
    }

    // The bounds of a result: a temporary's is what the whole-number form
    // takes (below 2^53); a field's is also what its stored integer holds
    // exactly and reads back as the same whole number.
    static void bound(fast_register_op& op, const fast_operand* dest)
    {
        uint64_t hi = uint64_t(whole_limit - 1);
        bool is_signed = true;
        if (dest) {
            is_signed = (dest->type_word & tw_signed) != 0;
            const int bits = 8 * dest->length;
            const uint64_t top = bits >= 64 ? (is_signed ? uint64_t(INT64_MAX) : ~uint64_t(0))
                                            : (uint64_t(1) << (is_signed ? bits - 1 : bits)) - 1;
            hi = std::min(hi, top) / uint64_t(dest->scale);
        }
        op.lo = is_signed ? -int64_t(hi) : 0;
        op.span = hi - uint64_t(op.lo);
    }

    void assignment(const fast_assign& a, uint8_t statement)
    {
        if (!a.whole || a.linked) {
            ok = false;
            return;
        }
        const uint8_t dest = operand(a.dest);
        uint8_t stack[fast_assign::max_steps];
        int top = -1;
        for (int i = 0; i < a.count && ok; ++i) {
            if (a.ops[i] == fast_op::push) {
                stack[++top] = operand(a.operands[i]);
                continue;
            }
            const uint8_t y = stack[top--], x = stack[top];
            uint8_t code = fast_register_op::end;
            switch (a.ops[i]) {
            case fast_op::add: code = fast_register_op::add; break;
            case fast_op::subtract: code = fast_register_op::subtract; break;
            case fast_op::multiply: code = fast_register_op::multiply; break;
            case fast_op::remainder:
                code = y >= first_literal && g.initial[y] > 0 ? fast_register_op::remainder_by : fast_register_op::remainder;
                break;
            default: ok = false; return;
            }
            fast_register_op& op = emit(code, statement);
            op.a = x;
            op.b = y;
            op.d = stack[top] = uint8_t(first_temporary + top);
            if (code == fast_register_op::remainder_by) {
                const divisor_magic m = magic_of(uint64_t(g.initial[y]));
                op.divisor = m.divisor;
                op.shift = m.shift;
                op.magic = m.magic;
            }
        }
        if (!ok || top != 0) {
            ok = false;
            return;
        }
        if (a.count == 1) {
            fast_register_op& op = emit(fast_register_op::move, statement);
            op.a = stack[0];
        }
        fast_register_op& last = g.code[g.code_count - 1];
        last.d = dest;
        bound(last, &a.dest);
        g.assigned[dest] = true;
    }
};

// The register form of a fast loop whose condition, body and step all
// have whole-number forms; 0 when it has none.
uint32_t register_loop_of(const fast_loop& loop)
{
    op_cache& c = *rs().ops;
    if (!loop.body_count) return 0;
    fast_register_loop g;
    g.register_count = first_literal;
    register_decoder d{g};
    fast_register_op& test = d.emit(fast_register_op::test, 0);
    test.a = d.operand(loop.left);
    test.b = d.operand(loop.right);
    test.compare = loop.compare;
    for (int k = 0; k < loop.body_count && d.ok; ++k) d.assignment(c.assigns[loop.body_forms[k] - 1], uint8_t(k + 1));
    if (loop.step_assign && d.ok) d.assignment(c.assigns[loop.step_assign - 1], uint8_t(loop.body_count + 1));
    d.emit(fast_register_op::end, 0);
    if (!d.ok) return 0;
    for (int i = 0; i < g.field_count; ++i) {
        uint32_t& r = g.fields[i].where == fast_operand::local_field ? g.reach.locals : g.reach.data;
        r = std::max(r, g.fields[i].place + g.fields[i].extent);
    }
    g.statements = uint8_t(loop.body_count + 2);
    c.register_loops.push_back(g);
    return uint32_t(c.register_loops.size());
}

// Whether a fast loop's comparison takes the raw form (fast_loop::raw),
// with its literals' raw integers.
bool raw_compare_of(fast_loop& loop)
{
    fast_operand* const operands[] = {&loop.left, &loop.right};
    int decimals = -1;
    for (const fast_operand* o : operands) {
        if (o->where == fast_operand::literal) continue;
        const int d = type_decimals(o->type_word);
        if (o->scale == 0 || o->length != 8 || (decimals >= 0 && d != decimals)) return false;
        decimals = d;
    }
    if (decimals < 0 || decimals > 7) return false;
    for (int i = 0; i < 2; ++i) {
        const fast_operand& o = *operands[i];
        if (o.where != fast_operand::literal) continue;
        if (!o.whole || __builtin_mul_overflow(o.whole_value, whole_powers[decimals], &loop.raw_literal[i]) ||
            loop.raw_literal[i] >= raw_limit)
            return false;
    }
    return true;
}

// The counter form of a loop (fast_loop::counter), when it has one.
void counter_of(fast_loop& loop)
{
    if (!loop.raw || !loop.step_assign) return;
    const fast_assign& a = rs().ops->assigns[loop.step_assign - 1];
    if (!a.raw || a.linked || (a.ops[2] != fast_op::add && a.ops[2] != fast_op::subtract)) return;
    const auto same = [](const fast_operand& x, const fast_operand& y) {
        return x.where != fast_operand::literal && x.where == y.where && x.place == y.place &&
               x.type_word == y.type_word;
    };
    // counter + literal, counter - literal, literal + counter
    const bool first = same(a.operands[0], a.dest);
    if (!(first ? a.operands[1].where == fast_operand::literal
                : a.ops[2] == fast_op::add && a.operands[0].where == fast_operand::literal &&
                      same(a.operands[1], a.dest)))
        return;
    const int64_t step = a.raw_literal[first ? 1 : 0];
    // The comparison as counter <cmp> limit: limit < counter is counter > limit.
    if (same(loop.left, a.dest) && loop.right.where == fast_operand::literal) {
        loop.counter_compare = loop.compare;
        loop.counter_limit = loop.raw_literal[1];
    } else if (same(loop.right, a.dest) && loop.left.where == fast_operand::literal) {
        loop.counter_compare = uint16_t((loop.compare & ~(cmp_less | cmp_greater)) |
                                        (loop.compare & cmp_less ? cmp_greater : 0) |
                                        (loop.compare & cmp_greater ? cmp_less : 0));
        loop.counter_limit = loop.raw_literal[0];
    } else {
        return;
    }
    loop.counter_step = a.ops[2] == fast_op::subtract ? -step : step;
    loop.counter_field = a.dest;
    loop.counter_reach = a.reach;
    loop.counter = true;
}

// A WHILE whose condition is one numeric comparison of two operands.
uint32_t fast_loop_at(uint32_t offset)
{
    op_cache& c = *rs().ops;
    if (auto it = c.fast_of.find(offset); it != c.fast_of.end()) return it->second;
    c.fast_of[offset] = 0;
    fast_loop loop;
    // Without a simple condition, only the region.
    const auto region_only = [&] {
        const uint32_t region = fast_region_at(offset);
        if (!region) return uint32_t(0);
        fast_loop only;
        only.region = region;
        only.simple = false;
        c.loops.push_back(only);
        return c.fast_of[offset] = uint32_t(c.loops.size());
    };
    using W = op_args::while_op;
    const uint8_t* op = op_at(offset);
    if (op[op_record::opcode] != op_while) return region_only();
    const uint32_t first = u24_at(op, W::condition);
    if (!first) return region_only();
    const uint32_t second = u24_at(op_at(first), op_record::next);
    if (!second || !push_operand(op_at(first), loop.left, loop.reach)) return region_only();
    const uint32_t third = u24_at(op_at(second), op_record::next);
    if (!third || !push_operand(op_at(second), loop.right, loop.reach)) return region_only();
    const uint8_t* cmp = op_at(third);
    loop.compare = u16_at(cmp, op_args::compare::code);
    if (cmp[op_record::opcode] != op_compare || u24_at(cmp, op_record::next) || u24_at(cmp, op_args::compare::parent) ||
        (loop.compare & (cmp_like | cmp_keep_left)))
        return region_only();
    loop.raw = raw_compare_of(loop);
    // A step of one assignment runs without a chain, and so does a body of
    // assignments.
    const uint32_t step = u24_at(op, W::step);
    if (step && !u24_at(op_at(step), op_record::next)) loop.step_assign = fast_assign_at(step);
    int n = 0;
    uint32_t body = u24_at(op, W::body);
    bool calls = false;
    for (; body && n < fast_loop::max_body; body = u24_at(op_at(body), op_record::next), ++n) {
        const uint8_t code = op_at(body)[op_record::opcode];
        loop.body_ops[n] = body;
        if (code == op_do || code == op_do_args) {
            if (code == op_do_args) loop.body_args |= uint8_t(1u << n);
            calls = true;
            continue;
        }
        if (code != op_assign || !(loop.body_forms[n] = fast_assign_at(body))) break;
    }
    loop.body_count = body == 0 ? uint8_t(n) : 0;
    // A called unit may read and change any field: the fields stay in storage.
    if ((!step || loop.step_assign) && !calls) loop.registers = register_loop_of(loop);
    if (!loop.registers) counter_of(loop);
    // A loop held in registers, or whose body is fast assignments and calls
    // (the calls made without the executor), runs those forms; any other
    // runs as a region, and so does one whose region decodes a call into
    // its code (the call then made without an activation).
    if (!loop.registers) {
        const uint32_t region = fast_region_at(offset);
        if (!(loop.body_count && calls) || (region && region_inlines_calls(region))) loop.region = region;
    }
    c.loops.push_back(loop);
    return c.fast_of[offset] = uint32_t(c.loops.size());
}

// ---- running -------------------------------------------------------------------

// The data area and the activation's local storage, checked once for the
// fields of a form as plain_place checks each field.
struct fast_bases {
    uint8_t* data;
    uint8_t* locals;
};

[[gnu::always_inline]] inline fast_bases bases_for(const fast_reach& reach)
{
    const run_state& r = rs();
    fast_bases b{r.data, nullptr};
    if (reach.data > r.data_size) ops_table_error();
    if (reach.locals) {
        activation* a = r.current_activation;
        if (!a || reach.locals > a->locals.size()) ops_table_error();
        b.locals = a->locals.data();
    }
    return b;
}

[[gnu::always_inline]] inline uint8_t* place_of(const fast_operand& o, const fast_bases& b)
{
    return (o.where == fast_operand::local_field ? b.locals : b.data) + o.place;
}

// The value push_field would push.
inline double value_of(const fast_operand& o, const fast_bases& b)
{
    if (o.where == fast_operand::literal) return o.value;
    const uint8_t* p = place_of(o, b);
    if (o.integer) return stored_integer_value(read_be_integer(p, o.length), o.length, o.type_word);
    if (o.text_length) return double(trimmed_length(reinterpret_cast<const char*>(p), o.type_word));
    double v;
    load_field_number(p, o.type_word, &v);
    return v;
}

// The whole number a field's stored integer holds, when it is one below
// 2^53 (a field with decimals holds one when they are all 0).
[[gnu::always_inline]] inline bool whole_of_stored(int64_t v, const fast_operand& o, int64_t& out)
{
    if (v >= whole_limit || v <= -whole_limit) return false;
    // The quotient by the scale, exact or not at all (fast_operand).
    const uint64_t magnitude = uint64_t(v < 0 ? -v : v);
    if (magnitude & ((uint64_t(1) << o.scale_shift) - 1)) return false;
    const uint64_t q = (magnitude >> o.scale_shift) * o.odd_inverse;
    if (q > o.odd_limit) return false;
    out = v < 0 ? -int64_t(q) : int64_t(q);
    return true;
}

// The whole number an operand holds, when it is one below 2^53 (a field
// with decimals holds one when they are all 0).
[[gnu::always_inline]] inline bool whole_of(const fast_operand& o, const fast_bases& b, int64_t& out)
{
    if (o.where == fast_operand::literal) {
        out = o.whole_value;
        return o.whole;
    }
    if (o.scale == 0) {  // not an integer, or too many decimals
        if (!o.text_length) return false;
        out = int64_t(trimmed_length(reinterpret_cast<const char*>(place_of(o, b)), o.type_word));
        return true;
    }
    return whole_of_stored(stored_integer_whole(read_be_integer(place_of(o, b), o.length), o.length, o.type_word), o,
                           out);
}

// whole_of of an operand of a quick form: a whole literal or an 8-byte
// integer field (whose stored integer needs no sign extension).
[[gnu::always_inline]] inline bool quick_whole_of(const fast_operand& o, const fast_bases& b, int64_t& out)
{
    if (o.where == fast_operand::literal) {
        out = o.whole_value;
        return o.whole;
    }
    return whole_of_stored(int64_t(detail::read_be<8>(place_of(o, b))), o, out);
}

// A raw operand of the raw forms: a field's raw stored integer (8 bytes,
// no sign extension), or a literal's as decoded.
[[gnu::always_inline]] inline int64_t raw_of(const fast_operand& o, int64_t literal, const fast_bases& b)
{
    return o.where == fast_operand::literal ? literal : int64_t(detail::read_be<8>(place_of(o, b)));
}

[[gnu::always_inline]] inline bool within_raw(int64_t v)
{
    return uint64_t(v) + uint64_t(raw_limit) < uint64_t(2 * raw_limit);
}

// Each value below 2^49 in magnitude: their offsets by 2^49 are all
// below 2^50, so none has a bit from the 50th up.
[[gnu::always_inline]] inline bool all_within_raw(int64_t x, int64_t y, int64_t z)
{
    constexpr uint64_t offset = uint64_t(raw_limit);
    return ((uint64_t(x) + offset) | (uint64_t(y) + offset) | (uint64_t(z) + offset)) < 2 * offset;
}

// One operation on two whole numbers; false when the result is not one
// below 2^53 or a remainder has no divisor.
[[gnu::always_inline]] inline bool apply_whole(fast_op op, int64_t x, int64_t y, int64_t& r)
{
    switch (op) {
    case fast_op::add: r = x + y; break;
    case fast_op::subtract: r = x - y; break;
    case fast_op::multiply:
        if (__builtin_mul_overflow(x, y, &r)) return false;
        break;
    case fast_op::remainder:
        if (y == 0) return false;
        r = x % (y < 0 ? -y : y);
        break;
    default: return false;
    }
    return r < whole_limit && r > -whole_limit;
}

// The expression in whole numbers; false as soon as a value is not one
// below 2^53 (or a remainder has no divisor), nothing having changed.
bool eval_whole(const fast_assign& a, const fast_bases& b, int64_t& out)
{
    int64_t x, y, z, t;
    switch (a.shape) {
    case fast_shape::pair:
        return whole_of(a.operands[0], b, x) && whole_of(a.operands[1], b, y) && apply_whole(a.ops[2], x, y, out);
    case fast_shape::right_pair:
        return whole_of(a.operands[0], b, x) && whole_of(a.operands[1], b, y) && whole_of(a.operands[2], b, z) &&
               apply_whole(a.ops[3], y, z, t) && apply_whole(a.ops[4], x, t, out);
    case fast_shape::left_pair:
        return whole_of(a.operands[0], b, x) && whole_of(a.operands[1], b, y) && apply_whole(a.ops[2], x, y, t) &&
               whole_of(a.operands[3], b, z) && apply_whole(a.ops[4], t, z, out);
    case fast_shape::steps: break;
    }
    int64_t r[fast_assign::max_steps];
    int top = -1;
    for (int i = 0; i < a.count; ++i) {
        if (a.ops[i] == fast_op::push) {
            if (!whole_of(a.operands[i], b, r[++top])) return false;
        } else {
            if (!apply_whole(a.ops[i], r[top - 1], r[top], r[top - 1])) return false;
            --top;
        }
    }
    out = r[0];
    return true;
}

// The raw integer of a whole number stored into an integer field, as
// stored_integer_of gives it: scaled exactly while below 2^53.
inline uint64_t raw_of_whole(int64_t x, const fast_operand& dest)
{
    const uint16_t tw = dest.type_word;
    const uint64_t magnitude = uint64_t(x < 0 ? -x : x);
    if (magnitude > dest.scaled_limit) return stored_integer_of(double(x), tw);
    const uint64_t u = magnitude * uint64_t(dest.scale);
    return (x < 0 && (tw & tw_signed)) ? ~u + 1 : u;
}

// modulo_top's remainder. Of two whole numbers within 64 bits, fmod is
// exact and so is the integer remainder (both take the dividend's sign, a
// zero remainder of a negative dividend is -0); a remainder of whole
// numbers is never within 2e-8 below the divisor.
inline double remainder_of(double a, double divisor)
{
    if (double r; whole_remainder(a, divisor, r)) return r;
    const double b = std::fabs(divisor);
    if (b != 0.0 && a == std::trunc(a) && b == std::trunc(b) && std::fabs(a) < 9.2e18 && b < 9.2e18) {
        const int64_t r = int64_t(a) % int64_t(b);
        return r == 0 && std::signbit(a) ? -0.0 : double(r);
    }
    double r = b != 0.0 ? std::fmod(a, b) : a;
    if (b - r > -2e-8 && b - r < 2e-8) r = 0;
    return r;
}

}  // namespace

divisor_magic magic_of(uint64_t divisor)
{
    divisor_magic m;
    int l = 0;
    while ((uint64_t(1) << l) < divisor) ++l;
    m.divisor = divisor;
    m.shift = uint8_t(53 + l);
    const unsigned __int128 power = (unsigned __int128)(1) << m.shift;
    m.magic = uint64_t(power / divisor + (power % divisor != 0));
    return m;
}

bool fast_field_operand(uint32_t field, fast_operand& o, fast_reach& reach) { return field_operand(field, o, reach); }
bool fast_push_operand(const uint8_t* op, fast_operand& o, fast_reach& reach) { return push_operand(op, o, reach); }
bool fast_text_length_operand(uint32_t& off, fast_operand& o, fast_reach& reach)
{
    return text_length_operand(off, o, reach);
}
double fast_remainder(double a, double divisor) { return remainder_of(a, divisor); }

void decode_fast_form(uint32_t offset, op_slot& slot)
{
    if (!rs().fast_forms || !rs().ops) return;
    if (slot.opcode == op_assign && slot.form == op_form::assign_field)
        slot.fast = fast_assign_at(offset);
    else if (slot.opcode == op_while || slot.opcode == op_repeat)
        slot.fast = fast_loop_at(offset);
}

namespace {

// The destination joined into the other records that hold it, as an
// assignment does after its store (the current subscript kept).
[[gnu::noinline]] bool join_assigned(const fast_assign& a)
{
    const int16_t saved = rs().subscript;
    rs().subscript = 0;
    join_field(a.field, 0);
    rs().subscript = saved;
    return true;
}

// What an assignment does after its store: the stack empty, the
// destination joined into the other records that hold it.
[[gnu::always_inline]] inline bool finish_assign(const fast_assign& a)
{
    empty_stack();
    if (a.linked || engine().join_field) return join_assigned(a);
    return true;
}

// A raw result stored as stored_integer_of stores it: the magnitude into
// an unsigned field. The value the field now holds.
[[gnu::always_inline]] inline int64_t store_raw(int64_t r, const fast_operand& dest, uint8_t* place)
{
    const int64_t v = r < 0 && !(dest.type_word & tw_signed) ? -r : r;
    detail::write_be<8>(uint64_t(v), place);
    return v;
}

// The doubles of a form's steps, as the operations stack makes them;
// false for a division by zero (left to the operations).
[[gnu::always_inline]] inline bool eval_doubles(const fast_assign& a, const fast_bases& b, double& out)
{
    double r[fast_assign::max_steps];
    int top = -1;
    for (int i = 0; i < a.count; ++i) {
        switch (a.ops[i]) {
        case fast_op::push: r[++top] = value_of(a.operands[i], b); break;
        case fast_op::add: r[top - 1] = r[top - 1] + r[top], --top; break;
        case fast_op::subtract: r[top - 1] = r[top - 1] - r[top], --top; break;
        case fast_op::multiply: r[top - 1] = r[top - 1] * r[top], --top; break;
        case fast_op::divide:
            if (r[top] == 0.0) return false;  // the operations call the zero-divide hook
            r[top - 1] = r[top - 1] / r[top], --top;
            break;
        case fast_op::remainder: r[top - 1] = remainder_of(r[top - 1], r[top]), --top; break;
        case fast_op::negate: r[top] = -r[top]; break;
        case fast_op::call: {
            const number_builtin& nb = number_builtin_at(a.calls[i]);
            top -= nb.args - 1;
            r[top] = nb.run(&r[top]);
            break;
        }
        }
    }
    out = r[0];
    return true;
}

// Every other form: the whole numbers, then the doubles.
[[gnu::noinline]] bool run_other_assign(const fast_assign& a)
{
    const fast_bases b = bases_for(a.reach);
    uint8_t* dest = place_of(a.dest, b);
    int64_t whole;
    if (a.quick) {
        int64_t x, y;
        if (quick_whole_of(a.operands[0], b, x) && quick_whole_of(a.operands[1], b, y) &&
            apply_whole(a.ops[2], x, y, whole)) {
            detail::write_be<8>(raw_of_whole(whole, a.dest), dest);
            return finish_assign(a);
        }
    } else if (a.whole && eval_whole(a, b, whole)) {
        write_be_integer(raw_of_whole(whole, a.dest), dest, a.dest.length);
        return finish_assign(a);
    }
    double v;
    if (!eval_doubles(a, b, v)) return false;
    if (a.dest.integer)
        write_be_integer(stored_integer_of(v, a.dest.type_word), dest, a.dest.length);
    else
        store_field_number(v, a.dest.type_word, dest);
    return finish_assign(a);
}

// A raw form's routine for one operation and one set of places: the
// operands' places known, only the places' bases are looked up. A value
// outside the bounds goes on to the other forms, a join to join_assigned
// (Linked: the destination is held by other records).
template <int Where>
[[gnu::always_inline]] inline int64_t raw_at(const fast_operand& o, int64_t literal, uint8_t* data, uint8_t* locals)
{
    if constexpr (Where == fast_operand::literal)
        return literal;
    else
        return int64_t(detail::read_be<8>((Where == fast_operand::local_field ? locals : data) + o.place));
}

template <int Op, int X, int Y, int Dest, bool Linked>
bool raw_assign(const fast_assign& a)
{
    constexpr int local = fast_operand::local_field;
    const run_state& s = rs();
    uint8_t* locals = nullptr;
    if constexpr (X == local || Y == local || Dest == local) {
        activation* act = s.current_activation;
        if (!act || a.reach.locals > act->locals.size()) ops_table_error();
        locals = act->locals.data();
    }
    if (a.reach.data > s.data_size) ops_table_error();
    const int64_t x = raw_at<X>(a.operands[0], a.raw_literal[0], s.data, locals);
    const int64_t y = raw_at<Y>(a.operands[1], a.raw_literal[1], s.data, locals);
    int64_t r;
    if constexpr (Op == int(fast_op::multiply)) {
        if (__builtin_mul_overflow(x, y, &r) || !within_raw(r)) return run_other_assign(a);
    } else {
        // Wrapping, as operands past the raw bounds may overflow: their
        // result is not used.
        r = int64_t(Op == int(fast_op::add) ? uint64_t(x) + uint64_t(y) : uint64_t(x) - uint64_t(y));
        if (!all_within_raw(x, y, r)) return run_other_assign(a);
    }
    store_raw(r, a.dest, (Dest == local ? locals : s.data) + a.dest.place);
    empty_stack();
    if (Linked || engine().join_field) return join_assigned(a);
    return true;
}

template <int Op, int X, int Y>
raw_runner raw_runner_for(int dest, bool linked)
{
    constexpr int local = fast_operand::local_field, data = fast_operand::data_field;
    if (linked) return dest == local ? &raw_assign<Op, X, Y, local, true> : &raw_assign<Op, X, Y, data, true>;
    return dest == local ? &raw_assign<Op, X, Y, local, false> : &raw_assign<Op, X, Y, data, false>;
}

template <int Op, int X>
raw_runner raw_runner_for(int y, int dest, bool linked)
{
    switch (y) {
    case fast_operand::literal: return raw_runner_for<Op, X, fast_operand::literal>(dest, linked);
    case fast_operand::data_field: return raw_runner_for<Op, X, fast_operand::data_field>(dest, linked);
    default: return raw_runner_for<Op, X, fast_operand::local_field>(dest, linked);
    }
}

template <int Op>
raw_runner raw_runner_for(int x, int y, int dest, bool linked)
{
    switch (x) {
    case fast_operand::literal: return raw_runner_for<Op, fast_operand::literal>(y, dest, linked);
    case fast_operand::data_field: return raw_runner_for<Op, fast_operand::data_field>(y, dest, linked);
    default: return raw_runner_for<Op, fast_operand::local_field>(y, dest, linked);
    }
}

raw_runner raw_runner_of(const fast_assign& a)
{
    const int x = a.operands[0].where, y = a.operands[1].where, dest = a.dest.where;
    switch (a.ops[2]) {
    case fast_op::add: return raw_runner_for<int(fast_op::add)>(x, y, dest, a.linked);
    case fast_op::subtract: return raw_runner_for<int(fast_op::subtract)>(x, y, dest, a.linked);
    default: return raw_runner_for<int(fast_op::multiply)>(x, y, dest, a.linked);
    }
}

}  // namespace

uint32_t fast_value_at(uint32_t chain)
{
    op_cache& c = *rs().ops;
    fast_assign a;
    if (!decode_value(chain, a)) return 0;
    c.assigns.push_back(a);
    return uint32_t(c.assigns.size());
}

bool run_fast_value(uint32_t form, double& v)
{
    const fast_assign& a = rs().ops->assigns[form - 1];
    return eval_doubles(a, bases_for(a.reach), v);
}

bool run_fast_assign(uint32_t form)
{
    const op_cache& c = *rs().ops;
    // form - 1 below the count (0 wraps round), in bytes: no division.
    const size_t at = size_t(form - 1) * sizeof(fast_assign);
    if (at >= size_t(reinterpret_cast<const char*>(std::to_address(c.assigns.end())) -
                     reinterpret_cast<const char*>(c.assigns.data())))
        return false;
    const fast_assign& a = *reinterpret_cast<const fast_assign*>(reinterpret_cast<const char*>(c.assigns.data()) + at);
    if (a.raw_run) return a.raw_run(a);
    return run_other_assign(a);
}

int run_register_passes(const fast_loop& loop, bool& went_round)
{
    const op_cache& c = *rs().ops;
    const fast_register_loop& g = c.register_loops[loop.registers - 1];
    // The places are checked as the fast forms check them, but a place out
    // of reach is left to them to report.
    const run_state& s = rs();
    if (g.reach.data > s.data_size || engine().join_field) return registers_not_started;
    fast_bases b{s.data, nullptr};
    if (g.reach.locals) {
        activation* a = s.current_activation;
        if (!a || g.reach.locals > a->locals.size()) return registers_not_started;
        b.locals = a->locals.data();
    }
    int64_t r[fast_register_loop::max_registers];
    std::copy(g.initial, g.initial + g.register_count, r);
    for (int i = 0; i < g.field_count; ++i)
        if (!whole_of(g.fields[i], b, r[i])) return registers_not_started;
    int stopped;
    // Threaded: each operation goes on to the next through the table, so
    // that each has its own indirect jump to predict.
    static const void* const next_of_code[] = {&&test,      &&move,         &&add, &&subtract, &&multiply,
                                               &&remainder, &&remainder_by, &&end};
    static_assert(fast_register_op::end == 7);
    const fast_register_op* op = g.code;
    int64_t t;
#define QUO_NEXT goto* next_of_code[(++op)->code]
#define QUO_RESULT                                                   \
    if (uint64_t(t) - uint64_t(op->lo) > op->span) goto stop;       \
    r[op->d] = t;                                                    \
    QUO_NEXT
    goto* next_of_code[op->code];
test: {
    const int64_t x = r[op->a], y = r[op->b];
    const uint16_t bit = x < y ? cmp_less : x == y ? cmp_equal : cmp_greater;
    if (op->compare & bit) QUO_NEXT;
    stopped = registers_ended;
    goto write_back;
}
move:
    t = r[op->a];
    QUO_RESULT;
add:
    t = r[op->a] + r[op->b];
    QUO_RESULT;
subtract:
    t = r[op->a] - r[op->b];
    QUO_RESULT;
multiply:
    if (__builtin_mul_overflow(r[op->a], r[op->b], &t)) goto stop;
    QUO_RESULT;
remainder: {
    const int64_t y = r[op->b];
    if (y == 0) goto stop;
    t = r[op->a] % (y < 0 ? -y : y);
    QUO_RESULT;
}
remainder_by: {
    const int64_t x = r[op->a];
    const uint64_t m = uint64_t(x < 0 ? -x : x);
    const uint64_t q = quotient_by(m, op->magic, op->shift);
    const int64_t rem = int64_t(m - q * op->divisor);
    t = x < 0 ? -rem : rem;
    QUO_RESULT;
}
end:  // the pass's end
    if (platform::signal_recorded()) {
        stopped = registers_signal;
        goto write_back;
    }
    went_round = true;
    op = g.code;
    goto* next_of_code[op->code];
#undef QUO_RESULT
#undef QUO_NEXT
stop:
    stopped = op->statement;
write_back:
    for (int i = 0; i < g.field_count; ++i)
        if (g.assigned[i]) write_be_integer(raw_of_whole(r[i], g.fields[i]), place_of(g.fields[i], b), g.fields[i].length);
    return stopped;
}

namespace {

[[gnu::noinline]] bool other_condition_holds(const fast_loop& loop)
{
    // Two whole numbers below 2^53 differ by at least 1 when they differ.
    const fast_bases b = bases_for(loop.reach);
    int64_t x, y;
    const int outcome = whole_of(loop.left, b, x) && whole_of(loop.right, b, y)
                            ? (x < y ? -1 : x > y)
                            : compare_numbers(value_of(loop.left, b), value_of(loop.right, b));
    const uint16_t bit = outcome < 0 ? cmp_less : outcome == 0 ? cmp_equal : cmp_greater;
    return (loop.compare & bit) != 0;
}

}  // namespace

bool fast_condition_holds(const fast_loop& loop)
{
    if (loop.raw) {
        const fast_bases b = bases_for(loop.reach);
        const int64_t x = raw_of(loop.left, loop.raw_literal[0], b), y = raw_of(loop.right, loop.raw_literal[1], b);
        if (all_within_raw(x, y, 0)) {
            const uint16_t bit = x < y ? cmp_less : x == y ? cmp_equal : cmp_greater;
            return (loop.compare & bit) != 0;
        }
    }
    return other_condition_holds(loop);
}

int run_counter_step(const fast_loop& loop)
{
    if (engine().join_field) return -1;
    const fast_operand& counter = loop.counter_field;
    uint8_t* p = place_of(counter, bases_for(loop.counter_reach));
    const int64_t x = int64_t(detail::read_be<8>(p)), r = x + loop.counter_step;
    if (!all_within_raw(x, loop.counter_step, r)) return -1;
    // Stored as a raw assignment stores it, then the raw comparison of
    // what the counter now holds.
    const int64_t v = store_raw(r, counter, p);
    empty_stack();
    const uint16_t bit = v < loop.counter_limit ? cmp_less : v == loop.counter_limit ? cmp_equal : cmp_greater;
    return (loop.counter_compare & bit) != 0;
}

}  // namespace quo

// Register regions, decoding: a loop with everything inside it read into
// one threaded code over registers (engine/fast_forms.h). The decoder
// checks every record it reads, gives each plain numeric field, literal
// and temporary a register and emits the stack's operations on them in
// the same order. The passes of fast_region_plan.cpp then decide what is
// loaded, deferred and proven whole, those of fast_region_calls.cpp what
// the decoded calls keep and set, and fast_region_run.cpp runs the code.
#include "engine/fast_regions.h"

#include "engine/op_cache.h"

#include <memory>

namespace quo::regions {

// The decoder reads only what it has checked without a report: a damaged
// record gets no region, and the executor reports it where it runs.
bool sound_op(uint32_t offset)
{
    const run_state& r = rs();
    if (offset == 0 || !code_fits(r.code_size, offset, op_record::min_size)) return false;
    const int len = op_length(r.code[offset + op_record::opcode], r.debug_table);
    return len <= 0 || code_fits(r.code_size, offset, uint32_t(len));
}

bool sound_field(uint32_t field)
{
    const run_state& r = rs();
    if (!code_fits(r.code_size, field, op_field::size)) return false;
    const uint8_t* f = r.code + field;
    return type_length(u16_at(f, op_field::type_word)) <= u16_at(f, op_field::element_size);
}

namespace {

// A chain whose ops are all sound as far as it goes (at most limit ops).
bool sound_chain(uint32_t chain, int limit = 100000)
{
    for (uint32_t off = chain; off != 0; off = u24_at(op_at(off), op_record::next))
        if (--limit < 0 || !sound_op(off)) return false;
    return true;
}

// skip_condition without its report: false where it would make one.
bool safe_skip(uint32_t offset, int truth, uint32_t& out)
{
    uint32_t cur = offset;
    for (int guard = 0; guard < 100000; ++guard) {
        if (!code_fits(rs().code_size, cur, 9)) return false;
        const uint8_t* op = rs().code + cur;
        const bool parent_or = (u16_at(op, op_args::logic::flags) & cmp_parent_or) != 0;
        const uint32_t parent = u24_at(op, op_args::logic::parent);
        if ((truth ? !parent_or : parent_or) || parent == 0) {
            out = cur;
            return true;
        }
        cur = parent;
    }
    return false;
}

}  // namespace

// Whether the join of an assigned field may write anything: a local field
// is never joined, and a record that holds the field at its own place, or
// whose object makes no joins, gets no copy (own_join_field). A damaged
// link is taken to write.
bool joins_elsewhere(uint32_t field)
{
    const uint8_t* f = checked_field(field);
    if (s16_at(f, op_field::origin) == op_field::origin_local) return false;
    const uint32_t value = u24_at(f, op_field::value);
    int guard = 0;
    for (uint32_t link = u24_at(f, op_field::first_link); link != 0; ++guard) {
        if (guard >= 65536 || !code_fits(rs().code_size, link, op_obj_field::size)) return true;
        const uint8_t* l = rs().code + link;
        const uint32_t object = u24_at(l, op_obj_field::object);
        if (!code_fits(rs().code_size, object, op_object::size)) return true;
        const uint8_t* o = rs().code + object;
        const bool no_joins = u16_at(o, op_object::flags) & op_object::flag_no_field_joins;
        if (!no_joins && u24_at(o, op_object::record) + u16_at(l, op_obj_field::offset) != value) return true;
        link = u24_at(l, op_obj_field::next_of_field);
    }
    return false;
}

// The plain ops that run on the registers and the fields' own bytes
// alone: arithmetic, stores and copies of plain fields, comparisons of
// numbers, jumps, signal polls, statement marks, a SWITCH on a number,
// BREAK and CONTINUE in a loop; none reads an element or a text, runs
// anything through the executor or calls a unit.
bool on_registers_alone(uint8_t code)
{
    switch (code) {
    case region_op::add:
    case region_op::subtract:
    case region_op::multiply:
    case region_op::divide:
    case region_op::remainder:
    case region_op::remainder_by:
    case region_op::negate:
    case region_op::move:
    case region_op::text_length:
    case region_op::store:
    case region_op::copy:
    case region_op::test_value:
    case region_op::compare:
    case region_op::truth:
    case region_op::jump:
    case region_op::poll:
    case region_op::mark:
    case region_op::switch_number:
    case region_op::leave: return true;
    default: return false;
    }
}

// A call of a built-in on the number registers alone (no text).
bool numbers_call(const region_op& op)
{
    return op.code == region_op::builtin_call &&
           (region_fn(op.shift) == region_fn::number || region_fn(op.shift) == region_fn::idx_number);
}

// Whether an op may run between a decoded call's entry and its end: one
// of the above, a call of a unit decoded once, or a text op over
// registers, literals and plain text fields (no element), none of them
// joined into other records. None of
// them reports anything or needs an activation; what they change outside
// the registers and the fields is the string work area's place, which a
// restart of the call puts back (region_inline::work_area).
bool runs_in_decoded_call(const fast_region& g, const region_op& op)
{
    // A store's flags say what follows it (a compare's are its cmp_ flags).
    const bool stores = op.code == region_op::store || op.code == region_op::copy || op.code == region_op::store_text;
    if (stores && (op.flags & region_op::after_join)) return false;
    if (on_registers_alone(op.code)) return true;
    switch (op.code) {
    case region_op::text_at: return g.texts[op.aux].kind != region_text::element;
    case region_op::compare_text:
    case region_op::switch_text:
    case region_op::builtin_call:
    case region_op::store_text:
    case region_op::call_unit:  // a unit decoded once (its code checked as it is decoded)
    case region_op::unit_return: return true;
    default: return false;
    }
}

// The label of a statement's place in a chain (its end when 0),
// made later when not yet made.
uint32_t region_decoder::target(uint32_t offset, uint32_t chain)
{
    if (offset == 0) return g.chains[chain].end;
    auto it = label_of.find(key(offset, chain));
    if (it != label_of.end()) return it->second;
    const uint32_t l = new_label();
    label_of[key(offset, chain)] = l;
    pending.push_back({offset, chain});
    return l;
}

// ---- registers ----

// The register of a plain numeric field, given one the first time.
bool region_decoder::field_register(const fast_operand& o, uint32_t field, uint16_t& reg)
{
    for (const region_field& f : g.fields)
        if (!f.o.text_length && f.o.where == o.where && f.o.place == o.place && f.o.type_word == o.type_word) {
            reg = f.reg;
            return true;
        }
    if (g.register_count >= fast_region::first_temporary) return false;
    region_field f;
    f.o = o;
    f.field = field;
    f.reg = g.register_count++;
    f.size = u16_at(checked_field(field), op_field::element_size);
    f.store_limit = store_limit_of(o);
    g.initial.push_back(0);
    g.fields.push_back(f);
    reg = f.reg;
    return true;
}

bool region_decoder::literal_register(double v, uint16_t& reg)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (auto it = literal_of.find(bits); it != literal_of.end()) {
        reg = it->second;
        return true;
    }
    if (g.register_count >= fast_region::first_temporary) return false;
    reg = g.register_count++;
    g.initial.push_back(v);
    literal_of[bits] = reg;
    return true;
}

// An OCCURS field read or written by subscript: numeric, without
// object prefix.
bool region_decoder::array_of(uint32_t field, uint32_t& index)
{
    const uint8_t* f = checked_field(field);
    const uint16_t tw = u16_at(f, op_field::type_word);
    if (!is_numeric_type(tw)) return false;
    region_array a;
    a.where = s16_at(f, op_field::origin) == op_field::origin_local ? fast_operand::local_field
                                                                     : fast_operand::data_field;
    a.type_word = tw;
    a.field = field;
    a.place = u24_at(f, op_field::value);
    a.element = u16_at(f, op_field::element_size);
    a.occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    a.linked = u24_at(f, op_field::first_link) != 0;
    fast_reach ignored;
    fast_field_operand(field, a.o, ignored);  // its stored form, for the stores
    a.store_limit = store_limit_of(a.o);
    uint32_t& r = a.where == fast_operand::local_field ? g.reach.locals : g.reach.data;
    r = std::max(r, a.place + a.element * a.occurs);
    for (uint32_t i = 0; i < g.arrays.size(); ++i)
        if (g.arrays[i].field == field) {
            index = i;
            return true;
        }
    g.arrays.push_back(a);
    index = uint32_t(g.arrays.size() - 1);
    return true;
}

// ---- expressions ----

// The ops of a value chain on a stack of registers, each operation's
// result in the temporary of its depth. False for any op the
// registers do not take (nothing of it then runs in registers).
bool region_decoder::expression(uint32_t chain, std::vector<uint16_t>& st, int blocks, uint32_t stop)
{
    if (!sound_chain(chain)) return false;
    for (uint32_t off = chain; off != 0 && off != stop && ok; off = next_op(off)) {
        const uint8_t* op = op_at(off);
        const uint8_t code = op[op_record::opcode];
        if (rs().allowed_ops && !rs().allowed_ops->test(code)) return false;
        if (code == op_push_field && !sound_field(u24_at(op, op_args::push_field::field))) return false;
        if ((code == op_push_literal || code == op_push_field_name || code == op_push_mode ||
             code == op_push_object_name || code == op_push_dated) &&
            !code_fits(rs().code_size, u24_at(op, op_args::push_literal::value),
                       std::max<uint32_t>(1, type_length(u16_at(op, op_args::push_literal::type_word)))))
            return false;
        if (code == op_block && !sound_chain(u24_at(op, op_args::block::chain))) return false;
        fast_operand o;
        fast_reach reach;
        uint32_t at = off;
        if ((stop == 0 || next_op(off) != stop) && fast_text_length_operand(at, o, reach)) {
            if (!unit_place(o.where, o.place, o.extent)) return false;
            region_field f;
            f.o = o;
            g.fields.push_back(f);
            uint16_t d;
            if (!temporary(st.size(), d)) return false;
            region_op& e = emit(region_op::text_length);
            e.d = d;
            e.aux = uint32_t(g.fields.size() - 1);
            if (in_storage(o.where)) merge(reach);
            st.push_back(d);
            off = at;
            continue;
        }
        if (text_operand(off, code, st)) continue;
        if (!going()) return false;
        switch (code) {
        case op_block:
            if (blocks == 4 || !expression(u24_at(op, op_args::block::chain), st, blocks + 1)) return false;
            continue;
        case op_push_field: {
            using A = op_args::push_field;
            if (u24_at(op, A::object)) return false;
            const uint32_t field = u24_at(op, A::field);
            if (const uint32_t subscript = u24_at(op, A::subscript)) {
                uint32_t array;
                if (site >= 0 || !array_of(field, array)) return false;
                const size_t depth = st.size();
                if (!expression(subscript, st, 0) || st.size() != depth + 1 || !number_entry(st.back()))
                    return false;
                uint16_t d;
                if (!temporary(depth, d)) return false;
                region_op& e = emit(region_op::element);
                e.d = d;
                e.b = st.back();
                e.aux = array;
                st.back() = d;
                continue;
            }
            uint16_t reg;
            if (!place_field(field, o) || !field_register(o, field, reg)) return false;
            st.push_back(reg);
            continue;
        }
        case op_push_literal:
        case op_push_field_name:
        case op_push_mode:
        case op_push_object_name:
        case op_push_dated: {
            uint16_t reg;
            if (!fast_push_operand(op, o, reach) || !literal_register(o.value, reg)) return false;
            st.push_back(reg);
            continue;
        }
        case op_negate: {
            if (st.empty() || !number_entry(st.back())) return false;
            uint16_t d;
            if (!temporary(st.size() - 1, d)) return false;
            region_op& e = emit(region_op::negate);
            e.d = d;
            e.a = st.back();
            st.back() = d;
            continue;
        }
        case op_add:
        case op_subtract:
        case op_multiply:
        case op_divide:
        case op_remainder: {
            if (st.size() < 2 || !number_entry(st.back()) || !number_entry(st[st.size() - 2])) return false;
            const uint16_t b = st.back();
            st.pop_back();
            uint16_t d;
            if (!temporary(st.size() - 1, d)) return false;
            uint8_t c = code == op_add        ? region_op::add
                        : code == op_subtract ? region_op::subtract
                        : code == op_multiply ? region_op::multiply
                        : code == op_divide   ? region_op::divide
                                              : region_op::remainder;
            // A remainder by a whole literal: its quotient by a multiplication.
            const bool literal = b < g.register_count && !is_field_register(b);
            const double divisor = literal ? std::fabs(g.initial[b]) : 0;
            if (c == region_op::remainder && divisor >= 1 && divisor < whole_limit &&
                divisor == std::trunc(divisor))
                c = region_op::remainder_by;
            region_op& e = emit(c);
            e.d = d;
            e.a = st.back();
            e.b = b;
            if (c == region_op::remainder_by) {
                const divisor_magic m = magic_of(uint64_t(divisor));
                e.divisor = m.divisor;
                e.shift = m.shift;
                e.magic = m.magic;
            }
            st.back() = d;
            continue;
        }
        case op_builtin:
            if (!builtin_call(op, st)) return false;
            continue;
        default: return false;
        }
    }
    return ok;
}

// A call of a built-in on the registers of its arguments (texts and
// numbers where the function takes them), its result in the register
// of the first one's depth. idx's values are in the registers of their
// depths: numbers moved into their temporaries first.
bool region_decoder::builtin_call(const uint8_t* op, std::vector<uint16_t>& st)
{
    const int n = op[op_args::builtin::arg_count];
    const uint16_t code = u16_at(op, op_args::builtin::function);
    if (st.size() < size_t(n) || n < 1) return false;
    const size_t base = st.size() - size_t(n);
    region_fn fn;
    if (!region_function(code, n, n > 1 && !number_entry(st[base + 1]), fn)) return false;
    for (int k = 0; k < n; ++k)
        if (st[base + size_t(k)] == truth_mark || number_entry(st[base + size_t(k)]) == region_argument_is_text(fn, k))
            return false;
    uint16_t d = uint16_t(base);
    if (region_result_is_text(fn) ? base >= size_t(fast_region::max_texts) : !temporary(base, d)) return false;
    uint16_t values = 0;
    if (fn == region_fn::idx_number) {
        if (!temporary(base + 1, values)) return false;
        for (int k = 1; k < n; ++k) {
            uint16_t t;
            if (!temporary(base + size_t(k), t)) return false;
            if (st[base + size_t(k)] == t) continue;
            region_op& m = emit(region_op::move);
            m.d = t;
            m.a = st[base + size_t(k)];
        }
    }
    const auto reg = [&](int k) { return uint16_t(k < n ? st[base + size_t(k)] & ~text_mark : 0); };
    region_op& e = emit(region_op::builtin_call);
    e.shift = uint8_t(fn);
    e.d = d;
    e.a = reg(0);
    e.b = fn == region_fn::idx_number ? values : fn == region_fn::idx_text ? uint16_t(base + 1) : reg(1);
    e.x = reg(2);
    e.y = uint32_t(n);
    if (fn == region_fn::number) e.aux = number_builtin_index(*number_builtin_of(code, n));
    st.resize(base);
    st.push_back(region_result_is_text(fn) ? uint16_t(text_mark | base) : d);
    return ok;
}

// A push of a text (a plain text field, an element of a text OCCURS
// field, a text literal) into the text register of its depth: true
// when taken; false with ok kept for any other op.
bool region_decoder::text_operand(uint32_t off, uint8_t code, std::vector<uint16_t>& st)
{
    const uint8_t* op = op_at(off);
    region_text t;
    uint16_t subscript = 0;
    if (code == op_push_literal) {
        const uint16_t tw = u16_at(op, op_args::push_literal::type_word);
        if (is_numeric_type(tw)) return false;
        t.kind = region_text::literal;
        t.length = tw;
        if (tw) t.bytes.assign(reinterpret_cast<const char*>(rs().code + u24_at(op, op_args::push_literal::value)), tw);
    } else if (code == op_push_field) {
        using A = op_args::push_field;
        if (u24_at(op, A::object)) return false;
        const uint32_t field = u24_at(op, A::field);
        const uint8_t* f = checked_field(field);
        const uint16_t tw = u16_at(f, op_field::type_word);
        if (is_numeric_type(tw)) return false;
        const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
        t.where = s16_at(f, op_field::origin) == op_field::origin_local ? fast_operand::local_field
                                                                         : fast_operand::data_field;
        t.length = tw;
        t.place = u24_at(f, op_field::value);
        const uint32_t extent = u16_at(f, op_field::element_size) * occurs;
        const uint32_t sub = u24_at(op, A::subscript);
        if (site >= 0 && sub) {  // an element in a called unit's statements
            impure = true;
            return false;
        }
        if (!unit_place(t.where, t.place, extent)) return false;
        if (in_storage(t.where)) {
            uint32_t& reach = t.where == fast_operand::local_field ? g.reach.locals : g.reach.data;
            reach = std::max(reach, t.place + extent);
        }
        if (sub) {
            if (!text_array_of(field, t.array)) return false;
            const size_t depth = st.size();
            if (!expression(sub, st, 0) || st.size() != depth + 1 || !number_entry(st.back())) return false;
            subscript = st.back();
            st.pop_back();
            t.kind = region_text::element;
        }
    } else {
        return false;
    }
    if (st.size() >= size_t(fast_region::max_texts) || g.texts.size() >= 0xFFFF) return false;
    g.texts.push_back(std::move(t));
    region_op& e = emit(region_op::text_at);
    e.d = uint16_t(st.size());
    e.b = subscript;
    e.aux = uint32_t(g.texts.size() - 1);
    st.push_back(uint16_t(text_mark | st.size()));
    return ok;
}

// An OCCURS text field read by subscript (its elements' place and size).
bool region_decoder::text_array_of(uint32_t field, uint32_t& index)
{
    for (uint32_t i = 0; i < g.arrays.size(); ++i)
        if (g.arrays[i].field == field) {
            index = i;
            return true;
        }
    const uint8_t* f = checked_field(field);
    region_array a;
    a.where = s16_at(f, op_field::origin) == op_field::origin_local ? fast_operand::local_field
                                                                     : fast_operand::data_field;
    a.type_word = u16_at(f, op_field::type_word);
    a.field = field;
    a.place = u24_at(f, op_field::value);
    a.element = u16_at(f, op_field::element_size);
    a.occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    a.linked = u24_at(f, op_field::first_link) != 0;
    g.arrays.push_back(a);
    index = uint32_t(g.arrays.size() - 1);
    return true;
}

// A value chain leaving exactly one value; the code made is taken back
// when it does not.
bool region_decoder::value(uint32_t chain, uint16_t& out)
{
    const size_t code = g.code.size();
    std::vector<uint16_t> st;
    if (!chain || !expression(chain, st, 0) || st.size() != 1 || !number_entry(st[0])) {
        if (ok) g.code.resize(code);
        return false;
    }
    out = st[0];
    return true;
}

// ---- statements ----

// SET of a numeric field without object prefix (and its element by a
// subscript) from a numeric value; a single push of a field of the
// same stored form is its byte copy, as in the executor. False: the
// executor runs it.
bool region_decoder::assignment(uint32_t offset)
{
    using A = op_args::assign;
    const uint8_t* op = op_at(offset);
    if (u24_at(op, A::object)) return false;
    const uint32_t field = u24_at(op, A::field), chain = u24_at(op, A::value), subscript = u24_at(op, A::subscript);
    if (!chain || !sound_field(field) || !sound_chain(chain) || (subscript && !sound_chain(subscript))) return false;
    const uint8_t* f = checked_field(field);
    const size_t code = g.code.size();
    const uint8_t* v = op_at(chain);
    if (v[op_record::opcode] == op_push_field && !u24_at(v, op_record::next)) {
        if (!sound_field(u24_at(v, op_args::push_field::field))) return false;
        const uint8_t* sf = checked_field(u24_at(v, op_args::push_field::field));
        if (u16_at(sf, op_field::type_word) == u16_at(f, op_field::type_word) &&
            sf[op_field::type_letter] == f[op_field::type_letter] &&
            u16_at(sf, op_field::element_size) == u16_at(f, op_field::element_size))
            return subscript || u24_at(v, op_args::push_field::subscript) ? copy_element(field, subscript, v)
                                                                          : copy(field, v);
    }
    if (subscript && !is_numeric_type(u16_at(f, op_field::type_word)))
        return site < 0 && text_element_assignment(field, subscript, chain);
    if (subscript) {
        uint32_t array;
        uint16_t sub, value_reg;
        if (site >= 0 || !array_of(field, array)) return false;
        // The subscript is worked out (and checked) before the value,
        // as field_address is called first.
        std::vector<uint16_t> st;
        if (!expression(subscript, st, 0) || st.size() != 1 || !number_entry(st[0])) {
            if (ok) g.code.resize(code);
            return false;
        }
        sub = st[0];
        // The element is found (and its subscript checked) before the
        // value is worked out, as field_address is called first.
        region_op& at = emit(region_op::element_at);
        at.b = sub;
        at.aux = array;
        std::vector<uint16_t> vs{sub};
        if (!expression(chain, vs, 0) || vs.size() != 2 || !number_entry(vs[1])) {
            if (ok) g.code.resize(code);
            return false;
        }
        value_reg = vs[1];
        const region_array& a = g.arrays[array];
        region_op& e = emit(region_op::store_element);
        e.a = value_reg;
        e.b = sub;
        e.aux = array;
        if (a.linked && joins_elsewhere(field)) e.flags |= region_op::after_join;
        return ok;
    }
    fast_operand o;
    if (!place_field(field, o)) return going() && !subscript && text_assignment(field, chain);
    uint16_t value_reg, dest;
    if (!value(chain, value_reg)) return false;
    if (!field_register(o, field, dest)) {
        g.code.resize(code);
        return false;
    }
    region_op& e = emit(region_op::store);
    e.a = value_reg;
    e.d = dest;
    e.aux = field_index(dest);
    if (u24_at(f, op_field::first_link) && joins_elsewhere(field)) e.flags |= region_op::after_join;
    return ok;
}

// SET of a plain text field from a text worked out in the registers,
// stored as pop_to_field stores it.
bool region_decoder::text_assignment(uint32_t field, uint32_t chain)
{
    if (!text_store_field(checked_field(field))) return false;
    const size_t code = g.code.size();
    uint16_t text;
    if (!text_value(chain, text)) return false;
    uint32_t dest;
    if (!plain_place(field, dest)) {
        if (ok) g.code.resize(code);
        return false;
    }
    store_text_into(field, dest, text);
    return ok;
}

// A value chain leaving exactly one text: its text register; the code
// made is taken back when it does not.
bool region_decoder::text_value(uint32_t chain, uint16_t& out)
{
    const size_t code = g.code.size();
    std::vector<uint16_t> st;
    if (!chain || !expression(chain, st, 0) || st.size() != 1 || st[0] == truth_mark || number_entry(st[0])) {
        if (ok) g.code.resize(code);
        return false;
    }
    out = uint16_t(st[0] & ~text_mark);
    return true;
}

// SET of an element of a text OCCURS field by subscript from a text
// worked out in the registers: the element found (and its subscript
// checked) first, as field_address is called before the value is
// worked out, then stored as pop_to_field stores it and joined at the
// element's subscript.
bool region_decoder::text_element_assignment(uint32_t field, uint32_t subscript, uint32_t chain)
{
    const uint8_t* f = checked_field(field);
    const uint16_t tw = u16_at(f, op_field::type_word);
    if (tw == 0 || tw > u16_at(f, op_field::element_size)) return false;
    const size_t code = g.code.size();
    const auto undo = [&] {
        if (ok) g.code.resize(code);
        return false;
    };
    uint32_t array;
    uint16_t sub;
    if (!copied_array(field, array) || !value(subscript, sub)) return undo();
    region_op& at = emit(region_op::element_at);
    at.b = sub;
    at.aux = array;
    std::vector<uint16_t> st;
    if (!expression(chain, st, 0) || st.size() != 1 || number_entry(st[0])) return undo();
    region_op& e = emit(region_op::store_text_element);
    e.a = uint16_t(st[0] & ~text_mark);
    e.aux = array;
    e.shift = f[op_field::type_letter] == 'S';
    if (u24_at(f, op_field::first_link) && joins_elsewhere(field)) e.flags |= region_op::after_join;
    return ok;
}

// A plain field of any kind as a copy's end: its register when
// numeric, else only its place (a text field).
bool region_decoder::plain_place(uint32_t field, uint32_t& index)
{
    const uint8_t* f = checked_field(field);
    fast_operand o;
    if (place_field(field, o)) {
        uint16_t reg;
        if (!field_register(o, field, reg)) return false;
        index = field_index(reg);
        return true;
    }
    if (!going()) return false;
    const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    region_field r;
    r.o.where = s16_at(f, op_field::origin) == op_field::origin_local ? fast_operand::local_field
                                                                       : fast_operand::data_field;
    r.o.text_length = true;  // not held: its bytes only
    r.o.type_word = u16_at(f, op_field::type_word);
    r.o.place = u24_at(f, op_field::value);
    r.o.extent = u16_at(f, op_field::element_size) * occurs;
    r.o.length = 0;
    r.field = field;
    r.size = u16_at(f, op_field::element_size);
    if (!unit_place(r.o.where, r.o.place, r.o.extent)) return false;
    if (in_storage(r.o.where)) {
        uint32_t& reach_of = r.o.where == fast_operand::local_field ? g.reach.locals : g.reach.data;
        reach_of = std::max(reach_of, r.o.place + r.o.extent);
    }
    g.fields.push_back(r);
    index = uint32_t(g.fields.size() - 1);
    return true;
}

bool region_decoder::copy(uint32_t field, const uint8_t* push)
{
    using P = op_args::push_field;
    if (u24_at(push, P::object) || u24_at(push, P::subscript)) return false;
    uint32_t dest, source;
    if (!plain_place(field, dest) || !plain_place(u24_at(push, P::field), source)) return false;
    region_op& e = emit(region_op::copy);
    e.aux = dest;
    e.b = uint16_t(source);
    if (source > 0xFFFF) return ok = false;
    if (u24_at(checked_field(field), op_field::first_link) && joins_elsewhere(field)) e.flags |= region_op::after_join;
    return ok;
}

// The same byte copy where either end is an element by subscript: the
// destination's subscript worked out and checked first, then the
// source's, as field_address is called for each in turn.
bool region_decoder::copy_element(uint32_t field, uint32_t subscript, const uint8_t* push)
{
    using P = op_args::push_field;
    const uint32_t source_field = u24_at(push, P::field), source_subscript = u24_at(push, P::subscript);
    if (u24_at(push, P::object) || (source_subscript && !sound_chain(source_subscript))) return false;
    const size_t code = g.code.size();
    const auto undo = [&] {
        if (ok) g.code.resize(code);
        return false;
    };
    uint32_t dest, source;
    uint16_t sub = 0;
    if (subscript) {
        if (!copied_array(field, dest) || !value(subscript, sub)) return undo();
        region_op& at = emit(region_op::element_at);
        at.b = sub;
        at.aux = dest;
    } else if (!plain_place(field, dest)) {
        return false;
    }
    if (source_subscript ? !copied_array(source_field, source) || !value(source_subscript, sub)
                         : !plain_place(source_field, source))
        return undo();
    if (source > 0xFFFF) return ok = false;
    region_op& e = emit(region_op::copy_element);
    e.aux = dest;
    e.b = uint16_t(source);
    e.a = source_subscript ? sub : 0;
    e.shift = uint8_t((subscript ? 1 : 0) | (source_subscript ? 2 : 0));
    if (u24_at(checked_field(field), op_field::first_link) && joins_elsewhere(field)) e.flags |= region_op::after_join;
    return ok;
}

// A condition: numeric comparisons with AND and OR as branches (each
// compare goes where skip_condition sends it), or a single numeric
// value; any other runs its chain through the executor.
// malformed: the message of a chain that does not leave one value (0
// IF, 1 WHILE, 2 UNTIL).
void region_decoder::condition(uint32_t chain, uint32_t when_true, uint32_t when_false, uint16_t malformed)
{
    const size_t code = g.code.size();
    const size_t labels = label_at.size();
    if (!numeric_condition(chain, when_true, when_false)) {
        if (!ok) return;
        if (site >= 0) impure = true;
        g.code.resize(code);
        label_at.resize(labels);  // labels made only inside the condition
        region_op& e = emit(region_op::condition);
        e.aux = chain;
        e.x = when_true;
        e.y = when_false;
        e.d = malformed;
    }
}

bool region_decoder::numeric_condition(uint32_t chain, uint32_t when_true, uint32_t when_false)
{
    ok_condition = true;
    if (!chain) return false;
    // The places inside the condition that a compare or AND / OR goes
    // on at, and the stack there (the truth of a compare alone).
    std::unordered_map<uint32_t, uint32_t> inner;
    const auto resolve = [&](uint32_t logic, int truth, uint32_t& label, bool& to_end) {
        uint32_t skipped = 0;
        if (!safe_skip(logic, truth, skipped) || !sound_op(skipped)) {
            ok_condition = false;
            to_end = true;
            return;
        }
        const uint32_t at = next_op(skipped);
        to_end = at == 0;
        if (to_end) return;
        auto it = inner.find(at);
        if (it != inner.end()) {
            label = it->second;
        } else {
            label = new_label();
            inner[at] = label;
        }
    };
    if (!sound_chain(chain)) return false;
    std::vector<uint16_t> st;
    const auto truth_only = [&] { return st.size() == 1 && st[0] == truth_mark; };
    for (uint32_t off = chain; off != 0 && ok;) {
        if (auto it = inner.find(off); it != inner.end()) {
            // Reached by a short-circuit: the truth of a compare is all
            // the stack holds, and in order too.
            if (!truth_only()) return false;
            place(it->second);
        }
        const uint8_t* op = op_at(off);
        const uint8_t code = op[op_record::opcode];
        if (code == op_compare) {
            const uint16_t flags = u16_at(op, op_args::compare::code);
            if (flags & cmp_value) return false;
            if (st.size() < 2 || st.back() == truth_mark || st[st.size() - 2] == truth_mark) return false;
            // Two numbers, or two texts (LIKE: only texts); a text
            // beside a number is left to the chain.
            const bool texts = !number_entry(st.back());
            if (texts == number_entry(st[st.size() - 2]) || ((flags & cmp_like) && !texts)) return false;
            // A compare of an IN list or a BETWEEN whose truth does not
            // decide its parent goes on at the next op with the left
            // operand kept for the next compare; the other truth
            // decides as any compare's does.
            const bool keeps = (flags & cmp_keep_left) != 0;
            const int goes_on = (flags & cmp_parent_or) ? 0 : 1;
            const uint32_t next_compare = keeps ? new_label() : 0;
            region_op& e = emit(texts ? region_op::compare_text : region_op::compare);
            e.a = uint16_t(st[st.size() - 2] & ~text_mark);
            e.b = uint16_t(st.back() & ~text_mark);
            e.flags = flags;
            for (int t = 1; t >= 0; --t) {
                if (keeps && t == goes_on) {
                    (t ? e.x : e.y) = next_compare;
                    continue;
                }
                uint32_t label = 0;
                bool to_end = false;
                resolve(off, t, label, to_end);
                (t ? e.x : e.y) = to_end ? (t ? when_true : when_false) : label;
                if (!ok || !ok_condition) return false;
            }
            if (keeps) {
                place(next_compare);
                st.pop_back();
            } else {
                st.assign(1, truth_mark);  // the truth at the bottom, nothing else
            }
            off = next_op(off);
            continue;
        }
        if (code == op_and || code == op_or) {
            if (!truth_only()) {
                // An OR of an IN list reached in order while the list's
                // left operand is kept: it goes on at the next op.
                uint32_t skipped = 0;
                if (st.empty() || st.back() == truth_mark || !safe_skip(off, code == op_and ? 1 : 0, skipped) ||
                    skipped != off)
                    return false;
                off = next_op(off);
                continue;
            }
            uint32_t label = 0;
            bool to_end = false;
            resolve(off, code == op_and ? 1 : 0, label, to_end);
            if (!ok_condition) return false;
            region_op& e = emit(to_end ? region_op::truth : region_op::jump);
            if (to_end) {
                e.x = when_true;
                e.y = when_false;
            } else {
                e.x = label;
            }
            off = next_op(off);
            continue;
        }
        // The pushes and arithmetic up to the next compare, AND or OR.
        uint32_t run_end = off;
        while (run_end && opcode_at(run_end) != op_compare && opcode_at(run_end) != op_and &&
               opcode_at(run_end) != op_or)
            run_end = next_op(run_end);
        const size_t before = g.code.size();
        if (!expression(off, st, 0, run_end)) {
            if (ok) g.code.resize(before);
            return false;
        }
        off = run_end;
    }
    if (!ok) return false;
    for (const auto& [at, label] : inner)
        if (label_at[label] == no_label) return false;  // a place outside the chain
    if (truth_only()) return true;  // every way out was a compare's or a logic op's
    if (st.size() != 1 || !number_entry(st[0])) return false;
    region_op& e = emit(region_op::test_value);
    e.a = st[0];
    e.x = when_true;
    e.y = when_false;
    return ok;
}

// The statements of a chain from offset on, in the chain record's
// context, until its end or a place already made.
void region_decoder::statements(uint32_t offset, uint32_t chain)
{
    struct site_of_chain {
        int& site;
        int saved;
        ~site_of_chain() { site = saved; }
    } keep{site, site};
    site = chain_site[chain];
    for (uint32_t off = offset; off != 0 && going();) {
        if (++guard > 100000) {
            fail();
            return;
        }
        const uint64_t k = key(off, chain);
        auto it = label_of.find(k);
        if (it != label_of.end()) {
            if (label_at[it->second] != no_label) {
                emit(region_op::jump).x = it->second;
                return;
            }
        } else {
            label_of[k] = new_label();
        }
        place(label_of[k]);
        if (!sound_op(off)) {
            fail();
            return;
        }
        const uint8_t* op = op_at(off);
        const uint8_t code = op[op_record::opcode];
        if (rs().allowed_ops && !rs().allowed_ops->test(code)) {
            ok = false;
            return;
        }
        const uint32_t next = next_op(off);
        switch (code) {
        case op_nop:
        case op_placeholder:
        case 89:
        case 90:
        case 91:
        case 92: break;
        case op_statement: emit(region_op::mark).aux = off; break;
        case op_assign:
            if (!assignment(off)) generic(off, next, chain);
            break;
        case op_if: {
            const uint32_t skip = u24_at(op, op_args::if_op::skip_to);
            if (!sound_op(skip)) {
                fail();
                return;
            }
            const uint32_t when_false = target(next_op(skip), chain);
            const uint32_t when_true = next ? target(next, chain) : g.chains[chain].end;
            condition(u24_at(op, op_args::if_op::condition), when_true, when_false, 0);
            break;
        }
        case op_jump: {
            const uint32_t to = u24_at(op, op_args::jump::target);
            if (!sound_op(to)) {
                fail();
                return;
            }
            emit(region_op::jump).x = target(next_op(to), chain);
            return;
        }
        case op_while:
        case op_repeat: {
            const uint32_t exit = target(next, chain);
            if (++nesting > 16) {
                fail();
                return;
            }
            if (code == op_while)
                loop_while(off, exit);
            else
                loop_repeat(off, exit);
            --nesting;
            return;
        }
        case op_break:
        case op_continue: {
            if (site >= 0 && chain == top_chain_of(site)) {  // no loop's: the body's end
                impure = true;
                return;
            }
            const region_chain& c = g.chains[chain];
            region_op& e = emit(c.body ? region_op::leave : region_op::jump);
            e.x = !c.body ? c.end : code == op_break ? c.leave : c.next_pass;
            return;
        }
        case op_do:
        case op_do_args: {
            if (site >= 0) {
                // In a decoded call's statements: a call of a unit
                // decoded once into the region, or none.
                if (!unit_call(off, code == op_do_args)) {
                    impure = true;
                    return;
                }
                break;
            }
            const bool inlined = inline_call(off, code == op_do_args, next, chain);
            if (!ok) return;
            region_op& e = emit(region_op::do_unit);
            if (inlined) e.flags = region_op::inline_fallback;
            e.aux = off;
            e.d = code == op_do_args;
            e.x = target(next, chain);
            e.y = g.chains[chain].end;
            e.chain = chain;
            break;
        }
        case op_switch: {
            if (register_switch(off, chain)) return;
            if (!ok) return;
            if (site >= 0) {
                impure = true;
                return;
            }
            region_op& e = emit(region_op::switch_on);
            e.aux = off;
            e.chain = chain;
            // Every case's place and the place without a match get
            // their labels (found by offset as the SWITCH runs).
            using S = op_args::switch_op;
            int n = 0;
            for (uint32_t c = u24_at(op, S::first_case); c != 0 && n < 65536; ++n) {
                if (!sound_op(c)) {
                    ok = false;
                    return;
                }
                target(next_op(c), chain);
                c = u24_at(op_at(c), op_args::case_op::next_case);
            }
            const uint32_t no_match = u24_at(op, S::no_match);
            if (no_match && !sound_op(no_match)) {
                ok = false;
                return;
            }
            target(next_op(no_match), chain);
            return;
        }
        case op_case:
        case op_accept:
        case op_check_box:
        case op_radio_button:
        case op_continue_entry: fail(); return;
        default: generic(off, next, chain); break;
        }
        if (!going()) return;
        if (next == 0) {
            emit(region_op::jump).x = g.chains[chain].end;
            return;
        }
        off = next;
    }
}

// A SWITCH whose value is a number or a text worked out in registers:
// the case values of its kind read once (a text never matches a
// number, nor a number a text), compared in order as switch_case
// compares them. False, nothing made, for any other.
bool region_decoder::register_switch(uint32_t off, uint32_t chain)
{
    using S = op_args::switch_op;
    const uint8_t* op = op_at(off);
    const size_t code = g.code.size();
    const auto undo = [&] {
        if (ok) g.code.resize(code);
        return false;
    };
    std::vector<uint16_t> st;
    if (!u24_at(op, S::expression) || !expression(u24_at(op, S::expression), st, 0) || st.size() != 1)
        return undo();
    const bool on_text = !number_entry(st[0]);
    region_switch sw;
    sw.collated = on_text && (u16_at(op, S::flags) & cmp_collate) != 0;
    int seen = 0;  // switch_case's guard, over cases and values together
    for (uint32_t c = u24_at(op, S::first_case); c != 0; ++seen) {
        if (seen >= 65536 || !sound_op(c)) return undo();
        const uint8_t* case_op = op_at(c);
        const uint32_t statements_at = target(next_op(c), chain);
        for (uint32_t v = u24_at(case_op, op_args::case_op::values); v != 0; ++seen) {
            if (seen >= 65536 || !code_fits(rs().code_size, v, 8)) return undo();
            const uint8_t* cv = rs().code + v;
            const uint16_t tw = u16_at(cv, case_value::type_word);
            const uint32_t stored = u24_at(cv, case_value::value);
            if (!code_fits(rs().code_size, stored, std::max<uint32_t>(1, type_length(tw)))) return undo();
            if (is_numeric_type(tw) && !on_text) {
                double d;
                load_value_number(rs().code + stored, tw, &d);
                sw.cases.push_back({d, statements_at});
            } else if (!is_numeric_type(tw) && on_text) {
                sw.cases.push_back({std::nan(""), statements_at});
                sw.texts.emplace_back(reinterpret_cast<const char*>(rs().code + stored), type_length(tw));
            }
            v = u24_at(cv, case_value::next);
        }
        c = u24_at(case_op, op_args::case_op::next_case);
    }
    const uint32_t no_match = u24_at(op, S::no_match);
    if (no_match && !sound_op(no_match)) return undo();
    sw.no_match = target(next_op(no_match), chain);
    g.switches.push_back(std::move(sw));
    region_op& e = emit(on_text ? region_op::switch_text : region_op::switch_number);
    e.a = on_text ? uint16_t(st[0] & ~text_mark) : st[0];
    e.aux = uint32_t(g.switches.size() - 1);
    return ok;
}

// WHILE and FOR: the signal poll and test, the body, the step.
void region_decoder::loop_while(uint32_t off, uint32_t exit)
{
    if (!sound_op(off)) {
        fail();
        return;
    }
    using W = op_args::while_op;
    const uint8_t* op = op_at(off);
    const uint32_t cond = u24_at(op, W::condition), body = u24_at(op, W::body), step = u24_at(op, W::step);
    const uint32_t test = new_label(), body_label = new_label(), step_label = new_label();
    place(test);
    emit(region_op::poll);
    condition(cond, body_label, exit, 1);
    place(body_label);
    const uint32_t body_chain = new_chain(true, step_label, exit, step_label);
    chain_or_jump(body, body_chain, step_label);
    place(step_label);
    chain_or_jump(step, new_chain(false, test, test, test), test);
}

// REPEAT: the statements before UNTIL, the test, the statements after
// it; a CONTINUE before UNTIL goes on to the test.
void region_decoder::loop_repeat(uint32_t off, uint32_t exit)
{
    if (!sound_op(off)) {
        fail();
        return;
    }
    using R = op_args::repeat_op;
    const uint8_t* op = op_at(off);
    const uint32_t cond = u24_at(op, R::condition), before = u24_at(op, R::before), after = u24_at(op, R::after);
    const uint32_t head = new_label(), test = new_label(), after_label = new_label();
    place(head);
    emit(region_op::poll);
    const uint32_t before_chain = new_chain(true, test, exit, test);
    chain_or_jump(before, before_chain, test);
    place(test);
    condition(cond, exit, after_label, 2);
    place(after_label);
    const uint32_t after_chain = new_chain(true, head, exit, head);
    chain_or_jump(after, after_chain, head);
}

namespace {

// Patches every target from label to code index; false when one was never
// placed.
bool resolve_labels(region_decoder& d)
{
    const auto fix = [&](uint32_t& t) {
        if (t >= d.label_at.size() || d.label_at[t] == no_label) return false;
        t = d.label_at[t];
        return true;
    };
    for (region_chain& c : d.g.chains)
        if (!fix(c.end) || !fix(c.leave) || !fix(c.next_pass)) return false;
    for (region_op& op : d.g.code) {
        switch (op.code) {
        case region_op::compare:
        case region_op::compare_text:
        case region_op::truth:
        case region_op::test_value:
        case region_op::condition:
        case region_op::do_unit:
            if (!fix(op.x) || !fix(op.y)) return false;
            break;
        case region_op::jump:
        case region_op::leave:
        case region_op::generic:
        case region_op::inline_enter:
        case region_op::inline_leave:
            if (!fix(op.x)) return false;
            break;
        default: break;
        }
    }
    for (region_switch& sw : d.g.switches) {
        for (auto& c : sw.cases)
            if (!fix(c.second)) return false;
        if (!fix(sw.no_match)) return false;
    }
    for (region_call& c : d.g.calls)
        if (!fix(c.back)) return false;
    for (region_unit& u : d.g.units)
        if (!fix(u.entry)) return false;
    for (const auto& [k, label] : d.label_of)  // the region's own statements only
        if (k >> 32 == 0 && d.label_at[label] != no_label) d.g.labels.push_back({uint32_t(k), d.label_at[label]});
    std::sort(d.g.labels.begin(), d.g.labels.end());
    return true;
}

// The region of a WHILE or REPEAT at offset.
bool decode_region(uint32_t offset, fast_region& g)
{
    if (rs().allowed_ops) return false;
    region_decoder d(g);
    const uint32_t done = d.new_label();
    const uint32_t outer = d.new_chain(true, done, done, done);
    (void)outer;
    if (opcode_at(offset) == op_while)
        d.loop_while(offset, done);
    else
        d.loop_repeat(offset, done);
    d.drain();
    d.place(done);
    d.emit(region_op::end);
    if (!d.ok || !resolve_labels(d)) return false;
    tighten(g);
    mark_reloads(d);
    plan_units(g);
    choose_deferred(d);
    plan_returns(g);
    plan_inlined(g);
    plan_calls(d);
    plan_statements(d);
    plan_entry(d);
    // A region whose statements run mostly through the executor, each
    // followed by a reload of the registers, is slower than the chains it
    // would replace: it gets none.
    size_t in_registers = 0, through_executor = 0;
    for (const region_op& op : g.code) switch (op.code) {
        case region_op::store:
        case region_op::store_element:
        case region_op::store_text:
        case region_op::store_text_element:
        case region_op::copy:
        case region_op::copy_element:
        case region_op::compare:
        case region_op::compare_text:
        case region_op::test_value:
        case region_op::switch_number:
        case region_op::switch_text: ++in_registers; break;
        case region_op::generic:
        case region_op::condition:
        case region_op::switch_on: ++through_executor; break;
        default: break;
        }
    if (through_executor > in_registers) return false;
    type_whole_numbers(g);
    whole_inlined(g);
    specialise(g.code);
    specialise(g.whole_code);
    g.scratch.assign(g.scratch_size, 0);
    return true;
}

}  // namespace

}  // namespace quo::regions

namespace quo {

using namespace regions;

uint32_t fast_region_at(uint32_t offset)
{
    op_cache& c = *rs().ops;
    fast_region g;
    if (!decode_region(offset, g)) return 0;
    c.regions.push_back(std::make_shared<const fast_region>(std::move(g)));
    return uint32_t(c.regions.size());
}

}  // namespace quo

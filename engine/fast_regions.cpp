// Register regions: a loop with everything inside it decoded into one
// threaded code over registers (engine/fast_forms.h).
#include "base/fatal.h"
#include "base/helpers.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/str_work.h"
#include "engine/builtins/text_builtins.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/fast_forms.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/op_cache.h"
#include "engine/region_builtins.h"
#include "engine/terminate.h"
#include "platform/signals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace quo {

namespace {

constexpr uint32_t no_label = 0xFFFFFFFF;
constexpr uint16_t truth_mark = 0xFFFF;  // a condition's stack: a compare's truth
constexpr uint16_t text_mark = 0x8000;   // a stack entry: text register (entry & ~text_mark)

// A stack entry that is a number's register (not a truth nor a text).
inline bool number_entry(uint16_t entry) { return !(entry & text_mark); }
constexpr double whole_limit = 9007199254740992.0;  // 2^53

inline uint32_t next_op(uint32_t offset) { return offset ? u24_at(op_at(offset), op_record::next) : 0; }

// The magnitude up to which a whole number stores into an integer field as
// it is: within what scales exactly (scaled_limit) and, scaled, within the
// field's bits; -1 for any other field.
double store_limit_of(const fast_operand& o)
{
    if (!o.integer || !o.scale) return -1;
    const int bits = 8 * o.length - ((o.type_word & tw_signed) ? 1 : 0);
    double limit = double(o.scaled_limit);
    if (bits < 63) limit = std::min(limit, double(((uint64_t(1) << bits) - 1) / uint64_t(o.scale)));
    return limit;
}

// A place in the data area or the activation's storage (whose reach a
// region checks as it starts), not in the region's own areas.
inline bool in_storage(uint8_t where) { return where == fast_operand::data_field || where == fast_operand::local_field; }

// The bytes a field's register stands for.
inline uint32_t extent_of(const fast_operand& o) { return std::max<uint32_t>(o.extent, o.length); }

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

// ---- decoding ----------------------------------------------------------------
//
// Targets are label numbers while the code is made, code indexes once
// every label is placed. A statement's offset has one label; a chain's end
// is the label its chain record names.

struct region_decoder {
    explicit region_decoder(fast_region& region) : g(region) {}
    fast_region& g;
    std::vector<uint32_t> label_at;                  // label -> code index
    // (offset, the call decoded into the region it belongs to + 1) -> label:
    // a unit decoded at two calls has its statements twice.
    std::unordered_map<uint64_t, uint32_t> label_of;
    std::vector<std::pair<uint32_t, uint32_t>> pending;  // (offset, chain) referred to, not yet made
    std::unordered_map<uint64_t, uint16_t> literal_of;  // a literal's bits -> its register
    bool ok = true;
    int nesting = 0;
    // The call being decoded into the region (its index in g.inlined), -1
    // while the region's own statements are: its unit's fields are those
    // of the scratch area, and any statement that needs its activation
    // makes it impure (the call is then left to its do_unit).
    int site = -1;
    bool impure = false;
    // site from body_mark on: the statements of a unit decoded once for
    // the calls of it from decoded calls (g.units[site - body_mark]), its
    // fields in the frame of its call.
    static constexpr int body_mark = 1 << 16;
    static constexpr uint32_t max_units = 64, max_calls = 1024, max_frame = 4096;
    std::vector<int> chain_site;  // the call each chain belongs to (-1: none)

    uint64_t key(uint32_t offset, uint32_t chain) const
    {
        return uint64_t(uint32_t(chain_site[chain] + 1)) << 32 | offset;
    }
    // A decoding failure: in a called unit's statements the call only is
    // left to its do_unit; else the region gets none.
    void fail()
    {
        if (site >= 0)
            impure = true;
        else
            ok = false;
    }
    bool going() const { return ok && !impure; }

    uint32_t new_label()
    {
        label_at.push_back(no_label);
        return uint32_t(label_at.size() - 1);
    }
    void place(uint32_t label) { label_at[label] = uint32_t(g.code.size()); }

    // The label of a statement's place in a chain (its end when 0),
    // made later when not yet made.
    uint32_t target(uint32_t offset, uint32_t chain)
    {
        if (offset == 0) return g.chains[chain].end;
        auto it = label_of.find(key(offset, chain));
        if (it != label_of.end()) return it->second;
        const uint32_t l = new_label();
        label_of[key(offset, chain)] = l;
        pending.push_back({offset, chain});
        return l;
    }

    region_op& emit(uint8_t code)
    {
        if (g.code.size() >= size_t(fast_region::max_code)) ok = false;
        if (!ok) g.code.clear();  // a failed decode keeps nothing
        g.code.push_back(region_op{});
        region_op& op = g.code.back();
        op.code = code;
        return op;
    }

    uint32_t new_chain(bool body, uint32_t end, uint32_t leave, uint32_t next_pass)
    {
        g.chains.push_back({body, end, leave, next_pass});
        chain_site.push_back(site);
        return uint32_t(g.chains.size() - 1);
    }

    // ---- registers ----

    // The register of a plain numeric field, given one the first time.
    bool field_register(const fast_operand& o, uint32_t field, uint16_t& reg)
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

    bool literal_register(double v, uint16_t& reg)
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

    static bool temporary(size_t depth, uint16_t& reg)
    {
        if (depth >= size_t(fast_region::max_registers - fast_region::first_temporary)) return false;
        reg = uint16_t(fast_region::first_temporary + depth);
        return true;
    }

    // Whether bytes of a place overlap a field held in a register other
    // than the one at exactly that place: a store there must load them all
    // again.
    bool overlaps_held(uint8_t where, uint32_t place, uint32_t extent, const fast_operand* self)
    {
        for (const region_field& f : g.fields) {
            if (f.o.text_length || f.o.where != where) continue;
            if (self && f.o.place == self->place && f.o.type_word == self->type_word) continue;
            if (f.o.place < place + extent && place < f.o.place + f.o.length) return true;
        }
        return false;
    }

    // An OCCURS field read or written by subscript: numeric, without
    // object prefix.
    bool array_of(uint32_t field, uint32_t& index)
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
    bool expression(uint32_t chain, std::vector<uint16_t>& st, int blocks, uint32_t stop = 0)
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
    bool builtin_call(const uint8_t* op, std::vector<uint16_t>& st)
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
    bool text_operand(uint32_t off, uint8_t code, std::vector<uint16_t>& st)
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
    bool text_array_of(uint32_t field, uint32_t& index)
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

    bool is_field_register(uint16_t reg) const
    {
        for (const region_field& f : g.fields)
            if (!f.o.text_length && f.reg == reg) return true;
        return false;
    }

    void merge(const fast_reach& r)
    {
        g.reach.data = std::max(g.reach.data, r.data);
        g.reach.locals = std::max(g.reach.locals, r.locals);
    }

    // A plain numeric field's operand at its place: in a called unit's
    // statements a field of its storage is in the scratch area (one past
    // it makes the call impure). False for a field that is not one.
    bool place_field(uint32_t field, fast_operand& o)
    {
        fast_reach reach;
        if (!fast_field_operand(field, o, reach)) return false;
        if (!unit_place(o.where, o.place, o.extent)) return false;
        if (in_storage(o.where)) merge(reach);
        return true;
    }

    // A place of the activation's storage, in a called unit's statements,
    // moved to the unit's storage (extent bytes from place): a decoded
    // call's in the scratch area, a unit decoded once in the frame of its
    // call; false, the call impure, for one past it. Any other place stays
    // as it is.
    template <typename Where>
    bool unit_place(Where& where, uint32_t& place, uint32_t extent)
    {
        if (site < 0 || where != fast_operand::local_field) return true;
        const bool body = site >= body_mark;
        const uint32_t size = body ? g.units[size_t(site - body_mark)].size : g.inlined[size_t(site)].size;
        if (place > size || extent > size - place) {
            impure = true;
            return false;
        }
        where = body ? fast_operand::frame : fast_operand::scratch;
        place += body ? g.units[size_t(site - body_mark)].place : g.inlined[size_t(site)].scratch;
        return true;
    }

    // A value chain leaving exactly one value; the code made is taken back
    // when it does not.
    bool value(uint32_t chain, uint16_t& out)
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
    bool assignment(uint32_t offset)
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
    bool text_assignment(uint32_t field, uint32_t chain)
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
    bool text_value(uint32_t chain, uint16_t& out)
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

    // A text field a SET stores texts into: a text of at most its element.
    static bool text_store_field(const uint8_t* f)
    {
        const uint16_t tw = u16_at(f, op_field::type_word);
        return !is_numeric_type(tw) && tw != 0 && tw <= u16_at(f, op_field::element_size);
    }

    // The store of text register text into field (index dest among the
    // fields), as pop_to_field stores it, joined into the other records
    // that hold the field.
    void store_text_into(uint32_t field, uint32_t dest, uint16_t text)
    {
        const uint8_t* f = checked_field(field);
        region_op& e = emit(region_op::store_text);
        e.a = text;
        e.aux = dest;
        e.shift = f[op_field::type_letter] == 'S';
        if (u24_at(f, op_field::first_link)) e.flags |= region_op::after_join;
    }

    // SET of an element of a text OCCURS field by subscript from a text
    // worked out in the registers: the element found (and its subscript
    // checked) first, as field_address is called before the value is
    // worked out, then stored as pop_to_field stores it and joined at the
    // element's subscript.
    bool text_element_assignment(uint32_t field, uint32_t subscript, uint32_t chain)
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

    uint32_t field_index(uint16_t reg) const
    {
        for (uint32_t i = 0; i < g.fields.size(); ++i)
            if (!g.fields[i].o.text_length && g.fields[i].reg == reg) return i;
        return 0;
    }

    // A plain field of any kind as a copy's end: its register when
    // numeric, else only its place (a text field).
    bool plain_place(uint32_t field, uint32_t& index)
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

    bool copy(uint32_t field, const uint8_t* push)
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
    bool copy_element(uint32_t field, uint32_t subscript, const uint8_t* push)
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

    // An OCCURS field of any kind as an end of a copy by subscript.
    bool copied_array(uint32_t field, uint32_t& index)
    {
        if (is_numeric_type(u16_at(checked_field(field), op_field::type_word))) return array_of(field, index);
        if (!text_array_of(field, index)) return false;
        const region_array& a = g.arrays[index];
        uint32_t& reach = a.where == fast_operand::local_field ? g.reach.locals : g.reach.data;
        reach = std::max(reach, a.place + a.element * a.occurs);
        return true;
    }

    // A condition: numeric comparisons with AND and OR as branches (each
    // compare goes where skip_condition sends it), or a single numeric
    // value; any other runs its chain through the executor.
    // malformed: the message of a chain that does not leave one value (0
    // IF, 1 WHILE, 2 UNTIL).
    void condition(uint32_t chain, uint32_t when_true, uint32_t when_false, uint16_t malformed)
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

    bool ok_condition = true;
    bool numeric_condition(uint32_t chain, uint32_t when_true, uint32_t when_false)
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
    void statements(uint32_t offset, uint32_t chain)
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
    int guard = 0;

    // A SWITCH whose value is a number or a text worked out in registers:
    // the case values of its kind read once (a text never matches a
    // number, nor a number a text), compared in order as switch_case
    // compares them. False, nothing made, for any other.
    bool register_switch(uint32_t off, uint32_t chain)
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

    void generic(uint32_t off, uint32_t next, uint32_t chain)
    {
        if (site >= 0) impure = true;
        region_op& e = emit(region_op::generic);
        e.aux = off;
        e.x = next ? target(next, chain) : g.chains[chain].end;
        e.chain = chain;
    }

    // ---- calls decoded into the region ----
    //
    // A DO of a unit whose statements name only fields of its own storage
    // and run on the registers alone (no DO, no statement, condition or
    // SWITCH through the executor, no text, element or record statement):
    // its code goes before the DO's do_unit, which stays as the way to
    // the ordinary call. inline_enter (the call may start: the unit's
    // storage in the scratch area set to its initial values), the
    // arguments stored into the parameters as the call stores them, the
    // unit's statements over that storage, inline_leave (the call's
    // effects), the returned values stored into their targets by the
    // region's own stores, and on after the DO. True when made; else
    // nothing of it is kept.
    static constexpr size_t max_inline_storage = 4096, max_scratch = 16384;

    // A parameter or returning field a unit decoded once passes: a number,
    // not an OCCURS field.
    static bool single_number(const call_field& f) { return is_numeric_type(f.type_word) && f.occurs == 1; }

    // A parameter or returning field a decoded call passes: a number, or a
    // text its stores take (text_store_field), not an OCCURS field.
    static bool passed_field(const call_field& f)
    {
        return f.occurs == 1 &&
               (is_numeric_type(f.type_word) || (f.type_word != 0 && f.type_word <= f.elem));
    }

    bool inline_call(uint32_t off, bool args, uint32_t next, uint32_t chain)
    {
        uint16_t flags = 0;
        const call_site* s = inline_call_site(off, args, max_inline_storage, flags);
        if (!s || g.inlined.size() >= 256) return false;
        const unit_plan& up = *s->plan;
        const uint32_t scratch = (g.scratch_size + 7) & ~7u;
        if (scratch + up.initial_locals.size() > max_scratch) return false;
        for (size_t k = 0; k < s->args.size(); ++k)
            if (!passed_field(up.params[k])) return false;
        for (size_t k = 0; k < s->returning.size(); ++k)
            if (!passed_field(up.returns[k]) || s->returning[k].subscript) return false;
        // What is taken back when the unit turns out not to be pure.
        const size_t code = g.code.size(), fields = g.fields.size(), initial = g.initial.size(),
                     chains = g.chains.size(), labels = label_at.size(), waiting = pending.size(),
                     switches = g.switches.size(), arrays = g.arrays.size(), texts = g.texts.size();
        const uint16_t registers = g.register_count;
        const fast_reach reach = g.reach;
        const int nested = nesting;
        const size_t units = g.units.size(), calls = g.calls.size();
        const uint32_t scratch_size = g.scratch_size, frame_size = g.frame_size;
        region_inline in;
        in.site = s;
        in.flags = flags;
        in.scratch = scratch;
        in.size = uint32_t(up.initial_locals.size());
        g.inlined.push_back(in);
        // Its storage first: the calls it makes take places after it.
        g.scratch_size = scratch + in.size;
        const int index = int(g.inlined.size() - 1);
        const bool made = inline_code(*s, index, next, chain);
        site = -1;
        if (made && going() && g.scratch_size <= max_scratch) return true;
        if (!ok && g.code.size() < code) return false;  // the code is gone: the region fails
        ok = true;
        impure = false;
        nesting = nested;
        g.code.resize(code);
        g.fields.resize(fields);
        g.initial.resize(initial);
        g.register_count = registers;
        g.chains.resize(chains);
        chain_site.resize(chains);
        label_at.resize(labels);
        pending.resize(waiting);
        g.switches.resize(switches);
        g.arrays.resize(arrays);
        g.texts.resize(texts);
        g.reach = reach;
        g.inlined.pop_back();
        g.units.resize(units);
        g.calls.resize(calls);
        g.scratch_size = scratch_size;
        g.frame_size = frame_size;
        std::erase_if(literal_of, [&](const auto& e) { return e.second >= registers; });
        std::erase_if(label_of, [&](const auto& e) { return e.second >= labels; });
        return false;
    }

    // The register of a field of the call's unit (in the scratch area,
    // or for a unit decoded once, body_mark on, in its frame).
    bool unit_field(int index, uint32_t field, uint16_t& reg)
    {
        const int was = site;
        site = index;
        fast_operand o;
        const bool placed = place_field(field, o) && field_register(o, field, reg);
        site = was;
        return placed;
    }

    // The chain of a called unit's body (a BREAK there is no loop's).
    uint32_t top_chain_of(int at) const
    {
        return at >= body_mark ? g.units[size_t(at - body_mark)].top_chain : g.inlined[size_t(at)].top_chain;
    }

    // The call site of the unit whose statements are being decoded.
    const call_site& site_of_context(int at) const
    {
        return at >= body_mark ? *g.units[size_t(at - body_mark)].site : *g.inlined[size_t(at)].site;
    }

    // A field of the scratch area of a field's stored form, with a register
    // of its own: where a value passes between two frames.
    bool scratch_field(const fast_operand& like, uint32_t field, uint32_t& index)
    {
        fast_operand o = like;
        o.where = fast_operand::scratch;
        o.place = (g.scratch_size + 7) & ~7u;
        g.scratch_size = o.place + std::max<uint32_t>(8, extent_of(o));
        uint16_t reg;
        if (!field_register(o, field, reg)) return false;
        index = field_index(reg);
        return true;
    }

    // A DO in a decoded call's statements of a unit whose statements a
    // decoded call takes, DOs of such units included: a call_unit of the
    // unit decoded once into the region (here, the first time). The
    // arguments are worked out in the caller's frame (a field passed byte
    // for byte from the caller's frame through the scratch area), the
    // frame taken, the arguments stored into the parameters, a jump to
    // the unit's code; at the call's back the returned values stored from
    // where its unit_return kept them. Only calls whose screens' hooks
    // change nothing of what the decoded call's own make (engine/calls.cpp):
    // no flags but LOCAL, a unit of its caller's window flags, a caller
    // that does not stop the exit-all state.
    bool unit_call(uint32_t off, bool args)
    {
        uint16_t flags = 0;
        const call_site* s = inline_call_site(off, args, max_inline_storage, flags);
        // A leaf's site: the calls of a unit decoded once count as a leaf's.
        if (!s || !s->leaf_args || (flags & ~do_local) || g.calls.size() >= max_calls) return false;
        const call_site& from = site_of_context(site);
        if ((u16_at(code_at(from.unit, proc_header::size), proc_header::unit_flags) & proc_header::unit_stop_exit_all) ||
            s->plan->window_flags != from.plan->window_flags)
            return false;
        const unit_plan& up = *s->plan;
        for (size_t k = 0; k < s->args.size(); ++k)
            if (!single_number(up.params[k])) return false;
        for (size_t k = 0; k < s->returning.size(); ++k)
            if (!single_number(up.returns[k]) || s->returning[k].subscript) return false;
        const int caller = site;
        // The unit: decoded before, or a new one whose code goes below.
        uint32_t unit = 0;
        while (unit < g.units.size() && g.units[unit].site->unit != s->unit) ++unit;
        const bool fresh = unit == g.units.size();
        if (fresh) {
            if (g.units.size() >= max_units) return false;
            region_unit u;
            u.site = s;
            u.place = (g.frame_size + 7) & ~7u;
            u.size = uint32_t(up.initial_locals.size());
            u.entry = new_label();
            if (u.place + u.size > max_frame) return false;
            g.frame_size = u.place + u.size;
            g.units.push_back(u);
        }
        const uint32_t call = uint32_t(g.calls.size());
        g.calls.emplace_back();
        g.calls[call].unit = unit;
        g.calls[call].caller = caller >= body_mark ? caller - body_mark : -1;
        const uint32_t back = new_label();
        g.calls[call].back = back;
        // The arguments in the caller's frame: values into a temporary
        // each, fields of the caller's frame copied into the scratch area.
        struct passed {
            bool copies;
            uint32_t from;  // a field index (copies), else a register
        };
        std::vector<passed> pass_in;
        for (size_t k = 0; k < s->args.size() && going(); ++k) {
            const call_site::argument& a = s->args[k];
            if (a.direct) {
                uint32_t source = 0;
                if (!plain_place(a.source.field, source) || g.fields[source].o.text_length || source > 0xFFFF) return false;
                if (g.fields[source].o.where == fast_operand::frame) {
                    uint32_t kept = 0;
                    if (!scratch_field(g.fields[source].o, a.source.field, kept) || kept > 0xFFFF) return false;
                    pass(true, kept, uint16_t(source));
                    source = kept;
                }
                pass_in.push_back({true, source});
                continue;
            }
            std::vector<uint16_t> st(k, 0);  // each value in the temporary of its depth
            if (!a.chain || !expression(a.chain, st, 0) || st.size() != k + 1 || !number_entry(st.back())) return false;
            // A field of the caller's frame pushed alone is its register,
            // which the callee's own (the same unit's) may be: the value
            // goes into a temporary before the frame is taken.
            if (st.back() < fast_region::first_temporary && !g.fields.empty() && g.fields[field_index(st.back())].reg == st.back() &&
                g.fields[field_index(st.back())].o.where == fast_operand::frame) {
                uint16_t d;
                if (!temporary(k, d)) return false;
                region_op& e = emit(region_op::move);
                e.d = d;
                e.a = st.back();
                st.back() = d;
            }
            pass_in.push_back({false, st.back()});
        }
        if (!going()) return false;
        emit(region_op::call_unit).aux = call;
        g.calls[call].passes = uint32_t(pass_in.size());
        for (size_t k = 0; k < pass_in.size(); ++k) {
            uint16_t dest;
            if (!unit_field(body_mark + int(unit), up.params[k].field, dest)) return false;
            pass(pass_in[k].copies, field_index(dest), uint16_t(pass_in[k].from));
        }
        emit(region_op::jump).x = g.units[unit].entry;
        if (fresh && !unit_code(unit)) return false;
        place(back);
        // The returned values: kept as the callee ends, then into their
        // targets as the decoded call's are.
        for (size_t k = 0; k < s->returning.size() && going(); ++k) {
            const call_site::target& t = s->returning[k];
            uint16_t from_reg;
            if (!unit_field(body_mark + int(unit), up.returns[k].field, from_reg)) return false;
            const uint32_t from_field = field_index(from_reg);
            uint32_t slot = 0;
            if (!scratch_field(g.fields[from_field].o, up.returns[k].field, slot) || slot > 0xFFFF) return false;
            region_call::returned r;
            r.from = g.fields[from_field].o.place;
            r.from_reg = from_reg;
            r.size = uint16_t(extent_of(g.fields[from_field].o));
            r.slot = g.fields[slot].o.place;
            r.slot_reg = g.fields[slot].reg;
            r.slot_field = uint16_t(slot);
            r.from_field = uint16_t(from_field);
            g.calls[call].returns.push_back(r);
            if (!return_into(t, slot)) return false;
        }
        return going();
    }

    // A unit's code decoded once: its statements over its frame, then its
    // unit_return; only ops that run on the registers and the frames alone
    // (the built-ins on numbers among them).
    bool unit_code(uint32_t unit)
    {
        const int was = site;
        site = body_mark + int(unit);
        const uint32_t end = new_label();
        const uint32_t top = new_chain(true, end, end, end);
        g.units[unit].top_chain = top;
        const uint32_t begin = uint32_t(g.code.size());
        place(g.units[unit].entry);
        const size_t waiting = pending.size();
        chain_or_jump(g.units[unit].site->plan->detail_chain, top, end);
        drain(waiting);
        site = was;
        if (!going()) return false;
        place(end);
        const uint32_t last = uint32_t(g.code.size());
        emit(region_op::unit_return).aux = unit;
        if (!going()) return false;
        for (uint32_t i = begin; i < last; ++i) {
            const region_op& op = g.code[i];
            if ((!on_registers_alone(op.code) && op.code != region_op::call_unit && op.code != region_op::unit_return &&
                 !numbers_call(op)) ||
                (op.flags & region_op::after_join) ||
                (op.code == region_op::copy && (g.fields[op.aux].o.text_length || g.fields[op.b].o.text_length)))
                return false;
        }
        g.units[unit].begin = begin;
        g.units[unit].end = last;
        return true;
    }

    // A text field of the call's unit (in the scratch area): its index
    // among the fields.
    bool unit_text_field(int index, uint32_t field, uint32_t& at)
    {
        const int was = site;
        site = index;
        const bool placed = plain_place(field, at) && g.fields[at].o.text_length;
        site = was;
        return placed;
    }

    // Argument k into its parameter, worked out in the caller, as
    // load_decoded_params stores it: a field of the parameter's stored
    // form copied byte for byte (a deferred one from its register), any
    // other number stored by the storage rules (a literal's bytes are
    // those its store gives), any other text by pop_to_field's store (cut
    // to the parameter or padded). A number for a text parameter, or a
    // text for a number one, is not decoded.
    bool argument_in(const call_site& s, int index, size_t k)
    {
        const call_site::argument& a = s.args[k];
        const call_field& p = s.plan->params[k];
        uint32_t source = 0;
        if (a.direct && (!plain_place(a.source.field, source) || source > 0xFFFF)) return false;
        if (is_numeric_type(p.type_word)) {
            uint16_t dest, v = 0;
            if (!unit_field(index, p.field, dest) || (a.direct ? g.fields[source].o.text_length : !value(a.chain, v)))
                return false;
            pass(a.direct, field_index(dest), a.direct ? uint16_t(source) : v);
            return going();
        }
        uint32_t to;
        uint16_t text = 0;
        if (!unit_text_field(index, p.field, to) || (a.direct ? !g.fields[source].o.text_length : !text_value(a.chain, text)))
            return false;
        if (a.direct)
            pass(true, to, uint16_t(source));
        else
            store_text_into(p.field, to, text);
        return going();
    }

    // Returned value k into its target, as return_decoded_params copies
    // it: a target of the field's stored form byte for byte, any other by
    // its store (a number's or pop_to_field's text store); each joined
    // into the records that hold it. A number into a text target, or a
    // text into a number one, is not decoded.
    bool returned_out(const call_site& s, int index, size_t k)
    {
        const call_site::target& t = s.returning[k];
        const call_field& r = s.plan->returns[k];
        if (is_numeric_type(r.type_word)) {
            uint16_t from;
            return unit_field(index, r.field, from) && return_into(t, field_index(from)) && going();
        }
        const uint32_t field = t.field.field;
        uint32_t from, to = 0;
        if (!unit_text_field(index, r.field, from) || from > 0xFFFF) return false;
        if (t.direct) {
            if (!plain_place(field, to) || !g.fields[to].o.text_length) return false;
            region_op& e = pass(true, to, uint16_t(from));
            if (u24_at(checked_field(field), op_field::first_link) && joins_elsewhere(field)) e.flags |= region_op::after_join;
            return going();
        }
        // Pushed as a push of the returning field gives it, then stored.
        if (!sound_field(field) || !text_store_field(checked_field(field)) || !plain_place(field, to) ||
            g.texts.size() >= 0xFFFF)
            return false;
        region_text pushed;
        pushed.where = g.fields[from].o.where;
        pushed.place = g.fields[from].o.place;
        pushed.length = r.type_word;
        g.texts.push_back(std::move(pushed));
        region_op& e = emit(region_op::text_at);
        e.d = 0;
        e.aux = uint32_t(g.texts.size() - 1);
        store_text_into(field, to, 0);
        return going();
    }

    // A value passed into a field (the field of index to): copied byte for
    // byte from the field of index from (same stored form), or the value
    // of register from stored.
    region_op& pass(bool copies, uint32_t to, uint16_t from)
    {
        region_op& e = emit(copies ? region_op::copy : region_op::store);
        e.aux = to;
        (copies ? e.b : e.a) = from;
        e.d = g.fields[to].reg;
        return e;
    }

    // A returned value (the field of index from) into its target: copied
    // byte for byte into a target of its stored form, else stored; joined
    // into the records that hold the target.
    bool return_into(const call_site::target& t, uint32_t from)
    {
        const uint32_t field = t.field.field;
        uint32_t to = 0;
        fast_operand o;
        uint16_t dest;
        if (t.direct ? !plain_place(field, to) || g.fields[to].o.text_length
                     : !place_field(field, o) || !field_register(o, field, dest))
            return false;
        region_op& e = t.direct ? pass(true, to, uint16_t(from)) : pass(false, field_index(dest), g.fields[from].reg);
        if (u24_at(checked_field(field), op_field::first_link) && joins_elsewhere(field)) e.flags |= region_op::after_join;
        return true;
    }

    // inline_enter or inline_leave of the call of index, its fallback the
    // label given; its code index.
    uint32_t bound(uint8_t code, int index, uint32_t fallback)
    {
        const uint32_t at = uint32_t(g.code.size());
        region_op& e = emit(code);
        e.aux = uint32_t(index);
        e.x = fallback;
        return at;
    }

    bool inline_code(const call_site& s, int index, uint32_t next, uint32_t chain)
    {
        const unit_plan& up = *s.plan;
        const uint32_t fallback = new_label();
        const uint32_t begin = bound(region_op::inline_enter, index, fallback);
        // The arguments, worked out in the caller.
        for (size_t k = 0; k < s.args.size(); ++k)
            if (!argument_in(s, index, k)) return false;
        // The unit's statements, every place they go to within them.
        site = index;
        const uint32_t end = new_label();
        const uint32_t top = new_chain(true, end, end, end);
        g.inlined[size_t(index)].top_chain = top;
        const size_t waiting = pending.size();
        chain_or_jump(up.detail_chain, top, end);
        drain(waiting);
        site = -1;
        if (!going()) return false;
        place(end);
        const uint32_t leave = bound(region_op::inline_leave, index, fallback);
        // The returned values into their targets.
        for (size_t k = 0; k < s.returning.size(); ++k)
            if (!returned_out(s, index, k)) return false;
        emit(region_op::jump).x = next ? target(next, chain) : g.chains[chain].end;
        if (!going()) return false;
        // Between its entry and its end only the ops that run on the
        // registers, the texts and the unit's storage alone.
        for (uint32_t i = begin + 1; i < leave; ++i)
            if (!runs_in_decoded_call(g, g.code[i])) return false;
        g.inlined[size_t(index)].begin = begin;
        g.inlined[size_t(index)].end = leave;
        place(fallback);
        return true;
    }

    // The statements of a chain, or a jump to its end when it is empty.
    void chain_or_jump(uint32_t start, uint32_t chain, uint32_t end)
    {
        if (start)
            statements(start, chain);
        else
            emit(region_op::jump).x = end;
    }

    // WHILE and FOR: the signal poll and test, the body, the step.
    void loop_while(uint32_t off, uint32_t exit)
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
    void loop_repeat(uint32_t off, uint32_t exit)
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

    // The places referred to but not yet made, in their chains.
    void drain(size_t down_to = 0)
    {
        while (going() && pending.size() > down_to) {
            const auto [offset, chain] = pending.back();
            pending.pop_back();
            if (label_at[label_of[key(offset, chain)]] == no_label) statements(offset, chain);
        }
    }
};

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

// The bytes a join of a field may write: each other record's copy of its
// elements; true when one overlaps a field held in a register.
bool join_overlaps_held(region_decoder& d, uint32_t field)
{
    const uint8_t* f = checked_field(field);
    const uint32_t extent = u16_at(f, op_field::element_size) * (u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1);
    const uint32_t value = u24_at(f, op_field::value);
    int guard = 0;
    for (uint32_t link = u24_at(f, op_field::first_link); link != 0 && guard < 65536; ++guard) {
        if (!code_fits(rs().code_size, link, op_obj_field::size)) return true;
        const uint8_t* l = rs().code + link;
        const uint32_t object = u24_at(l, op_obj_field::object);
        if (!code_fits(rs().code_size, object, op_object::size)) return true;
        const uint32_t target = u24_at(rs().code + object, op_object::record) + u16_at(l, op_obj_field::offset);
        // The field's own record is not written (own_join_field skips it).
        if (target != value && d.overlaps_held(fast_operand::data_field, target, extent, nullptr)) return true;
        link = u24_at(l, op_obj_field::next_of_field);
    }
    return guard == 65536;
}

// A byte copy into a field (not an element): copy, or copy_element
// without an element at its destination.
inline bool copies_to_field(const region_op& op)
{
    return op.code == region_op::copy || (op.code == region_op::copy_element && !(op.shift & 1));
}

// Once every field held is known: a store whose bytes overlap another
// field held, or whose join writes over one, loads every register again.
void mark_reloads(region_decoder& d)
{
    fast_region& g = d.g;
    for (region_op& op : g.code) {
        uint8_t where;
        uint32_t place, extent, field;
        const fast_operand* self = nullptr;
        if (op.code == region_op::store || copies_to_field(op) || op.code == region_op::store_text) {
            const region_field& f = g.fields[op.aux];
            where = f.o.where, place = f.o.place, extent = f.o.extent, field = f.field;
            if (!f.o.text_length) self = &f.o;
        } else if (op.code == region_op::store_element || op.code == region_op::copy_element ||
                   op.code == region_op::store_text_element) {
            const region_array& a = g.arrays[op.aux];
            where = a.where, place = a.place, extent = a.element * a.occurs, field = a.field;
        } else {
            continue;
        }
        if (d.overlaps_held(where, place, extent, self)) op.flags |= region_op::after_reload;
        if ((op.flags & region_op::after_join) && join_overlaps_held(d, field)) op.flags |= region_op::after_reload;
    }
}

// How a deferred store of a field keeps its value: the kinds whose stored
// form gives back the value stored as it is (the rules of
// base/values/storage.cpp): whole numbers an integer field holds without
// rounding (store_limit_of); whole numbers below 10^(2n) in a decimal of n
// base-100 digits, n at most 7, whose digits times the power of 100 of
// their place stay below 2^53 and so are exact; whole numbers whose digits
// with the decimals fit a text-digits field and 2^53; and any number but
// NaN in a float (a 4-byte one rounding it to a float).
void defer_kind(region_field& f)
{
    const uint16_t tw = f.o.type_word;
    const uint32_t len = type_length(tw);
    if (tw & tw_integer) {
        if (f.store_limit >= 0) f.defer = region_field::defer_whole, f.defer_limit = f.store_limit;
    } else if (tw & tw_decimal) {
        if (len >= 2 && len - 1 <= 7) f.defer = region_field::defer_whole, f.defer_limit = powers_of_ten[2 * (len - 1)] - 1;
    } else if (tw & tw_float) {
        f.defer = len == 4 ? region_field::defer_single : region_field::defer_double;
    } else if (tw & tw_text_digits) {
        const int decimals = type_decimals(tw);
        if (len >= 1 && decimals <= 15) {
            const uint64_t top = len >= 16 ? uint64_t(1) << 53 : uint64_t(powers_of_ten[len]);
            f.defer = region_field::defer_whole;
            f.defer_limit = double((top - 1) / uint64_t(powers_of_ten[decimals]));
        }
    }
}

// The ops that read fields in storage only through the region's fields,
// arrays and texts (whose overlaps choose_deferred checks) or write the
// deferred fields back first. An op not named here may read a field
// without the write-back: a region holding one defers nothing.
bool defers_around(uint8_t code)
{
    if (on_registers_alone(code)) return true;
    switch (code) {
    case region_op::element:
    case region_op::element_at:
    case region_op::store_element:
    case region_op::generic:
    case region_op::condition:
    case region_op::do_unit:
    case region_op::switch_on:
    case region_op::text_at:
    case region_op::compare_text:
    case region_op::builtin_call:   // reads registers only
    case region_op::store_text:  // into a field of the region's own
    case region_op::store_text_element:
    case region_op::copy_element:
    case region_op::switch_text:  // reads a text register
    case region_op::inline_enter:  // the scratch area, its fields' registers set
    case region_op::inline_leave:
    case region_op::call_unit:     // a frame, its fields' registers set
    case region_op::unit_return:
    case region_op::end: return true;
    default: return false;
    }
}

// The fields whose stores are deferred: plain numeric fields the region
// stores into, whose join writes nothing, whose bytes no other field,
// element or text the region reads or writes in storage overlaps, at most
// 64 of them. The fields of frames among them (their bits kept with each
// frame as a call takes the next), and the places a unit's return sets
// for the copies at its call's back.
void choose_deferred(region_decoder& d)
{
    fast_region& g = d.g;
    std::vector<bool> stored(g.fields.size());
    for (const region_op& op : g.code)
        if (op.code == region_op::store || (copies_to_field(op) && !g.fields[op.aux].o.text_length))
            stored[op.aux] = true;
    for (const region_call& c : g.calls)
        for (const region_call::returned& x : c.returns)
            if (!x.direct) stored[x.slot_field] = true;
    // An integer field's store is a few instructions, less than its
    // write-back: in a region that runs statements through the executor
    // or calls units (each written back before) it is stored at once. A
    // frame's field is never written back there: nothing but the calls of
    // units decoded once runs while its frame is in use.
    bool writes_back = false;
    for (const region_op& op : g.code) {
        if (op.code == region_op::generic || op.code == region_op::condition || op.code == region_op::switch_on ||
            (op.code == region_op::do_unit && !(op.flags & region_op::inline_fallback)))
            writes_back = true;
        if (!defers_around(op.code)) return;
    }
    for (size_t i = 0; i < g.fields.size() && g.deferred.size() < 64; ++i) {
        region_field& f = g.fields[i];
        if (!stored[i] || f.o.text_length || joins_elsewhere(f.field)) continue;
        if (writes_back && (f.o.type_word & tw_integer) && f.o.where != fast_operand::frame) continue;
        defer_kind(f);
        if (!f.defer) continue;
        const uint32_t lo = f.o.place, hi = f.o.place + extent_of(f.o);
        const auto overlaps = [&](uint8_t where, uint32_t place, uint32_t extent) {
            return where == f.o.where && place < hi && lo < place + extent;
        };
        bool alone = true;
        for (size_t j = 0; j < g.fields.size() && alone; ++j)
            if (j != i && overlaps(g.fields[j].o.where, g.fields[j].o.place, extent_of(g.fields[j].o))) alone = false;
        for (const region_array& a : g.arrays)
            if (overlaps(a.where, a.place, a.element * a.occurs)) alone = false;
        for (const region_text& t : g.texts)
            if (t.kind == region_text::field && overlaps(t.where, t.place, t.length)) alone = false;
        if (!alone) {
            f.defer = 0;
            continue;
        }
        f.slot = int8_t(g.deferred.size());
        g.deferred.push_back(uint16_t(i));
        if (f.o.where == fast_operand::frame) g.frame_bits |= uint64_t(1) << f.slot;
    }
}

// Each returned value's deferred bits (region_call::returned), once the
// deferred fields are chosen.
void plan_returns(fast_region& g)
{
    const auto bit = [&](uint16_t field) { return g.fields[field].slot >= 0 ? uint64_t(1) << g.fields[field].slot : 0; };
    for (region_call& c : g.calls)
        for (region_call::returned& x : c.returns) {
            const region_field& from = g.fields[x.from_field];
            const region_field& to = g.fields[x.direct ? x.to_field : x.slot_field];
            x.from_bit = bit(x.from_field);
            x.to_bit = bit(x.direct ? x.to_field : x.slot_field);
            x.carries = x.from_bit && x.to_bit && to.o.type_word == from.o.type_word && from.defer == to.defer &&
                        extent_of(from.o) == from.o.length && extent_of(to.o) == to.o.length && to.size == x.size;
        }
    for (region_call& c : g.calls)
        c.single = c.returns.size() == 1 && c.returns[0].carries && c.returns[0].direct ? c.returns[0].from_bit : 0;
}

// A built-in that reads and writes no field: the engine's own routine
// of the texts, the dates or the dispatcher's arithmetic, allowed, taking
// no field, object or report as an argument (those work on storage).
bool builtin_on_values(uint16_t code)
{
    static constexpr uint16_t arithmetic[] = {
        builtin_code("a_and"),   builtin_code("abs"),         builtin_code("a_not"), builtin_code("a_or"),
        builtin_code("fraction"), builtin_code("integer"),    builtin_code("power_of"), builtin_code("sign_of"),
        builtin_code("square_root"), builtin_code("sin"),     builtin_code("cos"),   builtin_code("tan")};
    const builtin_function* f = find_builtin_code(code);
    if (!f || !builtin_is_own(code) || !builtin_allowed(code)) return false;
    for (const int16_t a : f->args) {
        const int16_t kind = a < 0 ? int16_t(-a) : a;
        if (kind == 0) break;
        if (kind != arg_numeric && kind != arg_alpha && kind != arg_any) return false;
    }
    const builtin_area area = builtin_row(code).area;
    return area == builtin_area::text || area == builtin_area::dates ||
           (area == builtin_area::dispatcher && std::find(std::begin(arithmetic), std::end(arithmetic), code) != std::end(arithmetic));
}

// The bytes a call or a statement may write, found at decode from the
// called unit's statements and those of the units it calls in turn (or
// the statement's own operands), while each is one whose writes are
// known: a SET of a field, with or without object prefix (its whole
// extent with a subscript, and the copies its join may make in the
// records that hold it), a SET of every element, IF, WHILE, REPEAT,
// jumps, BREAK, CONTINUE, EXIT, statement marks, a DO of such a
// PROCEDURE of the program (its arguments stored into its parameters,
// its returned values into the targets), a GET or INSERT (its object's
// record and the records its fields are joined into) and values of pushes,
// arithmetic, blocks and built-ins on values (builtin_on_values); any
// other statement (another built-in, a screen or record statement, a
// SWITCH) may write anything. A debugger stopped inside the call, or a
// customisation's triggers at a unit's entry, may write any field too:
// the region reloads every register then (run_region_do, run_generic).
struct call_writes {
    std::vector<std::pair<uint32_t, uint32_t>> data;    // [from, to) in the data area
    std::vector<std::pair<uint32_t, uint32_t>> locals;  // [from, to) in the activation's storage (own)
    std::vector<uint32_t> units;                        // the units taken so far
    int budget = 20000;                                 // ops looked at, at most
    // A statement of the region's own unit: its local fields are the
    // region's (a called unit's are its own storage).
    bool own = false;

    bool field(uint32_t field)
    {
        if (!sound_field(field)) return false;
        const uint8_t* f = checked_field(field);
        const uint32_t place = u24_at(f, op_field::value);
        const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
        const uint32_t extent = uint32_t(u16_at(f, op_field::element_size)) * occurs;
        if (s16_at(f, op_field::origin) == op_field::origin_local) {  // never joined
            if (own) locals.push_back({place, place + extent});
            return true;
        }
        data.push_back({place, place + extent});
        // Each record that holds it: the copy of its join, or its place
        // with that record as its object prefix.
        int guard = 0;
        for (uint32_t link = u24_at(f, op_field::first_link); link != 0; ++guard) {
            if (guard == 65536 || !code_fits(rs().code_size, link, op_obj_field::size)) return false;
            const uint8_t* l = rs().code + link;
            const uint32_t object = u24_at(l, op_obj_field::object);
            if (!code_fits(rs().code_size, object, op_object::size)) return false;
            const uint32_t target = u24_at(rs().code + object, op_object::record) + u16_at(l, op_obj_field::offset);
            data.push_back({target, target + extent});
            link = u24_at(l, op_obj_field::next_of_field);
        }
        return true;
    }

    bool chain(uint32_t off)
    {
        for (; off != 0; off = next_op(off))
            if (!step(off)) return false;
        return true;
    }

    // One op and the chains it names.
    bool step(uint32_t off)
    {
        {
            if (--budget < 0 || !sound_op(off)) return false;
            const uint8_t* op = op_at(off);
            switch (op[op_record::opcode]) {
            case op_compare:
            case op_and:
            case op_or:
            case op_multiply:
            case op_divide:
            case op_add:
            case op_subtract:
            case op_remainder:
            case op_negate:
            case op_push_literal:
            case op_jump:
            case op_placeholder:
            case op_break:
            case op_continue:
            case op_exit:
            case op_statement: break;
            case op_push_field:
                if (!chain(u24_at(op, op_args::push_field::subscript))) return false;
                break;
            case op_block:
                if (!chain(u24_at(op, op_args::block::chain))) return false;
                break;
            case op_builtin:
                if (!builtin_on_values(u16_at(op, op_args::builtin::function))) return false;
                break;
            case op_assign: {
                using A = op_args::assign;
                if (!field(u24_at(op, A::field)) || !chain(u24_at(op, A::subscript)) || !chain(u24_at(op, A::value)))
                    return false;
                break;
            }
            case op_assign_array:
                if (!field(u24_at(op, op_args::assign_array::field)) || !chain(u24_at(op, op_args::assign_array::value)))
                    return false;
                break;
            case op_if:
                if (!chain(u24_at(op, op_args::if_op::condition))) return false;
                break;
            case op_while: {
                using A = op_args::while_op;
                if (!chain(u24_at(op, A::condition)) || !chain(u24_at(op, A::body)) || !chain(u24_at(op, A::step)))
                    return false;
                break;
            }
            case op_repeat: {
                using A = op_args::repeat_op;
                if (!chain(u24_at(op, A::before)) || !chain(u24_at(op, A::condition)) || !chain(u24_at(op, A::after)))
                    return false;
                break;
            }
            case op_do:
            case op_do_args:
                if (!call(off, op[op_record::opcode] == op_do_args)) return false;
                break;
            case op_get: {  // its key's values worked out, then its object read
                using D = op_args::data_statement;
                const uint32_t key = u24_at(op, D::record);
                if (!code_fits(rs().code_size, key, key_ref::size) || !object(u24_at(rs().code + key, key_ref::object)))
                    return false;
                int guard = 0;
                for (uint32_t v = u24_at(rs().code + key, key_ref::values); v != 0; ++guard) {
                    if (guard == 4096 || !code_fits(rs().code_size, v, key_value::size) ||
                        !chain(u24_at(rs().code + v, key_value::item)))
                        return false;
                    v = u24_at(rs().code + v, key_value::next);
                }
                break;
            }
            case op_insert:
                if (!object(u24_at(op, op_args::data_statement::record))) return false;
                break;
            default: return false;
            }
        }
        return true;
    }

    // The object of a GET or INSERT: its record and, joined, every record
    // that holds one of its fields.
    bool object(uint32_t object)
    {
        if (!code_fits(rs().code_size, object, op_object::size)) return false;
        const uint8_t* o = rs().code + object;
        const uint32_t record = u24_at(o, op_object::record);
        data.push_back({record, record + u16_at(o, op_object::record_size)});
        int guard = 0;
        for (uint32_t link = u24_at(o, op_object::first_field); link != 0; ++guard) {
            if (guard == 65536 || !code_fits(rs().code_size, link, op_obj_field::size)) return false;
            const uint8_t* l = rs().code + link;
            if (const uint32_t f = u24_at(l, op_obj_field::field); f && !field(f)) return false;
            link = u24_at(l, op_obj_field::next_of_object);
        }
        return true;
    }

    // A DO: its arguments worked out, its unit's parameters and body, its
    // targets.
    bool call(uint32_t off, bool args)
    {
        using A = op_args::do_unit;
        const uint8_t* op = op_at(off);
        const uint32_t unit = u24_at(op, A::unit);
        const uint16_t flags = u16_at(op, A::flags);
        if (!code_fits(rs().code_size, unit, proc_header::size) || (flags & do_next) || u24_at(op, A::modes) ||
            u24_at(op, A::initial_mode))
            return false;
        const uint8_t* u = rs().code + unit;
        if ((u16_at(u, proc_header::unit_flags) & proc_header::kind_mask) != proc_header::kind_procedure ||
            ((u16_at(u, proc_header::entry_flags) & proc_header::entry_export) && !(flags & do_local)) ||
            u24_at(u, proc_header::before_chain))
            return false;
        if (args) {
            int guard = 0;
            for (uint32_t link = u24_at(op, A::params); link != 0; link = u24_at(rs().code + link, list_entry::next))
                if (++guard > 4096 || !code_fits(rs().code_size, link, list_entry::size) ||
                    !chain(u24_at(rs().code + link, list_entry::item)))
                    return false;
            for (uint32_t link = u24_at(op, A::returning); link != 0; link = u24_at(rs().code + link, param_link::next))
                if (++guard > 4096 || !code_fits(rs().code_size, link, param_link::size) ||
                    !field(u24_at(rs().code + link, param_link::field)))
                    return false;
        }
        if (std::find(units.begin(), units.end(), unit) != units.end()) return true;  // taken already (a recursion)
        units.push_back(unit);
        int guard = 0;
        for (const int list : {proc_header::params, proc_header::returning})
            for (uint32_t link = u24_at(u, list); link != 0; link = u24_at(rs().code + link, param_link::next))
                if (++guard > 4096 || !code_fits(rs().code_size, link, param_link::size) ||
                    !field(u24_at(rs().code + link, param_link::field)))
                    return false;
        return chain(u24_at(u, proc_header::detail_chain));
    }
};

// The fields each DO of the region loads again after it: the fields of
// the data area the call may write (every one when that is not known),
// and the local fields whose bytes a returning target of the call
// overlaps (the call writes no other local of the caller).
void plan_calls(region_decoder& d)
{
    fast_region& g = d.g;
    for (region_op& op : g.code) {
        if (op.code != region_op::do_unit) continue;
        std::vector<std::pair<uint32_t, uint32_t>> targets;  // local places written, [from, to)
        if (op.d) {
            int guard = 0;
            for (uint32_t link = u24_at(op_at(op.aux), op_args::do_unit::returning); link != 0 && guard < 65536; ++guard) {
                if (!code_fits(rs().code_size, link, param_link::size)) {
                    targets.push_back({0, 0xFFFFFFFF});
                    break;
                }
                const uint8_t* l = rs().code + link;
                const uint32_t field = u24_at(l, param_link::field);
                if (!sound_field(field)) {
                    targets.push_back({0, 0xFFFFFFFF});
                    break;
                }
                const uint8_t* f = checked_field(field);
                if (s16_at(f, op_field::origin) == op_field::origin_local) {
                    const uint32_t place = u24_at(f, op_field::value);
                    const uint32_t occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
                    targets.push_back({place, place + u16_at(f, op_field::element_size) * occurs});
                }
                link = u24_at(l, param_link::next);
            }
            if (guard == 65536) targets.push_back({0, 0xFFFFFFFF});
        }
        call_writes writes;
        const bool known = writes.call(op.aux, op.d != 0);
        std::vector<uint16_t> again;
        for (size_t i = 0; i < g.fields.size(); ++i) {
            const fast_operand& o = g.fields[i].o;
            if (o.text_length) continue;
            const uint32_t extent = std::max<uint32_t>(o.extent, o.length);
            bool written = o.where == fast_operand::data_field && !known;
            if (o.where == fast_operand::data_field)
                for (const auto& [from, to] : writes.data)
                    if (o.place < to && from < o.place + extent) written = true;
            for (const auto& [from, to] : targets)
                if (o.where != fast_operand::frame && o.place < to && from < o.place + std::max<uint32_t>(o.extent, o.length))
                    written = true;
            if (written) again.push_back(uint16_t(i));
        }
        op.a = uint16_t(g.after_calls.size());
        g.after_calls.push_back(std::move(again));
    }
}

// The fields each statement and condition run through the executor loads
// again after it, where what it may write is known from its operands
// (call_writes, the region's own locals among them): the fields whose
// bytes overlap those. Any other loads every field again.
void plan_statements(region_decoder& d)
{
    fast_region& g = d.g;
    for (region_op& op : g.code) {
        if (op.code != region_op::generic && op.code != region_op::condition) continue;
        call_writes writes;
        writes.own = true;
        if (!(op.code == region_op::generic ? writes.step(op.aux) : writes.chain(op.aux))) continue;
        std::vector<uint16_t> again;
        for (size_t i = 0; i < g.fields.size(); ++i) {
            const fast_operand& o = g.fields[i].o;
            // A called unit's storage (scratch area, frames) is no statement's.
            if (o.text_length || (o.where != fast_operand::data_field && o.where != fast_operand::local_field)) continue;
            const uint32_t extent = extent_of(o);
            bool written = false;
            for (const auto& [from, to] : o.where == fast_operand::data_field ? writes.data : writes.locals)
                if (o.place < to && from < o.place + extent) written = true;
            if (written) again.push_back(uint16_t(i));
        }
        op.a = uint16_t(g.after_calls.size());
        op.flags |= region_op::after_some;
        g.after_calls.push_back(std::move(again));
        // A GET or INSERT that succeeds goes on past its ON ERROR
        // statements, having run nothing else: the same fields again.
        const uint8_t* statement = op_at(op.aux);
        const uint8_t code = statement[op_record::opcode];
        if (op.code == region_op::generic && (code == op_get || code == op_insert))
            if (const uint32_t end = u24_at(statement, op_args::data_statement::error_end); end && sound_op(end))
                op.y = end;
    }
}

// The ops that go on at x or y, and those that go on at x.
bool branches(uint8_t c)
{
    return c == region_op::compare || c == region_op::compare_text || c == region_op::truth ||
           c == region_op::test_value || c == region_op::condition || c == region_op::do_unit;
}

bool goes(uint8_t c)
{
    return c == region_op::jump || c == region_op::leave || c == region_op::generic || c == region_op::inline_enter ||
           c == region_op::inline_leave;
}

// How many targets name each code index (the last: the end of the code).
std::vector<uint32_t> aimed_counts(const fast_region& g)
{
    const size_t n = g.code.size();
    std::vector<uint32_t> aimed(n + 1, 0);
    const auto count = [&](uint32_t t) {
        if (t <= n) ++aimed[t];
    };
    for (const region_op& op : g.code) {
        if (branches(op.code)) count(op.x), count(op.y);
        if (goes(op.code)) count(op.x);
    }
    for (const region_chain& c : g.chains) count(c.end), count(c.leave), count(c.next_pass);
    for (const region_switch& sw : g.switches) {
        for (const auto& c : sw.cases) count(c.second);
        count(sw.no_match);
    }
    for (const auto& [offset, at] : g.labels) count(at);
    for (const region_call& c : g.calls) count(c.back);
    for (const region_unit& u : g.units) count(u.entry);
    return aimed;
}

// The number registers an op of the plain code reads, each given to read.
// The ops that read none are named; any other is taken to read a and b, so
// that an op added later is taken to read too much rather than too little.
template <class F>
void registers_read(const fast_region& g, const region_op& op, F&& read)
{
    switch (op.code) {
    case region_op::text_length:
    case region_op::truth:
    case region_op::jump:
    case region_op::poll:
    case region_op::mark:
    case region_op::generic:
    case region_op::condition:
    case region_op::do_unit:
    case region_op::switch_on:
    case region_op::leave:
    case region_op::compare_text:
    case region_op::store_text:
    case region_op::store_text_element:
    case region_op::switch_text:
    case region_op::inline_enter:
    case region_op::inline_leave:
    case region_op::call_unit:
    case region_op::unit_return:
    case region_op::end: break;
    case region_op::copy: break;  // reads a register only where its store set it
    case region_op::copy_element:  // and the source's subscript
        if (op.shift & 2) read(op.a);
        break;
    case region_op::negate:
    case region_op::move:
    case region_op::store:
    case region_op::store_element:
    case region_op::test_value:
    case region_op::switch_number: read(op.a); break;
    case region_op::element:
    case region_op::element_at: read(op.b); break;
    case region_op::text_at:
        if (g.texts[op.aux].kind == region_text::element) read(op.b);
        break;
    case region_op::builtin_call: {
        const region_fn fn = region_fn(op.shift);
        if (fn == region_fn::idx_number) {
            read(op.a);
            for (uint32_t k = 0; k + 1 < op.y; ++k) read(uint16_t(op.b + k));
            break;
        }
        const uint16_t args[] = {op.a, op.b, uint16_t(op.x)};
        for (uint32_t k = 0; k < op.y && k < 3; ++k)
            if (!region_argument_is_text(fn, int(k))) read(args[k]);
        break;
    }
    default: read(op.a), read(op.b); break;
    }
}

// The ops the op at i goes on to. Through the region (within_call false)
// a decoded call's entry and end go on at the next op or to its do_unit,
// and a call_unit to its callee's code (through its arguments' stores)
// and at its back, where the callee's unit_return goes on. Through one
// call in its own frame (within_call) a call_unit goes on at its back,
// and its callee's unit_return or the decoded call's inline_leave ends
// the way.
template <class F>
void successors(const fast_region& g, uint32_t i, F&& to, bool within_call)
{
    const region_op& op = g.code[i];
    switch (op.code) {
    case region_op::test_value:
    case region_op::compare:
    case region_op::compare_text:
    case region_op::truth:
    case region_op::condition:
    case region_op::do_unit: to(op.x), to(op.y); break;
    case region_op::inline_enter: to(op.x), to(i + 1); break;
    case region_op::inline_leave:
        if (!within_call) to(op.x), to(i + 1);
        break;
    case region_op::call_unit:
        if (!within_call) to(i + 1);
        to(g.calls[op.aux].back);
        break;
    case region_op::unit_return: break;  // at each call's back (above)
    case region_op::jump:
    case region_op::leave:
    case region_op::generic: to(op.x); break;  // a resume elsewhere comes after a reload
    case region_op::switch_number:
    case region_op::switch_text:
        for (const auto& c : g.switches[op.aux].cases) to(c.second);
        to(g.switches[op.aux].no_match);
        break;
    case region_op::switch_on:  // goes on after a reload only
    case region_op::end: break;
    default: to(i + 1); break;
    }
}

// The fields loaded as the region starts (fast_region::entry_loads): a
// forward pass over the code finds, for each op, the field registers set
// on every way to it from the start (a store or copy sets its field's, a
// reload after a statement run through the executor, a condition or
// SWITCH run as a chain or a store over other fields sets all of them, a
// DO those it loads again); a field whose register an op may read without
// its being so set is loaded. A register not loaded holds 0 until set.
void plan_entry(region_decoder& d)
{
    fast_region& g = d.g;
    const size_t n = g.code.size();
    std::vector<int> field_of(fast_region::max_registers, -1);
    for (size_t i = 0; i < g.fields.size(); ++i)
        if (!g.fields[i].o.text_length) field_of[g.fields[i].reg] = int(i);
    const size_t words = std::max<size_t>(1, (g.fields.size() + 63) / 64);
    // in[i]: the fields set on every way to op i found so far (all of them
    // until it is reached).
    std::vector<uint64_t> in(n * words, ~uint64_t(0));
    std::vector<bool> reached(n, false);
    std::vector<uint64_t> out(words);
    const auto set = [&](uint16_t reg) {
        if (const int f = field_of[reg]; f >= 0) out[size_t(f) / 64] |= uint64_t(1) << (f % 64);
    };
    const auto sets_all = [](const region_op& op) {
        return ((op.code == region_op::generic || op.code == region_op::condition) &&
                !(op.flags & region_op::after_some)) ||
               op.code == region_op::switch_on ||
               ((op.code == region_op::store || op.code == region_op::copy || op.code == region_op::store_element ||
                 op.code == region_op::store_text || op.code == region_op::copy_element ||
                 op.code == region_op::store_text_element) &&
                (op.flags & region_op::after_reload));
    };
    std::vector<uint32_t> work;
    const auto flow = [&](uint32_t to) {
        if (to >= n) return;
        bool changed = !reached[to];
        for (size_t w = 0; w < words; ++w) {
            const uint64_t v = reached[to] ? in[to * words + w] & out[w] : out[w];
            changed |= v != in[to * words + w];
            in[to * words + w] = v;
        }
        if (changed) {
            reached[to] = true;
            work.push_back(to);
        }
    };
    if (n) {
        std::fill(in.begin(), in.begin() + ptrdiff_t(words), 0);
        reached[0] = true;
        work.push_back(0);
    }
    while (!work.empty()) {
        const uint32_t i = work.back();
        work.pop_back();
        const region_op& op = g.code[i];
        std::copy(in.begin() + ptrdiff_t(i * words), in.begin() + ptrdiff_t((i + 1) * words), out.begin());
        if (sets_all(op)) std::fill(out.begin(), out.end(), ~uint64_t(0));
        // The ops from add to element set d (their order in region_op).
        static_assert(region_op::move == 7 && region_op::text_length == 8 && region_op::element == 9);
        if (op.code <= region_op::element) set(op.d);
        switch (op.code) {
        case region_op::store: set(g.fields[op.aux].reg); break;
        case region_op::copy:
        case region_op::copy_element:
            if (copies_to_field(op) && !g.fields[op.aux].o.text_length) set(g.fields[op.aux].reg);
            break;
        case region_op::do_unit:
            for (const uint16_t f : g.after_calls[op.a]) set(g.fields[f].reg);
            break;
        case region_op::generic:
        case region_op::condition:
            if (op.flags & region_op::after_some)
                for (const uint16_t f : g.after_calls[op.a]) set(g.fields[f].reg);
            break;
        case region_op::inline_enter:
            for (const uint16_t reg : g.inlined[op.aux].regs) set(reg);
            break;
        case region_op::call_unit: {
            // The callee's fields as it starts; at the back, what it returned.
            const region_call& c = g.calls[op.aux];
            for (const uint16_t reg : g.units[c.unit].regs) set(reg);
            for (const region_call::returned& r : c.returns) set(r.direct ? r.to_reg : r.slot_reg);
            break;
        }
        default: break;
        }
        successors(g, i, flow, false);
    }
    std::vector<bool> load(g.fields.size(), false);
    const auto read = [&](size_t i, uint32_t reg) {
        if (reg >= uint32_t(fast_region::max_registers)) return;
        const int f = field_of[reg];
        if (f >= 0 && !(in[i * words + size_t(f) / 64] >> (f % 64) & 1)) load[size_t(f)] = true;
    };
    for (size_t i = 0; i < n; ++i) {
        if (!reached[i]) continue;
        const region_op& op = g.code[i];
        registers_read(g, op, [&](uint16_t reg) { read(i, reg); });
    }
    for (size_t i = 0; i < g.fields.size(); ++i)
        if (load[i] && g.fields[i].o.where != fast_operand::frame) g.entry_loads.push_back(uint16_t(i));
}

// Fewer dispatches for the same work, once every target is a code index:
// a loop's signal poll goes into the compare of its test that follows it
// (where nothing else goes to that compare), a jump to the next op is
// dropped, and a jump to a compare becomes a copy of it (its two targets
// are its own), so a loop's way back is its test; so does a jump to a
// unit's return.
void tighten(fast_region& g)
{
    const size_t n = g.code.size();
    const std::vector<uint32_t> aimed = aimed_counts(g);
    std::vector<bool> drop(n, false);
    for (size_t i = 0; i + 1 < n; ++i) {
        region_op& op = g.code[i];
        if (op.code == region_op::poll && g.code[i + 1].code == region_op::compare && aimed[i + 1] == 0) {
            g.code[i + 1].polls = true;
            drop[i] = true;
        } else if (op.code == region_op::jump && op.x == i + 1) {
            drop[i] = true;
        }
    }
    // Each index to the first op kept at or after it.
    std::vector<uint32_t> to(n + 1);
    uint32_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        to[i] = kept;
        if (!drop[i]) ++kept;
    }
    to[n] = kept;
    const auto fix = [&](uint32_t& t) { t = to[std::min<size_t>(t, n)]; };
    std::vector<region_op> code;
    code.reserve(kept);
    for (size_t i = 0; i < n; ++i)
        if (!drop[i]) code.push_back(g.code[i]);
    for (region_op& op : code) {
        if (branches(op.code)) fix(op.x), fix(op.y);
        if (goes(op.code)) fix(op.x);
    }
    for (region_chain& c : g.chains) fix(c.end), fix(c.leave), fix(c.next_pass);
    for (region_switch& sw : g.switches) {
        for (auto& c : sw.cases) fix(c.second);
        fix(sw.no_match);
    }
    for (auto& [offset, at] : g.labels) fix(at);
    for (region_inline& in : g.inlined) fix(in.begin), fix(in.end);
    for (region_call& c : g.calls) fix(c.back);
    for (region_unit& u : g.units) fix(u.entry), fix(u.begin), fix(u.end);
    // A unit's return reads nothing of its op: a jump to one is one too.
    for (region_op& op : code)
        if (op.code == region_op::jump && op.x < code.size() &&
            (code[op.x].code == region_op::compare || code[op.x].code == region_op::unit_return))
            op = code[op.x];
    g.code = std::move(code);
}

// ---- whole numbers -----------------------------------------------------------
//
// What the decoder proves of the number registers, for the whole-number
// code (fast_region::whole_code): at each op, whether a register holds a
// whole number (a finite double without a fraction, -0 among them) of at
// most a bound in magnitude. A field of whole_fields does wherever that
// code runs (checked as it starts and after anything that loads it again;
// a store that gives it anything else leaves that code); a literal does
// when its value is one; a temporary when the op that wrote it makes one
// of its operands': a sum, difference or product of whole numbers is a
// whole number, rounded or not (a double from 2^53 on has no fraction),
// within the sum or product of their bounds (rounding is monotonic), a
// negation keeps its operand's bound, a remainder its dividend's, a
// length is at most 65535. A temporary is written before it is read in
// the same straight run of code, so the scan forgets them where a target
// lands.

constexpr double not_whole = -1;
constexpr double int64_span = 9223372036854775808.0;  // 2^63

// The whole-number form of a numeric compare's relation (cmp_* flags), 0
// for none.
uint8_t whole_compare(uint16_t flags)
{
    switch (flags & (cmp_less | cmp_equal | cmp_greater)) {
    case cmp_less: return region_op::less_whole;
    case cmp_less | cmp_equal: return region_op::not_greater_whole;
    case cmp_equal: return region_op::equal_whole;
    case cmp_less | cmp_greater: return region_op::unequal_whole;
    case cmp_greater: return region_op::greater_whole;
    case cmp_greater | cmp_equal: return region_op::not_less_whole;
    default: return 0;
    }
}

// The number registers an op reads as operands of its result (a and b;
// false: none). A built-in's result rests on its first argument where it
// keeps that argument's bound (engine/region_builtins.h).
bool reads_a(const region_op& op)
{
    switch (op.code) {
    case region_op::builtin_call:
        return region_fn(op.shift) == region_fn::number && number_builtin_at(op.aux).of_whole != number_builtin::not_whole;
    case region_op::add:
    case region_op::subtract:
    case region_op::multiply:
    case region_op::remainder:
    case region_op::remainder_by:
    case region_op::negate:
    case region_op::move:
    case region_op::compare:
    case region_op::store:
    case region_op::store_element:
    case region_op::switch_number: return true;
    default: return false;
    }
}

bool reads_b(const region_op& op)
{
    const uint8_t c = op.code;
    return c == region_op::add || c == region_op::subtract || c == region_op::multiply || c == region_op::remainder ||
           c == region_op::compare || c == region_op::element || c == region_op::element_at;
}

// Gives the region its whole-number code where some op has a form there.
void type_whole_numbers(fast_region& g)
{
    const size_t n = g.code.size(), fields = g.fields.size();
    constexpr uint16_t temporaries = fast_region::first_temporary;
    std::vector<int32_t> field_of(fast_region::max_registers, -1);
    for (size_t i = 0; i < fields; ++i)
        if (!g.fields[i].o.text_length) field_of[g.fields[i].reg] = int32_t(i);
    // Each field's bound: the magnitude within which a store keeps a whole
    // number as it is (a deferred field's, an integer field's stored at
    // once); for a field the region never stores into, any whole number
    // below 2^53. A copy into a field keeps it only from a field within it.
    std::vector<bool> stored(fields);
    for (const region_op& op : g.code)
        if (op.code == region_op::store || copies_to_field(op)) stored[op.aux] = true;
    std::vector<double> bound(fields, not_whole);
    for (size_t i = 0; i < fields; ++i) {
        const region_field& f = g.fields[i];
        if (f.o.text_length) continue;
        if (!stored[i])
            bound[i] = whole_limit - 1;
        else if (f.slot >= 0 && f.defer == region_field::defer_whole)
            bound[i] = f.defer_limit;
        else if (f.slot < 0 && f.store_limit >= 0)
            bound[i] = f.store_limit;
    }
    // A copy from an element keeps no bound.
    for (const region_op& op : g.code)
        if (op.code == region_op::copy_element && copies_to_field(op)) bound[op.aux] = not_whole;
    // A returned value's place takes the returning field's register as its
    // unit ends: a copy of it.
    std::vector<std::pair<uint16_t, uint16_t>> returned;  // (its place's field, the returning field)
    for (const region_call& c : g.calls)
        for (const region_call::returned& r : c.returns) {
            returned.push_back({r.slot_field, r.from_field});
            bound[r.slot_field] = bound[r.from_field];
        }
    for (bool changed = true; changed;) {
        changed = false;
        for (const region_op& op : g.code)
            if (op.code == region_op::copy && bound[op.aux] >= 0 && !(bound[op.b] >= 0 && bound[op.b] <= bound[op.aux])) {
                bound[op.aux] = not_whole;
                changed = true;
            }
        for (const auto& [to, from] : returned)
            if (bound[to] >= 0 && !(bound[from] >= 0 && bound[from] <= bound[to])) {
                bound[to] = not_whole;
                changed = true;
            }
    }
    const auto literal_bound = [&](uint16_t reg) {
        const double v = g.initial[reg];
        return std::isfinite(v) && v == std::trunc(v) ? std::fabs(v) : not_whole;
    };
    // The scan: each op's form, and for its operands the ops whose results
    // they are (temporaries).
    const std::vector<uint32_t> aimed = aimed_counts(g);
    std::vector<double> temporary(fast_region::max_registers, not_whole);
    std::vector<int32_t> writer(fast_region::max_registers, -1);
    std::vector<std::pair<int32_t, int32_t>> made_by(n, {-1, -1});
    std::vector<uint8_t> form(n, 0);
    const auto bound_of = [&](uint16_t reg) {
        if (reg >= temporaries) return temporary[reg];
        return field_of[reg] >= 0 ? bound[size_t(field_of[reg])] : literal_bound(reg);
    };
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (aimed[i]) {
            std::fill(temporary.begin() + temporaries, temporary.end(), not_whole);
            std::fill(writer.begin() + temporaries, writer.end(), -1);
        }
        const region_op& op = g.code[i];
        const bool has_a = reads_a(op), has_b = reads_b(op);  // else a and b are no number registers
        made_by[i] = {has_a && op.a >= temporaries ? writer[op.a] : -1, has_b && op.b >= temporaries ? writer[op.b] : -1};
        const double ba = has_a ? bound_of(op.a) : not_whole;
        const double bb = has_b ? bound_of(op.b) : not_whole;
        const bool both = ba >= 0 && bb >= 0;
        bool writes = true;
        double result = not_whole;
        switch (op.code) {
        case region_op::add:
        case region_op::subtract:
            if (both) result = ba + bb;
            break;
        case region_op::multiply:
            if (both) result = ba * bb;
            break;
        case region_op::negate:
        case region_op::move: result = ba; break;
        case region_op::remainder:
            if (both && ba < int64_span && bb < int64_span) form[i] = region_op::remainder_whole, result = ba;
            break;
        case region_op::remainder_by:
            if (ba >= 0 && ba < whole_limit)
                form[i] = region_op::remainder_by_whole, result = std::min(ba, double(op.divisor - 1));
            break;
        case region_op::text_length: result = 65535; break;
        case region_op::divide: break;
        case region_op::element: {
            // A whole subscript needs no test that it is one; an element of
            // an integer array without decimals is a whole number.
            const region_array& a = g.arrays[op.aux];
            if (bb >= 0) form[i] = region_op::element_whole;
            if (a.o.integer && a.o.scale == 1 && a.o.length <= 7) result = std::ldexp(1.0, 8 * a.o.length);
            break;
        }
        case region_op::element_at:
            writes = false;
            if (bb >= 0) form[i] = region_op::element_at_whole;
            break;
        case region_op::switch_number:
            writes = false;
            if (ba >= 0) form[i] = region_op::switch_number_whole;
            break;
        case region_op::store_element: {
            writes = false;
            const region_array& a = g.arrays[op.aux];
            if (ba >= 0 && a.o.integer && a.store_limit >= 0 && !(op.flags & region_op::after_reload))
                form[i] = region_op::store_element_whole;
            break;
        }
        case region_op::builtin_call:
            switch (region_fn(op.shift)) {
            case region_fn::string_length: result = 65535; break;
            case region_fn::pattern: result = max_pattern_text + 1; break;
            case region_fn::number: {
                // A whole number within the built-in's own bound, or (an
                // integer, abs or fraction of a whole number) within its
                // argument's: integer and abs give it back, fraction 0.
                const number_builtin& nb = number_builtin_at(op.aux);
                if (nb.bound >= 0)
                    result = nb.bound;
                else if (nb.of_whole != number_builtin::not_whole && ba >= 0)
                    result = nb.of_whole == number_builtin::zero ? 0 : ba;
                break;
            }
            default: break;
            }
            writes = !region_result_is_text(region_fn(op.shift));
            break;
        case region_op::compare:
            writes = false;
            if (both) form[i] = whole_compare(op.flags);
            break;
        case region_op::store: {
            writes = false;
            const region_field& f = g.fields[op.aux];
            if (ba < 0) break;
            if (f.slot >= 0 && f.defer == region_field::defer_whole)
                form[i] = ba <= f.defer_limit ? region_op::store_kept_within : region_op::store_kept;
            else if (f.slot < 0 && f.o.integer && f.store_limit >= 0 && !(op.flags & region_op::after_reload))
                form[i] = region_op::store_whole;
            break;
        }
        case region_op::copy: {
            writes = false;
            const region_field& to = g.fields[op.aux];
            if (!to.o.text_length && to.slot >= 0 && (to.o.type_word & tw_integer) && bound[op.aux] >= 0 && op.flags == 0)
                form[i] = region_op::copy_kept;
            break;
        }
        default: writes = false; break;
        }
        if (writes && op.d >= temporaries) {
            temporary[op.d] = std::isfinite(result) ? result : not_whole;
            writer[op.d] = int32_t(i);
        }
        any = any || form[i];
    }
    if (!any) return;
    // The fields whose bounds the forms rest on: the operands of each form,
    // through the ops that made them, and the fields copied into those.
    std::vector<bool> needed(fields), seen(n);
    std::vector<std::pair<int32_t, bool>> work;  // (op, its operand b)
    const auto operand = [&](int32_t i, bool second) {
        const region_op& op = g.code[size_t(i)];
        const uint16_t reg = second ? op.b : op.a;
        if (reg < temporaries) {
            if (field_of[reg] >= 0) needed[size_t(field_of[reg])] = true;
            return;
        }
        const int32_t by = second ? made_by[size_t(i)].second : made_by[size_t(i)].first;
        if (by < 0 || seen[size_t(by)]) return;
        seen[size_t(by)] = true;
        if (reads_a(g.code[size_t(by)])) work.push_back({by, false});
        if (reads_b(g.code[size_t(by)])) work.push_back({by, true});
    };
    for (size_t i = 0; i < n; ++i) {
        if (!form[i]) continue;
        if (form[i] == region_op::copy_kept) {
            needed[g.code[i].b] = true;
            continue;
        }
        if (reads_a(g.code[i])) work.push_back({int32_t(i), false});
        if (reads_b(g.code[i])) work.push_back({int32_t(i), true});
        while (!work.empty()) {
            const auto [at, second] = work.back();
            work.pop_back();
            operand(at, second);
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const region_op& op : g.code)
            if (op.code == region_op::copy && needed[op.aux] && !needed[op.b]) needed[op.b] = changed = true;
        for (const auto& [to, from] : returned)
            if (needed[to] && !needed[from]) needed[from] = changed = true;
    }
    // A whole number x matches a case value v when x - v is within 2e-8:
    // only the nearest whole number to v can, and does when it is.
    for (region_switch& sw : g.switches)
        for (const auto& [v, at] : sw.cases) {
            const double k = std::nearbyint(v);
            sw.whole_keys.push_back(compare_numbers(k, v) == 0 ? k : std::nan(""));
        }
    // The code again with the forms; a store into a field of whole_fields
    // checks what its slow way leaves there.
    g.whole_code = g.code;
    for (size_t i = 0; i < n; ++i) {
        region_op& op = g.whole_code[i];
        if (form[i]) op.code = form[i];
        if (form[i] == region_op::copy_kept) {
            // It reads the source's register, which the plain copy reads
            // only once a store has set it: the source is loaded as the
            // region starts.
            const region_field& to = g.fields[op.aux];
            op.d = to.reg;
            op.a = g.fields[op.b].reg;
            op.bit = uint64_t(1) << to.slot;
            // (A frame's field has its register set wherever its frame is.)
            if (g.fields[op.b].o.where != fast_operand::frame &&
                std::find(g.entry_loads.begin(), g.entry_loads.end(), op.b) == g.entry_loads.end())
                g.entry_loads.push_back(op.b);
        } else if (g.code[i].code == region_op::store) {
            const region_field& f = g.fields[op.aux];
            op.limit = f.slot >= 0 ? f.defer_limit : f.store_limit;
            if (f.slot >= 0) op.bit = uint64_t(1) << f.slot;
            op.shift = (f.o.type_word & tw_signed) != 0;
            if (needed[op.aux]) op.flags |= region_op::after_check, op.limit = bound[op.aux];
        }
    }
    for (size_t i = 0; i < fields; ++i)
        if (needed[i]) g.whole_fields.push_back({g.fields[i].reg, bound[i]});
    for (const std::vector<uint16_t>& again : g.after_calls) {
        std::vector<fast_region::whole_field> checked;
        for (const uint16_t i : again)
            if (needed[i]) checked.push_back({g.fields[i].reg, bound[i]});
        g.whole_after_calls.push_back(std::move(checked));
    }
}

void plan_units(fast_region& g);
void plan_inlined(fast_region& g);
void whole_inlined(fast_region& g);

// The last pass, over either code: each op's form for where it stands
// (region_op::compare_polled on). A compare after a signal poll takes the
// form that polls, so that the others test nothing for it; an arithmetic
// op whose result the store after it takes goes on into the store's work
// without a dispatch between them. The store's record stays as it is, so
// both codes keep their ops at the same indexes, and a jump to the store,
// or the plain code taken up there, runs it alone.
void specialise(std::vector<region_op>& code)
{
    for (size_t i = 0; i < code.size(); ++i) {
        region_op& op = code[i];
        if (op.polls) {
            if (op.code == region_op::compare)
                op.code = region_op::compare_polled;
            else if (op.code >= region_op::less_whole && op.code <= region_op::not_less_whole)
                op.code = uint8_t(region_op::less_whole_polled + (op.code - region_op::less_whole));
        }
        if (i + 1 >= code.size() || code[i + 1].a != op.d) continue;
        // The arithmetic ops in the order of each family of fused forms.
        static constexpr uint8_t arithmetic[] = {region_op::add, region_op::subtract, region_op::multiply,
                                                 region_op::remainder_whole, region_op::remainder_by_whole};
        const uint8_t* const kind = std::find(std::begin(arithmetic), std::end(arithmetic), op.code);
        if (kind == std::end(arithmetic)) continue;
        const uint8_t k = uint8_t(kind - arithmetic);
        switch (code[i + 1].code) {
        case region_op::store_kept_within: op.code = uint8_t(region_op::add_kept + k); break;
        case region_op::store_kept: op.code = uint8_t(region_op::add_checked + k); break;
        case region_op::store:
            if (k < 3) op.code = uint8_t(region_op::add_stored + k);
            break;
        case region_op::store_element_whole:
            if (k < 3) op.code = uint8_t(region_op::add_into + k);
            break;
        default: break;
        }
    }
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

// ---- running -------------------------------------------------------------------

// The places of the fields by fast_operand::where: the data area, the
// activation's storage, the region's scratch area.
struct region_bases {
    uint8_t* base[5] = {};
};

// The data area and the activation's storage, when the region's fields
// lie within them.
bool bases_of(const fast_region& g, region_bases& b)
{
    const run_state& s = rs();
    if (g.reach.data > s.data_size) return false;
    b.base[fast_operand::data_field] = s.data;
    b.base[fast_operand::local_field] = nullptr;
    b.base[fast_operand::scratch] = g.scratch.data();
    if (g.reach.locals) {
        activation* a = s.current_activation;
        if (!a || g.reach.locals > a->locals.size()) return false;
        b.base[fast_operand::local_field] = a->locals.data();
    }
    return true;
}

inline uint8_t* place_in(const region_bases& b, uint8_t where, uint32_t place) { return b.base[where] + place; }

// What a push of a field gives.
inline double pushed_value(const fast_operand& o, const uint8_t* p)
{
    if (o.integer) return stored_integer_value(read_be_integer(p, o.length), o.length, o.type_word);
    double v;
    if ((o.type_word & tw_float) && type_length(o.type_word) != 4) {  // its bytes, as load_field_number reads them
        std::memcpy(&v, p, 8);
        return v;
    }
    load_field_number(p, o.type_word, &v);
    return v;
}

// Every field's register loaded from storage (as the region starts and
// after whatever may have changed a field).
[[gnu::noinline]] bool load_registers(const fast_region& g, region_bases& b, double* r)
{
    if (!bases_of(g, b)) return false;
    // A frame's fields are set as its call starts (and none is live out
    // of a decoded call, where nothing loads them).
    for (const region_field& f : g.fields)
        if (!f.o.text_length && f.o.where != fast_operand::frame)
            r[f.reg] = pushed_value(f.o, place_in(b, f.o.where, f.o.place));
    return true;
}

// The registers of the fields the region may read before it sets them
// (entry_loads), as it starts.
bool load_entry(const fast_region& g, region_bases& b, double* r)
{
    if (!bases_of(g, b)) return false;
    for (const uint16_t i : g.entry_loads) {
        const region_field& f = g.fields[i];
        r[f.reg] = pushed_value(f.o, place_in(b, f.o.where, f.o.place));
    }
    return true;
}

[[gnu::noinline]] void reload(const fast_region& g, region_bases& b, double* r)
{
    if (!load_registers(g, b, r)) ops_table_error();
}

// A whole number within an integer field's store limit stored as it is;
// the value a push of the field then gives.
[[gnu::always_inline]] inline double store_whole_number(const fast_operand& o, double v, uint8_t* p)
{
    const int64_t n = int64_t(v);
    const bool is_signed = (o.type_word & tw_signed) != 0;
    const uint64_t magnitude = uint64_t(n < 0 ? -n : n) * uint64_t(o.scale);
    const uint64_t raw = n < 0 && is_signed ? ~magnitude + 1 : magnitude;
    write_be_integer_inline(raw, p, o.length);
    return n < 0 && !is_signed ? -v : v + 0.0;
}

// A value stored into a field as pop_to_field stores it; the value a push
// of the field then gives. Whole numbers that an integer field holds as
// they are (to limit, store_limit_of) take no rounding nor division.
[[gnu::always_inline]] inline double store_value(const fast_operand& o, double limit, double v, uint8_t* p)
{
    if (o.integer) {
        if (std::fabs(v) <= limit && double(int64_t(v)) == v) return store_whole_number(o, v, p);
        write_be_integer(stored_integer_of(v, o.type_word), p, o.length);
        return stored_integer_value(read_be_integer(p, o.length), o.length, o.type_word);
    }
    store_field_number(v, o.type_word, p);
    double back;
    load_field_number(p, o.type_word, &back);
    return back;
}

// Whether a store of v into a deferred field may keep v in the register
// without writing the field: then kept is what a push of the field would
// give after the store (defer_kind).
[[gnu::always_inline]] inline bool kept_value(const region_field& f, double v, double& kept)
{
    const bool is_signed = (f.o.type_word & tw_signed) != 0;
    if (f.defer == region_field::defer_whole) {
        if (!(std::fabs(v) <= f.defer_limit) || double(int64_t(v)) != v) return false;
        kept = is_signed ? v + 0.0 : std::fabs(v);
        return true;
    }
    if (v != v) return false;
    const double u = !is_signed && v < 0 ? -v : v;
    kept = f.defer == region_field::defer_single ? double(float(u)) : u;
    return true;
}

// A whole number within limit (at most 2^53): what the whole-number code
// takes a field of whole_fields to hold.
inline bool whole_within(double v, double limit) { return std::fabs(v) <= limit && double(int64_t(v)) == v; }

// Whether every field of whole_fields holds a whole number within its
// limit, so that the whole-number code can run.
[[gnu::noinline]] bool fields_whole(const std::vector<fast_region::whole_field>& fields, const double* r)
{
    for (const fast_region::whole_field& w : fields)
        if (!whole_within(r[w.reg], w.limit)) return false;
    return true;
}

bool fields_whole(const fast_region& g, const double* r) { return fields_whole(g.whole_fields, r); }

// After a statement or condition run through the executor: whether the
// fields of whole_fields it loaded again (some: those of its writes, else
// every one) still hold whole numbers within their limits.
[[gnu::noinline]] bool whole_after(const fast_region& g, const region_op& op, bool some, const double* r)
{
    return fields_whole(some ? g.whole_after_calls[op.a] : g.whole_fields, r);
}

// What a decoded call's range changes outside its unit's storage and the
// registers, kept as it starts and put back before its do_unit: the
// fields of the data area it stores into (numbers and texts), and the
// string work area's place where its text built-ins take texts from it.
// Their room in the scratch area: the deferred bits and the work area's
// place, then each field's register and bytes. ranges: the range's code
// and that of the units decoded once it calls.
void plan_kept(fast_region& g, region_inline& in, const std::vector<std::pair<uint32_t, uint32_t>>& ranges)
{
    for (const auto& [from, to] : ranges)
        for (uint32_t i = from; i <= to; ++i) {
            const region_op& op = g.code[i];
            if (op.code == region_op::builtin_call && region_allocates(region_fn(op.shift))) in.work_area = true;
            if ((op.code != region_op::store && op.code != region_op::copy && op.code != region_op::store_text) ||
                g.fields[op.aux].o.where != fast_operand::data_field ||
                std::find(in.written.begin(), in.written.end(), op.aux) != in.written.end())
                continue;
            in.written.push_back(uint16_t(op.aux));
            if (g.fields[op.aux].slot >= 0) in.written_mask |= uint64_t(1) << g.fields[op.aux].slot;
        }
    in.kept = in.work_area || !in.written.empty();
    in.saved = (g.scratch_size + 7) & ~7u;
    g.scratch_size = in.saved + 16;
    for (const uint16_t i : in.written) g.scratch_size += (8 + extent_of(g.fields[i].o) + 7) & ~7u;
}

// Each decoded call's fields (those of its unit's storage in the scratch
// area), with what a push of each gives at the unit's initial values and
// the bits of the deferred ones.
// The units the code from begin to end calls, and those they call in
// turn: the code of a unit decoded inside that range is its own.
std::vector<uint32_t> units_called(const fast_region& g, uint32_t begin, uint32_t end)
{
    std::vector<uint32_t> out;
    const auto add = [&](uint32_t u) {
        if (std::find(out.begin(), out.end(), u) == out.end()) out.push_back(u);
    };
    for (uint32_t i = begin; i <= end && i < g.code.size(); ++i) {
        if (i != begin)
            for (const region_unit& u : g.units)
                if (u.begin == i && u.end <= end) i = u.end;
        if (g.code[i].code == region_op::call_unit) add(g.calls[g.code[i].aux].unit);
    }
    for (size_t k = 0; k < out.size(); ++k)
        for (const uint32_t c : g.units[out[k]].callees) add(c);
    return out;
}

// ---- the frames of decoded calls ----
//
// What a decoded call keeps and sets is worked out over the code it runs
// in its own storage: a call_unit goes on at its back (the callee runs in
// a frame of its own, and of the caller's registers it may overwrite
// those read after the call are kept), a unit_return or an inline_leave
// ends it, reading the unit's returned fields. A caller's register is
// kept only where some way from the call's back reads it before setting
// it (none of the others is read again before a store or copy gives it a
// value); a callee's field is set to its initial value only where some
// way from the call's entry reads it, its register or its bytes, before
// setting it. So the two together leave every register and byte read
// within a call as the whole frame kept and set would have left it.

// The fields (indexes in fast_region::fields) whose bytes an op reads.
template <class F>
void fields_read_in_storage(const region_op& op, F&& read)
{
    if (op.code == region_op::copy || (op.code == region_op::copy_element && !(op.shift & 2))) read(op.b);
    if (op.code == region_op::text_length) read(op.aux);
}

// The fields the op at i reads, its registers or its bytes; a call_unit's
// are those its arguments' stores read (they run before its callee, which
// the ways through a call step over).
template <class F>
void reads_of_op(const fast_region& g, uint32_t i, F&& read, const std::vector<int>& field_of)
{
    const auto one = [&](uint32_t at) {
        const region_op& op = g.code[at];
        registers_read(g, op, [&](uint16_t reg) {
            if (reg < fast_region::max_registers && field_of[reg] >= 0) read(field_of[reg]);
        });
        fields_read_in_storage(op, [&](uint32_t f) { read(int(f)); });
    };
    one(i);
    if (g.code[i].code == region_op::call_unit)
        for (uint32_t k = 1; k <= g.calls[g.code[i].aux].passes && i + k < g.code.size(); ++k) one(i + k);
}

// The fields an op sets, their registers and bytes (or a deferred one's
// register): a call_unit its targets the return sets.
template <class F>
void fields_set_by(const region_op& op, const std::vector<int>& field_of, const fast_region& g, F&& set)
{
    if (op.code == region_op::store || (copies_to_field(op) && !g.fields[op.aux].o.text_length)) set(int(op.aux));
    if (op.code <= region_op::element && op.d < fast_region::max_registers && field_of[op.d] >= 0) set(field_of[op.d]);
    if (op.code == region_op::call_unit)
        for (const region_call::returned& x : g.calls[op.aux].returns)
            if (x.direct) set(int(x.to_field));
}

struct field_sets {
    size_t words;
    std::vector<uint64_t> bits;
    field_sets(size_t fields, size_t ops, uint64_t fill) : words(std::max<size_t>(1, (fields + 63) / 64)), bits(ops * words, fill) {}
    uint64_t* at(size_t i) { return bits.data() + i * words; }
};

inline bool has(const uint64_t* s, int f) { return s[size_t(f) / 64] >> (f % 64) & 1; }
inline void put(uint64_t* s, int f) { s[size_t(f) / 64] |= uint64_t(1) << (f % 64); }
inline void take(uint64_t* s, int f) { s[size_t(f) / 64] &= ~(uint64_t(1) << (f % 64)); }

std::vector<int> fields_of_registers(const fast_region& g)
{
    std::vector<int> field_of(fast_region::max_registers, -1);
    for (size_t i = 0; i < g.fields.size(); ++i)
        if (!g.fields[i].o.text_length) field_of[g.fields[i].reg] = int(i);
    return field_of;
}

// The fields of unit's code live at each of its ops (its own code, not
// that of a unit decoded inside it): read on some way from there before
// set. Its unit_return reads the fields it returns.
field_sets live_in_unit(const fast_region& g, uint32_t unit, const std::vector<int>& field_of)
{
    const region_unit& u = g.units[unit];
    const size_t n = g.code.size();
    field_sets live(g.fields.size(), n, 0);
    std::vector<uint32_t> own;
    for (uint32_t i = u.begin; i <= u.end && i < n; ++i) {
        bool inner = false;
        if (i != u.begin)
            for (const region_unit& v : g.units)
                if (v.begin == i && v.end <= u.end) {
                    i = v.end;
                    inner = true;
                    break;
                }
        if (!inner) own.push_back(i);
    }
    std::vector<uint64_t> out(live.words);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t k = own.size(); k-- > 0;) {
            const uint32_t i = own[k];
            const region_op& op = g.code[i];
            std::fill(out.begin(), out.end(), 0);
            if (op.code == region_op::unit_return) {
                for (const region_call& c : g.calls)
                    if (c.unit == unit)
                        for (const region_call::returned& x : c.returns) put(out.data(), x.from_field);
            } else {
                successors(g, i, [&](uint32_t t) {
                    if (t >= n) return;
                    for (size_t w = 0; w < live.words; ++w) out[w] |= live.at(t)[w];
                }, true);
            }
            fields_set_by(op, field_of, g, [&](int f) { take(out.data(), f); });
            reads_of_op(g, i, [&](int f) { put(out.data(), f); }, field_of);
            if (!std::equal(out.begin(), out.end(), live.at(i))) {
                std::copy(out.begin(), out.end(), live.at(i));
                changed = true;
            }
        }
    }
    return live;
}

// Whether an entry sets anything, once its setup is complete.
void settle_setup(region_setup& s) { s.work = s.storage || !s.regs.empty(); }

// What a call's entry sets of its unit's storage (region_setup): the
// fields of mine read on some way from the op at start before they are
// set, returned those its end reads; initial the unit's initial storage,
// first the storage's place.
region_setup setup_of(const fast_region& g, uint32_t start, const std::vector<bool>& mine,
                      const std::vector<uint16_t>& returned, const std::vector<int>& field_of,
                      const std::vector<uint8_t>& initial, uint32_t first, const std::vector<bool>* storage = nullptr)
{
    const size_t n = g.code.size();
    // set[i]: the fields set on every way to op i from start found so far.
    field_sets set(g.fields.size(), n, ~uint64_t(0));
    std::vector<bool> reached(n, false);
    std::vector<uint64_t> out(set.words);
    std::vector<uint32_t> work;
    const auto flow = [&](uint32_t to) {
        if (to >= n) return;
        bool changed = !reached[to];
        for (size_t w = 0; w < set.words; ++w) {
            const uint64_t v = reached[to] ? set.at(to)[w] & out[w] : out[w];
            changed |= v != set.at(to)[w];
            set.at(to)[w] = v;
        }
        if (changed) {
            reached[to] = true;
            work.push_back(to);
        }
    };
    std::fill(out.begin(), out.end(), 0);
    flow(start);
    while (!work.empty()) {
        const uint32_t i = work.back();
        work.pop_back();
        std::copy(set.at(i), set.at(i) + set.words, out.begin());
        fields_set_by(g.code[i], field_of, g, [&](int f) { put(out.data(), f); });
        successors(g, i, flow, true);
    }
    std::vector<bool> read(g.fields.size(), false);
    bool storage_read = false;
    const auto reads = [&](size_t i, int f) {
        if (f < 0 || size_t(f) >= mine.size() || has(set.at(i), f)) return;
        if (mine[size_t(f)]) read[size_t(f)] = true;
        if (storage && (*storage)[size_t(f)]) storage_read = true;
    };
    for (uint32_t i = 0; i < n; ++i) {
        if (!reached[i]) continue;
        const region_op& op = g.code[i];
        reads_of_op(g, i, [&](int f) { reads(i, f); }, field_of);
        if (op.code == region_op::unit_return || op.code == region_op::inline_leave)
            for (const uint16_t f : returned) reads(i, f);
    }
    region_setup s;
    if (storage) s.storage = storage_read;
    for (size_t f = 0; f < g.fields.size(); ++f) {
        if (!read[f]) continue;
        const fast_operand& o = g.fields[f].o;
        s.regs.push_back(g.fields[f].reg);
        s.values.push_back(pushed_value(o, initial.data() + (o.place - first)));
    }
    return s;
}

// Each decoded unit's callees, its fields' registers with what a push of
// each gives at its initial value, and the registers each call keeps: the
// caller's own fields when the callee may call the caller again.
void plan_units(fast_region& g)
{
    for (region_unit& u : g.units) {
        std::vector<uint32_t> direct;
        for (uint32_t i = u.begin; i <= u.end && i < g.code.size(); ++i) {
            if (i != u.begin)
                for (const region_unit& v : g.units)
                    if (v.begin == i && v.end <= u.end) i = v.end;
            if (g.code[i].code == region_op::call_unit) direct.push_back(g.calls[g.code[i].aux].unit);
        }
        u.callees = std::move(direct);
        const std::vector<uint8_t>& initial = u.site->plan->initial_locals;
        for (const region_field& f : g.fields) {
            if (f.o.text_length || f.o.where != fast_operand::frame || f.o.place < u.place || f.o.place >= u.place + u.size)
                continue;
            u.regs.push_back(f.reg);
            u.values.push_back(pushed_value(f.o, initial.data() + (f.o.place - u.place)));
        }
    }
    // A returned value whose copy at the call's back is a plain byte copy
    // into a field of the caller's frame (no join, no field over its bytes)
    // is copied by the return itself, and the back goes on past that copy.
    // The copy stays in the code unreached, so what the decoder proves of
    // the target (its bound) still counts it.
    for (region_call& c : g.calls) {
        if (c.caller < 0) continue;
        for (region_call::returned& x : c.returns) {
            if (c.back >= g.code.size()) break;
            const region_op& op = g.code[c.back];
            if (op.code != region_op::copy || op.b != x.slot_field || op.flags) break;
            const region_field& to = g.fields[op.aux];
            if (to.o.where != fast_operand::frame || to.o.text_length || extent_of(to.o) != x.size ||
                !is_numeric_type(u16_at(checked_field(to.field), op_field::type_word)) || to.size != x.size)
                break;
            x.direct = true;
            x.to_field = uint16_t(op.aux);
            x.to_reg = to.reg;
            x.to = to.o.place;
            ++c.back;
        }
    }
    const std::vector<int> field_of = fields_of_registers(g);
    std::vector<field_sets> live;
    live.reserve(g.units.size());
    for (uint32_t u = 0; u < g.units.size(); ++u) live.push_back(live_in_unit(g, u, field_of));
    // Not kept: the targets the return itself sets (after it puts the
    // kept ones back).
    for (region_call& c : g.calls) {
        if (c.caller < 0) continue;
        const region_unit& callee = g.units[c.unit];
        const std::vector<uint32_t> reach = units_called(g, callee.begin, callee.end);
        const auto set_by_return = [&](uint16_t reg) {
            return std::any_of(c.returns.begin(), c.returns.end(),
                               [&](const region_call::returned& x) { return x.direct && x.to_reg == reg; });
        };
        if (c.unit == uint32_t(c.caller) || std::find(reach.begin(), reach.end(), uint32_t(c.caller)) != reach.end())
            for (const uint16_t reg : g.units[size_t(c.caller)].regs)
                if (field_of[reg] >= 0 && has(live[size_t(c.caller)].at(c.back), field_of[reg]) && !set_by_return(reg))
                    c.saved.push_back(reg);
        g.max_saved = std::max(g.max_saved, uint32_t(c.saved.size()));
    }
    // Each call's entry: from the op after its call_unit (its arguments
    // stored, then the callee's code).
    for (uint32_t i = 0; i < g.code.size(); ++i) {
        if (g.code[i].code != region_op::call_unit) continue;
        region_call& c = g.calls[g.code[i].aux];
        const region_unit& u = g.units[c.unit];
        std::vector<bool> mine(g.fields.size(), false), storage(g.fields.size(), false);
        for (const uint16_t reg : u.regs)
            if (field_of[reg] >= 0) mine[size_t(field_of[reg])] = true;
        // Its storage's bytes are read only through its fields (copies,
        // string_length, the returned values).
        for (size_t f = 0; f < g.fields.size(); ++f) {
            const fast_operand& o = g.fields[f].o;
            storage[f] = o.where == fast_operand::frame && o.place < u.place + u.size && u.place < o.place + extent_of(o);
        }
        std::vector<uint16_t> returned;
        for (const region_call::returned& x : c.returns) {
            returned.push_back(x.from_field);
            c.direct = c.direct || x.direct;
        }
        c.place = u.place;
        c.initial = &u.site->plan->initial_locals;
        c.setup = setup_of(g, i + 1, mine, returned, field_of, u.site->plan->initial_locals, u.place, &storage);
        // A field of more bytes than its number (an OCCURS named whole, a
        // wider element) is copied with bytes no store writes.
        for (size_t f = 0; f < g.fields.size(); ++f)
            if (storage[f] && !g.fields[f].o.text_length && extent_of(g.fields[f].o) != g.fields[f].o.length)
                c.setup.storage = true;
        settle_setup(c.setup);
    }
    g.counts.assign(g.units.size(), 0);
}

void plan_inlined(fast_region& g)
{
    for (region_inline& in : g.inlined) {
        if (!in.site) continue;
        in.units = units_called(g, in.begin, in.end);
        // A store over other fields' bytes loads them all again, which
        // what is put back would not undo: such a call keeps its do_unit.
        std::vector<std::pair<uint32_t, uint32_t>> ranges{{in.begin, in.end}};
        for (const uint32_t u : in.units) ranges.push_back({g.units[u].begin, g.units[u].end});
        for (const auto& [from, to] : ranges)
            for (uint32_t i = from; i <= to && in.site; ++i)
                if (g.code[i].flags & region_op::after_reload) {
                    g.code[in.begin].code = region_op::jump;  // to the do_unit
                    in.site = nullptr;
                }
        if (!in.site) continue;
        plan_kept(g, in, ranges);
        const std::vector<uint8_t>& initial = in.site->plan->initial_locals;
        for (const region_field& f : g.fields) {
            if (f.o.text_length || f.o.where != fast_operand::scratch || f.o.place < in.scratch ||
                f.o.place >= in.scratch + in.size)
                continue;
            in.regs.push_back(f.reg);
            in.values.push_back(pushed_value(f.o, initial.data() + (f.o.place - in.scratch)));
            if (f.slot >= 0) in.mask |= uint64_t(1) << f.slot;
        }
        // What its entry sets: from the op after its inline_enter (its
        // arguments stored, then its statements) to its inline_leave,
        // after which the returned fields are read.
        const std::vector<int> field_of = fields_of_registers(g);
        std::vector<bool> mine(g.fields.size(), false);
        for (const uint16_t reg : in.regs)
            if (field_of[reg] >= 0) mine[size_t(field_of[reg])] = true;
        std::vector<uint16_t> returned;
        for (size_t k = 0; k < in.site->returning.size(); ++k)
            for (size_t f = 0; f < g.fields.size(); ++f)
                if (mine[f] && g.fields[f].field == in.site->plan->returns[k].field) returned.push_back(uint16_t(f));
        in.setup = setup_of(g, in.begin + 1, mine, returned, field_of, initial, in.scratch);
        settle_setup(in.setup);
    }
}

// Whether each decoded call's fields start within the bounds of the
// whole-number code (else its entry goes on in the plain code).
void whole_inlined(fast_region& g)
{
    for (region_inline& in : g.inlined)
        if (in.site)
        for (size_t k = 0; k < in.regs.size(); ++k)
            for (const fast_region::whole_field& w : g.whole_fields)
                if (w.reg == in.regs[k] && !whole_within(in.values[k], w.limit)) in.initial_whole = false;
    for (region_unit& u : g.units)
        for (size_t k = 0; k < u.regs.size(); ++k)
            for (const fast_region::whole_field& w : g.whole_fields)
                if (w.reg == u.regs[k] && !whole_within(u.values[k], w.limit)) u.initial_whole = false;
    for (region_call& c : g.calls) c.initial_whole = g.units[c.unit].initial_whole;
}

// A decoded call's storage at its unit's initial values, and of its
// registers those it reads before it sets them (region_setup).
inline void set_up(const region_setup& s, uint8_t* storage, const std::vector<uint8_t>& initial, double* r)
{
    if (!s.work) return;
    if (s.storage) std::memcpy(storage, initial.data(), initial.size());
    for (size_t k = 0, n = s.regs.size(); k < n; ++k) r[s.regs[k]] = s.values[k];
}

// As a decoded call starts: the deferred bits, the string work area's
// place and the registers and bytes of the fields of the data area its
// range stores into, kept (plan_kept); as it goes to its do_unit, put
// back, so that its ordinary call starts from where the range started.
[[gnu::noinline]] void keep_written(const fast_region& g, const region_inline& in, const region_bases& b,
                                    const double* r, uint64_t dirty)
{
    uint8_t* at = b.base[fast_operand::scratch] + in.saved;
    const int64_t work = rs().str_work_used;
    std::memcpy(at, &dirty, 8);
    std::memcpy(at + 8, &work, 8);
    at += 16;
    for (const uint16_t i : in.written) {
        const region_field& f = g.fields[i];
        if (!f.o.text_length) std::memcpy(at, &r[f.reg], 8);
        std::memcpy(at + 8, place_in(b, f.o.where, f.o.place), extent_of(f.o));
        at += (8 + extent_of(f.o) + 7) & ~7u;
    }
}

[[gnu::noinline]] void put_back_written(const fast_region& g, const region_inline& in, const region_bases& b,
                                        double* r, uint64_t& dirty)
{
    const uint8_t* at = b.base[fast_operand::scratch] + in.saved;
    uint64_t kept;
    int64_t work;
    std::memcpy(&kept, at, 8);
    std::memcpy(&work, at + 8, 8);
    if (in.work_area) rs().str_work_used = int(work);
    at += 16;
    for (const uint16_t i : in.written) {
        const region_field& f = g.fields[i];
        if (!f.o.text_length) std::memcpy(&r[f.reg], at, 8);
        std::memcpy(place_in(b, f.o.where, f.o.place), at + 8, extent_of(f.o));
        at += (8 + extent_of(f.o) + 7) & ~7u;
    }
    dirty = (dirty & ~in.written_mask) | (kept & in.written_mask);
}

// As a decoded call that calls units decoded once into the region starts:
// no frame taken, no call counted, the frames it may take from here
// (fast_region::limit). limit: that of this run of the region, worked
// out by its first such call (0 until then): every decoded call of the
// run starts from the same place of the stack and the same nesting.
[[gnu::noinline]] void start_unit_calls(const fast_region& g, const region_inline& in, uint32_t& limit)
{
    for (const uint32_t u : in.units) g.counts[u] = 0;
    g.depth = 0;
    if (!limit) {
        const size_t level = g.frame_stride() + 16;
        limit = std::min<uint32_t>(nesting_room(fast_region::level_stack, fast_region::level_guards),
                                   uint32_t(fast_region::frames_memory / level));
    }
    g.limit = limit;
    g.room = std::min<uint32_t>(uint32_t(g.frames.size()), limit);
}

// A call at the depth of room: the frames made further when the limit
// allows (a block as large as those made, a new block never moving the
// frames before it); false when it does not.
[[gnu::noinline]] bool more_frames(const fast_region& g)
{
    const uint32_t made = uint32_t(g.frames.size());
    if (made >= g.limit) return false;
    const uint32_t n = std::min(std::max<uint32_t>(64, made), g.limit - made);
    const size_t size = g.frame_stride(), storage = size - g.frame_room();
    g.frame_blocks.push_back(std::make_unique<uint8_t[]>(size_t(n) * size));
    uint8_t* const block = g.frame_blocks.back().get();
    for (uint32_t k = 0; k < n; ++k) g.frames.push_back(block + size_t(k) * size + storage);
    g.room = std::min<uint32_t>(made + n, g.limit);
    return true;
}

// As a decoded call first starts: the verdicts of its unit and of the
// units it calls on whether each is a leaf, so that its first call
// counts as the calls after it do (decide_unit_leaf).
[[gnu::noinline]] void decide_verdicts(const fast_region& g, const region_inline& in)
{
    decide_unit_leaf(*in.site);
    for (const uint32_t u : in.units) decide_unit_leaf(*g.units[u].site);
    in.decided = true;
    in.entry_work = !in.units.empty();
}

// The counts of the decoded calls repeated in the region, and of the
// calls their statements made of units decoded once, made in one go.
[[gnu::noinline]] void settle_calls(const fast_region& g)
{
    g.calls_pending = false;
    for (const region_inline& in : g.inlined)
        if (const uint32_t n = in.repeats) {
            in.repeats = 0;
            count_inline_calls(*in.site, n);
        }
    for (const region_unit& u : g.units)
        if (const uint32_t n = u.ended) {
            u.ended = 0;
            end_unit_calls(*u.site, n);
        }
}

// A new epoch, with the counts that wait made: before anything outside
// the region's own work runs (it may read them, or change what the
// decoded calls' entry tests and hooks find: the caller, its window, the
// exit-all state, the escape state), and as a run starts and ends. The
// next call of each decoded call makes its whole entry and end again.
inline void settle(const fast_region& g)
{
    ++g.epoch;
    if (g.calls_pending) settle_calls(g);
}

// As a decoded call whose units all have their verdicts ends: the calls
// made within it of each unit kept for settle_calls to count.
inline void keep_unit_calls(const fast_region& g, const region_inline& in)
{
    for (const uint32_t u : in.units) {
        g.units[u].ended += g.counts[u];
        g.counts[u] = 0;
    }
    g.calls_pending = true;
}

// The decoded call whose range holds the op at index i, -1 for none.
[[gnu::noinline]] int inlined_at(const fast_region& g, size_t i)
{
    for (size_t k = 0; k < g.inlined.size(); ++k)
        if (g.inlined[k].begin <= i && i <= g.inlined[k].end) return int(k);
    return -1;
}

// The deferred fields not yet written stored from their registers (the
// same bytes as the stores they stand for: each register holds a value
// its field gives back as it is).
[[gnu::noinline]] void write_back(const fast_region& g, const region_bases& b, const double* r, uint64_t& dirty)
{
    for (uint64_t left = dirty; left; left &= left - 1) {
        const region_field& f = g.fields[g.deferred[size_t(__builtin_ctzll(left))]];
        uint8_t* p = place_in(b, f.o.where, f.o.place);
        const double v = r[f.reg];
        // A float's register holds what the field gives back, so its bytes
        // are those the store writes; an integer's takes the store's whole
        // number path; any other is stored by the storage rules.
        if (f.defer == region_field::defer_double) {
            std::memcpy(p, &v, 8);
        } else if (f.defer == region_field::defer_single) {
            const float single = float(v);
            std::memcpy(p, &single, 4);
        } else if (f.o.integer) {
            // kept_value held it to a whole number within what the field
            // stores as it is (non-negative for an unsigned field): the
            // bytes of store_value's whole number path.
            const int64_t n = int64_t(v);
            const uint64_t magnitude = uint64_t(n < 0 ? -n : n) * uint64_t(f.o.scale);
            write_be_integer(n < 0 ? ~magnitude + 1 : magnitude, p, f.o.length);
        } else {
            store_field_number(v, f.o.type_word, p);
        }
    }
    dirty = 0;
}

inline void write_back_if(const fast_region& g, const region_bases& b, const double* r, uint64_t& dirty)
{
    if (dirty) write_back(g, b, r, dirty);
}

// The element of an array at a subscript's value, checked as
// field_address checks it; the current subscript set.
[[gnu::noinline]] uint8_t* element_at(const region_array& a, const region_bases& b, double subscript)
{
    const int32_t index = round_to_long(subscript) - 1;
    uint8_t* base = place_in(b, a.where, a.place);
    if (index < 0 || uint32_t(index) >= a.occurs) {
        if (!rs().subscript_check_off) {
            hand_over_leaf();  // the report shows the unit's activation
            subscript_error(code_text(u24_at(checked_field(a.field), op_field::name)), long(index) + 1);
            empty_stack();
        }
        rs().subscript = 0;
        return base;
    }
    rs().subscript = int16_t(index);
    return base + size_t(a.element) * uint32_t(index);
}

// The element of a subscript that is a whole number within the bounds
// (round_to_long gives it as it is), else element_at's, the deferred
// fields written first (its error report shows them); whole: the
// subscript is known to be a whole number.
template <bool whole = false>
[[gnu::always_inline]] inline uint8_t* element_of(const region_array& a, const region_bases& b, double subscript,
                                                  const fast_region& g, const double* r, uint64_t& dirty)
{
    if (subscript >= 1 && subscript <= double(a.occurs)) {
        const int32_t n = int32_t(subscript);
        if (whole || double(n) == subscript) {
            rs().subscript = int16_t(n - 1);
            return place_in(b, a.where, a.place) + size_t(a.element) * uint32_t(n - 1);
        }
    }
    write_back_if(g, b, r, dirty);
    settle(g);  // the report may read the counts, or take input
    return element_at(a, b, subscript);
}

inline double element_value(const region_array& a, const uint8_t* p)
{
    if (a.type_word & tw_integer) return stored_integer_value(read_be_integer(p, a.o.length), a.o.length, a.type_word);
    double v;
    load_field_number(p, a.type_word, &v);
    return v;
}

// The join of an assigned field into the other records that hold it, at
// the current subscript, as an assignment makes it.
[[gnu::noinline]] void join_assigned(uint32_t field, int16_t subscript)
{
    const int16_t saved = rs().subscript;
    rs().subscript = subscript;
    join_field(field, 0);
    rs().subscript = saved;
    empty_stack();
}

// Where a statement run through the executor goes on: the code index, or
// -1 with the result to hand back.
struct resumed {
    int64_t at;
    int32_t result;
};

// What a chain's run handed back (BREAK, CONTINUE, another op, -1), as the
// loop that runs it takes it.
resumed handed_back(const fast_region& g, const region_chain& c, int32_t r)
{
    if (!c.body) return {c.end, 0};  // a step's result is not looked at
    if (r == 0) return {c.end, 0};
    if (r == -1) return {-1, -1};
    reset_str_work();
    const unsigned code = opcode_at(uint32_t(r));
    if (code == op_break) return {c.leave, 0};
    if (code == op_continue) return {c.next_pass, 0};
    (void)g;
    return {-1, r};
}

// A statement's place given by the executor: its label, or, for a place
// the region did not decode, the rest of the chain through the executor.
resumed resume_at(const fast_region& g, const region_chain& c, uint32_t offset)
{
    auto it = std::lower_bound(g.labels.begin(), g.labels.end(), std::pair<uint32_t, uint32_t>{offset, 0});
    if (it != g.labels.end() && it->first == offset) return {it->second, 0};
    return handed_back(g, c, c.body ? run_field_chain(rs().current_activation ? rs().current_activation->unit : 0, offset, 0)
                                    : execute_ops(offset));
}

// The fields of the list after_calls[list] loaded again from storage.
void reload_listed(const fast_region& g, uint32_t list, region_bases& b, double* r)
{
    if (!bases_of(g, b)) ops_table_error();
    for (const uint16_t i : g.after_calls[list]) {
        const region_field& f = g.fields[i];
        r[f.reg] = pushed_value(f.o, place_in(b, f.o.where, f.o.place));
    }
}

// After a statement or condition run through the executor whose writes
// are known, that went on at its next: the fields it may have written
// loaded again (every one where a debugger may have stopped inside it, or
// a customisation's triggers run); false: every field was.
bool reload_after(const fast_region& g, const region_op& op, region_bases& b, double* r)
{
    if (!(op.flags & region_op::after_some) || rs().current->debug_state || rs().current->customisation) {
        reload(g, b, r);
        return false;
    }
    reload_listed(g, op.a, b, r);
    return true;
}

// some: only the fields of after_calls[op.a] were loaded again.
[[gnu::noinline]] resumed run_generic(const fast_region& g, const region_op& op, region_bases& b, double* r, bool& some)
{
    uint32_t resume = 0;
    const int32_t result = execute_ops(op.aux, &resume);
    const region_chain& c = g.chains[op.chain];
    some = false;
    if (result == 0 && resume == next_op(op.aux)) {
        some = reload_after(g, op, b, r);
        return {op.x, 0};
    }
    const auto label = std::lower_bound(g.labels.begin(), g.labels.end(), std::pair<uint32_t, uint32_t>{resume, 0});
    const bool at_label = result == 0 && resume && label != g.labels.end() && label->first == resume;
    if (result == 0 && op.y && resume == next_op(op.y) && (at_label || !resume)) {
        // Past its ON ERROR statements (to the chain's end), nothing else run.
        some = reload_after(g, op, b, r);
        return resume ? resumed{label->second, 0} : resumed{c.end, 0};
    }
    reload(g, b, r);
    if (result != 0) {
        // As the body's chain run hands it back.
        if (c.body && result > 0) {
            const unsigned k = opcode_at(uint32_t(result));
            if (k == op_accept || k == op_check_box || k == op_radio_button)
                return resume_at(g, c, uint32_t(result));
        }
        return handed_back(g, c, result);
    }
    if (resume == 0) return {c.end, 0};
    if (at_label) return {label->second, 0};
    // The rest of the chain through the executor, and every field again.
    const resumed at = resume_at(g, c, resume);
    reload(g, b, r);
    return at;
}

[[gnu::noinline]] resumed run_switch(const fast_region& g, const region_op& op, region_bases& b, double* r)
{
    const uint32_t c = switch_case(op.aux);
    reload(g, b, r);
    return resume_at(g, g.chains[op.chain], next_op(c));
}

[[gnu::noinline]] bool run_condition(const fast_region& g, const region_op& op, region_bases& b, double* r, bool& some)
{
    static const char* const malformed[] = {"Internal error in op table for IF", "Internal op table error for WHILE",
                                            "Internal op table error for UNTIL"};
    const bool holds = [&] {
        empty_stack();
        execute_ops(op.aux);
        if (stack().top != 0) misc_error("%s", malformed[op.d < 3 ? op.d : 0]);
        const bool h = stack().values[0].number != 0.0;
        empty_stack();
        return h;
    }();
    some = reload_after(g, op, b, r);
    return holds;
}

[[gnu::noinline]] void act_on_recorded_signal(const fast_region& g, region_bases& b, double* r)
{
    hand_over_leaf();
    act_on_signal(platform::take_signal());
    reload(g, b, r);
    empty_stack();
}

[[gnu::noinline]] void statement_mark(const fast_region& g, uint32_t offset, region_bases& b, double* r)
{
    hand_over_leaf();
    engine().statement_mark(offset);
    reload(g, b, r);
    empty_stack();
}

// meet_signal: a recorded signal is left to the call (a decoded call's
// run met it inside its unit's statements: the unit's own run meets it
// there with its activation).
[[gnu::noinline]] bool run_region_do(const fast_region& g, const region_op& op, region_bases& b, double* r,
                                    bool& all, bool meet_signal)
{
    if (!meet_signal && platform::signal_recorded()) act_on_signal(platform::take_signal());
    const bool ended = run_do(op.aux, op.d != 0);
    // A debugger stopped inside the call, or a customisation's triggers as
    // a unit started, may have changed any field.
    all = rs().current->debug_state || rs().current->customisation;
    if (all) {
        reload(g, b, r);
        return ended;
    }
    reload_listed(g, op.a, b, r);
    return ended;
}

[[gnu::noinline]] void divided_by_zero(double* r, const region_op& op, const fast_region& g, region_bases& b,
                                       uint64_t& dirty)
{
    r[op.d] = r[op.a];
    // The hook may report the error, which shows the fields and the unit.
    write_back_if(g, b, r, dirty);
    hand_over_leaf();
    if (stack().zero_divide_hook) stack().zero_divide_hook();
    empty_stack();
}

// The remainder of two whole numbers below 2^63 in magnitude: fmod's,
// with the dividend's sign (-0 for a zero one of a negative or -0
// dividend); false for a divisor of 0. One test takes the 32-bit division,
// several times quicker than a 64-bit one: a dividend within 32 signed
// bits and a divisor from 1 to 2^31 (0 wraps d - 1 past it; 2^31 as a
// 32-bit divisor leaves every such dividend but -2^31 as it is, and that
// one 0, as the 64-bit division does). A nonzero remainder has the
// dividend's sign already; a zero one takes the dividend's.
[[gnu::always_inline]] inline bool whole_remainder_of(double x, double y, double& out)
{
    const int64_t n = int64_t(x), by = int64_t(y);
    const uint64_t d = uint64_t(by < 0 ? -by : by);
    int64_t rem;
    if (__builtin_expect((((uint64_t(n) + 0x80000000u) | (d - 1) << 1) >> 32) == 0, 1))
        rem = int32_t(n) % int32_t(uint32_t(d));
    else if (d != 0)
        rem = n % int64_t(d);
    else
        return false;
    out = rem != 0 ? double(rem) : std::copysign(0.0, x);
    return true;
}

// The remainder of a whole number below 2^53 by the literal divisor of op.
[[gnu::always_inline]] inline double whole_remainder_by(double x, const region_op& op)
{
    const int64_t n = int64_t(x);
    const uint64_t m = uint64_t(n < 0 ? -n : n);
    const double rem = double(m - quotient_by(m, op.magic, op.shift) * op.divisor);
    return std::signbit(x) ? -rem : rem;
}

}  // namespace

uint32_t fast_region_at(uint32_t offset)
{
    op_cache& c = *rs().ops;
    fast_region g;
    if (!decode_region(offset, g)) return 0;
    c.regions.push_back(std::make_shared<const fast_region>(std::move(g)));
    return uint32_t(c.regions.size());
}

bool region_inlines_calls(uint32_t form)
{
    const std::vector<region_inline>& calls = rs().ops->regions[form - 1]->inlined;
    return std::any_of(calls.begin(), calls.end(), [](const region_inline& in) { return in.site != nullptr; });
}

bool region_runs_alone(uint32_t form, fast_reach& reach)
{
    const fast_region& g = *rs().ops->regions[form - 1];
    for (const std::vector<region_op>* code : {&g.code, &g.whole_code})
        for (const region_op& op : *code) {
            switch (op.code) {
            case region_op::generic:
            case region_op::condition:
            case region_op::do_unit:
            case region_op::switch_on: return false;
            case region_op::store:
            case region_op::store_element:
            case region_op::copy:
            case region_op::copy_element:
            case region_op::store_text:
            case region_op::store_text_element:
            case region_op::store_whole:
            case region_op::store_element_whole:
                if (op.flags & region_op::after_join) return false;
                break;
            default: break;
            }
        }
    reach = g.reach;
    return true;
}

bool run_fast_region(uint32_t form, int32_t& result)
{
    if (engine().field_address || engine().join_field) return false;
    // Kept once anything runs outside the registers (hold below): a
    // statement run through the executor, a signal's handler or a hook may
    // decode more regions, or give the program a new code area and cache.
    // Until then nothing can, and a loop that never leaves its registers
    // takes no count.
    const std::shared_ptr<const fast_region>& entry = rs().ops->regions[form - 1];
    const fast_region& g = *entry;
    std::shared_ptr<const fast_region> kept;
    // Before anything runs outside the region's own work: a new epoch for
    // the decoded calls (settle).
    const auto hold = [&] {
        if (!kept) kept = rs().ops->regions[form - 1];
        settle(g);
    };
    settle(g);
    double r[fast_region::max_registers];
    std::copy(g.initial.begin(), g.initial.end(), r);
    region_bases b;
    if (!load_entry(g, b, r)) return false;
    // The stack is empty wherever the region's own ops run, as each store
    // of a statement leaves it: it is emptied here and after each routine
    // that may run the executor or a hook, and no handler empties it.
    empty_stack();
    const run_state& s = rs();
    bool truth = false;
    uint8_t* pending = nullptr;  // the element a store_element writes
    int16_t pending_index = 0;
    uint64_t dirty = 0;  // bit k: the deferred field of slot k is not yet written
    // The whole-number code while its fields hold whole numbers, the plain
    // code from wherever one of them may not.
    const region_op* const plain = g.code.data();
    const region_op* code = !g.whole_code.empty() && fields_whole(g, r) ? g.whole_code.data() : plain;
    const region_op* op = code;
    // One computed goto a handler; how GCC must compile it to keep each
    // handler its own jump and no more than its own work (cross-jumping,
    // goto duplication, global CSE) is in engine/CMakeLists.txt.
    static const void* const next_of_code[] = {
        &&add,  &&subtract,   &&multiply, &&divide,  &&remainder, &&remainder_by, &&negate, &&move,
        &&text_length, &&element, &&store, &&element_at, &&store_element, &&copy, &&test_value, &&compare, &&truth_of,
        &&jump, &&poll, &&mark, &&generic, &&condition, &&do_unit, &&switch_on, &&leave, &&text_at, &&compare_text,
        &&switch_number, &&builtin_call, &&store_text, &&copy_element, &&switch_text, &&store_text_element, &&remainder_whole, &&remainder_by_whole, &&less_whole,
        &&not_greater_whole, &&equal_whole, &&unequal_whole, &&greater_whole, &&not_less_whole, &&store_kept,
        &&store_kept_within, &&store_whole, &&copy_kept, &&element_whole, &&element_at_whole, &&store_element_whole,
        &&switch_number_whole, &&inline_enter, &&inline_leave, &&call_unit, &&unit_return, &&compare_polled,
        &&less_whole_polled, &&not_greater_whole_polled, &&equal_whole_polled, &&unequal_whole_polled,
        &&greater_whole_polled, &&not_less_whole_polled, &&add_kept, &&subtract_kept, &&multiply_kept,
        &&remainder_whole_kept, &&remainder_by_whole_kept, &&add_checked, &&subtract_checked, &&multiply_checked,
        &&remainder_whole_checked, &&remainder_by_whole_checked, &&add_stored, &&subtract_stored, &&multiply_stored,
        &&add_into, &&subtract_into, &&multiply_into, &&end};
    static_assert(region_op::end == 76);
    // A decoded call goes to its do_unit for a signal recorded in its
    // range. In memory (volatile): as a register GCC put its false back
    // in every handler before the handler's jump.
    volatile bool meet_signal = false;
    uint32_t frames_limit = 0;  // the frames a decoded call of this run may take (start_unit_calls)
    const char* text[fast_region::max_texts];  // the text registers: each one's bytes and length
    int text_size[fast_region::max_texts];
#define QUO_NEXT goto* next_of_code[(++op)->code]
#define QUO_NEXT_BUT_ONE goto* next_of_code[(op += 2)->code]
#define QUO_GO(t) goto* next_of_code[(op = code + (t))->code]
    // The plain code from this op on; after a reload, when a field of
    // whole_fields no longer holds a whole number within its limit.
#define QUO_TO_PLAIN (op = plain + (op - code), code = plain)
#define QUO_RECHECK \
    if (code != plain && !fields_whole(g, r)) QUO_TO_PLAIN
    // After a store: the field joined into the other records that hold it,
    // the registers loaded again after a store over other fields' bytes.
#define QUO_AFTER_STORE(field, index)                      \
    if (op->flags & region_op::after_join) {               \
        hold();                                            \
        join_assigned(field, index);                       \
    }                                                      \
    if (op->flags & region_op::after_reload) {             \
        reload(g, b, r);                                   \
        QUO_RECHECK;                                       \
    }
    // An event in a decoded call's range that needs its unit's activation
    // (a signal at a loop's test, a division by zero): its do_unit makes
    // the ordinary call from the start and meets the event there, nothing
    // of the range having been seen.
#define QUO_RESTART_CALL(signal)                                                        \
    if (!g.inlined.empty()) {                                                           \
        if (const int k = g.depth ? g.active : inlined_at(g, size_t(op - code)); k >= 0) { \
            const region_inline& in = g.inlined[size_t(k)];                             \
            g.depth = 0;                                                                \
            dirty &= ~g.frame_bits; /* the frames are gone */                           \
            if (in.kept)                                                                \
                put_back_written(g, in, b, r, dirty);                  \
            meet_signal = signal;                                      \
            op = code + code[in.begin].x;                              \
            goto do_unit;                                              \
        }                                                              \
    }
    goto* next_of_code[op->code];
add:
    r[op->d] = r[op->a] + r[op->b];
    QUO_NEXT;
subtract:
    r[op->d] = r[op->a] - r[op->b];
    QUO_NEXT;
multiply:
    r[op->d] = r[op->a] * r[op->b];
    QUO_NEXT;
divide:
    if (r[op->b] == 0.0) {
        QUO_RESTART_CALL(false);
        hold();
        divided_by_zero(r, *op, g, b, dirty);
    } else
        r[op->d] = r[op->a] / r[op->b];
    QUO_NEXT;
remainder:
    if (!whole_remainder(r[op->a], r[op->b], r[op->d])) r[op->d] = fast_remainder(r[op->a], r[op->b]);
    QUO_NEXT;
remainder_by: {
    // A whole number below 2^53 by a whole literal: the integer remainder,
    // which fmod gives exactly (with the dividend's sign, -0 for a zero one
    // of a negative dividend).
    const double x = r[op->a];
    if (std::fabs(x) < whole_limit) {
        const int64_t n = int64_t(x);
        if (double(n) == x) {
            const uint64_t m = uint64_t(n < 0 ? -n : n);
            const uint64_t q = quotient_by(m, op->magic, op->shift);
            const double rem = double(m - q * op->divisor);
            r[op->d] = std::signbit(x) ? -rem : rem;
            QUO_NEXT;
        }
    }
    r[op->d] = fast_remainder(x, r[op->b]);
    QUO_NEXT;
}
negate:
    r[op->d] = -r[op->a];
    QUO_NEXT;
move:
    r[op->d] = r[op->a];
    QUO_NEXT;
text_length: {
    const fast_operand& o = g.fields[op->aux].o;
    r[op->d] = double(trimmed_length(reinterpret_cast<const char*>(place_in(b, o.where, o.place)), o.type_word));
    QUO_NEXT;
}
element: {
    const region_array& a = g.arrays[op->aux];
    r[op->d] = element_value(a, element_of(a, b, r[op->b], g, r, dirty));
    QUO_NEXT;
}
store: {
    const region_field& f = g.fields[op->aux];
    if (f.slot >= 0) {
        double kept;
        if (kept_value(f, r[op->a], kept)) {
            r[f.reg] = kept;
            dirty |= uint64_t(1) << f.slot;
            QUO_NEXT;
        }
        dirty &= ~(uint64_t(1) << f.slot);
    }
    // A store over other fields' bytes loads every register again after
    // it: the deferred ones are written first.
    if (op->flags & region_op::after_reload) write_back_if(g, b, r, dirty);
    r[f.reg] = store_value(f.o, f.store_limit, r[op->a], place_in(b, f.o.where, f.o.place));
    if (op->flags) {
        if ((op->flags & region_op::after_check) && !whole_within(r[f.reg], op->limit)) QUO_TO_PLAIN;
        QUO_AFTER_STORE(f.field, 0);
    }
    QUO_NEXT;
}
element_at:
    pending = element_of(g.arrays[op->aux], b, r[op->b], g, r, dirty);
    pending_index = rs().subscript;
    QUO_NEXT;
store_element: {
    const region_array& a = g.arrays[op->aux];
    const int16_t index = pending_index;
    if (op->flags & region_op::after_reload) write_back_if(g, b, r, dirty);
    store_value(a.o, a.store_limit, r[op->a], pending);
    if (op->flags) {
        QUO_AFTER_STORE(a.field, index);
    }
    QUO_NEXT;
}
copy: {
    const region_field& to = g.fields[op->aux];
    const region_field& from = g.fields[op->b];
    if (from.slot >= 0 && (dirty >> from.slot & 1)) {
        // The source's bytes are those its register stores: a deferred
        // target takes the register (the same stored form), any other the
        // source written first.
        if (to.slot >= 0) {
            r[to.reg] = r[from.reg];
            dirty |= uint64_t(1) << to.slot;
            QUO_NEXT;
        }
        uint64_t source = uint64_t(1) << from.slot;
        write_back(g, b, r, source);
        dirty &= ~(uint64_t(1) << from.slot);
    }
    if (to.slot >= 0) dirty &= ~(uint64_t(1) << to.slot);
    if (op->flags & region_op::after_reload) write_back_if(g, b, r, dirty);
    std::memmove(place_in(b, to.o.where, to.o.place), place_in(b, from.o.where, from.o.place), to.size);
    if (!to.o.text_length) r[to.reg] = pushed_value(to.o, place_in(b, to.o.where, to.o.place));
    if (op->flags) {
        QUO_AFTER_STORE(to.field, 0);
    }
    QUO_NEXT;
}
copy_element: {
    // The source's bytes in storage: an element (found and checked after
    // the destination's), or a field, a deferred one written first.
    const uint8_t* from;
    if (op->shift & 2) {
        from = element_of(g.arrays[op->b], b, r[op->a], g, r, dirty);
    } else {
        const region_field& s = g.fields[op->b];
        if (s.slot >= 0 && (dirty >> s.slot & 1)) {
            uint64_t one = uint64_t(1) << s.slot;
            write_back(g, b, r, one);
            dirty &= ~(uint64_t(1) << s.slot);
        }
        from = place_in(b, s.o.where, s.o.place);
    }
    if (op->shift & 1) {
        const region_array& a = g.arrays[op->aux];
        const int16_t index = pending_index;
        if (op->flags & region_op::after_reload) write_back_if(g, b, r, dirty);
        std::memmove(pending, from, a.element);
        if (op->flags) {
            QUO_AFTER_STORE(a.field, index);
        }
        QUO_NEXT;
    }
    const region_field& to = g.fields[op->aux];
    if (to.slot >= 0) dirty &= ~(uint64_t(1) << to.slot);
    if (op->flags & region_op::after_reload) write_back_if(g, b, r, dirty);
    uint8_t* place = place_in(b, to.o.where, to.o.place);
    std::memmove(place, from, to.size);
    if (!to.o.text_length) r[to.reg] = pushed_value(to.o, place);
    if (op->flags) {
        QUO_AFTER_STORE(to.field, 0);
    }
    QUO_NEXT;
}
test_value:
    if (r[op->a] != 0.0) QUO_GO(op->x);
    QUO_GO(op->y);
compare_polled:
    if (platform::signal_recorded()) {
        QUO_RESTART_CALL(true);
        write_back_if(g, b, r, dirty);
        hold();
        act_on_recorded_signal(g, b, r);
        empty_stack();
        QUO_RECHECK;
    }
compare:
compare_values: {
    const double diff = r[op->a] - r[op->b];
    const uint16_t bit = diff < -2e-8 ? cmp_less : diff > 2e-8 ? cmp_greater : cmp_equal;
    truth = (op->flags & bit) != 0;
    if (truth) QUO_GO(op->x);
    QUO_GO(op->y);
}
truth_of:
    if (truth) QUO_GO(op->x);
    QUO_GO(op->y);
jump:
    QUO_GO(op->x);
poll:
    if (platform::signal_recorded()) {
        QUO_RESTART_CALL(true);
        write_back_if(g, b, r, dirty);
        hold();
        act_on_recorded_signal(g, b, r);
        QUO_RECHECK;
    }
    QUO_NEXT;
mark:
    if (s.current->debug_state && engine().statement_mark) {
        QUO_RESTART_CALL(false);
        write_back_if(g, b, r, dirty);
        hold();
        statement_mark(g, op->aux, b, r);
        QUO_RECHECK;
    }
    rs().last_statement = op->aux;
    QUO_NEXT;
generic: {
    write_back_if(g, b, r, dirty);
    hold();
    bool some;
    const resumed at = run_generic(g, *op, b, r, some);
    empty_stack();
    if (code != plain && !whole_after(g, *op, some, r)) QUO_TO_PLAIN;
    if (at.at < 0) {
        result = at.result;
        goto done;
    }
    QUO_GO(uint32_t(at.at));
}
condition: {
    write_back_if(g, b, r, dirty);
    hold();
    bool some;
    const bool holds = run_condition(g, *op, b, r, some);
    if (code != plain && !whole_after(g, *op, some, r)) QUO_TO_PLAIN;
    if (holds) QUO_GO(op->x);
    QUO_GO(op->y);
}
do_unit: {
    write_back_if(g, b, r, dirty);
    hold();
    bool all = false;
    const bool meet = meet_signal;
    meet_signal = false;
    const bool ended = run_region_do(g, *op, b, r, all, meet);
    empty_stack();
    // Only the fields the call loaded again can have changed.
    if (code != plain && !fields_whole(all ? g.whole_fields : g.whole_after_calls[op->a], r)) QUO_TO_PLAIN;
    if (ended) QUO_GO(op->y);
    QUO_GO(op->x);
}
switch_on: {
    write_back_if(g, b, r, dirty);
    hold();
    const resumed at = run_switch(g, *op, b, r);
    empty_stack();
    QUO_RECHECK;
    if (at.at < 0) {
        result = at.result;
        goto done;
    }
    QUO_GO(uint32_t(at.at));
}
leave:
    reset_str_work();
    QUO_GO(op->x);
text_at: {
    const region_text& t = g.texts[op->aux];
    text_size[op->d] = t.length;
    if (t.kind == region_text::literal)
        text[op->d] = t.bytes.data();
    else if (t.kind == region_text::field)
        text[op->d] = reinterpret_cast<const char*>(place_in(b, t.where, t.place));
    else
        text[op->d] = reinterpret_cast<const char*>(element_of(g.arrays[t.array], b, r[op->b], g, r, dirty));
    QUO_NEXT;
}
compare_text: {
    // LIKE matches the left text against the right one's pattern.
    const int outcome = op->flags & cmp_like ? (like_match(text[op->a], text[op->b], text_size[op->a], text_size[op->b],
                                                           (op->flags & cmp_nocase) != 0) == 0
                                                    ? 0
                                                    : -1)
                                             : compare_texts(op->flags, text[op->a], text_size[op->a], text[op->b],
                                                             text_size[op->b]);
    const uint16_t bit = outcome < 0 ? cmp_less : outcome == 0 ? cmp_equal : cmp_greater;
    truth = (op->flags & bit) != 0;
    if (truth) QUO_GO(op->x);
    QUO_GO(op->y);
}
switch_number: {
    const region_switch& sw = g.switches[op->aux];
    const double x = r[op->a];
    for (const auto& [value, at] : sw.cases)
        if (compare_numbers(x, value) == 0) QUO_GO(at);
    QUO_GO(sw.no_match);
}
switch_text: {
    const region_switch& sw = g.switches[op->aux];
    const char* t = text[op->a];
    const int n = text_size[op->a];
    const bool collated = sw.collated && collation().state > 0;
    for (size_t k = 0; k < sw.texts.size(); ++k) {
        const std::string& v = sw.texts[k];
        if ((collated ? collate_compare(t, n, v.data(), int(v.size())) : compare_text(t, n, v.data(), int(v.size()))) == 0)
            QUO_GO(sw.cases[k].second);
    }
    QUO_GO(sw.no_match);
}
builtin_call:
    run_region_builtin(*op, text, text_size, r, op->shift);
    QUO_NEXT;
store_text: {
    const region_field& f = g.fields[op->aux];
    if (op->flags & region_op::after_reload) write_back_if(g, b, r, dirty);
    store_text(place_in(b, f.o.where, f.o.place), f.o.type_word, op->shift ? 'S' : 'A', text[op->a], text_size[op->a]);
    if (op->flags) {
        QUO_AFTER_STORE(f.field, 0);
    }
    QUO_NEXT;
}
store_text_element: {
    const region_array& a = g.arrays[op->aux];
    const int16_t index = pending_index;
    if (op->flags & region_op::after_reload) write_back_if(g, b, r, dirty);
    store_text(pending, a.type_word, op->shift ? 'S' : 'A', text[op->a], text_size[op->a]);
    if (op->flags) {
        QUO_AFTER_STORE(a.field, index);
    }
    QUO_NEXT;
}
    // The whole-number forms: operands proved whole numbers within the
    // bounds each form names, so none of the tests the plain forms make of
    // them; the same doubles result.
remainder_whole:
    // Both below 2^63 (by 0 as the operations have it).
    if (!whole_remainder_of(r[op->a], r[op->b], r[op->d])) r[op->d] = fast_remainder(r[op->a], r[op->b]);
    QUO_NEXT;
remainder_by_whole:
    r[op->d] = whole_remainder_by(r[op->a], *op);
    QUO_NEXT;
    // Whole numbers that differ are at least 1 apart, and so is their
    // rounded difference: the 2e-8 within which the operations take
    // numbers as equal changes nothing.
#define QUO_WHOLE_COMPARE(name, relation)                   \
    name##_polled:                                          \
    if (platform::signal_recorded()) {                      \
        QUO_RESTART_CALL(true);                             \
        write_back_if(g, b, r, dirty);                      \
        hold();                                             \
        act_on_recorded_signal(g, b, r);                    \
        empty_stack();                                      \
        if (!fields_whole(g, r)) {                          \
            QUO_TO_PLAIN;                                   \
            goto compare_values;                            \
        }                                                   \
    }                                                       \
    name:                                                   \
    truth = r[op->a] relation r[op->b];                     \
    if (truth) QUO_GO(op->x);                               \
    QUO_GO(op->y);
    QUO_WHOLE_COMPARE(less_whole, <)
    QUO_WHOLE_COMPARE(not_greater_whole, <=)
    QUO_WHOLE_COMPARE(equal_whole, ==)
    QUO_WHOLE_COMPARE(unequal_whole, !=)
    QUO_WHOLE_COMPARE(greater_whole, >)
    QUO_WHOLE_COMPARE(not_less_whole, >=)
#undef QUO_WHOLE_COMPARE
store_kept:
    // A whole number: kept while within the limit, else stored as any value.
    if (!(std::fabs(r[op->a]) <= op->limit)) goto store;
store_kept_within: {
    const double v = r[op->a];
    r[op->d] = op->shift ? v + 0.0 : std::fabs(v);  // shift: the field is signed
    dirty |= op->bit;
    QUO_NEXT;
}
store_whole: {
    const region_field& f = g.fields[op->aux];
    const double v = r[op->a];
    if (!(std::fabs(v) <= op->limit)) goto store;
    r[op->d] = store_whole_number(f.o, v, place_in(b, f.o.where, f.o.place));
    if (op->flags & region_op::after_join) {
        hold();
        join_assigned(f.field, 0);
    }
    QUO_NEXT;
}
copy_kept:
    // The source's bytes are those a store of its register writes: the
    // target takes the register.
    r[op->d] = r[op->a];
    dirty |= op->bit;
    QUO_NEXT;
element_whole: {
    const region_array& a = g.arrays[op->aux];
    r[op->d] = element_value(a, element_of<true>(a, b, r[op->b], g, r, dirty));
    QUO_NEXT;
}
element_at_whole:
    pending = element_of<true>(g.arrays[op->aux], b, r[op->b], g, r, dirty);
    pending_index = rs().subscript;
    QUO_NEXT;
switch_number_whole: {
    const region_switch& sw = g.switches[op->aux];
    const double x = r[op->a];
    for (size_t k = 0; k < sw.whole_keys.size(); ++k)
        if (x == sw.whole_keys[k]) QUO_GO(sw.cases[k].second);
    QUO_GO(sw.no_match);
}
store_element_whole: {
    const region_array& a = g.arrays[op->aux];
    const double v = r[op->a];
    if (!(std::fabs(v) <= a.store_limit)) goto store_element;
    store_whole_number(a.o, v, pending);
    if (op->flags & region_op::after_join) {
        hold();
        join_assigned(a.field, pending_index);
    }
    QUO_NEXT;
}
inline_enter: {
    // The call's storage at its unit's initial values, in the scratch area
    // and in its fields' registers (its deferred fields written).
    const region_inline& in = g.inlined[op->aux];
    // A repeat: the tests the call before it passed hold still.
    if (platform::signal_recorded() || (in.ended_in != g.epoch && !inline_call_may_start())) QUO_GO(op->x);
    if (in.entry_work) {
        if (!in.units.empty()) {
            if (in.too_deep) QUO_GO(op->x);
            start_unit_calls(g, in, frames_limit);
            g.active = int32_t(op->aux);
        }
        if (!in.decided) {
            hold();  // finding the verdicts may decode the units' statements
            decide_verdicts(g, in);
        }
    }
    // Of the registers only those the call may read before it sets them:
    // the others are set on every way before they are read (plan_inlined).
    set_up(in.setup, b.base[fast_operand::scratch] + in.scratch, in.site->plan->initial_locals, r);
    dirty &= ~in.mask;
    if (in.kept) keep_written(g, in, b, r, dirty);
    if (!in.initial_whole && code != plain) QUO_TO_PLAIN;
    QUO_NEXT;
}
inline_leave: {
    // A repeat only counts (settle_calls); else the call's end is made,
    // which makes the calls after it in this epoch repeats.
    const region_inline& in = g.inlined[op->aux];
    if (in.ended_in == g.epoch) {
        ++in.repeats;
        g.calls_pending = true;
    } else {
        if (!end_inline_call(*in.site, in.flags)) {
            if (in.kept) put_back_written(g, in, b, r, dirty);
            QUO_GO(op->x);
        }
        in.ended_in = g.epoch;
    }
    // The units' verdicts were found as the call's first run began.
    if (!in.units.empty()) keep_unit_calls(g, in);
    QUO_NEXT;
}
call_unit: {
    // A frame for the callee: the caller's registers it keeps, the
    // callee's storage at its initial values, in its fields' registers
    // too. A signal recorded, or a recursion deeper than the frames,
    // goes to the outermost call's ordinary call.
    const region_call& c = g.calls[op->aux];
    const uint32_t d = g.depth;
    if (platform::signal_recorded()) {
        QUO_RESTART_CALL(true);
    }
    if (d >= g.room && !more_frames(g)) {
        g.inlined[size_t(g.active)].too_deep = true;
        QUO_RESTART_CALL(false);
    }
    // Of the caller's registers only those it reads after the call, and
    // of the callee's only those it may read before setting them
    // (plan_units): every other register is set before it is read again.
    // The caller's frame and deferred bits are kept with them: the
    // callee's storage is fresh (its initial bytes, or none a field reads
    // before setting it).
    uint8_t* const f = g.frames[d];
    fast_region::frame_head* const h = fast_region::head_of(f);
    h->call = &c;
    h->caller = b.base[fast_operand::frame];
    h->bits = dirty;
    double* kept = reinterpret_cast<double*>(h);
    for (const uint16_t reg : c.saved) *--kept = r[reg];
    dirty &= ~g.frame_bits;
    set_up(c.setup, f + c.place, *c.initial, r);
    g.depth = d + 1;
    b.base[fast_operand::frame] = f;
    ++g.counts[c.unit];
    if (!c.initial_whole && code != plain) QUO_TO_PLAIN;
    QUO_NEXT;
}
unit_return: {
    // The returned values kept for the call's back, then the caller's
    // frame, registers and deferred bits as they were, from the frame's
    // head. A returned value held in its register only goes on so where
    // its place is deferred too (carries); else its bytes are written
    // first and copied.
    const uint8_t* const f = b.base[fast_operand::frame];
    fast_region::frame_head* const h = fast_region::head_of(b.base[fast_operand::frame]);
    const region_call& c = *h->call;
    uint8_t* const caller = h->caller;
    if (dirty & c.single) {
        const region_call::returned& x = c.returns[0];
        const double v = r[x.from_reg];
        r[x.slot_reg] = v;
        const double* kept = reinterpret_cast<const double*>(h);
        for (const uint16_t reg : c.saved) r[reg] = *--kept;
        r[x.to_reg] = v;
        dirty = ((dirty & ~g.frame_bits) | (h->bits & g.frame_bits)) | x.to_bit;
        --g.depth;
        b.base[fast_operand::frame] = caller;
        QUO_GO(c.back);
    }
    uint64_t carried = 0, written = 0;  // the places' bits: held in the register, written
    for (const region_call::returned& x : c.returns) {
        r[x.slot_reg] = r[x.from_reg];
        if (dirty & x.from_bit) {
            if (x.carries) {
                carried |= x.to_bit;
                continue;
            }
            uint64_t one = x.from_bit;
            write_back(g, b, r, one);
        }
        // The targets in the caller's frame (a caller that is a unit): the
        // returned bytes, and below the register of the same stored form.
        std::memcpy(x.direct ? caller + x.to : b.base[fast_operand::scratch] + x.slot, f + x.from, x.size);
        written |= x.to_bit;
    }
    const double* kept = reinterpret_cast<const double*>(h);
    for (const uint16_t reg : c.saved) r[reg] = *--kept;
    dirty = (((dirty & ~g.frame_bits) | (h->bits & g.frame_bits)) & ~written) | carried;
    --g.depth;
    b.base[fast_operand::frame] = caller;
    if (c.direct)
        for (const region_call::returned& x : c.returns)
            if (x.direct) r[x.to_reg] = r[x.slot_reg];
    QUO_GO(c.back);
}
    // An arithmetic op and the store after it (region_op::add_kept on): the
    // op's register set as the op alone sets it, then the store's work at
    // the store's record. _kept and _checked keep a whole number as
    // store_kept_within and store_kept do (a signed field's -0 made 0, an
    // unsigned field's value its magnitude); _checked one beyond the
    // store's limit goes to the plain store.
#define QUO_KEEP(checked)                                  \
    {                                                      \
        const double v = r[op->d];                         \
        const region_op& to = op[1];                       \
        if (checked && !(std::fabs(v) <= to.limit)) {      \
            ++op;                                          \
            goto store;                                    \
        }                                                  \
        r[to.d] = to.shift ? v + 0.0 : std::fabs(v);       \
        dirty |= to.bit;                                   \
        QUO_NEXT_BUT_ONE;                                  \
    }
#define QUO_FUSED(name, value)       \
    name##_kept:                     \
    r[op->d] = value;                \
    QUO_KEEP(false)                  \
    name##_checked:                  \
    r[op->d] = value;                \
    QUO_KEEP(true)                   \
    name##_stored:                   \
    r[op->d] = value;                \
    ++op;                            \
    goto store;                      \
    name##_into:                     \
    r[op->d] = value;                \
    ++op;                            \
    goto store_element_whole;
    QUO_FUSED(add, r[op->a] + r[op->b])
    QUO_FUSED(subtract, r[op->a] - r[op->b])
    QUO_FUSED(multiply, r[op->a] * r[op->b])
#undef QUO_FUSED
remainder_whole_kept:
    if (!whole_remainder_of(r[op->a], r[op->b], r[op->d])) goto remainder_whole;  // by 0: the op alone
    QUO_KEEP(false)
remainder_whole_checked:
    if (!whole_remainder_of(r[op->a], r[op->b], r[op->d])) goto remainder_whole;
    QUO_KEEP(true)
remainder_by_whole_kept:
    r[op->d] = whole_remainder_by(r[op->a], *op);
    QUO_KEEP(false)
remainder_by_whole_checked:
    r[op->d] = whole_remainder_by(r[op->a], *op);
    QUO_KEEP(true)
#undef QUO_KEEP
end:
    result = 0;
#undef QUO_NEXT
#undef QUO_NEXT_BUT_ONE
#undef QUO_RESTART_CALL
#undef QUO_GO
#undef QUO_TO_PLAIN
#undef QUO_RECHECK
#undef QUO_AFTER_STORE
done:
    write_back_if(g, b, r, dirty);
    settle(g);
    empty_stack();
    return true;
}

}  // namespace quo

// What the stages of the register regions share. engine/fast_forms.h holds
// the regions' records and what the rest of the engine calls; this header,
// included by the regions' own files alone, holds the decoder that reads a
// loop's statements into a region's code (fast_region_decode.cpp, its
// calls fast_region_calls.cpp), the passes over that code
// (fast_region_plan.cpp, fast_region_calls.cpp) and the few routines the
// passes share with the runner (fast_region_run.cpp).
#ifndef QUO_ENGINE_FAST_REGIONS_H
#define QUO_ENGINE_FAST_REGIONS_H

#include "engine/code.h"
#include "engine/fast_forms.h"
#include "engine/fields.h"
#include "engine/region_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace quo::regions {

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
inline double store_limit_of(const fast_operand& o)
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

// The checks of the records the decoder reads (fast_region_decode.cpp).
bool sound_op(uint32_t offset);
bool sound_field(uint32_t field);
bool joins_elsewhere(uint32_t field);
bool on_registers_alone(uint8_t code);
bool numbers_call(const region_op& op);
bool runs_in_decoded_call(const fast_region& g, const region_op& op);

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

    uint32_t target(uint32_t offset, uint32_t chain);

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

    bool field_register(const fast_operand& o, uint32_t field, uint16_t& reg);
    bool literal_register(double v, uint16_t& reg);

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

    bool array_of(uint32_t field, uint32_t& index);
    bool expression(uint32_t chain, std::vector<uint16_t>& st, int blocks, uint32_t stop = 0);
    bool builtin_call(const uint8_t* op, std::vector<uint16_t>& st);
    bool text_operand(uint32_t off, uint8_t code, std::vector<uint16_t>& st);
    bool text_array_of(uint32_t field, uint32_t& index);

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

    bool value(uint32_t chain, uint16_t& out);
    bool assignment(uint32_t offset);
    bool text_assignment(uint32_t field, uint32_t chain);
    bool text_value(uint32_t chain, uint16_t& out);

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

    bool text_element_assignment(uint32_t field, uint32_t subscript, uint32_t chain);

    uint32_t field_index(uint16_t reg) const
    {
        for (uint32_t i = 0; i < g.fields.size(); ++i)
            if (!g.fields[i].o.text_length && g.fields[i].reg == reg) return i;
        return 0;
    }

    bool plain_place(uint32_t field, uint32_t& index);
    bool copy(uint32_t field, const uint8_t* push);
    bool copy_element(uint32_t field, uint32_t subscript, const uint8_t* push);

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

    void condition(uint32_t chain, uint32_t when_true, uint32_t when_false, uint16_t malformed);

    bool ok_condition = true;
    bool numeric_condition(uint32_t chain, uint32_t when_true, uint32_t when_false);
    void statements(uint32_t offset, uint32_t chain);
    int guard = 0;

    bool register_switch(uint32_t off, uint32_t chain);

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

    bool inline_call(uint32_t off, bool args, uint32_t next, uint32_t chain);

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

    bool scratch_field(const fast_operand& like, uint32_t field, uint32_t& index);
    bool unit_call(uint32_t off, bool args);
    bool unit_code(uint32_t unit);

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

    bool argument_in(const call_site& s, int index, size_t k);
    bool returned_out(const call_site& s, int index, size_t k);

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

    bool return_into(const call_site::target& t, uint32_t from);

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

    bool inline_code(const call_site& s, int index, uint32_t next, uint32_t chain);

    // The statements of a chain, or a jump to its end when it is empty.
    void chain_or_jump(uint32_t start, uint32_t chain, uint32_t end)
    {
        if (start)
            statements(start, chain);
        else
            emit(region_op::jump).x = end;
    }

    void loop_while(uint32_t off, uint32_t exit);
    void loop_repeat(uint32_t off, uint32_t exit);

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

// The passes over the decoded code (fast_region_plan.cpp).
void mark_reloads(region_decoder& d);
void choose_deferred(region_decoder& d);
void plan_entry(region_decoder& d);
void tighten(fast_region& g);
void type_whole_numbers(fast_region& g);
void specialise(std::vector<region_op>& code);

// A byte copy into a field (not an element): copy, or copy_element
// without an element at its destination.
inline bool copies_to_field(const region_op& op)
{
    return op.code == region_op::copy || (op.code == region_op::copy_element && !(op.shift & 1));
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

// ---- shared with the run (fast_region_run.cpp) ------------------------------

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

// A whole number within limit (at most 2^53): what the whole-number code
// takes a field of whole_fields to hold.
inline bool whole_within(double v, double limit) { return std::fabs(v) <= limit && double(int64_t(v)) == v; }

// The passes of the decoded calls (fast_region_calls.cpp).
void plan_returns(fast_region& g);
void plan_calls(region_decoder& d);
void plan_statements(region_decoder& d);
void plan_units(fast_region& g);
void plan_inlined(fast_region& g);
void whole_inlined(fast_region& g);

}  // namespace quo::regions

#endif

// Register regions, the passes over the decoded code: which stores load
// the registers again, which fields are deferred (their bytes written only
// where something reads them in storage), which are loaded as the region
// starts, the jumps threaded, what the whole-number code may take each
// register to hold, and each op's form for where it stands.
#include "engine/fast_regions.h"

#include "engine/builtins/text_builtins.h"

namespace quo::regions {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace quo::regions


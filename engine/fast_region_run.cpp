// Register regions, the run: a decoded region's threaded code run over
// its registers (one computed goto a handler), stores made by the storage
// rules, the deferred fields written back before anything reads them in
// storage, every statement the registers do not take handed to the
// executor, and the decoded calls' entries, frames and counts. Every
// routine the run loop calls is in this file, so that the compiler sees
// what each one uses of the machine's registers.
#include "engine/fast_regions.h"

#include "base/fatal.h"
#include "engine/builtins/text_builtins.h"
#include "engine/calls.h"
#include "engine/executor.h"
#include "engine/op_cache.h"
#include "engine/terminate.h"
#include "platform/signals.h"

#include <memory>

namespace quo::regions {

namespace {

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

}  // namespace quo::regions

namespace quo {

using namespace regions;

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

// Register regions, the calls: DO statements decoded into a region (the
// unit's statements over its storage in the scratch area, or a unit
// decoded once and run in frames of its own), what an ordinary call or a
// statement through the executor may write, and what each decoded call
// keeps and sets at its entry and each call of a unit decoded once keeps
// of its caller's registers. Their run (the entries, the frames taken,
// the counts) is the runner's, fast_region_run.cpp.
#include "engine/fast_regions.h"

#include "engine/builtins/dispatch.h"
#include "engine/calls.h"
#include "engine/op_cache.h"

namespace quo::regions {

bool region_decoder::inline_call(uint32_t off, bool args, uint32_t next, uint32_t chain)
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

// A field of the scratch area of a field's stored form, with a register
// of its own: where a value passes between two frames.
bool region_decoder::scratch_field(const fast_operand& like, uint32_t field, uint32_t& index)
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
bool region_decoder::unit_call(uint32_t off, bool args)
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
bool region_decoder::unit_code(uint32_t unit)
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

// Argument k into its parameter, worked out in the caller, as
// load_decoded_params stores it: a field of the parameter's stored
// form copied byte for byte (a deferred one from its register), any
// other number stored by the storage rules (a literal's bytes are
// those its store gives), any other text by pop_to_field's store (cut
// to the parameter or padded). A number for a text parameter, or a
// text for a number one, is not decoded.
bool region_decoder::argument_in(const call_site& s, int index, size_t k)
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
bool region_decoder::returned_out(const call_site& s, int index, size_t k)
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

// A returned value (the field of index from) into its target: copied
// byte for byte into a target of its stored form, else stored; joined
// into the records that hold the target.
bool region_decoder::return_into(const call_site::target& t, uint32_t from)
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

bool region_decoder::inline_code(const call_site& s, int index, uint32_t next, uint32_t chain)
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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace quo::regions

namespace quo {

using namespace regions;

bool region_inlines_calls(uint32_t form)
{
    const std::vector<region_inline>& calls = rs().ops->regions[form - 1]->inlined;
    return std::any_of(calls.begin(), calls.end(), [](const region_inline& in) { return in.site != nullptr; });
}

}  // namespace quo

#include "engine/calls.h"

#include "base/dates.h"
#include "base/fatal.h"
#include "base/locale.h"
#include "base/pictures.h"
#include "base/textwin/windows.h"
#include "engine/code.h"
#include "engine/executor.h"
#include "engine/fast_forms.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/operands.h"
#include "platform/signals.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace quo {

namespace {

const uint8_t* unit_record(uint32_t unit) { return code_at(unit, proc_header::size); }
const uint8_t* field_record(uint32_t field) { return checked_field(field); }

struct field_info {
    uint32_t value;
    uint16_t tw;
    uint8_t letter;
    uint32_t elem;
    uint32_t occurs;
};

field_info info_of(uint32_t field)
{
    const uint8_t* f = field_record(field);
    const uint32_t occurs = u16_at(f, op_field::occurs);
    return {u24_at(f, op_field::value), u16_at(f, op_field::type_word), f[op_field::type_letter],
            u16_at(f, op_field::element_size), occurs ? occurs : 1};
}

// A local field's bytes in an activation's storage.
uint8_t* local_place(activation* a, const field_info& fi)
{
    const size_t size = size_t(fi.elem) * fi.occurs;
    if (fi.value > a->locals.size() || size > a->locals.size() - fi.value) ops_table_error();
    return a->locals.data() + fi.value;
}

// The callee's place of a parameter or returning field: its local storage,
// or its ordinary place for a field that is not local.
uint8_t* callee_place(activation* a, uint32_t field)
{
    const field_info fi = info_of(field);
    if (s16_at(field_record(field), op_field::origin) == op_field::origin_local) return local_place(a, fi);
    return data_at(fi.value, fi.elem * fi.occurs);
}

// An argument that is one push of a whole field without object or subscript.
uint32_t single_field_argument(uint32_t chain)
{
    if (chain == 0) return 0;
    const uint8_t* op = op_at(chain);
    if (op[op_record::opcode] != op_push_field || u24_at(op, op_record::next) != 0) return 0;
    if (u24_at(op, op_args::push_field::object) || u24_at(op, op_args::push_field::subscript)) return 0;
    return u24_at(op, op_args::push_field::field);
}

void set_program(program_ctx* p)
{
    if (p && p != rs().current) set_current_program(p);
}

// A command-line argument into a parameter element.
void store_argument(const std::string& text, uint8_t* place, const field_info& fi)
{
    store_text_value(text, place, fi.tw, fi.letter);
}

void return_values_file(const std::vector<std::string>& lines)
{
    // Written to a new file beside the target and renamed onto it, so that
    // the parent reads either nothing or every line.
    const std::string& target = options().params_file;
    std::string tmp = target + ".XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) misc_error("Can't create '%s' (errno=%d)", target.c_str(), errno);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    const bool ok = ::write(fd, all.data(), all.size()) == ssize_t(all.size());
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        misc_error("Can't create '%s' (errno=%d)", target.c_str(), e);
    }
}

// ---- calls decoded once ---------------------------------------------------------
//
// With fast forms on, a DO of a unit of the same program takes what does
// not change from call to call from the program's cache (engine/op_cache.h):
// the unit's local storage with its initial values, its parameter and
// returning fields, and the call site's arguments and targets, each decoded
// once; the copies themselves are the ones load_params and return_params
// make (a copy of one stored form byte for byte, as theirs). The storage of
// an ended activation is kept for the calls after it.

call_field call_field_of(uint32_t field)
{
    const field_info fi = info_of(field);
    call_field c;
    c.field = field;
    c.place = fi.value;
    c.elem = fi.elem;
    c.occurs = fi.occurs;
    c.type_word = fi.tw;
    c.letter = fi.letter;
    c.local = s16_at(field_record(field), op_field::origin) == op_field::origin_local;
    c.linked = u24_at(field_record(field), op_field::first_link) != 0;
    return c;
}

// The place of a unit's use count in its program's screen_info.
size_t use_slot_of(uint32_t unit)
{
    return size_t(u16_at(unit_record(unit), proc_header::unit_number)) * 28;
}

// The first call of a unit: its plan decoded. Out of line, as the other
// decoding below: a call's frame stays small, for calls nested deep.
[[gnu::noinline]] unit_plan decode_unit_plan(uint32_t unit)
{
    unit_plan p;
    const uint8_t* u = unit_record(unit);
    activation scratch;
    scratch.locals.assign(u16_at(u, proc_header::local_size), 0);
    int guard = 0;
    for (uint32_t f = u24_at(u, proc_header::first_local); f != 0 && ++guard < 65536;) {
        const field_info fi = info_of(f);
        if (fi.value != 0) init_field(local_place(&scratch, fi), fi.tw, char(fi.letter), int(fi.occurs));
        f = u24_at(field_record(f), op_field::next);
    }
    const auto fields_of = [&](uint32_t link, std::vector<call_field>& out) {
        for (int n = 0; link != 0 && ++n < 65536;) {
            const uint8_t* l = code_at(link, param_link::size);
            out.push_back(call_field_of(u24_at(l, param_link::field)));
            if (out.back().local) local_place(&scratch, info_of(out.back().field));
            link = u24_at(l, param_link::next);
        }
    };
    fields_of(u24_at(unit_record(unit), proc_header::params), p.params);
    fields_of(u24_at(unit_record(unit), proc_header::returning), p.returns);
    p.initial_locals = std::move(scratch.locals);
    p.before_chain = u24_at(unit_record(unit), proc_header::before_chain);
    p.detail_chain = u24_at(unit_record(unit), proc_header::detail_chain);
    if (p.detail_chain) {
        const unsigned first = opcode_at(p.detail_chain);
        p.fast_head = first == op_assign || first == op_while || first == op_repeat || first == op_do || first == op_do_args;
    }
    p.use_slot = use_slot_of(unit);
    p.window_flags = engine().entry_deferrable ? engine().entry_deferrable(unit) : 0;
    p.unit_modes = u24_at(unit_record(unit), proc_header::allowed_modes) != 0;
    return p;
}

const unit_plan& plan_of_unit(uint32_t unit)
{
    op_cache& c = *rs().ops;
    if (c.last_plan && c.last_unit == unit) return *c.last_plan;
    auto it = c.units.find(unit);
    if (it == c.units.end()) it = c.units.emplace(unit, decode_unit_plan(unit)).first;
    c.last_unit = unit;
    c.last_plan = &it->second;
    return it->second;
}

// A value's bytes copied, the common lengths without a call (the two may
// be one field).
inline void copy_bytes(uint8_t* to, const uint8_t* from, size_t n)
{
    if (n == 8) {
        uint64_t v;
        std::memcpy(&v, from, 8);
        std::memcpy(to, &v, 8);
    } else if (n == 4) {
        uint32_t v;
        std::memcpy(&v, from, 4);
        std::memcpy(to, &v, 4);
    } else {
        std::memmove(to, from, n);
    }
}

bool same_form(const call_field& a, const call_field& b)
{
    return a.type_word == b.type_word && a.letter == b.letter && a.occurs == b.occurs && a.elem == b.elem;
}

// The call site of a DO with these argument and returning lists, decoded
// as far as the unit has parameters and returning fields.
[[gnu::noinline]] call_site decode_call_site(uint32_t unit, uint32_t args, uint32_t returning)
{
    const unit_plan& up = plan_of_unit(unit);
    call_site s;
    s.unit = unit;
    s.plan = &up;
    for (size_t n = 0; args != 0 && n < up.params.size(); ++n) {
        const uint8_t* arg = code_at(args, list_entry::size);
        call_site::argument a;
        a.chain = u24_at(arg, list_entry::item);
        if (const uint32_t source = single_field_argument(a.chain)) a.source = call_field_of(source);
        a.direct = a.source.field && same_form(a.source, up.params[n]);
        const call_field& fi = up.params[n];
        if (!a.source.field && a.chain && !rs().allowed_ops && is_numeric_type(fi.type_word) && fi.occurs == 1 &&
            opcode_at(a.chain) == op_push_literal && u24_at(op_at(a.chain), op_record::next) == 0) {
            // What pass_argument's push and pop_to_field store: the
            // literal's number by the parameter's stored form.
            fast_operand o;
            fast_reach reach;
            if (fast_push_operand(op_at(a.chain), o, reach)) {
                a.constant = true;
                a.bytes.assign(type_length(fi.type_word), 0);
                store_field_number(o.value, fi.type_word, a.bytes.data());
            }
        }
        if (!a.source.field && a.chain && !a.constant && !rs().allowed_ops && is_numeric_type(fi.type_word) &&
            fi.occurs == 1)
            a.value_form = fast_value_at(a.chain);
        s.args.push_back(a);
        args = u24_at(arg, list_entry::next);
    }
    for (size_t n = 0; returning != 0 && n < up.returns.size(); ++n) {
        const uint8_t* r = code_at(returning, param_link::size);
        call_site::target t;
        t.field = call_field_of(u24_at(r, param_link::field));
        t.subscript = u24_at(r, param_link::subscript) & operand_value_mask;
        t.direct = t.subscript == 0 && same_form(t.field, up.returns[n]);
        s.returning.push_back(t);
        returning = u24_at(r, param_link::next);
    }
    s.leaf_args = std::all_of(s.args.begin(), s.args.end(),
                              [](const call_site::argument& a) { return a.source.field != 0 || a.constant || a.value_form; });
    return s;
}

[[gnu::noinline]] const call_site& find_call_site(uint32_t unit, uint32_t args, uint32_t returning)
{
    op_cache& c = *rs().ops;
    const call_site_key key{unit, args, returning};
    auto it = c.call_sites.find(key);
    if (it == c.call_sites.end()) it = c.call_sites.emplace(key, decode_call_site(unit, args, returning)).first;
    c.last_site_key = key;
    c.last_site = &it->second;
    return it->second;
}

// The site of this call: the last one again, as in a loop, without hashing.
const call_site& site_of(uint32_t unit, uint32_t args, uint32_t returning)
{
    const op_cache& c = *rs().ops;
    if (c.last_site && c.last_site_key.unit == unit && c.last_site_key.args == args && c.last_site_key.returning == returning)
        return *c.last_site;
    return find_call_site(unit, args, returning);
}

// The calls of a unit of the running program that take the decoded form:
// fast forms on, the engine's own field places.
bool decoded_call(const activation* a, program_ctx* caller)
{
    return !caller && a->previous && rs().fast_forms && rs().ops && !engine().field_address;
}

// A field's place as own_field_address gives it without object prefix or
// subscript: the current activation's storage for a local field.
[[gnu::always_inline]] inline uint8_t* plain_field_place(const call_field& f)
{
    uint8_t* base;
    const size_t size = size_t(f.elem) * f.occurs;
    if (f.local) {
        activation* a = rs().current_activation;
        if (!a || f.place > a->locals.size() || size > a->locals.size() - f.place) ops_table_error();
        base = a->locals.data() + f.place;
    } else {
        base = data_at(f.place, uint32_t(size));
    }
    rs().subscript = 0;
    return base;
}

// The callee's place of one of its parameter or returning fields.
uint8_t* callee_field_place(activation* a, const call_field& f)
{
    const size_t size = size_t(f.elem) * f.occurs;
    if (!f.local) return data_at(f.place, uint32_t(size));
    if (f.place > a->locals.size() || size > a->locals.size() - f.place) ops_table_error();
    return a->locals.data() + f.place;
}

// One argument into its parameter's place: a field pushed alone (from its
// place) as a byte copy when both have one stored form, else value by
// value; an expression (source.field 0) by the value its chain leaves.
[[gnu::noinline]] void pass_argument(uint8_t* place, const call_field& fi, const uint8_t* from, const call_field& si, uint32_t chain)
{
    if (!si.field) {
        if (fi.occurs != 1) misc_error("Internal error 1 in load_params");
        empty_stack();
        execute_ops(chain);
        pop_to_field(place, fi.type_word, fi.letter);
    } else if (same_form(si, fi)) {
        copy_bytes(place, from, size_t(fi.elem) * fi.occurs);
    } else {
        if (fi.occurs != 1 && si.occurs != fi.occurs) misc_error("Internal error 2 in load_params");
        for (uint32_t i = 0; i < fi.occurs; ++i) {
            empty_stack();
            push_field(from + size_t(i) * si.elem, si.type_word, si.letter);
            pop_to_field(place + size_t(i) * fi.elem, fi.type_word, fi.letter);
        }
    }
}

// One returning field's value into its target in the caller, joined into
// the other records that hold the target. plain: the target's place is the
// engine's own (plain_field_place) rather than the field hook's.
[[gnu::noinline]] void pass_returned(const uint8_t* from, const call_field& fi, const call_field& ti, uint32_t subscript, bool plain)
{
    if (subscript == 0 && same_form(ti, fi)) {
        uint8_t* to = plain ? plain_field_place(ti) : field_address(ti.field, 0, 0);
        copy_bytes(to, from, size_t(fi.elem) * fi.occurs);
        for (uint32_t i = 0; i < ti.occurs; ++i) {
            rs().subscript = int16_t(i);
            join_field(ti.field, 0);
        }
        return;
    }
    if (fi.occurs > 1 && (subscript != 0 || ti.occurs != fi.occurs)) misc_error("Internal error 1 in return_params");
    if (fi.occurs == 1 && ti.occurs > 1 && subscript == 0) misc_error("Internal error 2 in return_params");
    uint8_t* to = field_address(ti.field, 0, subscript);
    for (uint32_t i = 0; i < fi.occurs; ++i) {
        empty_stack();
        push_field(from + size_t(i) * fi.elem, fi.type_word, fi.letter);
        pop_to_field(to + size_t(i) * ti.elem, ti.type_word, ti.letter);
        if (fi.occurs > 1) rs().subscript = int16_t(i);
        join_field(ti.field, 0);
    }
}

// The storage of ended activations, at most a few and none large.
std::vector<std::vector<uint8_t>> spare_locals;
constexpr size_t max_spare_locals = 64;
constexpr size_t max_spare_size = 65536;

// A parameter's or returning field's place in the callee: its local
// place was checked against the unit's storage when the plan was decoded,
// and the activation's storage has that size.
inline uint8_t* planned_place(activation& a, const call_field& f)
{
    return f.local ? a.locals.data() + f.place : data_at(f.place, f.elem * f.occurs);
}

// The unit's initial bytes, the short storages of most units without a
// call.
inline void copy_initial(uint8_t* to, const uint8_t* from, size_t n)
{
    if (n >= 16 && n <= 32) {
        // Two 16-byte halves, overlapping when n is below 32.
        uint64_t head[2], tail[2];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + n - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + n - 16, tail, 16);
    } else {
        std::memcpy(to, from, n);
    }
}

// The unit's storage with its initial values, and the site's arguments in
// it: a kept storage is taken when there is one (kept: the activation's
// own is used when it has one), and keeps its length, so a unit called
// again finds it the right size and only its bytes are set. Out of line
// under the address sanitizer, which would give its copies' locals room
// in the call's frame.
#if defined(__SANITIZE_ADDRESS__)
[[gnu::noinline]]
#else
[[gnu::always_inline]]
#endif
inline void load_decoded_params(const call_site& s, activation& a, bool kept = false)
{
    const unit_plan& up = *s.plan;
    if (spare_locals.size() != 0 && (!kept || a.locals.capacity() == 0)) {
        a.locals.swap(spare_locals.back());
        spare_locals.pop_back();
    }
    const size_t n = up.initial_locals.size();
    if (a.locals.size() != n) a.locals.resize(n);
    copy_initial(a.locals.data(), up.initial_locals.data(), n);
    // A site has no more arguments than the unit has parameters.
    for (size_t k = 0, n_args = s.args.size(); k < n_args; ++k) {
        const call_site::argument& arg = s.args[k];
        const call_field& fi = up.params[k];
        uint8_t* place = planned_place(a, fi);
        if (arg.direct) {
            copy_bytes(place, plain_field_place(arg.source), size_t(fi.elem) * fi.occurs);
        } else if (arg.constant) {
            empty_stack();  // as the push and the pop leave it
            copy_bytes(place, arg.bytes.data(), arg.bytes.size());
        } else if (double v; arg.value_form && !platform::signal_recorded() && run_fast_value(arg.value_form, v)) {
            // The executor would act on a recorded signal first, and on a
            // division by zero: both left to the chain's run.
            empty_stack();
            if (fi.type_word & tw_integer)  // store_field_number's way for an integer, inline
                write_be_integer(stored_integer_of(v, fi.type_word), place, type_length(fi.type_word));
            else
                store_field_number(v, fi.type_word, place);
        } else
            pass_argument(place, fi, arg.source.field ? plain_field_place(arg.source) : nullptr, arg.source, arg.chain);
    }
}

// The returning fields' values into their targets (a site has no more
// targets than the unit has returning fields). A direct target that no
// other record holds takes pass_returned's byte copy without the join,
// which would copy nothing and only leave the subscript at the last
// element. Checked: the callee's places are checked against its storage,
// which may no longer have the size they were checked against.
template <bool Checked>
#if !defined(__SANITIZE_ADDRESS__)
[[gnu::always_inline]]
#endif
inline void return_decoded_params(const call_site& s, activation& a)
{
    const bool joins = engine().join_field != nullptr;
    for (size_t k = 0, n = s.returning.size(); k < n; ++k) {
        const call_site::target& t = s.returning[k];
        const call_field& fi = s.plan->returns[k];
        const uint8_t* from = Checked ? callee_field_place(&a, fi) : planned_place(a, fi);
        if (t.direct && !t.field.linked && !joins) {
            copy_bytes(plain_field_place(t.field), from, size_t(fi.elem) * fi.occurs);
            rs().subscript = int16_t(t.field.occurs - 1);
        } else {
            pass_returned(from, fi, t.field, t.subscript, true);
        }
    }
}

}  // namespace

void store_text_value(const std::string& text, uint8_t* place, uint16_t tw, uint8_t letter)
{
    empty_stack();
    if (is_numeric_type(tw)) {
        double v;
        if (letter == 'D') {
            const int d = parse_date(text);
            v = d < 0 ? 0 : d;
        } else if (letter == 'T') {
            const int32_t t = parse_time(text);
            v = t < 0 ? 0 : t;
        } else {
            uint16_t parsed;
            // Invalid text gives 0; a number too large for 18 digits comes
            // in the E notation it was written in.
            if (parse_number(text, parsed, v) != 0 && !parse_e_notation(text, v)) v = 0;
        }
        push_number(v);
    } else {
        push_text(text.data(), uint16_t(text.size() > 65535 ? 65535 : text.size()), 'A');
    }
    pop_to_field(place, tw, letter);
}

std::string eval_text(uint32_t offset, int size)
{
    if (offset) {
        empty_stack();
        execute_ops(offset);
    }
    if (stack().top < 0) return "";
    const ops_stack_entry e = stack_entry(0);
    empty_stack();
    char buf[64];
    if (is_numeric_type(e.type_word)) {
        // Dates and times in their plain layouts (DD-MMM-YYYY, HH:MM:SS),
        // which parse_date and parse_time read back under every date
        // order; an empty date is an empty text. Other numbers in their
        // shortest form.
        int n;
        if (e.kind == 'D' || e.kind == 'T') {
            n = format_value(buf, e.value.number, tw_stack_number, char(e.kind));
            while (n > 0 && buf[n - 1] == ' ') --n;
        } else {
            n = format_shortest_number(buf, e.value.number);
        }
        return std::string(buf, size_t(n));
    }
    std::string s;
    for (int i = 0; i < e.type_word && int(s.size()) < size - 1; ++i) {
        const unsigned char c = uint8_t(e.value.text[i]);
        if (c < 32) break;
        s += char(c);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void load_params(uint32_t unit, activation* a, uint32_t args, program_ctx* caller)
{
    const uint8_t* u = unit_record(unit);
    a->locals.assign(u16_at(u, proc_header::local_size), 0);
    int guard = 0;
    for (uint32_t f = u24_at(u, proc_header::first_local); f != 0 && ++guard < 65536;) {
        const field_info fi = info_of(f);
        if (fi.value != 0) init_field(local_place(a, fi), fi.tw, char(fi.letter), int(fi.occurs));
        f = u24_at(field_record(f), op_field::next);
    }

    program_ctx* callee_program = rs().current;
    uint32_t param = u24_at(unit_record(unit), proc_header::params);
    if (!caller && !a->previous) {
        // The main unit takes its parameters from the command line.
        const std::vector<std::string>& argv = rs().top->argv;
        size_t next = 1;
        for (guard = 0; param != 0 && ++guard < 65536;) {
            const uint8_t* p = code_at(param, param_link::size);
            const uint32_t field = u24_at(p, param_link::field);
            const field_info fi = info_of(field);
            uint8_t* place = callee_place(a, field);
            for (uint32_t i = 0; i < fi.occurs; ++i) {
                if (next >= argv.size()) {
                    a->locals.clear();
                    execution_error("Insufficient number of parameters passed to program");
                }
                store_argument(argv[next++], place + size_t(i) * fi.elem, fi);
            }
            param = u24_at(code_at(param, param_link::size), param_link::next);
        }
        return;
    }

    // From a caller: arguments are worked out in the caller's program,
    // destinations are the callee's local fields. Extra arguments are
    // ignored; missing ones leave the initial values.
    program_ctx* arg_program = caller ? caller : callee_program;
    for (guard = 0; param != 0 && args != 0 && ++guard < 65536;) {
        const uint32_t field = u24_at(code_at(param, param_link::size), param_link::field);
        const call_field fi = call_field_of(field);
        uint8_t* place = callee_place(a, field);
        set_program(arg_program);
        const uint8_t* arg = code_at(args, list_entry::size);
        const uint32_t chain = u24_at(arg, list_entry::item);
        const uint32_t source = single_field_argument(chain);
        const call_field si = source ? call_field_of(source) : call_field();
        pass_argument(place, fi, source ? field_address(source, 0, 0) : nullptr, si, chain);
        // Each list is followed in its own program's code area.
        args = u24_at(code_at(args, list_entry::size), list_entry::next);
        set_program(callee_program);
        param = u24_at(code_at(param, param_link::size), param_link::next);
    }
    set_program(callee_program);
}

void return_params(uint32_t unit, activation* a, uint32_t returning, program_ctx* caller)
{
    program_ctx* callee_program = a->program ? a->program : rs().current;
    uint32_t ret = u24_at(unit_record(unit), proc_header::returning);
    if (caller || a->previous) {
        program_ctx* dest_program = caller ? caller : callee_program;
        for (int guard = 0; ret != 0 && returning != 0 && ++guard < 65536;) {
            set_program(callee_program);
            const uint32_t field = u24_at(code_at(ret, param_link::size), param_link::field);
            const call_field fi = call_field_of(field);
            const uint8_t* from = callee_place(a, field);
            set_program(dest_program);
            const uint8_t* arg = code_at(returning, param_link::size);
            const uint32_t subscript = u24_at(arg, param_link::subscript) & operand_value_mask;
            pass_returned(from, fi, call_field_of(u24_at(arg, param_link::field)), subscript, false);
            returning = u24_at(code_at(returning, param_link::size), param_link::next);
            set_program(callee_program);
            ret = u24_at(code_at(ret, param_link::size), param_link::next);
        }
        set_program(callee_program);
        return;
    }

    // The main unit of a run: the values go to the calling program, in
    // this process or through the return-values file, or make the API
    // server's reply (whose elements may be longer).
    program_ctx* top = rs().top;
    const bool to_server = engine().return_to_server && !(top && top->caller);
    std::vector<std::string> values;
    for (int guard = 0; ret != 0 && ++guard < 65536;) {
        const uint32_t field = u24_at(code_at(ret, param_link::size), param_link::field);
        const field_info fi = info_of(field);
        const uint8_t* from = callee_place(a, field);
        for (uint32_t i = 0; i < fi.occurs; ++i) {
            empty_stack();
            push_field(from + size_t(i) * fi.elem, fi.tw, fi.letter);
            values.push_back(eval_text(0, to_server ? 1124 : 1025));
        }
        ret = u24_at(code_at(ret, param_link::size), param_link::next);
    }
    if (to_server) {
        engine().return_to_server(unit, values);
    } else if (top && top->caller) {
        top->returned_values = values;
        top->returned_list = true;
    } else if (!options().params_file.empty()) {
        return_values_file(values);
    }
}

// The window a unit's corners give: rows and columns from the corner
// operands (the first corner's row present), top and left moved by the
// RELATIVE TO offsets, the customisation's size in place of its own. A
// corner expression is taken as it is, so that a negative one is refused
// instead of being moved onto the screen. A window outside the screen ends
// the run; one that reaches the screen's last line is made a line shorter.
void place_unit_window(uint32_t unit, activation* a)
{
    const uint8_t* u = unit_record(unit);
    if (!u24_at(u, proc_header::window_row1)) return;
    const uint32_t operands[] = {u24_at(u, proc_header::window_row1), u24_at(u, proc_header::window_col1),
                                 u24_at(u, proc_header::window_row2), u24_at(u, proc_header::window_col2),
                                 u24_at(u, proc_header::relative_row), u24_at(u, proc_header::relative_col)};
    const double r1 = get_real_value(operands[0]), c1 = get_real_value(operands[1]);
    const double r2 = get_real_value(operands[2]), c2 = get_real_value(operands[3]);
    double lines = std::fabs(r2 - r1) + 1, columns = std::fabs(c2 - c1) + 1;
    double top = std::trunc(std::min(r1, r2) - 1), left = std::trunc(std::min(c1, c2) - 1);
    if (operands[4]) top += get_count_operand(operands[4]) - 1;
    if (operands[5]) left += get_count_operand(operands[5]) - 1;
    if (engine().custom_window_size) {
        double custom_lines = 0, custom_columns = 0;
        engine().custom_window_size(a, &custom_lines, &custom_columns);
        if (custom_lines > 0) lines = custom_lines;
        if (custom_columns > 0) columns = custom_columns;
    }
    if (top < 0 || left < 0 || lines <= 0 || columns <= 0) misc_error("Invalid coordinates for window");
    const screen_state& s = screen();
    if (top + lines > s.screen_lines || left + columns > s.screen_columns)
        misc_error("Window falls outside screen bounds");
    if (top + lines >= s.screen_lines) lines -= 1;
    a->window_top = top;
    a->window_left = left;
    a->window_lines = lines;
    a->window_columns = columns;
}

void pop_activation(activation* a)
{
    // Only a program being debugged has watches.
    if (engine().drop_local_watches) {
        const program_ctx* p = a->program ? a->program : rs().current;
        if (p && p->debug_state) engine().drop_local_watches(a);
    }
    if (a->screen_state && engine().free_screen_state) engine().free_screen_state(a);
    a->screen_state = nullptr;
    // Kept with its length (moved from, the activation's storage is empty).
    if (rs().fast_forms && a->locals.capacity() && a->locals.capacity() <= max_spare_size &&
        spare_locals.size() < max_spare_locals) {
        spare_locals.push_back(std::move(a->locals));
        a->locals.clear();
    } else {
        a->locals.clear();
        a->locals.shrink_to_fit();
    }
}

namespace {

// The assignments and the loops with fast forms a body begins with, run
// as execute_ops would run them, without its dispatch (a leaf, which has no
// activation of its own to run anything else in, runs only its fast
// assignments, from its plan's list); a recorded signal, a statement of
// another kind or a region that cannot start leaves the rest to it. The
// offset to go on from; a loop's result other than 0 (an op handed back,
// -1) in handed, with the loop's offset.
inline uint32_t run_fast_head(uint32_t off, int32_t& handed)
{
    while (off != 0 && !platform::signal_recorded()) {
        const op_slot& slot = decoded_op(off);
        const uint32_t next = slot.next;  // a loop may decode more ops
        // A fast assignment inline; any other assignment, a loop or a DO
        // through the executor's own case.
        if (!(slot.opcode == op_assign && slot.fast && run_fast_assign(slot.fast))) {
            const uint8_t* const code = rs().code;
            int32_t r;
            if (!run_head_statement(slot, r)) break;
            if (r == head_chain_ended) return 0;  // the body ends
            if (r != 0) {
                handed = r;
                break;
            }
            // As execute_ops goes on when a call left another code area
            // current: the op at that offset there.
            if (rs().code != code) {
                off = u24_at(code_at(off, op_record::min_size), op_record::next);
                continue;
            }
        }
        off = next;
    }
    return off;
}

// A body's escape state at its end.
inline int end_of_body(bool keep_escape)
{
    if (rs().escape_propagation) {
        rs().escape_propagation = 0;
        return -1;
    }
    if (!keep_escape) rs().escape_flag = 0;
    rs().last_escape = rs().escape_flag;
    return 0;
}

// A procedure body from off on (run_procedure_body's results); handed:
// what its first statement handed back, when run_fast_head ran it.
inline int run_body_ops(uint32_t unit, uint32_t off, int32_t handed = 0)
{
    bool keep_escape = false;  // a CONFIRM answered No: the caller learns of it
    while (off != 0) {
        const int32_t r = handed ? handed : execute_ops(off);
        handed = 0;
        if (r == 0) break;
        if (r < 0) return -1;
        reset_str_work();
        const unsigned code = opcode_at(uint32_t(r));
        if (code == op_accept || code == op_check_box || code == op_radio_button) {
            if (engine().enter_fields) {
                const int64_t n = engine().enter_fields(unit, uint32_t(r), 2);
                if (n < 0) return -1;
                off = uint32_t(n);
            } else {
                // Passed over with the ON ERROR statements of an ACCEPT.
                const uint32_t error_end = code == op_accept ? u24_at(op_at(uint32_t(r)), op_args::accept::error_end) : 0;
                off = u24_at(op_at(error_end ? error_end : uint32_t(r)), op_record::next);
            }
        } else if (code == op_confirm) {
            const int64_t n = engine().run_confirm ? engine().run_confirm(unit, uint32_t(r)) : 0;
            if (n == -1) return -1;
            if (n == -2) {  // the end of the chain, with the escape kept
                keep_escape = true;
                break;
            }
            off = n > 0 ? uint32_t(n) : u24_at(op_at(uint32_t(r)), op_record::next);
        } else {
            return int(code);
        }
    }
    return end_of_body(keep_escape);
}

}  // namespace

int run_procedure_body(uint32_t unit)
{
    activation* a = rs().current_activation;
    if (a) {
        a->flags |= act_row_pass;
        a->flags &= ~(act_finish | act_ok_pressed);
    }
    struct clear_row_pass {
        activation* a;
        ~clear_row_pass()
        {
            if (a) a->flags &= ~act_row_pass;
        }
    } on_exit{a};
    uint32_t off = u24_at(unit_record(unit), proc_header::detail_chain);
    int32_t handed = 0;
    if (rs().fast_forms && rs().ops && !engine().field_address) off = run_fast_head(off, handed);
    return run_body_ops(unit, off, handed);
}

namespace {

// A call's entry and end, out of line: the frame of call_procedure, which
// every nested call adds, holds little more than its activation.

// One more use of the unit's screen (n more).
inline void count_use(size_t slot, uint32_t n = 1)
{
    program_ctx* p = rs().current;
    if (p && slot + 4 <= p->screen_info.size()) {
        uint32_t uses;
        std::memcpy(&uses, &p->screen_info[slot], 4);
        uses += n;
        std::memcpy(&p->screen_info[slot], &uses, 4);
    }
}

inline void make_current(activation* a)
{
    rs().current_activation = a;
    if (rs().top) rs().top->current_activation = a;
}

// The screens' whole entry: the customisation's group, the window placed
// and opened, the screen modes set up and the customisation's load.
[[gnu::noinline]] void enter_whole(activation& a, uint32_t unit, uint16_t flags, uint32_t modes, uint32_t initial_mode)
{
    if (engine().custom_unit) engine().custom_unit(&a, 0);
    place_unit_window(unit, &a);
    if (engine().open_window) engine().open_window(&a);
    if (engine().init_screen_modes) engine().init_screen_modes(unit, flags, modes, initial_mode);
    if (engine().custom_unit) engine().custom_unit(&a, 1);
}

// Pops the activation when its scope ends. Its values go back after it is
// no longer current, so a failure on the way (a damaged table) ends the run
// without the unwinding of the run reaching it; the end of the run still
// leaves this scope, and the activation's screen state goes with it.
struct pop_at_end {
    activation& a;
    ~pop_at_end() { pop_activation(&a); }
};

// The unit's end before its values go back: the customisation's exit
// (after a whole entry), its exit status, the caller current again and
// the window closed.
inline void end_unit(activation& a, bool deferred)
{
    if (!deferred && engine().custom_unit) engine().custom_unit(&a, 2);
    rs().child_status = a.exit_status;
    if (a.previous && a.trace) a.previous->trace = a.trace;
    make_current(a.previous);
    if (engine().close_window) engine().close_window(&a);
}

// The activation's local fields and arguments, the use count, the
// activation made current and the screens' entry (left to first use for a
// decoded call of a plain unit: then it has no customisation); true when
// the entry was so left.
[[gnu::noinline]] bool enter_unit(activation& a, const call_site* site, uint32_t unit, uint16_t flags, uint32_t modes,
                                  uint32_t initial_mode, uint32_t args, program_ctx* caller)
{
    if (site) {
        if (!site->plan->initial_locals.empty()) load_decoded_params(*site, a);
    } else if (u16_at(unit_record(unit), proc_header::local_size) != 0) {
        load_params(unit, &a, args, caller);
    }
    count_use(site ? site->plan->use_slot : use_slot_of(unit));
    make_current(&a);
    const bool deferred = site && site->plan->deferrable() && !modes && !initial_mode && engine().defer_unit_entry &&
                          engine().defer_unit_entry(&a, flags, site->plan->window_flags, site->plan->unit_modes);
    if (!deferred) enter_whole(a, unit, flags, modes, initial_mode);
    rs().child_status = 0;
    a.counters[0] = 0;
    return deferred;
}

// The unit's end: its exit status, the caller current again, the window
// closed, the returning values copied back and the activation popped.
[[gnu::noinline]] void leave_unit(activation& a, const call_site* site, bool deferred, uint32_t unit,
                                  uint32_t returning, program_ctx* caller)
{
    end_unit(a, deferred);
    const pop_at_end pop{a};
    if (site) {
        if (!a.locals.empty() && !site->plan->returns.empty()) return_decoded_params<true>(*site, a);
    } else if (!a.locals.empty() && u24_at(unit_record(unit), proc_header::returning)) {
        return_params(unit, &a, returning, caller);
    }
}

// ---- the light call -----------------------------------------------------------
//
// A DO op of a PROCEDURE of the running program, without DO NEXT, a mode
// list or INITIAL-MODE, of a unit that is not exported (do_form): the
// steps of call_procedure for it, with what they test decided once, in
// the unit's plan and the op's form. What can change from call to call
// (the caller's window and modes, a customisation, the hooks) is still
// tested at the call: the whole entry when the deferred one cannot be
// made. The rest of a body after its fast head is out of line, so that a
// recursion adds about the frames call_procedure's calls add.

[[gnu::noinline]] int run_body_rest(uint32_t unit, uint32_t off, int32_t handed)
{
    return run_body_ops(unit, off, handed);
}

[[gnu::noinline]] const do_form& find_do_form(uint32_t offset, bool args)
{
    op_cache& c = *rs().ops;
    auto it = c.do_forms.find(offset);
    if (it == c.do_forms.end()) {
        using A = op_args::do_unit;
        const uint8_t* op = op_at(offset);
        const uint32_t unit = u24_at(op, A::unit);
        do_form f;
        f.flags = u16_at(op, A::flags);
        const uint8_t* u = unit_record(unit);
        const bool exported = u16_at(u, proc_header::entry_flags) & proc_header::entry_export;
        if ((u16_at(u, proc_header::unit_flags) & proc_header::kind_mask) == proc_header::kind_procedure &&
            !(f.flags & do_next) && (!exported || (f.flags & do_local)) && !u24_at(op, A::modes) &&
            !u24_at(op, A::initial_mode))
        {
            f.site = &find_call_site(unit, args ? u24_at(op, A::params) : 0, args ? u24_at(op, A::returning) : 0);
        }
        it = c.do_forms.emplace(offset, f).first;
    }
    c.recent_dos[op_cache::recent_do_of(offset)] = {offset, &it->second};
    return it->second;
}

// The light call's entry on its activation, made current, with the
// arguments in its storage and the use counted: the screens' entry
// (deferred when the caller's window and the program allow it: then true).
inline bool light_enter(activation& a, const call_site& s, uint16_t flags)
{
    const unit_plan& up = *s.plan;
    make_current(&a);
    const bool deferred = up.deferrable() && engine().defer_unit_entry &&
                          engine().defer_unit_entry(&a, flags, up.window_flags, up.unit_modes);
    if (!deferred) enter_whole(a, s.unit, flags, 0, 0);
    rs().child_status = 0;
    a.counters[0] = 0;
    return deferred;
}

// The body from the statement at off on (0: none left; handed: what that
// statement handed back, when it has run), the row pass ended.
inline void light_rest(activation& a, uint32_t unit, uint32_t off, int32_t handed)
{
    if (off)
        run_body_rest(unit, off, handed);
    else
        end_of_body(false);
    a.flags &= ~act_row_pass;
}

// The light call's end: the unit's end, the activation popped and the
// returned values copied.
inline void light_leave(activation& a, const call_site& s, bool deferred)
{
    const unit_plan& up = *s.plan;
    end_unit(a, deferred);
    const pop_at_end pop{a};
    if (up.returns.size() != 0 && a.locals.size() != 0) {
        if (a.locals.size() == up.initial_locals.size())
            return_decoded_params<false>(s, a);
        else
            return_decoded_params<true>(s, a);
    }
}

// run_procedure_body's flags on the activation of a light call.
inline void begin_row_pass(activation& a) { a.flags = (a.flags | act_row_pass) & ~(act_finish | act_ok_pressed); }

// The light call from its activation made current on, the arguments in
// its storage and the use counted: the body from its start (from 0), or
// from the statement at from on, where a leaf's run stopped.
inline void light_from(activation& a, const call_site& s, uint16_t flags, uint32_t from)
{
    const unit_plan& up = *s.plan;
    const bool deferred = light_enter(a, s, flags);
    if (from || !up.before_chain || run_field_chain(s.unit, up.before_chain, 2) == 0) {
        begin_row_pass(a);
        int32_t handed = 0;
        const uint32_t off = from ? from : up.fast_head ? run_fast_head(up.detail_chain, handed) : up.detail_chain;
        light_rest(a, s.unit, off, handed);
    }
    light_leave(a, s, deferred);
}

// The light call itself. Its tests of sizes leave out the iterators
// that empty() compares: the address sanitizer gives each a place in the
// frame.
inline void light_call(const call_site& s, uint16_t flags)
{
    activation a;
    a.unit = s.unit;
    a.previous = rs().current_activation;
    a.program = rs().current;
    if (s.plan->initial_locals.size() != 0) load_decoded_params(s, a);
    count_use(s.plan->use_slot);
    light_from(a, s, flags, 0);
}

// ---- leaf calls ------------------------------------------------------------------
//
// A leaf is a unit whose whole body is fast assignments and loops that run
// alone (its plan's leaf), without a BEFORE chain or a window of its own,
// called with arguments that are fields, literals or fast steps (no chain
// to run), no customisation and no debugging. Its call runs the body on a
// kept storage, current for the fast forms while they run, in place of an
// activation: a fast assignment, and a loop that runs nothing through the
// executor, calls nothing and joins nothing, read and write nothing else
// of it, and such a call leaves nothing else of an activation to be seen
// but the use count, the caller's window lent (enter_leaf), what closing
// the unit's window does in the caller (leave_leaf), the escape state and
// the child status. Where the run leaves the fast forms before a statement
// (a recorded signal, an assignment left to the operations) the activation
// is made then, with the storage as it is, and the light call goes on from
// that statement; where a loop leaves them inside its run (a signal acted
// on, a subscript out of bounds, the zero-divide hook, a pass left to the
// executor) it calls hand_over_leaf first, which makes the activation
// there, and the light call goes on after the loop. Errors, their trace
// back and signals are as on the light call. A leaf makes no call, so one
// kept storage serves every leaf.

activation leaf_storage;

// A leaf's run with loops: its call, and the activation made for it while
// a loop runs (hand_over_leaf), in which the call then goes on.
struct leaf_run;
leaf_run* running_leaf = nullptr;

struct leaf_run {
    const call_site& site;
    uint16_t flags;
    bool deferred = false;
    std::unique_ptr<activation> made;
    ~leaf_run()
    {
        if (running_leaf == this) running_leaf = nullptr;
    }
};

// Whether the loop at offset runs alone within the unit's storage (locals
// bytes) and the data area: its region, or (none) registers or a body of
// fast assignments, with a step of one or none. Each way out of those to
// the executor or a signal's handler hands over first (hand_over_leaf).
bool loop_runs_alone(const op_cache& c, uint32_t offset, const fast_loop& loop, size_t locals)
{
    const auto within = [&](const fast_reach& r) { return r.locals <= locals && r.data <= rs().data_size; };
    if (loop.region) {
        fast_reach reach;
        return region_runs_alone(loop.region, reach) && within(reach);
    }
    const auto fast = [&](uint32_t form) { return form && form <= c.assigns.size() && within(c.assigns[form - 1].reach); };
    if (!loop.simple || !within(loop.reach) || (loop.body_count == 0 && !loop.registers)) return false;
    if (loop.registers && !within(c.register_loops[loop.registers - 1].reach)) return false;
    for (int k = 0; k < loop.body_count; ++k)
        if (!fast(loop.body_forms[k])) return false;
    return opcode_at(offset) == op_while && (u24_at(op_at(offset), op_args::while_op::step) == 0 || fast(loop.step_assign));
}

// The statements of a plan's body, after its first call: a leaf when every
// one is a fast assignment into a field held by no other record, or a
// loop that runs alone, whose places lie within the unit's storage and the
// data area.
[[gnu::noinline]] void decide_leaf(const unit_plan& up, uint32_t unit)
{
    up.leaf = unit_plan::leaf_no;
    const uint8_t* u = unit_record(unit);
    // A large storage is not kept (as pop_activation keeps none).
    if (up.before_chain || up.initial_locals.size() > max_spare_size || u24_at(u, proc_header::window_row1) ||
        (engine().entry_deferrable && !up.deferrable()))
        return;
    const op_cache& c = *rs().ops;
    std::vector<unit_plan::leaf_statement> body;
    // A plain field's place within the unit's storage or the data area.
    const auto within = [&](const op_slot& f) {
        const size_t size = f.local ? up.initial_locals.size() : rs().data_size;
        return f.place <= size && f.extent <= size - f.place;
    };
    int guard = 0;
    for (uint32_t off = up.detail_chain; off != 0; off = decoded_op(off).next) {
        if (++guard > 4096) return;
        const unsigned code = opcode_at(off);
        const op_slot& slot = decoded_op(off);
        if (code == op_while || code == op_repeat) {
            if (slot.opcode != code || slot.fast == 0 || slot.fast > c.loops.size() ||
                !loop_runs_alone(c, off, c.loops[slot.fast - 1], up.initial_locals.size()))
                return;
            body.push_back({off, 0, false, false, 0, 0, 0});
            continue;
        }
        if (code != op_assign || slot.opcode != op_assign) return;
        if (slot.fast == 0) {
            // A copy of a plain field of the same stored form, as
            // run_head_statement makes it (copy_plain_field).
            if (slot.form != op_form::assign_field || !slot.chain || slot.linked || !within(slot)) return;
            const op_slot to = slot;  // decoding the value may take its slot
            const op_slot& v = decoded_op(to.chain);
            if (v.opcode != op_push_field || v.next != 0 || v.form != op_form::field || !within(v)) return;
            unit_plan::leaf_statement copy{off, 0, false, false, 0, 0, 0};
            if (v.type_word == to.type_word && v.kind == to.kind && v.element_size == to.element_size)
                copy = {off, 0, to.local, v.local, to.place, v.place, to.element_size};
            body.push_back(copy);
            continue;
        }
        if (slot.fast > c.assigns.size()) return;
        const fast_assign& a = c.assigns[slot.fast - 1];
        if (a.linked || a.reach.locals > up.initial_locals.size() || a.reach.data > rs().data_size) return;
        body.push_back({off, slot.fast, false, false, 0, 0, 0});
    }
    up.leaf_slots = std::any_of(body.begin(), body.end(), [](const auto& b) { return b.form == 0; });
    up.leaf_body = std::move(body);
    up.leaf = unit_plan::leaf_yes;
}

// The screens' entry a leaf's call makes; false when it needs an
// activation's.
inline bool leaf_entered(const unit_plan& up, activation* caller, uint16_t flags)
{
    const engine_hooks& h = engine();
    // An area's join hook might look for the unit's activation.
    if (h.join_field) return false;
    if (h.enter_leaf) return h.enter_leaf(caller, rs().current, flags, up.window_flags);
    return !h.defer_unit_entry && !h.custom_unit && !h.open_window && !h.init_screen_modes && !h.close_window;
}

// The rest of a leaf's call with its activation: made now, its storage
// the kept one as it is, from the statement at from on (0: all of it).
[[gnu::noinline]] void leaf_with_activation(const call_site& s, uint16_t flags, uint32_t from)
{
    activation a;
    a.unit = s.unit;
    a.previous = leaf_storage.previous;
    a.program = leaf_storage.program;
    if (s.plan->initial_locals.size() != 0) a.locals.swap(leaf_storage.locals);
    light_from(a, s, flags, from);
}

// A leaf's call as it starts: the kept storage with the arguments, the use
// counted and the screens' entry; false when that entry needs an
// activation, with which the whole call has then been made.
#if !defined(__SANITIZE_ADDRESS__)
[[gnu::always_inline]]
#endif
inline bool leaf_begin(const call_site& s, uint16_t flags, activation* caller)
{
    const unit_plan& up = *s.plan;
    activation& l = leaf_storage;
    l.unit = s.unit;
    l.previous = caller;
    l.program = rs().current;
    ++rs().ops->leaf_calls;
    // A unit without local storage takes no arguments (as the light call):
    // its body reads none of the kept storage.
    if (up.initial_locals.size() != 0) load_decoded_params(s, l, true);
    count_use(up.use_slot);
    if (!leaf_entered(up, caller, flags)) {
        leaf_with_activation(s, flags, 0);
        return false;
    }
    return true;
}

// A leaf's call at its end, its body run on the kept storage up to the
// statement at off (0: all of it): from there on with its activation.
#if !defined(__SANITIZE_ADDRESS__)
[[gnu::always_inline]]
#endif
inline void leaf_end(const call_site& s, uint16_t flags, activation* caller, uint32_t off)
{
    rs().current_activation = caller;
    if (off) {
        leaf_with_activation(s, flags, off);
        return;
    }
    end_of_body(false);
    rs().child_status = 0;
    if (engine().leave_leaf) engine().leave_leaf(caller);
    if (s.plan->initial_locals.size() != 0 && s.plan->returns.size() != 0) return_decoded_params<false>(s, leaf_storage);
}

// A leaf whose body holds loops or copies: each as run_fast_head runs it
// (run_head_statement), with hand_over_leaf in force while it runs. Out of
// line: a leaf of fast assignments only keeps its short call.
[[gnu::noinline]] void leaf_call_of_slots(const call_site& s, uint16_t flags, activation* caller)
{
    if (!leaf_begin(s, flags, caller)) return;
    leaf_run run{s, flags, false, nullptr};
    rs().current_activation = &leaf_storage;
    running_leaf = &run;
    uint32_t off = 0;   // where the light call goes on
    int32_t handed = 0;  // what the statement at off handed back, when it ran
    for (const unit_plan::leaf_statement& st : s.plan->leaf_body) {
        const uint32_t at = st.at;
        if (platform::signal_recorded()) {
            off = at;
            break;
        }
        if (st.form) {
            if (!run_fast_assign(st.form)) {
                off = at;
                break;
            }
            continue;
        }
        if (st.size) {
            // copy_plain_field's copy: its places are within the unit's
            // storage (the kept one, as long as no loop has handed it
            // over) and the data area, its join copies nothing.
            uint8_t* const locals = leaf_storage.locals.data();
            empty_stack();
            std::memmove((st.to_local ? locals : rs().data) + st.to, (st.from_local ? locals : rs().data) + st.from, st.size);
            continue;
        }
        const op_slot& slot = decoded_op(at);
        const uint32_t next = slot.next;  // a loop may decode more ops
        int32_t r = 0;
        if (!run_head_statement(slot, r)) {
            off = at;
            break;
        }
        if (r != 0 && !run.made) hand_over_leaf();  // as run_fast_head hands it on
        if (run.made) {
            off = r != 0 ? at : next;
            handed = r;
            break;
        }
    }
    running_leaf = nullptr;
    if (run.made) {
        activation& a = *run.made;
        light_rest(a, s.unit, off, handed);
        light_leave(a, s, run.deferred);
        return;
    }
    leaf_end(s, flags, caller, off);
}

// Out of line under the address sanitizer, which would give its locals
// room in the frame every nested call adds.
#if defined(__SANITIZE_ADDRESS__)
[[gnu::noinline]]
#endif
inline void leaf_call(const call_site& s, uint16_t flags)
{
    const unit_plan& up = *s.plan;
    activation* caller = rs().current_activation;
    if (up.leaf_slots) {
        leaf_call_of_slots(s, flags, caller);
        return;
    }
    if (!leaf_begin(s, flags, caller)) return;
    rs().current_activation = &leaf_storage;
    // Its statements as run_fast_head runs a leaf's, from the plan's list.
    uint32_t off = 0;
    for (const unit_plan::leaf_statement& st : up.leaf_body)
        if (platform::signal_recorded() || !run_fast_assign(st.form)) {
            off = st.at;
            break;
        }
    leaf_end(s, flags, caller, off);
}

}  // namespace

void hand_over_leaf()
{
    leaf_run* l = running_leaf;
    if (!l) return;
    running_leaf = nullptr;
    l->made = std::make_unique<activation>();
    activation& a = *l->made;
    a.unit = l->site.unit;
    a.previous = leaf_storage.previous;
    a.program = leaf_storage.program;
    // The storage's bytes stay where they are: a loop running reads them
    // at the same place.
    if (l->site.plan->initial_locals.size() != 0) a.locals.swap(leaf_storage.locals);
    l->deferred = light_enter(a, l->site, l->flags);
    begin_row_pass(a);
}

const call_site* inline_call_site(uint32_t offset, bool args, size_t max_size, uint16_t& flags)
{
    if (!rs().current_activation || !rs().fast_forms || !rs().ops || engine().field_address) return nullptr;
    const do_form& f = find_do_form(offset, args);
    // The region works out every argument itself (or decodes no call).
    if (!f.site) return nullptr;
    const unit_plan& up = *f.site->plan;
    // A leaf's conditions on the unit itself (decide_leaf).
    if (up.before_chain || up.initial_locals.size() > max_size || up.initial_locals.empty() ||
        u24_at(unit_record(f.site->unit), proc_header::window_row1) || (engine().entry_deferrable && !up.deferrable()))
        return nullptr;
    flags = f.flags;
    return f.site;
}

bool inline_call_may_start()
{
    const run_state& r = rs();
    return r.current_activation && r.fast_forms && r.ops && r.current && !r.current->debug_state &&
           !engine().field_address && !engine().join_field;
}

void decide_unit_leaf(const call_site& s)
{
    if (s.plan->leaf == unit_plan::leaf_unknown) decide_leaf(*s.plan, s.unit);
}

bool end_inline_call(const call_site& s, uint16_t flags)
{
    const unit_plan& up = *s.plan;
    activation* caller = rs().current_activation;
    // The entry's hooks change nothing when they refuse it, and nothing
    // of the use count: asked first, so that a refusal leaves no trace.
    if (!leaf_entered(up, caller, flags)) return false;
    count_inline_calls(s, 1);
    end_of_body(false);
    rs().child_status = 0;
    if (engine().leave_leaf) engine().leave_leaf(caller);
    return true;
}

void count_inline_calls(const call_site& s, uint32_t calls)
{
    const unit_plan& up = *s.plan;
    if (up.leaf == unit_plan::leaf_yes && s.leaf_args) rs().ops->leaf_calls += calls;  // as its leaf's calls count
    rs().ops->inline_calls += calls;
    count_use(up.use_slot, calls);
}

void end_unit_calls(const call_site& s, uint32_t calls)
{
    const unit_plan& up = *s.plan;
    op_cache& c = *rs().ops;
    c.inline_calls += calls;
    c.unit_calls += calls;
    count_use(up.use_slot, calls);
    // The unit's verdict was found as the outermost call began.
    if (up.leaf == unit_plan::leaf_yes) c.leaf_calls += calls;
}

bool call_decoded_do(uint32_t offset, bool args)
{
    if (!rs().current_activation || !rs().fast_forms || !rs().ops || engine().field_address) return false;
    const op_cache& c = *rs().ops;
    const op_cache::recent_do& recent = c.recent_dos[op_cache::recent_do_of(offset)];
    const do_form& f = recent.offset == offset && recent.form ? *recent.form : find_do_form(offset, args);
    if (!f.site) return false;
    const unit_plan& up = *f.site->plan;
    if (up.leaf == unit_plan::leaf_yes && f.site->leaf_args && rs().current && !rs().current->debug_state) {
        leaf_call(*f.site, f.flags);
        return true;
    }
    light_call(*f.site, f.flags);
    if (up.leaf == unit_plan::leaf_unknown) decide_leaf(up, f.site->unit);
    return true;
}

void call_procedure(uint32_t unit, uint16_t flags, uint32_t modes, uint32_t initial_mode, uint32_t args,
                    uint32_t returning, program_ctx* caller)
{
    const uint8_t* u = unit_record(unit);
    const uint16_t unit_flags = u16_at(u, proc_header::unit_flags);
    const unsigned kind = unit_flags & proc_header::kind_mask;
    // Units of component libraries are resolved by the library code.
    const auto from_library = [] { return rs().current && rs().top && rs().current != rs().top; };
    if (kind == proc_header::kind_referenced || (flags & do_next) ||
        ((u16_at(u, proc_header::entry_flags) & proc_header::entry_export) && !(flags & do_local) && from_library())) {
        if (!engine().call_external)
            misc_error("Screen/Procedure not defined - '%s'", code_text(u24_at(u, proc_header::name)));
        engine().call_external(unit, flags, args, returning, caller);
        return;
    }

    activation a;
    a.unit = unit;
    a.previous = rs().current_activation;
    a.program = rs().current;
    const call_site* site = decoded_call(&a, caller) ? &site_of(unit, args, returning) : nullptr;
    const bool deferred = enter_unit(a, site, unit, flags, modes, initial_mode, args, caller);

    // The BEFORE chain first; the unit runs by its kind when it ends.
    int32_t r = 0;
    if (!site)
        r = run_field_chain(unit, u24_at(unit_record(unit), proc_header::before_chain), 2);
    else if (site->plan->before_chain)
        r = run_field_chain(unit, site->plan->before_chain, 2);
    if (r == 0) {
        switch (kind) {
        case proc_header::kind_screen: r = engine().run_screen ? engine().run_screen(unit) : run_procedure_body(unit); break;
        case proc_header::kind_menu: r = engine().run_menu ? engine().run_menu(unit) : run_procedure_body(unit); break;
        default: r = run_procedure_body(unit); break;
        }
    }
    leave_unit(a, site, deferred, unit, returning, caller);
}

void call_main_unit()
{
    const bool debug = u16_at(rs().code, op_table_header::flags) & op_table_header::flag_debug;
    if (debug && engine().debug_loop) {
        if (engine().debug_help) engine().debug_help();
        engine().debug_loop(0, nullptr);
    }
    const uint32_t main_unit = u24_at(rs().code, op_table_header::main_unit);
    if (main_unit != 0) call_procedure(main_unit, 0, 0, 0, 0, 0, nullptr);
    if (debug && engine().debug_loop) engine().debug_loop(0, nullptr);
}

}  // namespace quo

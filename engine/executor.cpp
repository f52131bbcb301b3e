#include "engine/executor.h"

#include "base/fatal.h"
#include "data/access/am.h"
#include "engine/builtins/dispatch.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/data_statements.h"
#include "engine/fast_forms.h"
#include "engine/fields.h"
#include "engine/hooks.h"
#include "engine/operands.h"
#include "engine/select_loops.h"
#include "engine/terminate.h"
#include "engine/text_items.h"
#include "engine/unbuilt.h"
#include "platform/signals.h"
#include "platform/stack.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace quo {

namespace {

// Procedure calls and blocks nest a call of execute_ops each, on the
// program thread's stack (platform/stack.h), so a program recurses as deep
// as that stack allows. Before nesting again the executor checks that room
// is left for what a statement does below it, a fatal report included; past
// that point the run ends with a report that names the cause, also for a
// damaged table whose chains nest without end.
constexpr size_t stack_reserve = size_t(1) << 20;
// Where the system does not tell the stack's extent: a depth that any stack
// a thread gets holds.
constexpr int fallback_depth = 2000;

const char* find_stack_floor()
{
    const char* low = platform::stack_low_end();
    const char* here = reinterpret_cast<const char*>(__builtin_frame_address(0));
    if (!low || here < low + 2 * stack_reserve) return nullptr;
    return low + stack_reserve;
}

[[noreturn]] void nested_too_deeply()
{
    misc_error("Procedure calls and blocks nested too deeply (%d levels): out of stack space", rs().depth);
}

struct depth_guard {
    depth_guard()
    {
        run_state& r = rs();
        ++r.depth;
        if (!r.stack_floor) r.stack_floor = find_stack_floor();
        const char* here = reinterpret_cast<const char*>(__builtin_frame_address(0));
        if (r.stack_floor ? here < r.stack_floor : r.depth > fallback_depth) nested_too_deeply();
    }
    ~depth_guard() { --rs().depth; }
};

}  // namespace

uint32_t nesting_room(size_t level_stack, int level_guards)
{
    run_state& r = rs();
    if (!r.stack_floor) r.stack_floor = find_stack_floor();
    const char* here = reinterpret_cast<const char*>(__builtin_frame_address(0));
    size_t levels = 0;
    if (r.stack_floor)
        levels = here > r.stack_floor ? size_t(here - r.stack_floor) / level_stack : 0;
    else
        levels = r.depth < fallback_depth ? size_t(fallback_depth - r.depth) / size_t(level_guards) : 0;
    return uint32_t(std::min<size_t>(levels, UINT32_MAX));
}

namespace {

// The offset of the operation after which execution continues: its next.
inline uint32_t next_of(uint32_t op) { return op ? u24_at(code_at(op, op_record::min_size), op_record::next) : 0; }

const uint8_t* field_record(uint32_t field) { return checked_field(field); }

// Runs a condition chain that must leave exactly one value.
bool condition_holds(uint32_t chain, const char* malformed)
{
    empty_stack();
    execute_ops(chain);
    if (stack().top != 0) misc_error("%s", malformed);
    const bool holds = stack().values[0].number != 0.0;
    empty_stack();
    return holds;
}

// A literal stored in the code area.
void push_literal(const uint8_t* op, uint16_t kind)
{
    const uint16_t tw = u16_at(op, op_args::push_literal::type_word);
    const uint32_t length = type_length(tw);
    const uint8_t* value = code_at(u24_at(op, op_args::push_literal::value), length ? length : 1);
    push_field(value, tw, kind ? kind : (is_numeric_type(tw) ? 'N' : 'A'));
}

// The value place of a field decoded without object prefix or subscript,
// as own_field_address gives it.
inline uint8_t* plain_place_at(bool local, uint32_t place, uint32_t extent)
{
    uint8_t* base;
    if (local) {
        activation* a = rs().current_activation;
        if (!a || place > a->locals.size() || extent > a->locals.size() - place) ops_table_error();
        base = a->locals.data() + place;
    } else {
        base = data_at(place, extent);
    }
    rs().subscript = 0;
    return base;
}

uint8_t* plain_place(const op_slot& s) { return plain_place_at(s.local, s.place, s.extent); }

// The value of a SELECT field or an aggregate (ops 76, 24): 0 without the
// SELECT engine.
void push_select_value(uint32_t offset)
{
    if (engine().push_select_value)
        engine().push_select_value(offset);
    else
        push_number(0);
}

// A text of the text item table (op 87), at most its stated length.
void push_text_item(const uint8_t* op)
{
    int length;
    const char* text = get_text_item(u16_at(op, op_args::text_item::item), &length);
    const int wanted = u16_at(op, op_args::text_item::length);
    push_text(text, uint16_t(wanted && wanted < length ? wanted : length), 'A');
}

// A decoded literal, pushed as push_field pushes its stored bytes.
void push_decoded_literal(const op_slot& s)
{
    if (is_numeric_type(s.type_word))
        push_number(s.literal.number, s.kind);
    else
        push_text(s.literal.text, s.type_word, s.kind);
}

void push_field_value(const uint8_t* op)
{
    using A = op_args::push_field;
    const uint32_t field = u24_at(op, A::field);
    const uint8_t* addr = field_address(field, u24_at(op, A::object), u24_at(op, A::subscript));
    const uint8_t* f = field_record(field);
    push_field(addr, u16_at(f, op_field::type_word), f[op_field::type_letter]);
}

// SET field = value (op 14). A single field of the same type and element
// size is copied byte for byte; a single literal is pushed without running
// a chain.
void assign(const uint8_t* op)
{
    using A = op_args::assign;
    const int16_t saved = rs().subscript;
    const uint32_t field = u24_at(op, A::field);
    const uint32_t object = u24_at(op, A::object);
    const uint32_t value = u24_at(op, A::value);
    uint8_t* dest = field_address(field, object, u24_at(op, A::subscript));
    const int16_t dest_subscript = rs().subscript;
    const uint8_t* f = field_record(field);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const uint8_t letter = f[op_field::type_letter];
    empty_stack();
    bool copied = false;
    const uint8_t* v = value ? op_at(value) : nullptr;
    if (v && v[op_record::opcode] == op_push_field && u24_at(v, op_record::next) == 0) {
        const uint8_t* sf = field_record(u24_at(v, op_args::push_field::field));
        if (u16_at(sf, op_field::type_word) == tw && sf[op_field::type_letter] == letter &&
            u16_at(sf, op_field::element_size) == u16_at(f, op_field::element_size)) {
            const uint8_t* src = field_address(u24_at(v, op_args::push_field::field),
                                               u24_at(v, op_args::push_field::object),
                                               u24_at(v, op_args::push_field::subscript));
            std::memmove(dest, src, u16_at(f, op_field::element_size));
            copied = true;
        }
    }
    if (!copied) {
        if (v && v[op_record::opcode] == op_push_literal && u24_at(v, op_record::next) == 0)
            push_literal(v, 0);
        else
            execute_ops(value);
        pop_to_field(dest, tw, letter);
    }
    rs().subscript = dest_subscript;
    join_field(field, object);
    rs().subscript = saved;
}

// SET of a field without object prefix or subscript (op 14), from its
// decoded slot: the steps of assign.
void assign_field(const uint8_t* op, const op_slot& slot)
{
    const op_slot s = slot;  // the value chain may take the slot
    const op_slot* v = s.chain ? &decoded_op(s.chain) : nullptr;
    const bool single_push = v && v->opcode == op_push_field && v->next == 0;
    if (single_push && v->form != op_form::field) return assign(op);  // a source with object prefix or subscript
    const int16_t saved = rs().subscript;
    uint8_t* dest = plain_place(s);
    empty_stack();
    if (single_push && v->type_word == s.type_word && v->kind == s.kind && v->element_size == s.element_size) {
        std::memmove(dest, plain_place(*v), s.element_size);
    } else {
        if (v && v->opcode == op_push_literal && v->next == 0)
            push_decoded_literal(*v);
        else
            execute_ops(s.chain);
        pop_to_field(dest, s.type_word, s.kind);
    }
    rs().subscript = 0;
    // A field that no other record holds has nothing to join.
    if (s.linked || engine().join_field) join_field(s.field, 0);
    rs().subscript = saved;
}

// SET of a plain field from a plain field of its stored form, held by no
// other record, without a join hook (as a unit's `set r = a` after its
// loop): assign_field's byte copy, without its copy of the slot, which
// only the value's decoding may take over (nothing runs in between).
// False, nothing done, for any other assignment.
bool copy_plain_field(const op_slot& slot)
{
    if (!slot.chain || slot.linked || engine().join_field) return false;
    const bool local = slot.local;
    const uint32_t place = slot.place, extent = slot.extent;
    const uint16_t type_word = slot.type_word, kind = slot.kind, size = slot.element_size;
    const op_slot& v = decoded_op(slot.chain);
    if (v.opcode != op_push_field || v.next != 0 || v.form != op_form::field || v.type_word != type_word ||
        v.kind != kind || v.element_size != size)
        return false;
    const int16_t saved = rs().subscript;
    uint8_t* to = plain_place_at(local, place, extent);
    empty_stack();
    std::memmove(to, plain_place(v), size);
    rs().subscript = saved;
    return true;
}

// SET of every element of an array (op 78): the value is worked out once.
void fill_array(const uint8_t* op)
{
    using A = op_args::assign_array;
    const uint32_t field = u24_at(op, A::field);
    const uint32_t object = u24_at(op, A::object);
    empty_stack();
    execute_ops(u24_at(op, A::value));
    if (stack().top != 0) ops_table_error();
    const ops_stack_entry value = stack_entry(0);
    const uint8_t* f = field_record(field);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const uint32_t elem = u16_at(f, op_field::element_size);
    const int occurs = u16_at(f, op_field::occurs) ? u16_at(f, op_field::occurs) : 1;
    uint8_t* base = field_address(field, object, 0);
    for (int i = 0; i < occurs; ++i) {
        stack().top = 0;
        stack().values[0] = value.value;
        stack().type_words[0] = value.type_word;
        stack().kinds[0] = value.kind;
        pop_to_field(base + size_t(elem) * unsigned(i), tw, f[op_field::type_letter]);
        rs().subscript = int16_t(i);
        join_field(field, object);
    }
    rs().subscript = 0;
}

// if_then_else (op 88): the condition's compares leave their truths in
// place, one entry each for every compare evaluated (AND and OR evaluate two
// or more before the short-circuit decides); the last one is the truth of
// the whole.
void choose_expression(const uint8_t* op)
{
    using A = op_args::if_then_else;
    const int32_t top = stack().top;
    execute_ops(u24_at(op, A::condition));
    if (stack().top <= top) ops_table_error();
    const bool holds = stack().values[stack().top].number != 0.0;
    stack().top = top;
    execute_ops(u24_at(op, holds ? A::when_true : A::when_false));
}

// What a loop does with the result of its body: 0 go on, 1 leave the
// loop, else the result to return.
enum { loop_go_on = 0, loop_leave = 1 };
int32_t loop_outcome(int32_t r)
{
    if (r == 0) return loop_go_on;
    if (r == -1) return -1;
    const unsigned code = opcode_at(uint32_t(r));
    if (code == op_break) return loop_leave;
    if (code == op_continue) return loop_go_on;
    return r;
}

uint32_t current_unit() { return rs().current_activation ? rs().current_activation->unit : 0; }

// WHILE (and FOR): condition, body, step.
int32_t run_while(const uint8_t* op)
{
    using A = op_args::while_op;
    const uint32_t condition = u24_at(op, A::condition), body = u24_at(op, A::body), step = u24_at(op, A::step);
    for (;;) {
        if (!condition_holds(condition, "Internal op table error for WHILE")) return 0;
        const int32_t r = loop_outcome(run_field_chain(current_unit(), body, 0));
        if (r == loop_leave) return 0;
        if (r != loop_go_on) return r;
        if (step) execute_ops(step);
    }
}

int32_t run_repeat(const uint8_t* op);

// A WHILE or REPEAT with a region (engine/fast_forms.h) runs it when it can
// start, else the way it would without one. A WHILE with a fast form
// (engine/fast_forms.h): the condition compared,
// a step of one assignment and a body of assignments carried out without
// running their chains; with a register form, passes run in registers
// until they stop before a statement, which goes on from there this way.
// A recorded signal is acted on before each test, as the condition's
// chain would (a counter's step and test are done in one only while none
// is recorded).
int32_t run_fast_while(const uint8_t* op, uint32_t form)
{
    using A = op_args::while_op;
    const uint32_t body = u24_at(op, A::body), step = u24_at(op, A::step);
    // A region is tried without copying the loop's form: it runs whole or
    // not at all.
    if (const uint32_t region = rs().ops->loops[form - 1].region) {
        if (int32_t r; run_fast_region(region, r)) return r;
    }
    const fast_loop loop = rs().ops->loops[form - 1];  // the body may decode more
    // Whatever runs through the executor, or acts on a signal, runs in the
    // unit's activation (a leaf gets its own first: hand_over_leaf).
    if (!loop.simple) {
        hand_over_leaf();
        return opcode_at(uint32_t(op - rs().code)) == op_repeat ? run_repeat(op) : run_while(op);
    }
    // Registers that could not start, or stopped in their first pass, are
    // tried again after 1, 2, 4 ... 1024 passes.
    uint32_t wait = 0, next_wait = 1;
    for (;;) {
        int from = 0;  // the statement the pass starts at: 0 the test
        if (platform::signal_recorded()) {
            hand_over_leaf();
            act_on_signal(platform::take_signal());
        }
        empty_stack();
        if (wait) {
            --wait;
        } else if (loop.registers) {
            bool went_round = false;
            from = run_register_passes(loop, went_round);
            if (from == registers_ended) return 0;
            if (from == registers_signal) continue;
            if (from == registers_not_started) from = 0;
            if (went_round) next_wait = 1;
            wait = next_wait;
            next_wait = std::min(next_wait * 2, 1024u);
        }
        if (from == 0 && !fast_condition_holds(loop)) return 0;
        // The body; then, for a counter (no signal recorded), its step
        // with the next pass's test, and that pass's body at once.
        for (int first = std::max(from - 1, 0);; first = 0) {
            int32_t r = loop_go_on;
            if (loop.body_count) {
                // An assignment left to the operations runs with the rest
                // of the body; a DO runs as the body's chain would run it,
                // a recorded signal acted on first.
                for (int k = first; k < loop.body_count; ++k) {
                    if (!loop.body_forms[k]) {
                        if (platform::signal_recorded()) act_on_signal(platform::take_signal());
                        if (run_do(loop.body_ops[k], (loop.body_args >> k) & 1)) break;
                    } else if (!run_fast_assign(loop.body_forms[k])) {
                        hand_over_leaf();
                        r = loop_outcome(run_field_chain(current_unit(), loop.body_ops[k], 0));
                        break;
                    }
                }
            } else {
                hand_over_leaf();
                r = loop_outcome(run_field_chain(current_unit(), body, 0));
            }
            if (r == loop_leave) return 0;
            if (r != loop_go_on) return r;
            if (!loop.counter || platform::signal_recorded()) break;
            const int holds = run_counter_step(loop);
            if (holds == 0) return 0;
            if (holds < 0) break;
        }
        if (step && !run_fast_assign(loop.step_assign)) {
            hand_over_leaf();
            execute_ops(step);
        }
    }
}

// REPEAT ... UNTIL: the statements before UNTIL, the condition, the
// statements after it. A CONTINUE goes on to the UNTIL test.
int32_t run_repeat(const uint8_t* op)
{
    using A = op_args::repeat_op;
    const uint32_t condition = u24_at(op, A::condition), before = u24_at(op, A::before), after = u24_at(op, A::after);
    for (;;) {
        int32_t r = loop_outcome(run_field_chain(current_unit(), before, 0));
        if (r == loop_leave) return 0;
        if (r != loop_go_on) return r;
        if (condition_holds(condition, "Internal op table error for UNTIL")) return 0;
        r = loop_outcome(run_field_chain(current_unit(), after, 0));
        if (r == loop_leave) return 0;
        if (r != loop_go_on) return r;
    }
}

// The fast form of an IF's condition (op_slot::fast of an IF): one
// comparison of two numeric operands without object prefix or subscript,
// decoded as a loop's test is and tested as the loop's test is, so the
// truth is the one the chain's pushes and compare give. Decoded the first
// time the IF runs, kept by its offset for a slot decoded again;
// no_condition when it has none, and with the fast forms off or an
// allow list in force (whose checks the chain's ops take).
[[gnu::noinline]] uint32_t if_condition_form(uint32_t offset)
{
    run_state& r = rs();
    uint32_t form = op_slot::no_condition;
    if (r.fast_forms && r.ops && !r.allowed_ops) {
        op_cache& c = *r.ops;
        if (const auto it = c.fast_of.find(offset); it != c.fast_of.end()) {
            form = it->second;
        } else {
            fast_loop test;
            const uint32_t first = u24_at(op_at(offset), op_args::if_op::condition);
            const uint32_t second = first ? u24_at(op_at(first), op_record::next) : 0;
            const uint32_t third = second ? u24_at(op_at(second), op_record::next) : 0;
            if (third && fast_push_operand(op_at(first), test.left, test.reach) &&
                fast_push_operand(op_at(second), test.right, test.reach)) {
                const uint8_t* cmp = op_at(third);
                test.compare = u16_at(cmp, op_args::compare::code);
                if (cmp[op_record::opcode] == op_compare && !u24_at(cmp, op_record::next) &&
                    !u24_at(cmp, op_args::compare::parent) && !(test.compare & (cmp_like | cmp_keep_left))) {
                    c.conditions.push_back(test);
                    form = uint32_t(c.conditions.size());
                }
            }
            c.fast_of[offset] = form;
        }
    }
    if (r.op_slots && r.op_slots[op_slot_of(offset)].offset == offset) r.op_slots[op_slot_of(offset)].fast = form;
    return form;
}

// An IF's condition by its fast form: a recorded signal acted on first,
// as the chain's first op would, and the stack and the subscript left as
// the chain leaves them.
inline bool fast_if_holds(uint32_t form)
{
    if (platform::signal_recorded()) act_on_signal(platform::take_signal());
    const fast_loop& test = rs().ops->conditions[form - 1];
    empty_stack();
    const bool holds = fast_condition_holds(test);
    if (test.left.where != fast_operand::literal || test.right.where != fast_operand::literal) rs().subscript = 0;
    return holds;
}

// The text of an ABORT message: the default joins the values its chain leaves.
void message_text(uint32_t chain, char* text, int size)
{
    if (engine().build_message_text) {
        engine().build_message_text(chain, text, size);
        return;
    }
    empty_stack();
    execute_ops(chain);
    std::string s;
    for (int i = 0; i <= stack().top; ++i) {
        if (is_numeric_type(stack().type_words[i])) {
            char n[32];
            std::snprintf(n, sizeof n, "%.10g", stack().values[i].number);
            s += n;
        } else {
            s.append(stack().values[i].text, stack().type_words[i]);
        }
    }
    empty_stack();
    std::snprintf(text, size_t(size), "%s", s.c_str());
}

}  // namespace

namespace {

// The end of a DO's call: true when the chain it is part of ends there (an
// exit asked for in a sub-screen). The op is read again (the call may have
// left another program's code current) only when an exit was asked for.
inline bool do_ends_chain(uint32_t offset)
{
    if (rs().exit_request && (u16_at(op_at(offset), op_args::do_unit::flags) & do_sub_screen)) {
        rs().escape_propagation = 1;
        return true;
    }
    rs().escape_propagation = 0;
    return false;
}

// A loop's fast form out of line: its frame (the loop's form is copied
// into it) is not taken for every statement of a body's head.
[[gnu::noinline]] int32_t run_head_loop(const uint8_t* op, uint32_t form) { return run_fast_while(op, form); }

}  // namespace

bool run_head_statement(const op_slot& slot, int32_t& result)
{
    if (engine().field_address) return false;
    result = 0;
    if (slot.opcode == op_assign) {
        // A fast assignment's own form has been tried by the caller.
        if (slot.form != op_form::assign_field) return false;
        if (!copy_plain_field(slot)) {
            hand_over_leaf();
            assign_field(rs().code + slot.offset, decoded_op(slot.offset));
        }
        return true;
    }
    if (slot.opcode == op_do || slot.opcode == op_do_args) {
        const uint32_t offset = slot.offset;  // the call may take the slot
        const bool args = slot.opcode == op_do_args;
        depth_guard guard;
        if (!call_decoded_do(offset, args)) return false;
        if (do_ends_chain(offset)) result = head_chain_ended;
        return true;
    }
    if ((slot.opcode != op_while && slot.opcode != op_repeat) || !slot.fast) return false;
    // The loop's case of execute_ops (its region, its registers or its fast
    // body), under the guard execute_ops puts on every nesting: a DO in the
    // loop can call back here.
    depth_guard guard;
    // A region directly: the loop's case would try it first.
    if (const uint32_t region = rs().ops->loops[slot.fast - 1].region; region && run_fast_region(region, result)) return true;
    result = run_head_loop(rs().code + slot.offset, slot.fast);
    return true;
}

// DO (op_do, op_do_args): calls a unit of this program; true when the
// chain it is part of ends there (an exit asked for in a sub-screen).
bool run_do(uint32_t offset, bool args)
{
    using A = op_args::do_unit;
    if (!call_decoded_do(offset, args)) {
        const uint8_t* op = op_at(offset);
        call_procedure(u24_at(op, A::unit), u16_at(op, A::flags), u24_at(op, A::modes), u24_at(op, A::initial_mode),
                       args ? u24_at(op, A::params) : 0, args ? u24_at(op, A::returning) : 0, nullptr);
    }
    return do_ends_chain(offset);
}

uint32_t skip_condition(uint32_t offset, int truth)
{
    uint32_t cur = offset;
    for (int guard = 0; guard < 100000; ++guard) {
        const uint8_t* op = code_at(cur, 9);
        const bool parent_or = (u16_at(op, op_args::logic::flags) & cmp_parent_or) != 0;
        if (truth ? !parent_or : parent_or) return cur;
        const uint32_t parent = u24_at(op, op_args::logic::parent);
        if (parent == 0) return cur;
        cur = parent;
    }
    ops_table_error();
}

int match_on_error(uint32_t list)
{
    if (!rs().error_lists || list == 0) return 1;
    int err = iserrno;
    if (err == 0) err = errno;
    for (int guard = 0; list != 0 && guard < 65536; ++guard) {
        const uint8_t* e = code_at(list, list_entry::size);
        if (get_int_operand(u24_at(e, list_entry::item), -1) == err) return 1;
        list = u24_at(e, list_entry::next);
    }
    return 0;
}

uint32_t switch_case(uint32_t offset)
{
    using A = op_args::switch_op;
    const uint8_t* op = op_at(offset);
    empty_stack();
    execute_ops(u24_at(op, A::expression));
    if (stack().top != 0) misc_error("Internal error in SWITCH procedure");
    const ops_stack_entry value = stack_entry(0);
    empty_stack();
    op = op_at(offset);
    const bool collated = (u16_at(op, A::flags) & cmp_collate) != 0;
    int guard = 0;
    for (uint32_t c = u24_at(op, A::first_case); c != 0 && guard < 65536; ++guard) {
        const uint8_t* case_op = op_at(c);
        for (uint32_t v = u24_at(case_op, op_args::case_op::values); v != 0 && guard < 65536; ++guard) {
            const uint8_t* cv = code_at(v, 8);
            const uint16_t tw = u16_at(cv, case_value::type_word);
            const uint8_t* stored = code_at(u24_at(cv, case_value::value), type_length(tw) ? type_length(tw) : 1);
            bool equal;
            if (is_numeric_type(value.type_word)) {
                double d;
                load_value_number(stored, tw, &d);
                equal = is_numeric_type(tw) && compare_numbers(value.value.number, d) == 0;
            } else if (is_numeric_type(tw)) {
                equal = false;
            } else {
                const char* s = reinterpret_cast<const char*>(stored);
                equal = (collated && collation().state > 0)
                            ? collate_compare(value.value.text, value.type_word, s, tw) == 0
                            : compare_text(value.value.text, value.type_word, s, tw) == 0;
            }
            if (equal) return c;
            v = u24_at(cv, case_value::next);
        }
        c = u24_at(case_op, op_args::case_op::next_case);
    }
    return u24_at(op, A::no_match);
}

int32_t run_field_chain(uint32_t unit, uint32_t start, int mode)
{
    if (engine().run_field_chain) return engine().run_field_chain(unit, start, mode);
    uint32_t off = start;
    while (off != 0) {
        const int32_t r = execute_ops(off);
        if (r <= 0) return r;
        reset_str_work();
        const unsigned code = opcode_at(uint32_t(r));
        if (code != op_accept && code != op_check_box && code != op_radio_button) return r;
        if (engine().enter_fields) {
            const int64_t n = engine().enter_fields(unit, uint32_t(r), mode);
            if (n < 0) return -1;
            off = uint32_t(n);
            continue;
        }
        // Without a screen the field is passed over, with the ON ERROR
        // statements that follow an ACCEPT.
        const uint32_t error_end = code == op_accept ? u24_at(op_at(uint32_t(r)), op_args::accept::error_end) : 0;
        off = next_of(error_end ? error_end : uint32_t(r));
    }
    return 0;
}

int refresh_now(uint32_t offset)
{
    const activation* a = rs().current_activation;
    if (a && !a->entry_state[0] && !a->entry_state[1] &&
        (u16_at(code_at(a->unit, proc_header::size), proc_header::screen_flags) & proc_header::screen_data_grid) &&
        (a->flags & act_row_pass))
        return 0;
    const uint32_t next = next_of(offset);
    if (next == 0) return 1;
    switch (opcode_at(next)) {
    case op_accept:
    case op_display_item:
    case op_clear:
    case op_box:
    case op_box_character:
    case op_check_box:
    case op_radio_button: return 0;
    default: return 1;
    }
}

int32_t execute_ops(uint32_t offset, uint32_t* resume)
{
    depth_guard guard;
    if (resume) *resume = 0;
    while (offset != 0) {
        if (platform::signal_recorded()) act_on_signal(platform::take_signal());
        const op_slot& slot = decoded_op(offset);
        const unsigned code = slot.opcode;
        const uint32_t next = slot.next;
        const uint8_t* const code_area = rs().code;
        const uint8_t* op = code_area + offset;  // checked when it was decoded
        uint32_t after = offset;  // execution continues after this op
        switch (code) {
        case op_nop:
        case op_placeholder:
        case 89:
        case 90:
        case 91:
        case 92: break;  // no operation

        case op_compare:  // compare the top two values; short-circuit to the parent
            after = skip_condition(offset, compare_top(u16_at(op, op_args::compare::code)));
            break;
        case op_and: after = skip_condition(offset, 1); break;  // an AND reached in order is true
        case op_or: after = skip_condition(offset, 0); break;   // an OR reached in order is false

        case op_multiply: multiply_top(); break;
        case op_divide: divide_top(); break;
        case op_add: add_top(); break;
        case op_subtract: subtract_top(); break;
        case op_remainder: modulo_top(); break;
        case op_negate: negate_top(); break;

        case op_push_field:  // the field's element, with its kind
            if (slot.form == op_form::field && !engine().field_address)
                push_field(plain_place(slot), slot.type_word, slot.kind);
            else
                push_field_value(op);
            break;
        case op_push_literal:  // constants: kind N or A by type word, or the kind given
        case op_push_field_name:
        case op_push_mode:
        case op_push_object_name:
        case op_push_dated: push_decoded_literal(slot); break;
        case op_push_text_item: push_text_item(op); break;  // a text of the text item table
        case op_push_substring: {  // length bytes from an offset within a field's element
            using A = op_args::push_substring;
            const uint32_t field = u24_at(op, A::field);
            const uint8_t* f = field_record(field);
            const uint32_t from = u16_at(op, A::offset), len = u16_at(op, A::length);
            if (from + len > u16_at(f, op_field::element_size)) ops_table_error();
            const uint8_t* addr = field_address(field, 0, 0);
            push_field(addr + from, uint16_t(len), f[op_field::type_letter]);
            break;
        }
        case op_push_aggregate:  // aggregate or SELECT field value
        case op_push_select_field: push_select_value(offset); break;

        case op_block: {  // result not used
            // A block of one push (a function's argument) pushes without a
            // run of its own.
            const uint32_t chain = u24_at(op, op_args::block::chain);
            const op_slot& inner = decoded_op(chain);
            if (inner.next == 0 && inner.form == op_form::field && !engine().field_address)
                push_field(plain_place(inner), inner.type_word, inner.kind);
            else if (inner.next == 0 && inner.form == op_form::literal)
                push_decoded_literal(inner);
            else
                execute_ops(chain);
            break;
        }
        case op_builtin:
            call_builtin_function(u16_at(op, op_args::builtin::function), op[op_args::builtin::arg_count]);
            break;
        case op_if_then_else: choose_expression(op); break;

        case op_assign:
            if (slot.fast && !engine().field_address && run_fast_assign(slot.fast)) break;
            // A copy of a plain field of one stored form without the copy
            // of its slot, as a body's head makes it.
            if (slot.form == op_form::assign_field && !engine().field_address) {
                if (!copy_plain_field(slot)) assign_field(op, slot);
            } else {
                assign(op);
            }
            break;
        case op_assign_array: fill_array(op); break;

        case op_if: {  // a false condition continues after the op named
            const uint32_t form = slot.fast ? slot.fast : if_condition_form(offset);
            const bool holds = form != op_slot::no_condition && rs().fast_forms && !engine().field_address
                                   ? fast_if_holds(form)
                                   : condition_holds(u24_at(op, op_args::if_op::condition), "Internal error in op table for IF");
            if (!holds) after = u24_at(op_at(offset), op_args::if_op::skip_to);
            break;
        }
        case op_while: {
            const int32_t r = slot.fast && !engine().field_address ? run_fast_while(op, slot.fast) : run_while(op);
            if (r != 0) return r;
            break;
        }
        case op_repeat: {
            const int32_t r = slot.fast && !engine().field_address ? run_fast_while(op, slot.fast) : run_repeat(op);
            if (r != 0) return r;
            break;
        }
        case op_jump: after = u24_at(op, op_args::jump::target); break;
        case op_switch: after = switch_case(offset); break;
        case op_case: misc_error("Internal error - unknown op=%u", code);  // only ever reached through SWITCH

        case op_break:  // handed back to the loop or the driver
        case op_continue:
        case op_accept:
        case op_option:
        case op_confirm:
        case op_back_to_detail:
        case op_check_box:
        case op_radio_button: return int32_t(offset);
        case op_continue_entry: {  // handed back only while a field is being entered
            const activation* a = rs().current_activation;
            if (a && (a->entry_state[0] || a->entry_state[1])) return int32_t(offset);
            break;
        }
        case op_exit: {  // the unit's exit status, -1 without one
            const uint32_t status = u24_at(op, op_args::exit_op::status);
            const int32_t value = status ? get_int_operand(status, -1) : -1;
            if (rs().current_activation) rs().current_activation->exit_status = int16_t(value);
            return int32_t(offset);
        }

        case op_do:  // call a unit of this program
        case op_do_args:
            if (run_do(offset, code == op_do_args)) return 0;
            break;
        case op_command:  // run an outside program; success skips the error block
        case op_call:
        case op_query: {
            if (!engine().run_program) report_unbuilt_statement(offset);
            const int ok = engine().run_program(offset);
            const uint32_t error_end = u24_at(op_at(offset), op_args::run_program::error_end);
            if (ok == 1 && error_end) after = error_end;
            break;
        }

        case op_abort: {  // the application's fatal abort
            char text[200];
            message_text(u24_at(op, op_args::message::text), text, sizeof text);
            if (engine().screen_statement) engine().screen_statement(offset);
            application_abort(text);
        }
        case op_re_enter:  // field re-entry: goes on after the op named
            if (engine().screen_statement) {
                after = engine().screen_statement(offset);
            } else {
                if (rs().current_activation) rs().current_activation->flags &= ~act_finish;
                if (u24_at(op, op_args::re_enter::resume)) after = u24_at(op, op_args::re_enter::resume);
            }
            break;
        case op_display_item:  // display, report and message statements
        case op_print_line:
        case op_clear:
        case op_refresh:
        case op_report_section:
        case op_box:
        case op_message:
        case op_acknowledge:
        case op_report:
        case op_page:
        case op_skip:
        case op_need:
        case op_report_finish:
        case op_pause:
        case op_report_setting:
        case op_box_character:
        case op_display_picture:
            if (engine().screen_statement) after = engine().screen_statement(offset);
            break;

        case op_open: after = run_open(offset); break;          // OPEN an object's file
        case op_close: after = run_close(offset); break;        // CLOSE, CLOSE ... REMOVE, CLOSE ALL
        case op_position: after = run_position(offset); break;  // POSITION before or after a key
        case op_get: after = run_get(offset); break;            // GET in every mode, LOOKUP
        case op_insert: after = run_insert(offset); break;
        case op_update: after = run_update(offset); break;
        case op_delete: after = run_delete(offset); break;
        case op_unlock: after = run_unlock(offset); break;
        case op_begin: after = run_begin_work(offset); break;
        case op_commit: after = run_commit_work(offset); break;
        case op_rollback: after = run_rollback_work(offset); break;
        case op_audit: after = run_audit(offset); break;        // AUDIT ON / OFF
        case op_serial: after = run_serial(offset); break;            // the next number of a counter record
        case op_initialise:                                           // empty values, record images
        case op_save:
        case op_restore: after = run_record_image(offset); break;
        case op_string: after = run_string(offset); break;            // text field edited in place
        case op_copy_fields: after = run_copy_fields(offset); break;  // SET o.* = ...
        case op_reselect: run_reselect(); break;  // the running screen's select opened again
        case op_extract:  // EXTRACT and SELECT loops (engine/select_loops.h)
        case op_select: {
            if (!engine().data_loop) report_unbuilt_statement(offset);
            const int r = engine().data_loop(offset);
            if (r != 0) return r;
            break;
        }

        case op_lock_method: after = run_lock_method(offset); break;  // how a locked record is waited for
        case op_statement:  // statement mark: the debugger looks only at a program it was entered for
            if (rs().current->debug_state && engine().statement_mark) engine().statement_mark(offset);
            rs().last_statement = offset;
            break;

        default: misc_error("Internal error - unknown op=%u", code);
        }
        // The next link was decoded with the op; after an op that left
        // another program's code current it is read again.
        offset = after == offset && rs().code == code_area ? next : next_of(after);
        if (resume) {
            *resume = offset;
            return 0;
        }
    }
    return 0;
}

void push_operand(uint32_t offset)
{
    const op_slot& slot = decoded_op(offset);
    switch (slot.opcode) {
    case op_push_literal:
    case op_push_field_name:
    case op_push_mode:
    case op_push_object_name:
    case op_push_dated: push_decoded_literal(slot); break;
    case op_push_text_item: push_text_item(op_at(offset)); break;
    case op_push_field: push_field_value(op_at(offset)); break;
    case op_push_aggregate:
    case op_push_select_field: push_select_value(offset); break;
    default: ops_table_error();
    }
}

}  // namespace quo

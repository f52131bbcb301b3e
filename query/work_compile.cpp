// Work operations through the expression compiler's hooks.
#include "query/work_compile.h"

#include <algorithm>
#include <vector>

#include "base/builtins.h"
#include "base/type_word.h"
#include "base/bytes.h"
#include "base/optable/ops.h"
#include "compiler/expr.h"
#include "compiler/functions.h"

namespace quo {

namespace {

// Handle n names entry n - 1: an operation or a literal's bytes.
struct handle_entry {
    // Null for literal and pointer entries; work_literal_of tests it to decide where the bytes
    // are.
    work_op* op = nullptr;
    const uint8_t* literal = nullptr;
    void* pointer = nullptr;
};
// Operations, literals and pointers share this one numbering. Emptying it makes every earlier
// handle stale: it names nothing, or a newer entry once the table has refilled.
std::vector<handle_entry> g_handles;

uint32_t new_handle(work_op* op, const uint8_t* literal)
{
    g_handles.push_back({op, literal});
    // The size after the push is the new entry's index plus one, which leaves 0 free to mean
    // "none".
    return static_cast<uint32_t>(g_handles.size());
}

uint32_t emit_hook(int opcode)
{
    work_op* op = put_work_op(opcode);
    return op->handle;
}

// The compiler's op_args positions of each field it writes, read as the
// work_op member that holds it.
uint32_t get_hook(uint32_t handle, int position, int width)
{
    const work_op* op = work_op_of(handle);
    if (!op)
        return 0;
    if (position == op_record::next)
        return handle_of(op->next);
    if (position == op_record::opcode)
        return op->opcode;
    switch (op->opcode) {
    case wop_compare:
    case wop_true:
    case wop_false:
        // The cast through uint16_t keeps a negative type word from spreading its sign into the
        // upper half: -1 is returned as 65535.
        return position == op_args::compare::parent ? handle_of(op->operand.parent) : static_cast<uint16_t>(op->type);
    case wop_field:
        if (position == op_args::push_field::subscript)
            return handle_of(op->subscript.chain);
        return position == op_args::push_field::type_word ? static_cast<uint16_t>(op->type) : 0;
    case wop_literal:
        // The literal's bytes are reached by the operation's own handle
        // (work_literal_of).
        if (position == op_args::push_literal::value)
            return op->handle;
        return position == op_args::push_literal::type_word ? static_cast<uint16_t>(op->type) : op->kind;
    case wop_block: return handle_of(op->operand.chain);
    case wop_builtin: return position == op_args::builtin::function ? op->operand.code : op->count;
    default: return 0;
    }
}

void set_hook(uint32_t handle, int position, int width, uint32_t value)
{
    work_op* op = work_op_of(handle);
    if (!op)
        return;
    if (position == op_record::next) {
        // A value of 0 resolves to null and so ends the chain here.
        op->next = work_op_of(value);
        return;
    }
    switch (op->opcode) {
    case wop_compare:
    case wop_true:
    case wop_false:
        if (position == op_args::compare::parent)
            op->operand.parent = work_op_of(value);
        else
            op->type = static_cast<int16_t>(value);
        break;
    case wop_field:
        if (position == op_args::push_field::subscript)
            op->subscript.chain = work_op_of(value);
        else if (position == op_args::push_field::type_word)
            op->type = static_cast<int16_t>(value);
        break;
    case wop_literal:
        if (position == op_args::push_literal::value)
            op->operand.literal = work_literal_of(value);
        else if (position == op_args::push_literal::type_word)
            op->type = static_cast<int16_t>(value);
        else if (position == op_args::push_dated::kind)
            op->kind = static_cast<uint8_t>(value);
        break;
    case wop_block: op->operand.chain = work_op_of(value); break;
    case wop_field_cell:
        // The literal holds the handle of the tool's field entry: the cell
        // the built-in's field access hook reads it from.
        if (position == op_args::push_literal::value) {
            // The literal's bytes are themselves a handle, four bytes with the high byte first,
            // made by work_pointer_handle. The operand gets the address of a new cell holding the
            // pointer, not the pointer itself.
            const uint8_t* bytes = work_literal_of(value);
            auto** cell = static_cast<void**>(alloc_bss(sizeof(void*)));
            *cell = bytes ? work_pointer_of(static_cast<uint32_t>(get_be32(bytes))) : nullptr;
            op->operand.cell = cell;
        } else if (position == op_args::push_literal::type_word) {
            op->type = static_cast<int16_t>(value);
        }
        break;
    // The value must be a handle from put_aggregate_entry: the table keeps a bare void*, so the
    // cast cannot check what it points to.
    case wop_aggregate: op->operand.aggregate = static_cast<aggr_entry*>(work_pointer_of(value)); break;
    case wop_builtin:
        if (position == op_args::builtin::function)
            op->operand.code = value;
        else if (position == op_args::builtin::arg_count)
            op->count = static_cast<uint8_t>(value);
        break;
    default: break;
    }
}

uint32_t save_literal_hook(const void* bytes, uint32_t n) { return new_handle(nullptr, bss_bytes(bytes, n)); }

const uint8_t* literal_hook(uint32_t handle) { return work_literal_of(handle); }

}  // namespace

void install_work_op_hooks()
{
    // Handles from an earlier compilation must not be used after this call.
    reset_work_op_handles();
    expr_hooks& h = expr().hooks;
    h.emit_op = emit_hook;
    h.op_get = get_hook;
    h.op_set = set_hook;
    h.save_literal = save_literal_hook;
    h.literal_at = literal_hook;
    h.mode_value = nullptr;
    h.translate_texts = false;
    h.if_then_else = false;
}

work_op* work_op_of(uint32_t handle)
{
    // With three entries, handle 3 reads index 2, while 0 and 4 give null. A literal's or
    // pointer's handle is in range but also gives null, as its op is unset.
    if (handle == 0 || handle > g_handles.size())
        return nullptr;
    return g_handles[handle - 1].op;
}

const uint8_t* work_literal_of(uint32_t handle)
{
    if (handle == 0 || handle > g_handles.size())
        return nullptr;
    const handle_entry& e = g_handles[handle - 1];
    // The opcode is not checked, so an operation's handle passed here must belong to a literal
    // operation.
    return e.op ? e.op->operand.literal : e.literal;
}

// Appends a new operation to the chain of the current expression level. The handle is made before
// linking because the level records its first and last operation by handle.
work_op* put_work_op(int opcode)
{
    auto* op = bss_new<work_op>();
    // A date or time literal is a literal with its kind letter.
    op->opcode = static_cast<uint8_t>(opcode == op_push_dated ? wop_literal : opcode);
    op->handle = new_handle(op, nullptr);
    expr_level& lvl = current_level();
    // A level whose last_op names no operation is empty, so the new one becomes its head.
    if (work_op* last = work_op_of(lvl.last_op))
        last->next = op;
    else
        lvl.first_op = op->handle;
    lvl.last_op = op->handle;
    return op;
}

work_op* level_chain() { return work_op_of(current_level().first_op); }

void reset_work_op_handles() { g_handles.clear(); }

// Widens the argument's size to hold the result, with digits counting the places before the
// decimal point. An average over 7 digits and 2 decimals gets 11 and 4.
int16_t aggregate_result_type(uint32_t function, bool has_argument, const expr_summary& arg)
{
    if (function == agg_count || !has_argument)
        return static_cast<int16_t>(tw_integer | (9 << 5));
    if (arg.alpha() && !arg.numeric())
        return arg.length;
    int decimals = arg.decimals + (function == agg_average ? 2 : 0);
    int digits = arg.digits + (function == agg_sum || function == agg_average ? 4 : 0);
    // Decimals are capped first because the digit limit depends on them: a sum over 16 digits and
    // 4 decimals asks for 20 digits and gets 14, keeping the total at 18.
    decimals = std::min(decimals, 9);
    digits = std::min(digits, 18 - decimals);
    return static_cast<int16_t>(tw_integer | tw_signed | (digits << 5) | decimals);
}

// Makes the same tests in the same order as aggregate_result_type, so that kind and type agree;
// change them together.
uint8_t aggregate_result_kind(uint32_t function, bool has_argument, const expr_summary& arg)
{
    if (function == agg_count || !has_argument)
        return 'N';
    if (arg.alpha() && !arg.numeric())
        return 'A';
    // A date or time argument keeps its letter whatever the function, count having returned above.
    return arg.kind == 'D' || arg.kind == 'T' ? static_cast<uint8_t>(arg.kind) : 'N';
}

uint32_t work_pointer_handle(void* pointer)
{
    // The table only borrows the pointer, so its target must outlive the handle.
    g_handles.push_back({nullptr, nullptr, pointer});
    return static_cast<uint32_t>(g_handles.size());
}

void* work_pointer_of(uint32_t handle)
{
    if (handle == 0 || handle > g_handles.size())
        return nullptr;
    return g_handles[handle - 1].pointer;
}

// Call this while expr().sum still describes the argument just compiled, as the result type and
// kind are taken from it. The returned handle is what set_hook resolves for an aggregate
// operation.
uint32_t put_aggregate_entry(uint32_t function_code, uint32_t argument_chain, bool distinct, aggr_entry*& list)
{
    auto* a = bss_new<aggr_entry>();
    const builtin_function* f = find_builtin(function_code);
    // An unknown code is stored as 0, and the type and kind below follow the stored code.
    a->function = f ? f->code : 0;
    a->distinct = distinct ? 1 : 0;
    // An argument_chain of 0 leaves this null, which makes the result a nine-digit integer of kind
    // 'N'.
    a->argument = work_op_of(argument_chain);
    a->type = aggregate_result_type(a->function, a->argument != nullptr, expr().sum);
    a->kind = aggregate_result_kind(a->function, a->argument != nullptr, expr().sum);
    // The entry goes in at the head, so the list runs from newest to oldest.
    a->next = list;
    list = a;
    return work_pointer_handle(a);
}

}  // namespace quo

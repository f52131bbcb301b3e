// The work area and the evaluator of work operations.
#include "query/work_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/arena.h"
#include "base/optable/ops.h"
#include "base/type_word.h"
#include "base/values/stack.h"
#include "engine/builtins/dispatch.h"
#include "query/tool_exit.h"

namespace quo {

namespace {

// The store: break, free bytes after it, the low mark (the start of the
// latest piece) and the end of the first piece once the store moved.
struct work_area {
    char* brk = nullptr;
    size_t free = 0;
    char* low = nullptr;
    char* first_end = nullptr;
};
work_area g_area;
eval_hooks g_hooks;

constexpr size_t bss_step = 2048;
constexpr size_t bss_most = 65535;

void align_break()
{
    uintptr_t at = reinterpret_cast<uintptr_t>(g_area.brk);
    size_t pad = (8 - at % 8) % 8;
    if (pad > g_area.free)
        pad = g_area.free;
    g_area.brk += pad;
    g_area.free -= pad;
}

}  // namespace

void* alloc_bss(size_t n)
{
    align_break();
    bool moved = false;
    while (g_area.free < n) {
        size_t want = bss_step;
        if (n > g_area.free + bss_step) {
            want = n - g_area.free;
            want += want % 2;
            if (want > bss_most)
                want = bss_most;
        }
        // Once the store has had to move, the next piece may not follow it
        // either: it is taken whole, so that the request ends.
        if (moved)
            want = std::max(want, n + 8);
        void* got = arena_sbrk(static_cast<long>(want));
        if (got == reinterpret_cast<void*>(-1))
            tool_exit_message(-1, "Can't allocate bss (errno=%d)", errno ? errno : ENOMEM);
        char* piece = static_cast<char*>(got);
        if (piece != g_area.brk + g_area.free) {
            moved = true;
            // The new space does not follow the store: it moves there.
            if (!g_area.first_end && g_area.brk)
                g_area.first_end = g_area.brk + g_area.free;
            g_area.low = piece;
            g_area.brk = piece;
            g_area.free = 0;
        }
        g_area.free += want;
        align_break();
    }
    void* p = g_area.brk;
    std::memset(p, 0, n);
    g_area.brk += n;
    g_area.free -= n;
    return p;
}

void* bss_mark() { return g_area.brk; }

void release_bss(void* mark)
{
    char* m = static_cast<char*>(mark);
    if (m > g_area.brk) {
        g_area.brk = m;
        g_area.free = 0;
        return;
    }
    if (m < g_area.low)
        m = g_area.low;
    g_area.free += static_cast<size_t>(g_area.brk - m);
    g_area.brk = m;
}

uint8_t* bss_bytes(const void* bytes, size_t n)
{
    auto* p = static_cast<uint8_t*>(alloc_bss(n + 1));
    if (n)
        std::memcpy(p, bytes, n);
    return p;
}

char* bss_string(const char* text) { return reinterpret_cast<char*>(bss_bytes(text, std::strlen(text))); }

eval_hooks& evaluator_hooks() { return g_hooks; }

const work_op* skip_condition(const work_op* op, int truth)
{
    const work_op* cur = op;
    while (true) {
        const bool parent_or = (static_cast<uint16_t>(cur->type) & cmp_parent_or) != 0;
        if (truth ? !parent_or : parent_or)
            return cur;
        if (!cur->operand.parent)
            return cur;
        cur = cur->operand.parent;
    }
}

void work_eval(const work_op* chain)
{
    for (const work_op* op = chain; op; op = op->next) {
        switch (op->opcode) {
        case wop_nop: break;
        case wop_compare:  // the relation decides; short-circuit up the parents
            op = skip_condition(op, compare_top(static_cast<uint16_t>(op->type)));
            break;
        case wop_true: op = skip_condition(op, 1); break;   // an AND reached in order is true
        case wop_false: op = skip_condition(op, 0); break;  // an OR reached in order is false
        case wop_multiply: multiply_top(); break;
        case wop_divide: divide_top(); break;
        case wop_add: add_top(); break;
        case wop_subtract: subtract_top(); break;
        case wop_remainder: modulo_top(); break;
        case wop_negate: negate_top(); break;
        case wop_field: g_hooks.push_field(op); break;
        case wop_literal: {  // numbers as numbers, texts as texts of their length
            const uint16_t tw = static_cast<uint16_t>(op->type);
            push_value(op->operand.literal, tw, op->kind ? op->kind : is_numeric_type(tw) ? 'N' : 'A');
            break;
        }
        case wop_block: work_eval(op->operand.chain); break;
        case wop_builtin: call_builtin_function(static_cast<int>(op->operand.code), op->count); break;
        case wop_assign: g_hooks.assign(op); break;
        case wop_jump: op = op->slot.target; break;
        case wop_aggregate: g_hooks.push_aggregate(op); break;
        case wop_field_cell: g_hooks.push_cell(op); break;
        default:  // the tool's own
            if (!g_hooks.tool_op)
                ops_table_error();
            op = g_hooks.tool_op(op);
        }
        if (!op)
            break;
    }
}

}  // namespace quo

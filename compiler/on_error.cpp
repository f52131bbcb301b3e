#include "compiler/on_error.h"

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/locks.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/words.h"

namespace quo {

namespace {

// The statements of one part of the block into the current chain, in a
// lock scope of their own; the word that ended them stays current.
uint32_t compile_part(bool else_ends)
{
    const word_codes& w = words();
    program_state& ps = program();
    uint32_t saved_accepts = ps.accept_chain;
    push_lock_scope();
    uint32_t t;
    while (!(is_unit_heading(t = get_token()) || t == w.end || t == w.end_on || (else_ends && t == w.else_)))
        compile_statement();
    pop_lock_scope();
    ps.flow_ended = false;
    ps.accept_chain = saved_accepts;
    return t;
}

}  // namespace

bool compile_error_numbers(uint32_t op, int list_at)
{
    while (true) {
        uint32_t t = get_token();
        push_back_token();
        if (is_statement_word(t))
            return true;
        uint32_t number = 0;
        if (compile_num_operand(number, -1) != 0) {
            skip_statement();
            return false;
        }
        uint32_t entry = alloc_code(error_number_entry::size);
        set_u24(code_at(entry), error_number_entry::item, number);
        set_u24(code_at(entry), error_number_entry::next, u24_at(code_at(op), list_at));
        set_u24(code_at(op), list_at, entry);
    }
}

void compile_on_error(uint32_t op, bool else_allowed, int list_at, int end_at)
{
    const word_codes& w = words();
    program_state& ps = program();
    if (get_token() != w.error) {
        error_by_number(0);
        skip_statement();
        return;
    }
    if (list_at && !compile_error_numbers(op, list_at))
        return;
    enter_conditional();
    emit_debug_op(w.on);
    uint32_t t = compile_part(true);
    if (t == w.else_) {
        if (!else_allowed)
            comp_error("ELSE not allowed here", "");
        accept_token();
        uint32_t jump = emit_op(op_jump);
        set_u24(code_at(op), end_at, jump);
        emit_debug_op(w.else_);
        t = compile_part(false);
        set_u24(code_at(jump), op_args::jump::target, current_level().last_op);
    } else {
        set_u24(code_at(op), end_at, current_level().last_op);
    }
    // A unit heading or the end of the text closed the block: it is not
    // taken from the next unit.
    if (t == w.end || t == w.end_on)
        accept_token();
    else
        comp_error("END-ON missing", "");
    emit_debug_op(w.end_on);
    --ps.cond_depth;
    settle_lock_scope(0);
}

}  // namespace quo

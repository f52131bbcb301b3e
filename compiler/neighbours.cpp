// The least these statement compilers need of their neighbours: objects
// the program already holds, ON ERROR blocks, and no record locks or
// accepted fields.
#include "compiler/neighbours.h"

#include <cstring>

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/report.h"
#include "compiler/words.h"

namespace quo {

void push_lock_scope() {}
void pop_lock_scope() {}
void settle_lock_scope(int) {}
void clear_object_locks() {}

// Objects the program holds already; loading from the dictionary comes
// with the dictionary.
uint32_t find_or_load_object(const char* name)
{
    for (uint32_t o = u24_at(code_at(0), op_table_header::first_object); o; o = u24_at(code_at(o), op_object::next))
        if (std::strncmp(reinterpret_cast<const char*>(code_at(u24_at(code_at(o), op_object::name))), name, 30) == 0)
            return o;
    set_current_name(name);
    error_by_number(15);
    return 0;
}

void note_object_lock(uint32_t, int) {}

bool fld_in_object(uint32_t field, uint32_t object)
{
    for (uint32_t l = u24_at(code_at(field), op_field::first_link); l; l = u24_at(code_at(l), op_obj_field::next_of_field))
        if (u24_at(code_at(l), op_obj_field::object) == object)
            return true;
    return false;
}

// No accept-kind statement is compiled yet, so no field is accepted.
uint32_t find_accept(uint32_t, uint32_t, uint32_t, bool) { return 0; }
int accept_from_display(const uint8_t*) { return -1; }

// The ON ERROR block without error-number lists or lock scopes of its own.
int compile_on_error(uint32_t op, bool else_allowed, int list_place)
{
    const word_codes& w = words();
    program_state& ps = program();
    if (get_token() != w.error) {
        error_by_number(0);
        skip_statement();
        return -1;
    }
    (void)list_place;
    ++ps.cond_depth;
    const uint32_t accepted = ps.accept_chain;
    emit_debug_op(w.on);
    auto statements = [&](bool else_ends) {
        uint32_t t;
        while (!((t = get_token()) == w.end || t == w.end_on || (else_ends && t == w.else_) || is_unit_heading(t)))
            compile_statement();
        ps.flow_ended = false;
        ps.accept_chain = accepted;
        return t;
    };
    uint32_t t = statements(true);
    if (t != w.else_) {
        set_u24(code_at(op), op_args::data_statement::error_end, current_level().last_op);
    } else {
        if (!else_allowed)
            comp_error("ELSE not allowed here", "");
        accept_token();
        uint32_t jump = emit_op(op_jump);
        set_u24(code_at(op), op_args::data_statement::error_end, jump);
        emit_debug_op(w.else_);
        t = statements(false);
        set_u24(code_at(jump), op_args::jump::target, current_level().last_op);
    }
    if (t == w.end || t == w.end_on)
        accept_token();
    else
        comp_error("END-ON missing", "");
    emit_debug_op(w.end_on);
    --ps.cond_depth;
    return 0;
}

void close_unit(uint32_t) { resolve_refresh_fields(); }
// Dictionary fields that no object's record holds get program storage.
void end_of_program_checks()
{
    check_reports_defined();
    for (uint32_t f = u24_at(code_at(0), op_table_header::first_field); f; f = u24_at(code_at(f), op_field::next)) {
        uint8_t* rec = code_at(f);
        if (s16_at(rec, op_field::origin) < 0 || u24_at(rec, op_field::value) || u24_at(rec, op_field::first_link))
            continue;
        set_u24(rec, op_field::value,
                alloc_data(u16_at(rec, op_field::element_size) * uint32_t(u16_at(rec, op_field::occurs))));
    }
}

}  // namespace quo

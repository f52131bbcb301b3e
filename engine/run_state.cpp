#include "engine/run_state.h"

#include "base/optable/optable.h"

namespace quo {

namespace {
constexpr run_state& the_state = detail::run_registers;
engine_options the_options;
}  // namespace

engine_options& options() { return the_options; }

void reset_run_state() { the_state = run_state(); }
void reset_options() { the_options = engine_options(); }

void set_current_program(program_ctx* program)
{
    run_state& r = the_state;
    r.current = program;
    if (!program) return;
    r.top = program->top ? program->top : program;
    r.code = program->code;
    r.code_size = program->code_size;
    r.data = program->data.empty() ? nullptr : program->data.data();
    r.data_size = uint32_t(program->data.size());
    r.object_info = program->object_info;
    r.current_activation = r.top->current_activation;
    const uint16_t flags = program->code ? u16_at(program->code, op_table_header::flags) : 0;
    r.debug_table = (flags & op_table_header::flag_debug) != 0;
    r.error_lists = (flags & op_table_header::flag_on_error_lists) != 0;
}

}  // namespace quo

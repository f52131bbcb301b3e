/*
 * Switches the interpreter between loaded programs by refilling one process-wide record of
 * registers from a program's own fields. The decoded-operation cache stays with the program, so
 * switching back to it finds its operations still decoded. A program whose code area has changed
 * gets its cache rebuilt when it is next made current.
 */
#include "engine/run_state.h"

#include "base/optable/optable.h"
#include "data/objects.h"

namespace quo {

namespace {
constexpr run_state& the_state = detail::run_registers;
engine_options the_options;
}  // namespace

engine_options& options() { return the_options; }

void reset_run_state() { the_state = run_state(); }
void reset_options() { the_options = engine_options(); }

program_ctx* start_top_program()
{
    auto* top = new program_ctx;
    top->top = top;
    top->chain_head = top;
    top->running_library = top;
    rs().top = top;
    set_current_program(top);
    return top;
}

void set_current_program(program_ctx* program)
{
    run_state& r = the_state;
    r.current = program;
    r.ops = program ? &program->ops : nullptr;
    // With null, only current and ops are cleared; code, data and top keep their earlier values.
    if (!program) return;
    r.top = program->top ? program->top : program;
    r.code = program->code;
    r.code_size = program->code_size;
    op_cache& ops = program->ops;
    if (ops.code != program->code || ops.code_size != program->code_size) {
        // A cache for this code area: about one slot per 16 bytes of code,
        // a power of two from 1024 to 16384.
        ops = op_cache();
        ops.code = program->code;
        ops.code_size = program->code_size;
        if (program->code) {
            // For 100000 bytes of code the target is 6250 slots, so bits stops at 13: 8192 slots
            // and a mask of 8191.
            uint32_t bits = 10;
            while (bits < 14 && (uint32_t(1) << bits) < program->code_size / 16) ++bits;
            ops.slots.assign(size_t(1) << bits, op_slot());
            ops.slot_mask = (uint32_t(1) << bits) - 1;
        }
    }
    r.op_slots = ops.slots.empty() ? nullptr : ops.slots.data();
    r.op_slot_mask = ops.slot_mask;
    r.data = program->data.empty() ? nullptr : program->data.data();
    r.data_size = uint32_t(program->data.size());
    set_current_data(program->object_info);
    // Activations are tracked in the top program only, so a library shares its top program's
    // current one.
    r.current_activation = r.top->current_activation;
    const uint16_t flags = program->code ? u16_at(program->code, op_table_header::flags) : 0;
    r.debug_table = (flags & op_table_header::flag_debug) != 0;
    r.error_lists = (flags & op_table_header::flag_on_error_lists) != 0;
}

void set_program_code(program_ctx* program, const uint8_t* code, uint32_t code_size)
{
    program->code = code;
    program->code_size = code_size;
    program->ops = op_cache();
    if (the_state.current == program) {
        // The registers never keep the old area or its slots.
        the_state.code = code;
        the_state.code_size = code ? code_size : 0;
        the_state.op_slots = nullptr;
    }
}

}  // namespace quo

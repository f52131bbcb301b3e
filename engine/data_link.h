// The engine's side of the data layer. Each loaded program gets its
// data_program when its table is loaded and loses it when it is unloaded;
// set_current_program makes it current together with the program. The
// registration puts the engine's routines into the data layer's hooks (the
// statement name of the reports, option -c, the parameter frame, the
// ON ERROR matcher), the data layer's into the base layer's (rollback and
// closing of a fatal report), and the data layer's built-in functions into
// their rows.
#pragma once

#include <cstdint>

namespace quo {

struct program_ctx;

// Checks the table's data objects (their records, field links, keys and
// record buffers) and gives the program its data_program, made current.
// A record that leads outside the code or data area, or a field link that
// no object of the table holds, is the operations-table error.
void attach_data_program(program_ctx* program);
// Frees the program's data_program: its objects are closed, its memory
// files and scroll logs freed.
void detach_data_program(program_ctx* program);

// The op_object at an offset of the current program, checked to be one of
// its objects (the operations-table error otherwise).
uint32_t checked_object(uint32_t object);
// A field whose value the data layer takes from the data area and copies
// into the records that hold it (a select's items): a field record of a
// whole element whose place lies in the data area (a local field's in the
// running activation), and whose links each
// name it and one of the program's objects, inside that object's record.
uint32_t checked_value_field(uint32_t field);

// The hooks in both directions; called by register_engine_hooks.
void register_data_link();

}  // namespace quo

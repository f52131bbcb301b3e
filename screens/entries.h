// The one entry of the screens into the engine: engine().screen_statement,
// which the executor calls for the display, report, message and
// screen-state operations, and engine().unload_screens, which frees what a
// program owns in the screens when it is unloaded. Both hand their work to
// the parts of the screens that register here:
//
//   report_statement   the report ops 27, 30, 36-40 and 74
//   display_statement  every other op the executor passes on
//   unload_reports     the report part of unloading
//   unload_custom      the customisation part of unloading
//
// An entry that is not registered does nothing, so a program still runs
// without that part. Each part registers at start (register_reports,
// and the screens' and customisation's own); nobody else assigns the two
// engine hooks.
#pragma once

#include <cstdint>

namespace quo {

struct program_ctx;

struct screen_entry_table {
    uint32_t (*report_statement)(uint32_t op) = nullptr;
    uint32_t (*display_statement)(uint32_t op) = nullptr;
    void (*unload_reports)(program_ctx*) = nullptr;
    void (*unload_custom)(program_ctx*) = nullptr;
};
screen_entry_table& screen_entries();
void reset_screen_entries();

// The ops that go to report_statement.
bool is_report_op(unsigned opcode);

// What engine().screen_statement and engine().unload_screens run.
uint32_t run_screen_statement(uint32_t op);
void unload_screens(program_ctx* program);

// Puts the two entries into the engine's hooks.
void register_screen_entries();

// Every part of the screens registered at start: the entries, the reports
// (and, as they come, the screens and customisation).
void register_screens();

}  // namespace quo

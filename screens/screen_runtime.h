// The screens' part of the engine: the display, message and field-state
// operations the executor hands on (the screens' display_statement entry),
// the engine hooks the field entry fills (enter_fields, run_confirm,
// build_message_text), the end of the screen, and the
// screen-state built-in functions (mode_name, review_row, screen_mode,
// search_mode, mouse_column, mouse_row, wait_for_input).
#pragma once

#include <cstdint>

namespace quo {

struct activation;

// The display-kind ops: the op after which execution continues.
uint32_t run_display_statement(uint32_t op);

// Registers everything above (called by register_screens).
void register_field_entry();

}  // namespace quo

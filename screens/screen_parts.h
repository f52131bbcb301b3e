// What field entry and display call of the parts of the screens that are
// built beside them and may be missing: the screen driver's states of
// form-entry fields and its check of every field before a CONFIRM, and the
// customisation's overlay of added texts, fields and boxes. Each part puts
// its routine into this table when it registers; until then each entry
// does what a screen without that part does (listed beside it).
#pragma once

#include <cstdint>

namespace quo {

struct screen_part_table {
    // Greys or enables the fields with SHOW-VALUE and a WHEN, and the
    // options with a WHEN (form-entry screens): nothing.
    void (*refresh_field_states)(uint32_t unit);
    // Checks every field of a form-entry screen: the first that fails (or
    // another interactive op), 0 when all pass: 0.
    uint32_t (*check_all_fields)(uint32_t unit);
    // The overlay of added texts, fields and boxes (phase -2 column spans,
    // -1 clear, 0 values, 1 prompts): nothing.
    void (*custom_display)(int phase);
};

screen_part_table& screen_parts();
// Every entry back to its default (for tests).
void reset_screen_parts();

}  // namespace quo

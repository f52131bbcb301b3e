// What the display calls of the site's customisation that is built beside
// it and may be missing: the overlay of added texts, fields and boxes. The
// customisation puts its routine into this table when it registers; until
// then the entry does what a screen without customisation does (nothing).
#pragma once

#include <cstdint>

namespace quo {

struct screen_part_table {
    // The overlay of added texts, fields and boxes (phase -2 column spans,
    // -1 clear, 0 values, 1 prompts).
    void (*custom_display)(int phase);
};

screen_part_table& screen_parts();
// Every entry back to its default (for tests).
void reset_screen_parts();

}  // namespace quo

// The driver of SCREEN units (engine().run_screen): the screen's list, its
// first record or first mode, then its modes until the user leaves.
#pragma once

#include <cstdint>

namespace quo {

int run_scroll_screen(uint32_t unit);
// Runs one mode of the screen at once (a mode the call asked for first).
int run_line_action(uint32_t unit, uint32_t mode_record);

}  // namespace quo

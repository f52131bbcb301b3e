// The find mode of a scrolled screen: the user types values into the
// screen's sort-key fields and the select is positioned on the first row
// at or after that key.
#pragma once

#include <cstdint>

namespace quo {

// 1 found (or nothing to do), 0 not found, -1 left with Escape on an
// unpositioned select or without a select.
int find_by_key(uint32_t unit);
// HELP on a key field during a find: the site's help trigger, the field's
// look-up screen, its ON HELP-KEY statements, else the manual. -1 when the
// field is to be entered again, else 0. slot: the help-context word.
int find_field_help(uint32_t unit, uint32_t accept_op, int32_t slot);

}  // namespace quo

// The find mode of a scrolled screen: the user types values into the
// screen's sort-key fields and the select is positioned on the first row
// at or after that key.
#pragma once

#include <cstdint>

namespace quo {

// 1 found (or nothing to do), 0 not found, -1 left with Escape on an
// unpositioned select or without a select.
int find_by_key(uint32_t unit);

}  // namespace quo

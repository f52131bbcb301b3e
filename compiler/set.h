// SET (assignment, compound assignment, report settings, whole arrays and
// object copies) and STRING (in-place editing of an alpha field).
#pragma once

#include <cstdint>

namespace quo {

// for_flag 1: the start of a FOR (no report settings, arrays or copies).
// The assignment op, or 0 when nothing was written.
uint32_t compile_set(int for_flag);
void compile_string();

}  // namespace quo

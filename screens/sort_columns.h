// The data grid's sort columns: the grid hands over up to five columns
// (sort_handover), and the screen's select is made anew ordered by them;
// and whether a field of the screen is one of the select's sort keys.
#pragma once

#include <cstdint>

namespace quo {

// Makes the current activation's select anew from the grid's sort columns.
void apply_sort_columns();
// 1 ascending, -1 descending when the accept op's field is a sort key of
// the screen's select, else 0.
int get_sort_direction(uint32_t unit, uint32_t accept_op);

}  // namespace quo

// What a data grid hands to the runtime with the key it queues: a grid
// command or dialog writes the record below, then puts the key (-34 for a
// new sort order) that the screen code answers by reading it. The record
// belongs to neither side's widgets, so that the windowed front end and the
// scripted one of the tests fill it the same way.
#pragma once

#include <cstdint>

namespace quo {

// The sort columns chosen in a grid: up to five object ids of its columns,
// major key first, ended by 0 (a first id of 0: no sort), and beside each
// its direction.
struct sort_handover {
    static constexpr int slots = 6;
    int32_t column_ids[slots] = {};
    uint8_t ascending[slots] = {};  // 1 ascending, 0 descending
};

struct grid_handover_state {
    sort_handover sort;
};

namespace detail {
inline grid_handover_state grid_handover_area;
}  // namespace detail
inline grid_handover_state& grid_handover() { return detail::grid_handover_area; }
inline void reset_grid_handover() { detail::grid_handover_area = grid_handover_state{}; }

}  // namespace quo

// What a data grid hands to the runtime with the key it queues: a grid
// command or dialog writes the record below, then puts the key (-34 for a
// new sort order, -35 for new filters and highlight rules, -43 for a
// column's aggregates) that the screen code answers by reading it. The record
// belongs to neither side's widgets, so that the windowed front end and the
// scripted one of the tests fill it the same way.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quo {

// The sort columns chosen in a grid: up to five object ids of its columns,
// major key first, ended by 0 (a first id of 0: no sort), and beside each
// its direction.
struct sort_handover {
    static constexpr int slots = 6;
    int32_t column_ids[slots] = {};
    uint8_t ascending[slots] = {};  // 1 ascending, 0 descending
};

// The column filters and highlight rules of a grid: a block that begins
// with the entry count and the capacity (16 bits each), then the entries of
// 20 bytes each, in native order:
//
//     0  s32  object id of the column
//     4  s16  kind: 0 the column's filter, 1 a highlight rule
//     6  s16  operator word (comparison code, 0x10 negate, 0x20 ignore case;
//             0 or below: the column's filter is dropped)
//     8  s16  offset of the value text in the text buffer
//    10  s16  length of the value text
//    12  u32  text colour (0x00BBGGRR)
//    16  u32  background colour (0x00BBGGRR)
//
// The text buffer holds the value texts one after another, separated by
// '|' and ended by a NUL. An empty block means the area does not exist.
struct filter_handover {
    static constexpr int header_size = 4;
    static constexpr int entry_size = 20;
    static constexpr int column_id = 0;
    static constexpr int kind = 4;
    static constexpr int op = 6;
    static constexpr int text_offset = 8;
    static constexpr int text_length = 10;
    static constexpr int text_colour = 12;
    static constexpr int background_colour = 16;
    std::vector<uint8_t> block;
    std::string text;

    int count() const
    {
        int16_t n = 0;
        if (block.size() >= header_size) std::memcpy(&n, block.data(), 2);
        return n;
    }
    void set_count(int16_t n)
    {
        if (block.size() >= header_size) std::memcpy(block.data(), &n, 2);
    }
    const uint8_t* entry(int i) const { return block.data() + header_size + size_t(i) * entry_size; }
    template <typename T> static T field(const uint8_t* entry, int at)
    {
        T v;
        std::memcpy(&v, entry + at, sizeof v);
        return v;
    }
};

struct grid_handover_state {
    sort_handover sort;
    filter_handover filters;
    // Row marking: 0 none, 1 mark the rows that pass every filter, 2 those
    // that fail one.
    uint8_t highlight_mode = 0;
    // The object id of the column whose aggregates are asked for.
    int32_t aggregate_column = 0;
};

namespace detail {
inline grid_handover_state grid_handover_area;
}  // namespace detail
inline grid_handover_state& grid_handover() { return detail::grid_handover_area; }
inline void reset_grid_handover() { detail::grid_handover_area = grid_handover_state{}; }

// Empties the filter list (making it on first use), and adds one entry to
// it, as the grid does before it queues -35.
inline void reset_filter_list()
{
    filter_handover& f = grid_handover().filters;
    if (f.block.empty()) {
        f.block.assign(filter_handover::header_size + 10 * filter_handover::entry_size, 0);
        const int16_t capacity = 10;
        std::memcpy(f.block.data() + 2, &capacity, 2);
    }
    f.set_count(0);
    f.text.clear();
}

inline void add_filter_entry(int32_t column_id, int16_t op, const std::string& values, int16_t kind,
                             uint32_t text_colour, uint32_t background_colour)
{
    filter_handover& f = grid_handover().filters;
    if (f.block.empty()) reset_filter_list();
    int16_t capacity;
    std::memcpy(&capacity, f.block.data() + 2, 2);
    const int n = f.count();
    if (n >= capacity) {
        capacity = int16_t(capacity + 10);
        f.block.resize(filter_handover::header_size + size_t(capacity) * filter_handover::entry_size, 0);
        std::memcpy(f.block.data() + 2, &capacity, 2);
    }
    if (!f.text.empty()) f.text += '|';
    const int16_t offset = int16_t(f.text.size()), length = int16_t(values.size());
    f.text += values;
    uint8_t* e = f.block.data() + filter_handover::header_size + size_t(n) * filter_handover::entry_size;
    std::memcpy(e + filter_handover::column_id, &column_id, 4);
    std::memcpy(e + filter_handover::kind, &kind, 2);
    std::memcpy(e + filter_handover::op, &op, 2);
    std::memcpy(e + filter_handover::text_offset, &offset, 2);
    std::memcpy(e + filter_handover::text_length, &length, 2);
    std::memcpy(e + filter_handover::text_colour, &text_colour, 4);
    std::memcpy(e + filter_handover::background_colour, &background_colour, 4);
    f.set_count(int16_t(n + 1));
}

}  // namespace quo

// The operations every item table shares: a free slot for a new item (a
// deleted one first), the next number of a section, and the renumbering
// after an item of a section was deleted.
#pragma once

#include <algorithm>
#include <vector>

#include "screenpaint/model.h"
#include "screenpaint/statements.h"

namespace quo {

// The index of the first free slot, else of a new one at the end (marked
// free until it is filled); -1 when the table is full.
template <typename Entry>
int take_free_slot(std::vector<Entry>& table, int16_t never = 0)
{
    for (size_t i = 0; i < table.size(); ++i)
        if ((table[i].flags & item_flag::free_slot) && !(table[i].flags & never)) return int(i);
    if (!table_has_room(table.size())) return -1;
    table.push_back(Entry{});
    table.back().flags = item_flag::free_slot;
    return int(table.size()) - 1;
}

// 1 + the largest number among the items of a section in use.
template <typename Entry>
int16_t next_seq(const std::vector<Entry>& table, int16_t section)
{
    int16_t seq = 0;
    for (const Entry& e : table)
        if (!(e.flags & item_flag::free_slot) && (e.flags & section)) seq = std::max(seq, e.seq);
    return int16_t(seq + 1);
}

// The items of the section numbered after a deleted one move up by one.
template <typename Entry>
void renumber_after(std::vector<Entry>& table, int16_t section, int16_t seq)
{
    for (Entry& e : table)
        if ((e.flags & section) && e.seq > seq) --e.seq;
}

}  // namespace quo

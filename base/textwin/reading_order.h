// Reading order of the things placed in a window (menu entries, fields of
// a group): by row, then column, then place in their array. Moving on in
// reading order wraps round from the last to the first.
#pragma once

namespace quo {

template <typename Item>
bool reads_before(const Item& a, int ia, const Item& b, int ib)
{
    if (a.row != b.row)
        return a.row < b.row;
    if (a.column != b.column)
        return a.column < b.column;
    return ia < ib;
}

// The item after items[index] in reading order (direction 1) or before it
// (-1), among those that take accepts; past the end the first such item in
// that direction; index itself when take accepts none.
template <typename Item, typename Take>
int reading_order_step(const Item* items, int count, int index, int direction, Take take)
{
    auto before = [&](int a, int b) {
        return direction > 0 ? reads_before(items[a], a, items[b], b) : reads_before(items[b], b, items[a], a);
    };
    int next = -1, first = -1;
    for (int i = 0; i < count; ++i) {
        if (!take(items[i]))
            continue;
        if (first < 0 || before(i, first))
            first = i;
        if (before(index, i) && (next < 0 || before(i, next)))
            next = i;
    }
    if (next >= 0)
        return next;
    return first >= 0 ? first : index;
}

}  // namespace quo

#include "screens/item_moves.h"

#include <cmath>
#include <optional>

namespace quo {

namespace {

bool same(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The best candidate by a "better than" test among those a filter admits;
// ties keep the earlier one.
template <typename Admit, typename Better>
std::optional<placed_item> best(const std::vector<placed_item>& items, uint32_t current, Admit admit, Better better)
{
    std::optional<placed_item> found;
    for (const placed_item& i : items) {
        if (i.op == current || !admit(i)) continue;
        if (!found || better(i, *found)) found = i;
    }
    return found;
}

}  // namespace

uint32_t move_among(const std::vector<placed_item>& items, uint32_t current, double Y, double X, item_move move,
                    bool same_column)
{
    auto column_ok = [&](const placed_item& i) { return !same_column || same(i.column, X); };
    auto distance = [&](const placed_item& i) { return std::fabs(i.column - X); };
    // Row first, then the column measure; both strictly better.
    auto by = [](double row_a, double row_b, double col_a, double col_b) {
        if (!same(row_a, row_b)) return row_a < row_b;
        return !same(col_a, col_b) && col_a < col_b;
    };
    std::optional<placed_item> r;
    switch (move) {
    case item_move::right:
        r = best(items, current, [&](const placed_item& i) { return same(i.row, Y) && i.column > X && !same(i.column, X); },
                 [&](const placed_item& a, const placed_item& b) { return a.column < b.column && !same(a.column, b.column); });
        if (!r)
            r = best(items, current, [&](const placed_item& i) { return i.row > Y && !same(i.row, Y); },
                     [&](const placed_item& a, const placed_item& b) { return by(a.row, b.row, a.column, b.column); });
        if (!r)
            r = best(items, current, [&](const placed_item& i) { return i.row < Y || same(i.row, Y); },
                     [&](const placed_item& a, const placed_item& b) { return by(a.row, b.row, a.column, b.column); });
        break;
    case item_move::left:
        r = best(items, current, [&](const placed_item& i) { return same(i.row, Y) && i.column < X && !same(i.column, X); },
                 [&](const placed_item& a, const placed_item& b) { return a.column > b.column && !same(a.column, b.column); });
        if (!r)
            r = best(items, current, [&](const placed_item& i) { return i.row < Y && !same(i.row, Y); },
                     [&](const placed_item& a, const placed_item& b) { return by(-a.row, -b.row, -a.column, -b.column); });
        if (!r)
            r = best(items, current, [&](const placed_item& i) { return i.row > Y || same(i.row, Y); },
                     [&](const placed_item& a, const placed_item& b) { return by(-a.row, -b.row, -a.column, -b.column); });
        break;
    case item_move::up:
        r = best(items, current, [&](const placed_item& i) { return column_ok(i) && i.row < Y && !same(i.row, Y); },
                 [&](const placed_item& a, const placed_item& b) { return by(-a.row, -b.row, distance(a), distance(b)); });
        if (!r)
            r = best(items, current, [&](const placed_item& i) { return column_ok(i) && (i.row > Y || same(i.row, Y)); },
                     [&](const placed_item& a, const placed_item& b) { return by(-a.row, -b.row, distance(a), distance(b)); });
        break;
    case item_move::down:
        r = best(items, current, [&](const placed_item& i) { return column_ok(i) && i.row > Y && !same(i.row, Y); },
                 [&](const placed_item& a, const placed_item& b) { return by(a.row, b.row, distance(a), distance(b)); });
        if (!r)
            r = best(items, current, [&](const placed_item& i) { return column_ok(i) && (i.row < Y || same(i.row, Y)); },
                     [&](const placed_item& a, const placed_item& b) { return by(a.row, b.row, distance(a), distance(b)); });
        break;
    }
    return r ? r->op : current;
}

}  // namespace quo

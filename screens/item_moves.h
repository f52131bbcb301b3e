// Moves by direction among the items of a screen or menu: the fields of a
// unit (accept ops) or its options (OPTION ops), each at a row and column.
// The caller gathers the candidates that may take the input, in chain
// order; ties keep the earlier candidate.
#pragma once

#include <cstdint>
#include <vector>

namespace quo {

struct placed_item {
    uint32_t op = 0;     // the accept op or OPTION op
    double row = 0;
    double column = 0;
};

enum class item_move { right, left, up, down };

// The op to move to from current (which need not be a candidate; its row
// and column are given). same_column: up and down consider only items in
// exactly the same column (options). No candidate keeps current.
uint32_t move_among(const std::vector<placed_item>& items, uint32_t current, double row, double column,
                    item_move move, bool same_column);

}  // namespace quo

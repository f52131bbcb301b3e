// The ORDER BY keys of a query block as its sort compares them: the
// selected columns' stored values one after another, each column a text
// (compared as the collation orders it) or a stored number, ascending or
// descending. The comparer and the prefixer of query/record_sort.h for
// these keys.
#pragma once

#include <cstdint>
#include <vector>

namespace quo {

struct sort_key_column {
    int size = 0;            // stored bytes
    uint16_t type = 0;       // type word
    bool descending = false;
};

struct sort_key_columns {
    std::vector<sort_key_column> columns;
    bool collated = false;   // a sort-order file orders the texts
};

// Negative, zero or positive as key a sorts before, with or after key b.
int compare_sort_keys(const uint8_t* a, const uint8_t* b, const sort_key_columns& keys);

// Whether the first column's values have a number in the comparer's order
// (sort_key_prefix): texts where no sort-order file is in force, numbers
// stored as integers with at most 7 decimals.
bool sort_keys_have_prefix(const sort_key_columns& keys);
// That number for a key; false for a key it cannot place (a control
// character in the eight bytes of the text it is taken from, an integer of
// 2^50 or more). head: the leading bytes that every key ordered by these
// numbers has the same; a text's number is taken from the bytes after them
// (up to its first NUL among them), which order those keys as the whole
// text does.
bool sort_key_prefix(const uint8_t* key, uint64_t* prefix, const sort_key_columns& keys, int head = 0);

}  // namespace quo

#include "base/verbs.h"

#include <iterator>

namespace quo {

// Generated from base/verbs.def: one entry per word in table order, then the
// sentinel, whose name sorts after every word (0x7F is above 'z', '{' and
// '}') so that the binary search needs no bound test of its own.
const verb_entry verb_table[] = {
#include "base/verb_table.inc"
};
const size_t verb_table_size = std::size(verb_table);

uint32_t find_verb(const char* word)
{
    if (word == nullptr) return 0;
    size_t low = 0;
    size_t high = verb_table_size;  // one past the last entry searched
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int order = compare_verb(word, verb_table[middle].name);
        if (order == 0) return verb_table[middle].code;
        if (order < 0) high = middle;
        else low = middle + 1;
    }
    return 0;
}

const char* verb_name(uint32_t code)
{
    const uint16_t number = verb_number(code);
    for (const verb_entry* entry = verb_table; entry->code != 0; ++entry) {
        if (verb_number(entry->code) == number) return entry->name;
    }
    return nullptr;
}

const char* check_verb_order(const verb_entry* table)
{
    if (table == nullptr || table[0].code == 0) return nullptr;
    for (const verb_entry* entry = table + 1;; ++entry) {
        if (compare_verb(entry->name, entry[-1].name) <= 0) return entry->name;
        if (entry->code == 0) return nullptr;  // the sentinel closes the order
    }
}

const char* check_verb_order()
{
    return check_verb_order(verb_table);
}

}  // namespace quo

// A field's description from the open dictionaries, as the painters' field
// lookups and choosers read it.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct dict_field_info {
    uint16_t type = 0;
    char letter = 0;
    int16_t occurs = 1;
    int16_t id = 0;
    int16_t security = 0;
    std::string description;
};
// The field of that name in any open dictionary: 1 found, with its type
// word, type letter, occurrences, number, security level and description;
// 0 when no dictionary holds it.
int dict_field(const std::string& name, dict_field_info& out);

// The text of a dictionary record's column, without its padding.
std::string dict_column_text(const uint8_t* rec, int offset, int size);

}  // namespace quo

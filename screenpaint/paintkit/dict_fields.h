// A field's description from the open dictionaries, as the painters' field
// lookups and choosers read it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/dictionary.h"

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

// The lists the painters' field choosers browse.
// A record buffer of a dictionary table, zeroed.
std::vector<uint8_t> dict_record_of(dict_table table);
// The object of that name: 1 with its record.
int find_dict_object_named(const std::string& name, std::vector<uint8_t>& rec);
// The object may be shown: a name not beginning with "~", a security level
// the operator has.
bool dict_object_visible(const std::vector<uint8_t>& rec);
// The names of the objects the operator may see, from a name on in key
// order, up to the first name beginning with "~".
std::vector<std::string> dict_object_names(const std::string& from);
// A field's name and occurrences by its number.
bool dict_field_by_id(int id, std::string& name, int& occurs);
// The fields of an object's record layout in order, with their occurrences.
std::vector<std::pair<std::string, int>> dict_object_layout(const std::vector<uint8_t>& object);
// The names of the key fields of an indexed (type I) object, at most 32.
std::vector<std::string> dict_key_fields(const std::vector<uint8_t>& object);
// The documentation lines of an object (kind 1) or a field (kind 2) by its
// number, from line 1 up to the first missing one, at most max lines.
std::vector<std::string> dict_doc_lines(int kind, int id, int max);

}  // namespace quo

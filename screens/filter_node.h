// One column filter, customisation filter or highlight rule of a scrolled
// screen, kept on the screen's activation (screen_act) and tested against
// each row the screen takes from its select.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace quo {

// Comparison codes of the operator word (bits 0-3), with its two bits.
namespace filter_op {
inline constexpr int16_t equal = 1, less = 2, greater = 3, in = 4, between = 5, like = 6, contains = 7;
inline constexpr int16_t code_mask = 0x0F;
inline constexpr int16_t negate = 0x10;
inline constexpr int16_t no_case = 0x20;
}  // namespace filter_op

struct filter_node {
    uint32_t field = 0;           // the op_field whose current value is tested
    int32_t column_id = 0;        // the grid's object id of the column
    int16_t highlight = 0;        // non-zero: a highlight rule (never drops or marks a row)
    int16_t op = 0;               // operator word; 0: inactive
    int16_t check_state = 0;      // 0 values not checked yet, 1 checked, -1 a value was invalid
    std::string values;           // the value text as given, at most 79 characters
    std::vector<std::string> value_list;  // values split once (at least one, maybe empty)
    std::string contains_pattern; // "%" value "%" for a contains rule
    // Values of a numeric field as numbers, made on first use of each.
    std::vector<double> numbers;
    std::vector<int8_t> number_state;  // 0 not made, 1 made, -1 invalid
    uint32_t text_colour = 0;     // highlight rules: rgb555 colour codes
    uint32_t background_colour = 0;
};

// Newest first, as the nodes are put at the head.
using filter_list = std::list<filter_node>;

}  // namespace quo

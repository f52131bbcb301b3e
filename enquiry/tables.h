// The two tables the main screen's columns and the select screen are drawn
// from, derived from the enquiry record: the object table (every
// from-object found in the dictionary, with all its fields, and a last
// entry "calculation" for the calculation and INPUT fields) and the display
// table (only the objects with selected fields, and only those fields).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enquiry/helpers.h"

namespace quo {

struct enq_object_field {
    std::string name;
    int16_t element = 1;
    int16_t occurs = 1;
    uint8_t flags = 0;  // 0x10 selected
    char type = ' ';
};

struct enq_object {
    std::string query_name;   // the alias, or the object name
    std::string object_name;  // set only when the query name is an alias
    std::vector<enq_object_field> fields;
    enq_list list;
    int32_t width = 0;  // display width of the column
    int16_t x = 0;      // the column's place on the main screen (0: not shown)
};

// The name of the last entry: compared with its terminating zero.
inline constexpr const char* calculation_entry = "calculation";
inline bool is_calculation_entry(const enq_object& o) { return o.query_name == calculation_entry; }

struct enq_tables {
    std::vector<enq_object> objects;
    std::vector<enq_object> display;
    int first_visible = 0;
    int current = 0;
    int visible = 0;
    bool hidden_left = false, hidden_right = false;
    bool on_heading = false;  // the cursor stands on the current column's heading (a click put it there)
};
enq_tables& tables();

// The field's name as the columns show it.
std::string column_field_text(const enq_object_field& f);

}  // namespace quo

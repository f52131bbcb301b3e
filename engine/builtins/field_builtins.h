// The built-in functions that take a field itself, not its value: size_of,
// occurrence, smallest_increment, max_value, min_value and sum_array; and
// get_field_value and get_field_value_numeric, which find a field by a name
// given at run time. The compiler passes a field argument as a reference
// (a code-area offset) in a stack entry; get_fld_info turns it into the
// field's description and the place of its data.
#pragma once

#include <cstdint>

namespace quo {

// What get_fld_info found last: one process-wide set of registers that
// the functions read right after the call.
struct field_info_registers {
    uint16_t type_word = 0;
    uint32_t element_size = 0;
    char kind = 0;
    uint32_t occurs = 1;
    uint8_t* data = nullptr;
};
field_info_registers& field_info();

// A tool that compiles whole-field arguments of its own (the query tools)
// fills the registers itself from the stack entry: the field access hook.
using field_access_hook = void (*)(int index, field_info_registers& registers);
void set_field_access_hook(field_access_hook hook);

// Fills the registers from the reference in stack entry index. With
// select_data, an item of a SELECT has the place of its value in the
// current select's buffer; otherwise the field's own data is taken.
void get_fld_info(int index, bool select_data);

void do_size_of(int arg_count);
void do_occurrence(int arg_count);
void do_smallest_increment(int arg_count);
// min 0 for max_value, 1 for min_value.
void do_max_min_value(int min);
void do_sum_array(int arg_count);
// numeric: get_field_value_numeric.
void do_get_field_value(bool numeric);

// Puts the routines into their rows of the dispatcher.
void register_field_builtins();

}  // namespace quo

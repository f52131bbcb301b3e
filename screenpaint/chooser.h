// The field chooser: picking a field for the canvas from the fields of a
// dictionary object, the objects of the block or the dictionary, the fields
// defined in code, or a name typed in (which may define a new field); and
// the browsers it runs on the paged list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct chooser_state {
    std::string current_object;  // the object whose fields are listed
    std::string chosen_field;
    int16_t chosen_number = -1;  // the occurrence from 1, -1 for one occurrence or none given
    bool field_created = false;
    bool active = false;
    std::vector<std::string> key_fields;  // the current object's key fields, at most 32
};
chooser_state& chooser();
void reset_chooser_state();

// The field command on a blank position: picks a field and adds it.
void choose_field();

}  // namespace quo

// The dictionary a tool's lists browse: the global one (QUODICT) or the
// user's local one (QUOUSRDICT), switched by the Next-dict commands.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct dict_choice_state {
    int16_t local = 0;     // 1 while the local dictionary is the one open
    std::string location;  // the location opened, for the lists' headings and "-d" arguments
};
dict_choice_state& dict_choice();
void reset_dict_choice();

// Closes the open dictionaries and opens the other one alone: the global
// one when the local one is in use or none is configured (local becomes 0),
// else the local one (local becomes 1). Gives 1.
int toggle_dictionary();

}  // namespace quo

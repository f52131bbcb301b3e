/*
 * Keeps one shared record of which dictionary is in use and flips it between two locations,
 * reading the environment at each switch so that a changed variable counts from the next toggle.
 */
#include "screenpaint/paintkit/dict_choice.h"

#include "data/dictionary.h"
#include "platform/env.h"

namespace quo {

namespace {
dict_choice_state state;
}

dict_choice_state& dict_choice() { return state; }
void reset_dict_choice() { state = dict_choice_state{}; }

int toggle_dictionary()
{
    close_dictionaries();
    const std::string local = platform::env_or_empty("QUOUSRDICT");
    if (state.local == 1 || local.empty()) {
        state.location = platform::env_or_empty("QUODICT");
        state.local = 0;
    } else {
        state.location = local;
        state.local = 1;
    }
    // With no location configured every dictionary stays closed, and the result is still 1.
    if (!state.location.empty()) open_dictionaries(state.location.c_str(), 1);
    return 1;
}

}  // namespace quo

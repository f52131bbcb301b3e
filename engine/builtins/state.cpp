/*
 * Holds the one builtin_state; a reset puts the random seed back to 1.
 */
#include "engine/builtins/state.h"

namespace quo {

namespace {
builtin_state the_state;
}  // namespace

builtin_state& builtins() { return the_state; }
void reset_builtin_state() { the_state = builtin_state(); }

}  // namespace quo

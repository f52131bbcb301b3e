// The state that built-in functions keep between calls: the random
// generator's seed and the throttle of time_elapsed. Process-wide, shared by
// every program of the process.
#pragma once

#include <cstdint>

namespace quo {

struct builtin_state {
    uint32_t random_seed = 1;
    uint32_t elapsed_last = 0;   // GMT seconds of the last time time_elapsed answered 1; 0 none
    int32_t elapsed_calls = 0;   // calls since then, counted when every n-th call is asked for
};

builtin_state& builtins();
void reset_builtin_state();

}  // namespace quo

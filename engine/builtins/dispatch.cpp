#include "engine/builtins/dispatch.h"

#include "base/fatal.h"

namespace quo {

// Until the built-in functions are in place every number is unknown.
void call_builtin_function(int number, int arg_count)
{
    misc_error("Internal error - unknown function=%d (%d arguments)", number, arg_count);
}

}  // namespace quo

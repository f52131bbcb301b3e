// The built-in function dispatcher: opcode 13 calls it with the function's
// number and argument count; the function takes its arguments from the
// operations stack and leaves exactly one result entry there.
#pragma once

namespace quo {

void call_builtin_function(int number, int arg_count);

}  // namespace quo

// quospl: the runtime engine. Until a windowed front end is linked, every run
// goes through the null front end: batch output, message boxes on standard
// error, waits that never block.
#include "engine/engine_main.h"
#include "frontend/null/null_front_end.h"
#include "screens/entries.h"

#include "platform/stack.h"

namespace {

int run(int argc, char** argv)
{
    static quo::null_front_end front;
    quo::install_front_end(&front);
    quo::register_screens();
    return quo::engine_main(argc, argv);
}

}  // namespace

// The run, front end included, goes on a thread with a stack deep enough
// for the recursion a program may do.
int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

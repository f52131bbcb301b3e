// quodbc: the ODBC back end, started by the site's ODBC driver once per
// connection. It runs on the null front end: no window is ever shown.
#include "frontend/null/null_front_end.h"
#include "platform/stack.h"
#include "services/odbc/backend.h"

namespace {

int run(int argc, char** argv)
{
    static quo::null_front_end front;
    quo::install_front_end(&front);
    return quo::odbc_main(argc, argv);
}

}  // namespace

// The compiler reads nested SQL by recursion: the back end runs on a stack
// deep enough for the longest text a request holds.
int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

// quocmp: the compiler of 4GL source files into operations tables. It runs
// on a thread with the program stack, as the engine does: the statement
// compiler recurses once per nested block, up to the depth it allows.
#include "compiler/driver.h"
#include "compiler/helpers.h"
#include "compiler/program.h"
#include "platform/stack.h"

namespace {

int run(int argc, char** argv)
{
    quo::install_compiler_hooks();
    quo::install_tool_hooks();
    return quo::compiler_main(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

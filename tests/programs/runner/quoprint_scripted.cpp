// quoprint_scripted: the print manager's main over the scripted front end,
// for whole interactive reviews driven by a step file (docs/scripted_runs.md).
//
//   quoprint_scripted [--steps FILE] [--transcript FILE] [--snap-waits]
//                     [--clock SECONDS] [--] [quoprint arguments]
#include "frontend/scripted/scripted_runner.h"
#include "printmgr/print_manager.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quoprint_scripted", "[quoprint arguments]", quo::print_manager_main};
    return quo::run_scripted_tool(argc, argv, runner);
}

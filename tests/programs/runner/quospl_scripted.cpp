// quospl_scripted: quospl's main over the scripted front end, for whole
// interactive runs driven by a step file (docs/scripted_runs.md).
//
//   quospl_scripted [--steps FILE] [--transcript FILE] [--snap-waits]
//                   [--clock SECONDS] [--] [quospl options] program [parameters]
#include "engine/engine_main.h"
#include "frontend/scripted/scripted_runner.h"
#include "screens/entries.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quospl_scripted", "[quospl options] program [parameters]",
                                             quo::engine_main, quo::register_screens};
    return quo::run_scripted_tool(argc, argv, runner);
}

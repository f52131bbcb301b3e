// quoman_scripted: the development menu's main over the scripted front
// end, for whole interactive runs driven by a step file
// (docs/scripted_runs.md).
#include "devtools/man_state.h"
#include "frontend/scripted/scripted_runner.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quoman_scripted", "[quoman options]", quo::man_main};
    return quo::run_scripted_tool(argc, argv, runner);
}

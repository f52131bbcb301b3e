// quogen_scripted: the program generator's main over the scripted front
// end, for whole interactive runs driven by a step file
// (docs/scripted_runs.md).
#include "devtools/gen_state.h"
#include "frontend/scripted/scripted_runner.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quogen_scripted", "[quogen options] [file]", quo::gen_main};
    return quo::run_scripted_tool(argc, argv, runner);
}

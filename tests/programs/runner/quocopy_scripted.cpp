// quocopy_scripted: the copy utility's main over the scripted front end, for
// whole interactive runs driven by a step file (docs/scripted_runs.md).
#include "devtools/copy_utility.h"
#include "frontend/scripted/scripted_runner.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quocopy_scripted", "[quocopy options] arguments", quo::copy_main};
    return quo::run_scripted_tool(argc, argv, runner);
}

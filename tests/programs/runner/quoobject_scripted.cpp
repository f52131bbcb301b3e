// quoobject_scripted: the table tool's main over the scripted front end, for
// whole interactive runs driven by a step file (docs/scripted_runs.md).
#include "devtools/object_tool.h"
#include "frontend/scripted/scripted_runner.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quoobject_scripted", "[-o object] [-d dictionary]", quo::object_main};
    return quo::run_scripted_tool(argc, argv, runner);
}

// quoed_scripted: the text edit window's main over the scripted front end,
// for whole interactive runs driven by a step file
// (docs/scripted_runs.md).
#include "devtools/edit_window.h"
#include "frontend/scripted/scripted_runner.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quoed_scripted", "[quoed options] file", quo::edit_main};
    return quo::run_scripted_tool(argc, argv, runner);
}

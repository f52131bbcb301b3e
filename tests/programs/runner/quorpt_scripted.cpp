// quorpt_scripted: quorpt's main over the scripted front end, for whole
// runs of the writer on the screen driven by a step file
// (docs/scripted_runs.md).
#include "frontend/scripted/scripted_runner.h"
#include "query/rpt_state.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quorpt_scripted", "[quorpt options] file.enq file.xtr",
                                             quo::rpt_main};
    return quo::run_scripted_tool(argc, argv, runner);
}

// quoenq_scripted: the enquiry generator's main over the scripted front end,
// for whole interactive runs driven by a step file (docs/scripted_runs.md).
//
//   quoenq_scripted [--steps FILE] [--transcript FILE] [--snap-waits]
//                   [--clock SECONDS] [--] [quoenq options] [file.enq]
#include "enquiry/generator.h"
#include "frontend/scripted/scripted_runner.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quoenq_scripted", "[-a] [-e directory] [file.enq]",
                                             quo::enquiry_generator_main};
    return quo::run_scripted_tool(argc, argv, runner);
}

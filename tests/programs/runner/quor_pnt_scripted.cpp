// quor_pnt_scripted: the report painter's main over the scripted front end,
// for whole painting sessions driven by a step file (docs/scripted_runs.md).
// The painter names itself quor_pnt in what it shows.
//
//   quor_pnt_scripted [--steps FILE] [--transcript FILE] [--snap-waits]
//                     [--clock SECONDS] [--] file.enq|file.spl
#include "frontend/scripted/scripted_runner.h"
#include "reportpaint/painter.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quor_pnt_scripted", "file[.enq] [.spl]", [](int n, char** args) {
                                                 args[0] = const_cast<char*>("quor_pnt");
                                                 return quo::report_painter_main(n, args);
                                             }};
    return quo::run_scripted_tool(argc, argv, runner);
}

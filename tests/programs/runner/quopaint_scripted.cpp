// quopaint_scripted: the screen painter's main over the scripted front end,
// for whole painting sessions driven by a step file (docs/scripted_runs.md).
// The painter names itself quopaint in what it shows.
//
//   quopaint_scripted [--steps FILE] [--transcript FILE] [--snap-waits]
//                     [--clock SECONDS] [--] [-I|-S] file.spl
#include "frontend/scripted/scripted_runner.h"
#include "screenpaint/painter.h"

int main(int argc, char** argv)
{
    static const quo::scripted_runner runner{"quopaint_scripted", "[-I|-S] file.spl", [](int n, char** args) {
                                                 args[0] = const_cast<char*>("quopaint");
                                                 return quo::painter_main(n, args);
                                             }};
    return quo::run_scripted_tool(argc, argv, runner);
}

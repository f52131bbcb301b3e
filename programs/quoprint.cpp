// quoprint: the print manager. Its batch modes (-t, -p, -b, -d, -? and
// printing or mailing a named report) run on the null front end and load
// no windowing toolkit: the runtime runs quoprint -t for every spool file
// it prints through a spooler command. The review and the viewer need
// windows: quoprint then replaces itself with quoprintw beside it, this
// main with the windowed front end, as quospl does with quosplw.
#include "frontend/null/null_front_end.h"
#include "frontend/null/windowed_twin.h"
#include "platform/stack.h"
#include "printmgr/print_manager.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

namespace {

int run(int argc, char** argv)
{
    if (!quo::print_manager_needs_window(argc, argv)) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        return quo::print_manager_main(argc, argv);
    }
    if (const int refused = quo::check_tool_display("quoprint", "; its batch modes need none (quoprint -? lists them)"))
        return refused;
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::print_exit(status); };
    return quo::run_windowed(argc, argv, quo::print_manager_main);
#else
    return quo::start_tool_twin("quoprint", "quoprintw", argv);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv);
}

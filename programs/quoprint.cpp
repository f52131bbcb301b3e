// quoprint: the print manager. Its batch modes (-t, -p, -b, -d, -? and
// printing or mailing a named report) run on the null front end and load
// no windowing toolkit: the runtime runs quoprint -t for every spool file
// it prints through a spooler command. The review and the viewer need
// windows: quoprint then replaces itself with quoprintw beside it, this
// main with the windowed front end, as quospl does with quosplw.
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/null/null_front_end.h"
#include "platform/display.h"
#include "platform/stack.h"
#include "printmgr/print_manager.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/gui_app.h"
#endif

namespace {

int run(int argc, char** argv)
{
    if (!quo::print_manager_needs_window(argc, argv)) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        return quo::print_manager_main(argc, argv);
    }
    // The display is tried before the toolkit starts: the toolkit ends the
    // process when it cannot open it.
    const quo::platform::display_check display = quo::platform::probe_display();
    if (display.result == quo::platform::display_check::none) {
        std::fprintf(stderr, "quoprint: no display for the review; the batch modes need none (quoprint -?)\n");
        return 255;
    }
    if (display.result == quo::platform::display_check::cannot_open) {
        std::fprintf(stderr, "quoprint: cannot open display '%s'\n", display.name.c_str());
        return 255;
    }
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::print_exit(status); };
    return quo::run_windowed(argc, argv, quo::print_manager_main);
#else
    std::string windowed;
    const int error = quo::platform::start_twin("quoprintw", argv, windowed);
    std::fprintf(stderr, "quoprint: cannot start the windowed front end %s: %s\n", windowed.c_str(),
                 std::strerror(error));
    return 255;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv);
}

// quospl: the runtime engine. A batch job (-b) runs under the null front
// end and never touches a display; any other run opens windows, and needs a
// display to open them on.
//
// The same main builds two programs. quospl links no windowing toolkit, so
// that a batch job starts without loading it and the libraries it brings;
// for a windowed run it replaces itself (execv: same process, arguments and
// environment) with quosplw, which lies beside it and is this main with the
// windowed front end linked in.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine_main.h"
#include "engine/run_state.h"
#include "engine/terminate.h"
#include "frontend/null/null_front_end.h"
#include "platform/display.h"
#include "platform/stack.h"
#include "screens/entries.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

namespace {

#ifndef QUO_WINDOWED
// Replaces this process with the windowed program beside its own file;
// comes back only when that cannot be started.
int start_windowed_program(char** argv)
{
    std::string windowed;
    const int error = quo::platform::start_twin("quosplw", argv, windowed);
    std::fprintf(stderr, "quospl: cannot start the windowed front end %s: %s\n", windowed.c_str(),
                 std::strerror(error));
    return 255;
}
#endif

int run(int argc, char** argv)
{
    quo::parse_engine_options(argc, argv);
    quo::register_screens();
    if (quo::options().batch_mode) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        return quo::engine_main(argc, argv);
    }
    // The display is tried before the toolkit starts: the toolkit ends the
    // process when it cannot open it.
    const quo::platform::display_check display = quo::platform::probe_display();
    if (display.result == quo::platform::display_check::none) {
        std::fprintf(stderr, "quospl: no display for the windowed front end; use -b for a batch job\n");
        return 255;
    }
    if (display.result == quo::platform::display_check::cannot_open) {
        std::fprintf(stderr, "quospl: cannot open display '%s'; use -b for a batch job\n", display.name.c_str());
        return 255;
    }
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::terminate_from_gui(status); };
    return quo::run_windowed(argc, argv, quo::engine_main);
#else
    return start_windowed_program(argv);
#endif
}

}  // namespace

// The run, front end included, goes on a thread with a stack deep enough
// for the recursion a program may do.
int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

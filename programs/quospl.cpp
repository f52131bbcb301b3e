// quospl: the runtime engine. A batch job (-b) runs under the null front
// end and never touches a display; any other run opens windows, and needs a
// display to open them on.
#include <cstdio>

#include "engine/engine_main.h"
#include "engine/run_state.h"
#include "engine/terminate.h"
#include "frontend/null/null_front_end.h"
#include "frontend/qt/gui_app.h"
#include "platform/env.h"
#include "platform/stack.h"
#include "screens/entries.h"

namespace {

bool display_available()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!quo::platform::env_or_empty(name).empty())
            return true;
    return false;
}

int run(int argc, char** argv)
{
    quo::parse_engine_options(argc, argv);
    quo::register_screens();
    if (quo::options().batch_mode) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        return quo::engine_main(argc, argv);
    }
    if (!display_available()) {
        std::fprintf(stderr, "quospl: no display for the windowed front end; use -b for a batch job\n");
        return 255;
    }
    quo::windowed().terminate_from_gui = [](int status) { quo::terminate_from_gui(status); };
    return quo::run_windowed(argc, argv, quo::engine_main);
}

}  // namespace

// The run, front end included, goes on a thread with a stack deep enough
// for the recursion a program may do.
int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

// quospl: the runtime engine. A batch job (-b) runs under the null front
// end and never touches a display; any other run opens windows, and needs a
// display to open them on.
//
// The same main builds two programs. quospl links no windowing toolkit, so
// that a batch job starts without loading it and the libraries it brings;
// for a windowed run it replaces itself (execv: same process, arguments and
// environment) with quosplw, which lies beside it and is this main with the
// windowed front end linked in.
#include <cstdio>

#include "engine/engine_main.h"
#include "engine/run_state.h"
#include "engine/terminate.h"
#include "frontend/null/null_front_end.h"
#include "frontend/null/windowed_twin.h"
#include "platform/stack.h"
#include "screens/entries.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/gui_app.h"
#endif

namespace {

int run(int argc, char** argv)
{
    quo::parse_engine_options(argc, argv);
    quo::register_screens();
    if (quo::options().batch_mode) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        return quo::engine_main(argc, argv);
    }
    if (!quo::display_available()) {
        std::fprintf(stderr, "quospl: no display for the windowed front end; use -b for a batch job\n");
        return 255;
    }
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::terminate_from_gui(status); };
    return quo::run_windowed(argc, argv, quo::engine_main);
#else
    return quo::start_windowed_twin("quospl", "quosplw", argv);
#endif
}

}  // namespace

// The run, front end included, goes on a thread with a stack deep enough
// for the recursion a program may do.
int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

// quogen: the program generator. It always works in a window: quogen links
// no windowing toolkit and replaces itself with quogenw beside it, the same
// main with the windowed front end.
#include <cstdio>

#include "devtools/gen_state.h"
#include "frontend/null/windowed_twin.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/gui_app.h"
#endif

int main(int argc, char** argv)
{
    if (!quo::display_available()) {
        std::fprintf(stderr, "quogen: no display for the windowed front end\n");
        return 255;
    }
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::gen_exit(status); };
    return quo::run_windowed(argc, argv, quo::gen_main);
#else
    return quo::start_windowed_twin("quogen", "quogenw", argv);
#endif
}

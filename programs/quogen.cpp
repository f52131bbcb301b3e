// quogen: the program generator. It always works in a window: quogen links
// no windowing toolkit and replaces itself with quogenw beside it, the same
// main with the windowed front end.
#include "devtools/gen_state.h"
#include "frontend/null/windowed_twin.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

int main(int argc, char** argv)
{
    if (const int refused = quo::check_tool_display("quogen", ""))
        return refused;
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::gen_exit(status); };
    return quo::run_windowed(argc, argv, quo::gen_main);
#else
    return quo::start_tool_twin("quogen", "quogenw", argv);
#endif
}

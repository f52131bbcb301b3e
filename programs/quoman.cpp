// quoman: the development menu. It always works in a window: quoman links
// no windowing toolkit and replaces itself with quomanw beside it, the same
// main with the windowed front end.
#include "devtools/man_state.h"
#include "frontend/null/windowed_twin.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

int main(int argc, char** argv)
{
    if (const int refused = quo::check_tool_display("quoman", ""))
        return refused;
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::man_exit(status); };
    return quo::run_windowed(argc, argv, quo::man_main);
#else
    return quo::start_tool_twin("quoman", "quomanw", argv);
#endif
}

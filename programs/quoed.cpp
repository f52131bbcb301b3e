// quoed: the text edit window. It always works in a window: quoed links no
// windowing toolkit and replaces itself with quoedw beside it, the same
// main with the windowed front end.
#include "devtools/edit_window.h"
#include "frontend/null/windowed_twin.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#include "reportpaint/lifetime/rpaint_exit.h"
#endif

int main(int argc, char** argv)
{
    if (const int refused = quo::check_tool_display("quoed", ""))
        return refused;
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::rpaint_exit(status); };
    return quo::run_windowed(argc, argv, quo::edit_main);
#else
    return quo::start_tool_twin("quoed", "quoedw", argv);
#endif
}

// quoobject: the table create/delete tool. It always works in a window:
// quoobject links no windowing toolkit and replaces itself with quoobjectw
// beside it, the same main with the windowed front end.
#include "devtools/object_tool.h"
#include "frontend/null/windowed_twin.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

int main(int argc, char** argv)
{
    if (const int refused = quo::check_tool_display("quoobject", ""))
        return refused;
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::object_exit(status); };
    return quo::run_windowed(argc, argv, quo::object_main);
#else
    return quo::start_tool_twin("quoobject", "quoobjectw", argv);
#endif
}

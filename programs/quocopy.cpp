// quocopy: the data copy, unload and load utility. A batch run (-b, or -f
// for a child copy) runs under the null front end and never touches a
// display; any other run replaces itself with quocopyw beside it, the same
// main with the windowed front end.
#include "devtools/copy_utility.h"
#include "frontend/null/null_front_end.h"
#include "frontend/null/windowed_twin.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

int main(int argc, char** argv)
{
    if (quo::copy_batch_requested(argc, argv)) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        return quo::copy_main(argc, argv);
    }
    if (const int refused = quo::check_tool_display("quocopy", "; use -b for a batch run"))
        return refused;
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::copy_exit(status); };
    return quo::run_windowed(argc, argv, quo::copy_main);
#else
    return quo::start_tool_twin("quocopy", "quocopyw", argv);
#endif
}

// quolst: the list-format writer. Its batch forms (-b, -h, -H) run on the
// null front end and never touch a display; a list on the screen replaces
// itself with quolstw beside it, the same main with the windowed front end.
#include "base/textwin/screen.h"
#include "frontend/null/null_front_end.h"
#include "frontend/null/windowed_twin.h"
#include "query/lst_state.h"
#include "query/writer.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

int main(int argc, char** argv)
{
    if (quo::writer_batch_run(argc, argv)) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        quo::messages_state().batch_mode = true;
        return quo::lst_main(argc, argv);
    }
    if (const int refused = quo::check_tool_display("quolst", "; use -b with a spool file"))
        return refused;
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::lst_exit(status); };
    return quo::run_windowed(argc, argv, quo::lst_main);
#else
    return quo::start_tool_twin("quolst", "quolstw", argv);
#endif
}

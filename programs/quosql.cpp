// quosql: the SQL query tool. Its batch forms (-b, -e, -l, -h, -H) run on
// the null front end and never touch a display; any other run opens the
// tool's window, for which quosql replaces itself with quosqlw beside it,
// the same main with the windowed front end, as quospl does with quosplw.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/textwin/screen.h"
#include "frontend/null/null_front_end.h"
#include "platform/env.h"
#include "platform/filesys.h"
#include "platform/stack.h"
#include "query/sql_main.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

namespace {

int run(int argc, char** argv)
{
    if (quo::sql_batch_run(argc, argv) || argc < 2) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        quo::messages_state().batch_mode = true;
        return quo::sql_main(argc, argv);
    }
#ifdef QUO_WINDOWED
    return quo::run_windowed(argc, argv, quo::sql_main);
#else
    const std::string own = quo::platform::program_file_name();
    const std::string windowed = own.substr(0, own.rfind('/') + 1) + "quosqlw";
    if (!own.empty())
        ::execv(windowed.c_str(), argv);
    std::fprintf(stderr, "quosql: cannot start the windowed front end %s: %s\n", windowed.c_str(),
                 std::strerror(own.empty() ? ENOENT : errno));
    return 255;
#endif
}

}  // namespace

int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

// quoprint: the print manager. Its batch modes (-t, -p, -b, -d, -? and
// printing or mailing a named report) run on the null front end and load
// no windowing toolkit: the runtime runs quoprint -t for every spool file
// it prints through a spooler command. The review and the viewer need
// windows: quoprint then replaces itself with quoprintw beside it, this
// main with the windowed front end, as quospl does with quosplw.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "frontend/null/null_front_end.h"
#include "platform/env.h"
#include "platform/filesys.h"
#include "platform/stack.h"
#include "printmgr/print_manager.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/gui_app.h"
#endif

namespace {

bool display_available()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!quo::platform::env_or_empty(name).empty())
            return true;
    return false;
}

#ifndef QUO_WINDOWED
int start_windowed_program(char** argv)
{
    const std::string own = quo::platform::program_file_name();
    const std::string windowed = own.substr(0, own.rfind('/') + 1) + "quoprintw";
    if (!own.empty())
        ::execv(windowed.c_str(), argv);
    const int error = own.empty() ? ENOENT : errno;
    std::fprintf(stderr, "quoprint: cannot start the windowed front end %s: %s\n", windowed.c_str(),
                 std::strerror(error));
    return 255;
}
#endif

int run(int argc, char** argv)
{
    if (!quo::print_manager_needs_window(argc, argv)) {
        static quo::null_front_end front;
        quo::install_front_end(&front);
        return quo::print_manager_main(argc, argv);
    }
    if (!display_available()) {
        std::fprintf(stderr, "quoprint: no display for the review; the batch modes need none (quoprint -?)\n");
        return 255;
    }
#ifdef QUO_WINDOWED
    quo::windowed().terminate_from_gui = [](int status) { quo::print_exit(status); };
    return quo::run_windowed(argc, argv, quo::print_manager_main);
#else
    return start_windowed_program(argv);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv);
}

// quor_pnt: the report painter. It always opens windows: its main runs
// under the windowed front end, on a thread with the stack the engine's
// runs get.
#include <cstdio>

#include "frontend/qt/windowed.h"
#include "platform/env.h"
#include "platform/stack.h"
#include "reportpaint/painter.h"

namespace {

int run(int argc, char** argv)
{
    bool display = false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!quo::platform::env_or_empty(name).empty()) display = true;
    if (!display) {
        std::fprintf(stderr, "quor_pnt: no display to paint on\n");
        return 255;
    }
    return quo::run_windowed(argc, argv, quo::report_painter_main);
}

}  // namespace

int main(int argc, char** argv)
{
    return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv);
}

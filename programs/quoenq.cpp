// quoenq: the enquiry generator, an interactive program with windows only.
// It builds enquiry files over the dictionary (enquiry/generator.h) inside
// the windowed front end.
#include <cstdio>

#include "enquiry/generator.h"
#include "frontend/qt/windowed.h"
#include "platform/env.h"

namespace {

bool display_available()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!quo::platform::env_or_empty(name).empty())
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!display_available()) {
        std::fprintf(stderr, "quoenq: no display for the windowed front end\n");
        return 255;
    }
    quo::windowed().terminate_from_gui = [](int status) { quo::enq_exit(status); };
    return quo::run_windowed(argc, argv, quo::enquiry_generator_main);
}

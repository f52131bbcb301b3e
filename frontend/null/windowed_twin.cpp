/*
 * Tells a tool whether a display can be opened, and replaces the process with its windowed twin.
 * Both functions report failure as one line on standard error and return 255.
 */
#include "frontend/null/windowed_twin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display.h"

namespace quo {

int check_tool_display(const char* program, const char* hint)
{
    const platform::display_check display = platform::probe_display();
    if (display.result == platform::display_check::none) {
        std::fprintf(stderr, "%s: no display for the windowed front end: set DISPLAY (an X display) or WAYLAND_DISPLAY%s\n",
                     program, hint);
        return 255;
    }
    if (display.result == platform::display_check::cannot_open) {
        std::fprintf(stderr, "%s: cannot open display '%s'%s\n", program, display.name.c_str(), hint);
        return 255;
    }
    return 0;
}

int start_tool_twin(const char* program, const char* twin, char** argv)
{
    std::string path;
    // A successful start does not come back, so the lines below handle failure alone: error is
    // read as an errno value.
    const int error = platform::start_twin(twin, argv, path);
    std::fprintf(stderr, "%s: cannot start the windowed front end %s: %s\n", program, path.c_str(),
                 std::strerror(error));
    return 255;
}

}  // namespace quo

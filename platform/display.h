// Whether a windowed program has a display to open its windows on.
//
// The windowing toolkit ends the process when the display it is told to use
// cannot be opened; a program asks here first, before the toolkit starts,
// so that it can say so in its own words (or fall back to working without
// windows). The display is the one the toolkit would take: the platform
// named by QT_QPA_PLATFORM (an X or Wayland one is probed, any other, such
// as offscreen, needs nothing), else the X display of DISPLAY, else the
// Wayland display of WAYLAND_DISPLAY.
#pragma once

#include <string>

namespace quo::platform {

struct display_check {
    enum outcome { available, none, cannot_open };
    outcome result = none;
    std::string name;  // the display that could not be opened
};

display_check probe_display();

// A program that shows windows through a twin of its own (quospl and
// quosplw, quocmp and quocmpw): replaces this process with the twin of
// that name beside this program's file, with the same arguments and
// environment, so that the process, its id, its signals and its exit
// status stay the ones that were started. Comes back only when the twin
// cannot be started: the errno, and the twin's path in path.
int start_twin(const char* twin, char** argv, std::string& path);

}  // namespace quo::platform

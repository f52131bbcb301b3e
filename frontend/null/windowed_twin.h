// A program's choice between the null front end and its windowed twin.
// Every program that can run without a display (quospl, the tools' batch
// runs) links no windowing toolkit; a run that needs windows replaces the
// process with the twin beside the program's own file, the same main built
// with the windowed front end ("quosplw" beside "quospl").
#pragma once

namespace quo {

// True when a display is named (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM).
bool display_available();

// Replaces this process (execv: same process, arguments and environment)
// with the program twin beside its own file; comes back only when that
// cannot be started, after a line on standard error naming program, and
// then gives 255.
int start_windowed_twin(const char* program, const char* twin, char** argv);

}  // namespace quo

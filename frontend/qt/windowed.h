// The windowed front end as a program starts and ends it. run_windowed
// makes the application, its hidden main frame and the menu tree's frame,
// calls main from a zero-time timer on the same thread, and gives back
// main's result. The program keeps the windows alive by pumping their
// events whenever it waits (the runtime's pump_message_step).
#pragma once

#include "frontend/qt/gui_state.h"

namespace quo {

// Runs main(argc, argv) under the windowed front end; main's result.
int run_windowed(int argc, char** argv, int (*main)(int, char**));
// The two halves of run_windowed around main: the application made (an
// existing one is used) and the front end installed; then everything put
// back. Tests and benchmarks host their own code between them.
bool start_windowed(char* program_name);
void end_windowed();

}  // namespace quo

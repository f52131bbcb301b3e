// The report painter's exit routine for the runtime library's fatal paths,
// which the text edit window ends through as well: the exit hook, the
// pending message acknowledged and the screen ended when there is one, then
// the end of the process with the status. How the process ends is the
// program's: a tool whose main must see the status (the scripted runners)
// names its own end; without one the process exits.
#pragma once

namespace quo {

struct rpaint_exit_state {
    // Ends the run with the status; must not return. Null: std::exit.
    void (*end_run)(int status) = nullptr;
};
rpaint_exit_state& rpaint_exit_hooks();
void reset_rpaint_exit();

[[noreturn]] void rpaint_exit(int code);

}  // namespace quo

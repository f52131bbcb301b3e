// The exit routine of the running query tool (the SQL query tool's sql_exit,
// the writers' lst_exit and rpt_exit). The query library ends a run through
// it wherever the tool must end: a work area or sort failure, a fatal
// condition of the evaluator. The tool installs its routine at start.
#pragma once

namespace quo {

using tool_exit_fn = void (*)(int code);
void set_tool_exit(tool_exit_fn routine);
// Calls the routine; without one, ends the process with the code.
[[noreturn]] void tool_exit(int code);
// Shows the formatted message (show_message_fmt), then tool_exit.
[[noreturn]] void tool_exit_message(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The tool's own acting on the signals that came (its termination: the
// message and the exit routine with the signal's number), installed at
// start beside the exit routine.
using tool_signal_fn = void (*)();
void set_tool_signal_act(tool_signal_fn act);
// A part of the library that took a signal for itself (the sort) passes it
// on: recorded again for the tool's own handlers, then the tool acts on
// it; where it does not end the run, tool_exit with -1.
[[noreturn]] void tool_exit_on_signal(int sig);

}  // namespace quo

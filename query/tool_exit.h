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

}  // namespace quo

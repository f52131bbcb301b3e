// The start of a tool that shows windows through a twin of its own
// (quocopy and quocopyw, quoobject and quoobjectw, quogen and quogenw): the
// display is tried before the toolkit starts, since the toolkit ends the
// process when it cannot open it, and the program without the toolkit
// replaces itself with its twin (platform/display.h).
#pragma once

namespace quo {

// 0 when a display can be opened; else the reason on standard error, in
// the program's name, and 255. hint follows the reason (may be empty).
int check_tool_display(const char* program, const char* hint);
// The twin in this process's place; comes back only when it cannot be
// started, after the reason on standard error, with 255.
int start_tool_twin(const char* program, const char* twin, char** argv);

}  // namespace quo

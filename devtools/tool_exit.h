// The end of a tool's run: each tool's exit routine (and the fatal paths of
// the layers below, through hooks().terminate) throws tool_exit, which the
// tool's main catches and returns, so that the run ends in main's own frame
// whatever front end called it (the one non-local return of a terminating
// program).
#pragma once

namespace quo {

struct tool_exit {
    int status;
};

}  // namespace quo

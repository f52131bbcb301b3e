// The end of a tool's run: each tool's exit routine (and the fatal paths of
// the layers below, through hooks().terminate) throws tool_exit, which the
// tool's main catches and returns, so that the run ends in main's own frame
// whatever front end called it (the one non-local return of a terminating
// program).
#pragma once

#include <cstdio>

namespace quo {

struct tool_exit {
    int status;
};

// Runs a tool's body, which ends by throwing tool_exit; its status.
template <typename Body>
int run_tool(Body&& body)
{
    try {
        body();
    } catch (const tool_exit& e) {
        std::fflush(nullptr);
        return e.status;
    }
    return 0;
}

}  // namespace quo

// The painters' way out: each tool names its exit routine once, and the
// interrupt signal and the pieces' own fatal paths (no memory for a cell
// entry, a peek at an empty queue) end the program through it.
#pragma once

namespace quo {

// A tool's exit routine: ends the program with the status; never returns.
using paint_exit_fn = void (*)(int status);

struct paint_pieces_state {
    paint_exit_fn exit_routine = nullptr;
};
paint_pieces_state& paint_pieces();
void reset_paint_pieces();

// Installs the program's exit routine as the handler of the interrupt
// signal (SIGINT): the signal is recorded when it arrives and handed to the
// routine at the next safe point (a wait's message pump, or a loop that
// runs the pending signals), with the signal number as the exit status. The
// routine is also the one paint_fatal ends with.
void catch_interrupt(paint_exit_fn exit_routine);

// The pieces' fatal end: the text on the standard error output, then the
// program's exit routine with -1 (the process's own exit when none is set).
[[noreturn]] void paint_fatal(const char* text);

}  // namespace quo

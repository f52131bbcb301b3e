/*
 * Holds the tool's exit routine and sends both the interrupt and fatal errors through it. The
 * std::exit calls behind it take effect only when no routine is set or the routine returns.
 */
#include "screenpaint/paintkit/interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/alarm.h"

namespace quo {

namespace {

paint_pieces_state state;

void on_interrupt(int sig)
{
    if (state.exit_routine) state.exit_routine(sig);
    std::exit(sig);
}

}  // namespace

paint_pieces_state& paint_pieces() { return state; }
void reset_paint_pieces() { state = paint_pieces_state{}; }

void catch_interrupt(paint_exit_fn exit_routine)
{
    state.exit_routine = exit_routine;
    set_signal_handler(SIGINT, on_interrupt);
}

void paint_fatal(const char* text)
{
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (state.exit_routine) state.exit_routine(-1);
    std::exit(255);
}

}  // namespace quo

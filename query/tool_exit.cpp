/*
 * Keeps one exit routine and one signal action for the whole process, both null until set, and
 * leads the other ways of ending a run into tool_exit.
 */
#include "query/tool_exit.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/textwin/screen.h"
#include "platform/signals.h"

namespace quo {

namespace {
tool_exit_fn g_exit = nullptr;
tool_signal_fn g_act = nullptr;
}

void set_tool_exit(tool_exit_fn routine) { g_exit = routine; }
void set_tool_signal_act(tool_signal_fn act) { g_act = act; }

void tool_exit_on_signal(int sig)
{
    platform::record_signal(sig);
    if (g_act)
        g_act();
    tool_exit(-1);
}

void tool_exit(int code)
{
    if (g_exit)
        g_exit(code);
    // Reached without a routine, or when the routine returns; tool_exit(-1) then ends with status
    // 255.
    std::exit(code & 0xFF);
}

void tool_exit_message(int code, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    show_message_text(text);
    tool_exit(code);
}

}  // namespace quo

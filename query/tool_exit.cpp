#include "query/tool_exit.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/textwin/screen.h"

namespace quo {

namespace {
tool_exit_fn g_exit = nullptr;
}

void set_tool_exit(tool_exit_fn routine) { g_exit = routine; }

void tool_exit(int code)
{
    if (g_exit)
        g_exit(code);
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

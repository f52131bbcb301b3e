// quocmp: the compiler of 4GL source files into operations tables.
//
// Without -l it compiles in its window. The same main builds two programs,
// as quospl does: quocmp links no windowing toolkit and, for window mode,
// replaces itself with quocmpw beside it, which is this main with the
// windowed front end. Where no display can be opened (make, CI, scripts on
// a machine without one) window mode falls back to listing mode, saying so
// in one line, so that a build never waits for a window nobody sees.
//
// The compile runs on a thread with the program stack, as the engine's run
// does: the statement compiler recurses once per nested block, up to the
// depth it allows.
#include <cstring>
#include <string>

#include "compiler/driver.h"
#include "compiler/helpers.h"
#include "compiler/program.h"
#include "compiler/state.h"
#include "platform/display.h"
#include "platform/env.h"
#include "platform/stack.h"
#ifdef QUO_WINDOWED
#include "frontend/qt/windowed.h"
#endif

namespace {

// Whether window mode can be shown here: a display that opens, and one a
// person can see (the offscreen platform cannot be answered).
bool display_for_window(std::string& reason)
{
    const std::string platform = quo::platform::env_or_empty("QT_QPA_PLATFORM");
    if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0) {
        reason = "no display (" + platform.substr(0, platform.find(':')) + ")";
        return false;
    }
    const quo::platform::display_check d = quo::platform::probe_display();
    if (d.result == quo::platform::display_check::available)
        return true;
    reason = d.result == quo::platform::display_check::none ? "no display" : "cannot open display '" + d.name + "'";
    return false;
}

int run(int argc, char** argv)
{
    quo::install_compiler_hooks();
    quo::install_tool_hooks();
    quo::compiler_options asked;
    const bool window_mode = quo::parse_compiler_options(argc, argv, asked) == 0 && asked.window_mode;
    quo::compiler_host& host = quo::compiler_hosting();
    if (window_mode && display_for_window(host.fallback_reason)) {
#ifdef QUO_WINDOWED
        host.windows = true;
        return quo::run_windowed(argc, argv, quo::compiler_main);
#else
        std::string windowed;
        const int error = quo::platform::start_twin("quocmpw", argv, windowed);
        host.fallback_reason = "cannot start the windowed compiler " + windowed + ": " + std::strerror(error);
#endif
    }
    return quo::compiler_main(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

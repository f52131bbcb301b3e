#include "reportpaint/lifetime/rpaint_exit.h"

#include <cstdio>
#include <cstdlib>

#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/textwin/screen.h"

namespace quo {

namespace {
rpaint_exit_state state;
}

rpaint_exit_state& rpaint_exit_hooks() { return state; }
void reset_rpaint_exit() { state = rpaint_exit_state{}; }

void rpaint_exit(int code)
{
    exit_hook();
    // The private temporary directory goes with the run, the editor's copy
    // of a section with it.
    remove_private_temp_dir();
    if (screen().root) {
        ack_message();
        end_screen();
    }
    std::fflush(nullptr);
    if (state.end_run)
        state.end_run(code);
    std::exit(code & 0xFF);
}

}  // namespace quo

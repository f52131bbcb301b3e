// quoapi: the runtime engine as the API server. It runs as a batch job on
// the null front end and links no windowing toolkit; the engine's start-up
// (options with -a, the base set-up, the operator, the top program) hands
// over to the API server, which connects to the broker and serves its
// requests until it ends the process.
#include "engine/engine_main.h"
#include "engine/run_state.h"
#include "frontend/null/null_front_end.h"
#include "platform/stack.h"
#include "screens/entries.h"
#include "services/api/api_server.h"
#include "services/api/api_state.h"

namespace {

int run(int argc, char** argv)
{
    quo::options().api_server = true;
    quo::parse_engine_options(argc, argv);
    quo::options().batch_mode = true;
    quo::register_screens();
    // The server's waits sleep through its own clock, which a test may scale.
    static quo::null_front_end front(quo::api_sleep_ms);
    quo::install_front_end(&front);
    return quo::engine_main_running(argc, argv, quo::api_server_start);
}

}  // namespace

int main(int argc, char** argv) { return quo::platform::run_on_own_stack(quo::platform::program_stack_size, run, argc, argv); }

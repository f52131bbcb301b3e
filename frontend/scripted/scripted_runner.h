// The scripted test runners: a tool's main over the scripted front end. The
// user's actions come from a step file, and every snap (a snap step, or each
// wait with --snap-waits) is appended to a transcript, so that a test can run
// a whole interactive session of the engine or of any tool and compare what
// it showed. The clock is fixed, so that dates and times in a transcript do
// not change from run to run. When the steps are used up input stops being
// interactive: every later wait answers Escape, and the 51st ends the run.
//
//   <runner> [--steps FILE] [--transcript FILE] [--snap-waits] [--snap-end]
//            [--clock SECONDS] [--] <the tool's own command line>
//
// Each runner (tests/programs/runner/) is a few lines: its name, the usage
// of what follows the runner's options, and the tool's main.
#pragma once

namespace quo {

struct scripted_runner {
    const char* name;        // "quospl_scripted", shown in its messages
    const char* tool_usage;  // "[quospl options] program [parameters]"
    // The tool's main, called with the runner's name as argv[0] and the
    // arguments after the runner's options.
    int (*tool_main)(int argc, char** argv);
    // Set-up the tool needs before its main (the engine registers its
    // screens); may be null.
    void (*before_main)() = nullptr;
};

// Reads the runner's options, installs the scripted front end with the step
// file's script, runs the tool's main on a thread with the stack quospl's
// runs get, writes "--- end status N ---" to the transcript and returns the
// tool's status. An option the runner cannot use (unknown, without its
// value, a step file that is missing or wrong) ends the process with status
// 2 and the usage on standard error, before the tool runs.
int run_scripted_tool(int argc, char** argv, const scripted_runner& runner);

}  // namespace quo

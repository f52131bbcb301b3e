/*
 * Runs a tool's main function under the scripted front end: it takes the runner's own options,
 * loads the step file, sends snaps to the transcript, fixes the clock, then calls the tool with
 * the arguments left over. run_scripted_tool must set `current` first, because run_scripted and
 * runner_usage read it. Once the tool returns, the transcript gets the message boxes no snap has
 * shown and a closing status line.
 */
#include "frontend/scripted/scripted_runner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "base/textwin/screen.h"
#include "frontend/scripted/scripted_front_end.h"
#include "frontend/scripted/step_file.h"
#include "platform/clock.h"
#include "platform/stack.h"

namespace quo {

namespace {

// 15 March 2024, 10:30:00 UTC.
constexpr std::time_t default_clock = 1710498600;

// The runner of this process: run_on_own_stack takes a plain function.
const scripted_runner* current = nullptr;

// Built on the first call and shared from then on, so the before_end hook, which captures nothing,
// reaches the same front end that run_scripted set up.
scripted_front_end& the_front()
{
    static scripted_front_end front;
    return front;
}

[[noreturn]] void runner_usage(const char* why)
{
    std::fprintf(stderr, "%s: %s\n", current->name, why);
    std::fprintf(stderr,
                 "Usage: %s [--steps file] [--transcript file] [--snap-waits] [--snap-end] [--clock seconds] [--] %s\n",
                 current->name, current->tool_usage);
    std::exit(2);
}

int run_scripted(int argc, char** argv)
{
    std::string steps_path, transcript_path;
    bool snap_waits = false;
    bool snap_end = false;
    std::time_t clock = default_clock;
    int arg = 1;
    // Stops at the first argument without a leading "--"; "-x" already belongs to the tool. After
    // "--" even such arguments pass through: "--snap-waits -- --all" hands the tool "--all".
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
        const std::string option = argv[arg];
        if (option == "--") {
            ++arg;
            break;
        }
        // Moves arg onto the value; the loop's own ++arg then steps past it.
        auto value = [&]() -> std::string {
            if (arg + 1 >= argc) runner_usage((option + " needs a value").c_str());
            return argv[++arg];
        };
        if (option == "--steps")
            steps_path = value();
        else if (option == "--transcript")
            transcript_path = value();
        else if (option == "--snap-waits")
            snap_waits = true;
        else if (option == "--snap-end")
            snap_end = true;
        else if (option == "--clock") {
            const std::string text = value();
            char* end = nullptr;
            // strtoll sets errno on overflow but never clears it, so an old error would reject a
            // good number. Trailing text, as in "12x", is caught by *end.
            errno = 0;
            const long long seconds = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || *end || errno)
                runner_usage(("--clock needs a number of seconds, not '" + text + "'").c_str());
            clock = std::time_t(seconds);
        } else
            runner_usage(("unknown option " + option).c_str());
    }

    scripted_front_end& front = the_front();
    if (!steps_path.empty()) {
        std::ifstream in(steps_path);
        if (!in) runner_usage(("cannot read " + steps_path).c_str());
        std::string error;
        if (!read_step_file(in, front, error)) runner_usage((steps_path + ": " + error).c_str());
    }
    std::FILE* transcript = stdout;
    if (!transcript_path.empty()) {
        // Appending lets several runs share one transcript.
        transcript = std::fopen(transcript_path.c_str(), "a");
        if (!transcript) runner_usage(("cannot open " + transcript_path).c_str());
    }
    front.on_snap = [transcript](const std::string& text) {
        std::fputs(text.c_str(), transcript);
        std::fflush(transcript);
    };
    front.snap_at_waits = snap_waits;
    if (snap_end)
        screen().before_end = [] {
            scripted_front_end& f = the_front();
            if (f.on_snap)
                f.on_snap(f.snap_text("end"));
        };
    front.on_script_end = [] { messages_state().no_input_mode = 1; };
    // An empty script has no last step to take, so on_script_end would never fire.
    if (front.script_done()) messages_state().no_input_mode = 1;
    platform::set_fixed_time(clock);
    install_front_end(&front);
    if (current->before_main) current->before_main();

    std::vector<char*> tool_argv{argv[0]};
    for (int i = arg; i < argc; ++i) tool_argv.push_back(argv[i]);
    tool_argv.push_back(nullptr);
    // The closing null pointer is not counted: "prog --snap-end a b" gives the tool a count of 3.
    const int status = current->tool_main(int(tool_argv.size()) - 1, tool_argv.data());
    // The front end ends with this function; a program started without
    // waiting may still end later, and its watch must not reach it.
    install_front_end(nullptr);
    std::fputs(front.unsnapped_boxes().c_str(), transcript);
    // Only the low byte is printed, so -1 shows as 255; the caller still gets the full value.
    std::fprintf(transcript, "--- end status %d ---\n", status & 0xFF);
    std::fflush(transcript);
    return status;
}

}  // namespace

int run_scripted_tool(int argc, char** argv, const scripted_runner& runner)
{
    current = &runner;
    return platform::run_on_own_stack(platform::program_stack_size, run_scripted, argc, argv);
}

}  // namespace quo

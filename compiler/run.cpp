// Starting and waiting for the compiler's outside programs.
#include "compiler/run.h"

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>

#include "base/settings.h"
#include "compiler/driver.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace quo {

// Starts an outside program and waits for it in a loop, acting on recorded signals each time the
// wait returns without the program's end.
std::string install_bin_dir() { return found_roots().install_bin; }

void check_compiler_signals()
{
    if (platform::signal_recorded())
        if (int sig = platform::take_signal())
            compiler_exit(sig);
}

int run_program(const std::vector<std::string>& argv)
{
    std::vector<const char*> args;
    for (const std::string& a : argv)
        args.push_back(a.c_str());
    args.push_back(nullptr);
    // Written out first so that text still in the buffer comes before the program's own output.
    std::fflush(stdout);
    int pid = platform::spawn_process(args[0], args.data(), nullptr);
    if (pid < 0)
        return -1;
    int status = 0;
    while (true) {
        int got = platform::wait_process(pid, &status, -1);
        if (got == pid)
            break;
        // EINTR only means that the wait was interrupted, so the same program is waited for again.
        if (got < 0 && errno != EINTR)
            return -1;
        check_compiler_signals();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quo

// Whole programs hosted in the test process under the windowed front end:
// a scratch installation (QUOLAN, a registry of its own) whose sources are
// compiled by the build's quocmp, and the engine's main run by run_windowed
// in the scratch directory.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "base/values/stack.h"
#include "compiler/scratch_install.h"
#include "data/objects.h"
#include "data/records.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "engine/terminate.h"
#include "frontend/qt/gui_app.h"
#include "engine/engine_main.h"
#include "platform/registry_store.h"
#include "programs/embedded_runs.h"
#include "screens/entries.h"

namespace quo::testing {

// A program of the build run in dir with only the environment given; its
// standard output and error in one text, its exit status.
inline int run_with_errors(const fs::path& dir, const std::vector<std::string>& args,
                           const std::vector<std::string>& env_text, std::string& out)
{
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> e = env_text;
    std::vector<char*> env;
    for (std::string& s : e)
        env.push_back(s.data());
    env.push_back(nullptr);
    const fs::path file = dir / "output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    out = read_all(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The engine's main as quospl runs it: the screens registered first.
inline int screens_engine(int argc, char** argv)
{
    register_screens();
    return engine_main(argc, argv);
}

class HostedRun : public ScratchInstall {
protected:
    void SetUp() override
    {
        ScratchInstall::SetUp();
        saved_cwd_ = fs::current_path();
        setenv("QUOLAN", root_.c_str(), 1);
        platform::set_registry_user_dir((root_ / "user").string());
        // Each run starts from the engine's state at a process's start, as
        // a run of quospl does: an earlier run's end, its options, hooks and
        // objects are forgotten.
        reset_install_roots();
        reset_run_state();
        reset_options();
        reset_termination();
        reset_stack();
        reset_fatal_state();
        reset_engine_hooks();
        reset_data_state();
        reset_record_state();
        reset_text_windows();
        hooks() = fatal_hooks{};
    }
    void TearDown() override
    {
        if (dictionary_written_)
            unsetenv("QUODICT");
        // The top program lives for the whole of a process's run: the
        // test's run ends here.
        delete rs().top;
        reset_run_state();
        gui().at_wait = nullptr;
        fs::current_path(saved_cwd_);
        unsetenv("QUOLAN");
        platform::set_registry_user_dir("");
        ScratchInstall::TearDown();
    }
    void compile(const std::string& name, const std::string& source)
    {
        write(name + ".spl", source);
        std::string out;
        ASSERT_EQ(run({"-ln", name + ".spl"}, out), 0) << out;
    }
    // The operator registered anew: the level, the mode ("E" the entry
    // mode, "" the default) and the flags word.
    void registered(int level, const char* mode, int flags)
    {
        const std::string user = platform::os_user_name().value_or("unknown");
        std::ofstream(root_ / "lib" / "quouser") << user << ":" << level << ":" << mode << ":tester::::::" << flags
                                                 << ":\n";
    }
    // A dictionary of the embedded database at root/dict/ with the rows
    // given, named by QUODICT; false without the SQLite ODBC driver. A
    // database a run before this one in the process opened is let go first,
    // so that the dictionary goes into this test's own.
    bool write_embedded_dictionary(std::vector<dict_row> rows)
    {
        if (find_sqlite_driver().empty())
            return false;
        const std::string location = (root_ / "dict").string() + "/";
        reset_rdbms_state();
        reset_odbc_state();
        write_dictionary(location, rows);
        reset_rdbms_state();
        reset_odbc_state();
        setenv("QUODICT", location.c_str(), 1);
        dictionary_written_ = true;
        return true;
    }
    // main("quospl", args...) under the windowed front end; its result.
    int run_hosted(std::vector<std::string> args, int (*main)(int, char**))
    {
        fs::current_path(root_);
        args.insert(args.begin(), "quospl");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        windowed().terminate_from_gui = [](int status) { terminate_from_gui(status); };
        return run_windowed(static_cast<int>(args.size()), argv.data(), main);
    }
    fs::path saved_cwd_;
    bool dictionary_written_ = false;
};

}  // namespace quo::testing

// A scratch installation for whole runs of the compiler and the engine: a
// directory with bin/quopp, the operator registered in lib/quouser, and the
// programs of the build started in it with QUOLAN pointing there.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user.h"

namespace quo::testing {

namespace fs = std::filesystem;

inline std::string read_all(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The names (without extension) of a folder's files with that extension, sorted.
inline std::vector<std::string> stems_in(const fs::path& dir, const std::string& extension)
{
    std::vector<std::string> names;
    if (fs::exists(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == extension)
                names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch installation with the preprocessor and the operator registered.
class ScratchInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quocmp_runXXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "lib");
        const char* bin = std::getenv("QUO_TEST_BIN");
        bin_ = bin ? bin : QUO_BINARY_DIR "/bin";
        fs::create_symlink(fs::path(bin_) / "quopp", root_ / "bin" / "quopp");
        std::string user = platform::os_user_name().value_or("unknown");
        std::ofstream(root_ / "lib" / "quouser") << user << ":9:E:tester::::::4:\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }

    // Runs quocmp in the scratch directory; its standard output in out.
    int run(std::vector<std::string> args, std::string& out) { return run_program("quocmp", std::move(args), out); }

    // Runs a program of the build in the scratch directory; its exit code.
    int run_program(const std::string& program, std::vector<std::string> args, std::string& out)
    {
        pid_t pid = start_program(program, std::move(args), "stdout.txt");
        return wait_program(pid, "stdout.txt", out);
    }

    // Starts a program of the build in the working directory (the scratch
    // directory unless cwd_ names another), its standard output going to a
    // file of the scratch directory (and its standard error to another when
    // err_name is given); wait_program waits for it.
    pid_t start_program(const std::string& program, std::vector<std::string> args, const std::string& out_name,
                        const std::string& err_name = "")
    {
        args.insert(args.begin(), bin_ + "/" + program);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // An extra entry of the same name takes the place of a default one.
        std::vector<std::string> env_text;
        for (const std::string& d : {"QUOLAN=" + root_.string(), std::string("PATH=/usr/bin:/bin"), "TMP=" + root_.string()}) {
            const std::string name = d.substr(0, d.find('=') + 1);
            if (std::none_of(extra_env_.begin(), extra_env_.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }))
                env_text.push_back(d);
        }
        env_text.insert(env_text.end(), extra_env_.begin(), extra_env_.end());
        std::vector<char*> env;
        for (std::string& e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        fs::path out_file = root_ / out_name;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const fs::path err_file = root_ / err_name;
        if (!err_name.empty())
            posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string cwd = fs::current_path();
        fs::current_path(cwd_.empty() ? root_ : cwd_);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
        fs::current_path(cwd);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        return pid;
    }
    // The same for a program outside the build, by its path.
    pid_t start_program_path(const std::string& path, std::vector<std::string> args, const std::string& out_name)
    {
        const std::string saved = bin_;
        bin_ = fs::path(path).parent_path().string();
        const pid_t pid = start_program(fs::path(path).filename().string(), std::move(args), out_name);
        bin_ = saved;
        return pid;
    }
    // Runs a program of the build in the scratch directory with at most
    // cpu_seconds of processor time and its output thrown away, as the
    // tests of damaged input do: its wait status (a run that the damage
    // made loop ends by SIGXCPU).
    int run_limited(const std::string& program, std::vector<std::string> args, int cpu_seconds)
    {
        args.insert(args.begin(), bin_ + "/" + program);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The sanitizers' settings go along, so that a finding of the
        // sanitized build lands in the run's logs; so do the extra entries.
        std::vector<std::string> env_text = {"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin", "TMP=" + root_.string()};
        env_text.insert(env_text.end(), extra_env_.begin(), extra_env_.end());
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                env_text.push_back(std::string(name) + "=" + value);
        std::vector<char*> env;
        for (std::string& e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(root_.c_str()) != 0)
                _exit(126);
            rlimit cpu{rlim_t(cpu_seconds), rlim_t(cpu_seconds)};
            setrlimit(RLIMIT_CPU, &cpu);
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execve(argv[0], argv.data(), env.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    // A wait status of run_limited that is a fault: a signal other than the
    // limit's.
    static bool faulted(int status) { return WIFSIGNALED(status) && WTERMSIG(status) != SIGXCPU && WTERMSIG(status) != SIGKILL; }

    int wait_program(pid_t pid, const std::string& out_name, std::string& out)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        out = read_all(root_ / out_name);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string bin_;
    fs::path root_;
    fs::path cwd_;                  // the programs' working directory; empty: root_
    // NAME=value entries added to the environment of every program started.
    std::vector<std::string> extra_env_;
};

}  // namespace quo::testing

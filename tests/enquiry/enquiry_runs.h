// Whole runs of the enquiry generator: quoenq_scripted in a scratch
// installation whose dictionary is the test dictionary (on the embedded
// database), its steps from the test, what the screen showed in the
// transcript.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "enquiry_dictionary.h"
#include "programs/embedded_runs.h"

namespace quo::testing {

class EnquiryRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (IsSkipped())
            return;
        make_dictionary("dict", enquiry_dictionary_rows());
        fs::create_directories(root_ / "q");
        cwd_ = root_ / "q";
    }

    // The operator's security level (registration flags 4: the level holds).
    void operator_level(int level)
    {
        std::string user = platform::os_user_name().value_or("unknown");
        std::ofstream(root_ / "lib" / "quouser") << user << ":" << level << ":E:tester::::::4:\n";
    }

    void enquiry_file(const std::string& name, const std::string& text) { std::ofstream(root_ / "q" / name) << text; }
    std::string enquiry_text(const std::string& name) { return read_all(root_ / "q" / name); }

    // Runs quoenq_scripted with the steps and the generator's arguments; its
    // status, the transcript in transcript.
    int run_generator(const std::string& steps, std::vector<std::string> args = {})
    {
        write("run.steps", steps);
        fs::remove(root_ / "transcript.txt");
        args.insert(args.begin(), {"--steps", (root_ / "run.steps").string(), "--transcript",
                                   (root_ / "transcript.txt").string(), "--"});
        const int status = run_program("quoenq_scripted", args, out);
        transcript = read_all(root_ / "transcript.txt");
        return status;
    }

    // The same with the size of every file it writes limited to limit bytes
    // (SIGXFSZ ignored, so that a write past the limit fails with EFBIG);
    // its transcript on a pipe, which the limit does not reach.
    int run_generator_limited(const std::string& steps, std::vector<std::string> args, rlim_t limit)
    {
        write("run.steps", steps);
        std::vector<std::string> words{bin_ + "/quoenq_scripted", "--steps", (root_ / "run.steps").string(), "--"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text{"QUOLAN=" + root_.string(), "PATH=/usr/bin:/bin", "TMP=" + root_.string()};
        env_text.insert(env_text.end(), extra_env_.begin(), extra_env_.end());
        std::vector<char*> env;
        for (std::string& e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        int pipe_fds[2];
        EXPECT_EQ(::pipe(pipe_fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipe_fds[1], 1);
            ::dup2(pipe_fds[1], 2);
            ::close(pipe_fds[0]);
            ::close(pipe_fds[1]);
            if (::chdir((root_ / "q").c_str()) != 0)
                ::_exit(127);
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl {limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &rl);
            ::execve(argv[0], argv.data(), env.data());
            ::_exit(127);
        }
        ::close(pipe_fds[1]);
        transcript.clear();
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
            transcript.append(buffer, size_t(n));
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A stand-in program of the installation's bin/ that writes its
    // arguments, one a line, into the fifo named, and a reader of it. The
    // generator starts some programs without waiting: the fifo is how the
    // test waits for what they were given.
    void fifo_stand_in(const std::string& program, const std::string& fifo)
    {
        const fs::path fifo_path = root_ / fifo;
        ASSERT_EQ(::mkfifo(fifo_path.c_str(), 0600), 0);
        const fs::path script = root_ / "bin" / program;
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << fifo_path.string()
                              << "'\n";
        fs::permissions(script, fs::perms(0755));
    }
    // What the stand-in wrote, "" when nothing came within the minute.
    std::string fifo_text(const std::string& fifo)
    {
        const int fd = ::open((root_ / fifo).c_str(), O_RDONLY | O_NONBLOCK);
        std::string text;
        if (fd < 0)
            return text;
        pollfd p{fd, POLLIN, 0};
        // The stand-in opens the fifo when it runs: until then there is no writer.
        for (int waited = 0; waited < 600; ++waited) {
            if (::poll(&p, 1, 100) > 0) {
                char buffer[1024];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    text.append(buffer, size_t(n));
                    continue;
                }
                if (n == 0 && !text.empty())
                    break;
            }
        }
        ::close(fd);
        return text;
    }

    std::string transcript;
};

}  // namespace quo::testing

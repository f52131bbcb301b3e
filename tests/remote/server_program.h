// The test file server as a program (tests/remote/program), for whole runs
// of quospl against it: started on a directory, it listens on 127.0.0.1 and
// ends when the test lets go of it.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quo::testing {

namespace fs = std::filesystem;

// The test file server as a program serving dir: started with its options,
// it prints its port; it ends when its standard input is closed.
class server_program {
public:
    server_program(const fs::path& dir, std::vector<std::string> options)
    {
        fs::create_directories(dir);
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        std::string path = QUO_BINARY_DIR "/tests/remote/quo_test_server";
        std::vector<std::string> args = {path, dir.string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* env[] = {nullptr};
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), env), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    ~server_program()
    {
        ::close(stdin_);
        int status;
        if (pid_ > 0)
            waitpid(pid_, &status, 0);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = 0;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace quo::testing

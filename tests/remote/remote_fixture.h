// The client of the remote file server against the test file server, on a
// thread of the test: a scratch install root (with lib/ for the error log)
// and the directory the server serves (srv/). The operator is "alice" on the
// machine "myhost.lan"; QUOSERVERPORT names the server's port. A fatal
// report comes back as run_ended with the report's lines kept.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "base/fatal.h"
#include "base/login.h"
#include "base/paths.h"
#include "base/settings.h"
#include "data/access/am.h"
#include "data/access/plainfile.h"
#include "data/access/remote.h"
#include "platform/env.h"
#include "platform/sockets.h"
#include "platform/user.h"
#include "remote/server/test_server.h"

namespace quo::testing {

struct run_ended {
    int status;
};

inline std::string& report_lines()
{
    static std::string text;
    return text;
}

inline int& pauses()
{
    static int n = 0;
    return n;
}

class RemoteClient : public ::testing::Test {
protected:
    std::filesystem::path dir;
    server_options options;
    std::unique_ptr<test_file_server> server;

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("quo_remote_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "lib");
        std::filesystem::create_directories(dir / "srv");
        platform::set_env("QUOLAN", dir.c_str());
        for (const char* name : {"NETQUOLAN", "QUOSERVER", "QUOSERVERTIMEOUT", "QUOSERVERPORT"})
            platform::unset_env(name);
        reset_install_roots();
        platform::set_fixed_user_name("alice");
        platform::set_fixed_host_name("myhost.lan");
        reset_login();
        reset_remote_state();
        set_base_dir(nullptr);
        reset_fatal_state();
        hooks() = fatal_hooks();
        hooks().terminate = [](int status) { throw run_ended{status}; };
        hooks().file_error_text = file_error_text;
        hooks().window.write_line = [](const char* text) { report_lines() += text; };
        report_lines().clear();
        options.root = (dir / "srv").string();
        iserrno = 0;
    }

    void TearDown() override
    {
        reset_remote_state();
        server.reset();
        hooks() = fatal_hooks();
        reset_fatal_state();
        platform::reset_user_name();
        platform::set_fixed_host_name("");
        for (const char* name : {"QUOSERVER", "QUOSERVERTIMEOUT", "QUOSERVERPORT"})
            platform::unset_env(name);
        reset_install_roots();
        std::filesystem::remove_all(dir);
    }

    // Starts the server with the options as they stand; the pauses between
    // connection attempts are counted, not slept.
    void start_server()
    {
        server = std::make_unique<test_file_server>(options);
        server->start();
        platform::set_env("QUOSERVERPORT", std::to_string(server->port()).c_str());
        pauses() = 0;
        remote().sleep = [](int) { return ++pauses(), 0; };
    }

    // Starts the server and connects it as the default server (QUOSERVER).
    void connect_default(const char* spec = "localhost")
    {
        start_server();
        platform::set_env("QUOSERVER", spec);
        ASSERT_EQ(server_connect(nullptr), 0);
    }

    // Runs f, which must end the run through a fatal report: its status.
    int ends(const std::function<void()>& f)
    {
        reset_fatal_state();
        report_lines().clear();
        try {
            f();
        } catch (const run_ended& e) {
            return e.status;
        }
        return 0;
    }

    std::string server_file(const std::string& name)
    {
        std::ifstream in(dir / "srv" / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The flags of a call for the server of slot.
    static uint32_t on(int slot) { return uint32_t(slot + 1) << 28; }
};

}  // namespace quo::testing

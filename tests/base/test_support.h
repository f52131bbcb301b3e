// Test fixtures shared by the base tests: environment variables put back
// after a test, a temporary directory removed after it, small files.
#pragma once

#include "base/messages.h"
#include "base/settings.h"
#include "platform/env.h"
#include "platform/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace quo::test {

// Remembers the variables it changes and restores them when destroyed.
class scoped_env {
public:
    scoped_env() = default;
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;
    ~scoped_env()
    {
        for (auto& [name, value] : saved_) {
            if (value) platform::set_env(name.c_str(), value->c_str());
            else platform::unset_env(name.c_str());
        }
    }
    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        platform::set_env(name.c_str(), value.c_str());
    }
    void unset(const std::string& name)
    {
        remember(name);
        platform::unset_env(name.c_str());
    }

private:
    void remember(const std::string& name)
    {
        if (saved_.count(name)) return;
        const char* v = platform::get_env(name.c_str());
        saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends.
class temp_dir {
public:
    // The directory, ending in '/'.
    std::string path() const { return dir_.path() + "/"; }
    // Writes a file below the directory (creating its directories).
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path p = std::filesystem::path(dir_.path()) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

private:
    testing::scratch_dir dir_;
};

// A test run inside its own installation: QUOLAN is a fresh temporary
// directory, NETQUOLAN and QUOLANGUAGE are unset, and the roots and messages
// are found anew.
class installation_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.set("QUOLAN", dir.path());
        env.unset("NETQUOLAN");
        env.unset("QUOLANGUAGE");
        reset_install_roots();
        reset_messages();
    }
    void TearDown() override
    {
        reset_messages();
        reset_install_roots();
    }
    scoped_env env;
    temp_dir dir;
};

}  // namespace quo::test

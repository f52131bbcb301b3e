// The fixture of the data-layer tests: a program image with a few objects,
// the data layer's hooks, fatal reports that end by throwing, and the I/O
// error report recorded instead of ending the run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/settings.h"
#include "data/access/am.h"
#include "data/access/am_support.h"
#include "data/objects.h"
#include "data/records.h"
#include "image.h"
#include "platform/env.h"

namespace quo::test {

// Thrown by the terminate hook, so that code which ends the run unwinds to the test instead of
// returning to its caller.
struct run_ended {
    int status;
};

// The arguments of the latest I/O error report, with iserrno as it stood when the hook ran. count
// tells how many reports came since SetUp.
struct io_report {
    std::string operation;
    uint32_t object = 0;
    int error = 0;
    bool with_key = false;
    int count = 0;
};

inline io_report& last_report()
{
    // A static inside an inline function is one object for the whole program, which hooks without
    // captures can reach.
    static io_report r;
    return r;
}

inline std::string& report_text()
{
    static std::string s;
    return s;
}

// A derived SetUp calls this SetUp first, describes its objects in img, and then calls load.
struct data_test : ::testing::Test {
    image img;
    std::string dir;
    data_program* program = nullptr;

    void SetUp() override
    {
        dir = std::string(QUO_BINARY_DIR) + "/test-scratch/data/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Emptied first, so files left by an earlier run of the same test cannot be found by this
        // one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::set_env("TEMP", dir.c_str());
        constants::install();
        last_report() = io_report{};
        report_text().clear();
        set_io_error_hook([](const char* op, uint32_t object, int, bool with_key) {
            auto& r = last_report();
            r.operation = op;
            r.object = object;
            r.error = iserrno;
            r.with_key = with_key;
            ++r.count;
        });
        fatal_hooks& h = hooks();
        h.terminate = [](int status) { throw run_ended{status}; };
        // Lines are appended without a separator, and a test that expects several reports clears
        // the text between them.
        h.window.write_line = [](const char* text) { report_text() += text; };
        h.batch_mode = [] { return true; };
        install_roots& r = roots();
        r.install_root = r.shared_root = dir + "/";
        r.install_lib = r.shared_lib = r.install_bin = dir + "/";
    }

    void load()
    {
        program = new_data_program(img.code.data(), img.data.data(), img.first_object);
        set_current_data(program);
        register_data_hooks();
    }

    void TearDown() override
    {
        // The hooks and states are global and outlive the fixture, so they are put back for the
        // next test.
        reset_data_state();
        reset_record_state();
        reset_fatal_state();
        hooks() = fatal_hooks{};
        reset_install_roots();
        set_io_error_hook(nullptr);
        platform::unset_env("TEMP");
    }

    const uint8_t* op(uint32_t off) { return img.code.data() + off; }
};

}  // namespace quo::test

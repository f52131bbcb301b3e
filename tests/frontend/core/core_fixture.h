// The front end's core starts every test with the start values: colours,
// metrics, settings, and a registry of the test's own.
#pragma once

#include <gtest/gtest.h>

#include "base/test_support.h"
#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/colour_scheme.h"
#include "frontend/core/workstation_settings.h"
#include "platform/registry_store.h"

namespace quo::test {

// Puts shared, process-wide state back on both sides of a test, so neither earlier leftovers nor
// this test's changes leak through. Tests that touch the colours or the registry should derive
// from it.
class core_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_colours();
        reset_metrics();
        reset_workstation_settings();
        platform::set_registry_user_dir(dir.path() + "user");
        platform::set_registry_install_root(dir.path());
    }
    void TearDown() override
    {
        platform::set_registry_user_dir("");
        platform::set_registry_install_root("");
        reset_colours();
        reset_metrics();
        reset_workstation_settings();
        reset_text_windows();
    }
    void put(platform::reg_root root, const std::string& key, const std::string& name, const std::string& text)
    {
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_EQ(platform::write_registry_value(root, key, {name, platform::reg_type::string, text, 0}), 0);
    }
    std::string get(const std::string& key, const std::string& name)
    {
        platform::reg_value v;
        // Any non-zero status gives "(none)", so a missing value fails a comparison with readable
        // text.
        if (platform::read_registry_value(platform::reg_root::current_user, key, name, v) != 0)
            return "(none)";
        return v.text;
    }
    // GoogleTest builds a new fixture object for each test, so each gets its own directory, which
    // outlives TearDown.
    temp_dir dir;
};

}  // namespace quo::test

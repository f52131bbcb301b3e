// Calls of built-in functions the way the executor makes them: the
// arguments pushed on the operations stack left to right above a marker
// entry, then call_builtin_function with the code and the count. A fatal
// report comes back as program_exit with its lines kept.
#pragma once

#include "base/dates.h"
#include "base/fatal.h"
#include "base/locale.h"
#include "base/pictures.h"
#include "base/settings.h"
#include "base/values/stack.h"
#include "engine/builtins/calling.h"
#include "engine/builtins/dispatch.h"
#include "engine/builtins/state.h"
#include "engine/builtins/str_work.h"
#include "engine/run_state.h"
#include "engine/terminate.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

namespace quo::testing {

// One argument or result: a number with its type word, or a text.
struct value {
    bool is_text = false;
    double number = 0;
    std::string text;
    uint16_t tw = tw_stack_number;  // a number's type word; a text's is its length
    uint16_t kind = 'N';
};
inline value N(double v, uint16_t tw = tw_stack_number, uint16_t kind = 'N') { return {false, v, {}, tw, kind}; }
inline value A(std::string s, uint16_t kind = 'A') { return {true, 0, std::move(s), 0, kind}; }
inline value S(std::string s) { return A(std::move(s), 'S'); }
inline value D(double v, uint16_t tw = tw_stack_number) { return N(v, tw, 'D'); }

inline std::string& report_text()
{
    static std::string text;
    return text;
}

inline std::ostream& operator<<(std::ostream& os, const value& v)
{
    if (v.is_text) return os << "text \"" << v.text << "\" kind " << char(v.kind);
    return os << v.number << " tw 0x" << std::hex << v.tw << std::dec << " kind " << char(v.kind);
}

// One row of a family's table: the code, the arguments and the result.
struct builtin_case {
    const char* what;
    int code;
    std::vector<value> args;
    value result;
};

class BuiltinTest : public ::testing::Test {
protected:
    static constexpr double marker = 4711;

    void SetUp() override
    {
        scratch = std::filesystem::temp_directory_path() /
                  ("quo_builtins_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
        reset_run_state();
        reset_options();
        reset_stack();
        reset_builtin_state();
        reset_builtin_handlers();
        reset_national_settings();
        reset_date_state();
        reset_picture_state();
        reset_fatal_state();
        reset_termination();
        dates().zone_known = true;
        dates().zone = 3600;
        platform::set_fixed_time(1000000000);
        hooks() = fatal_hooks();
        report_text().clear();
        hooks().terminate = [](int status) { throw program_exit{status}; };
        hooks().show_message = [](const char* text) { report_text() += std::string(text) + "\n"; };
        hooks().window.write_line = [](const char* text) { report_text() += text; };
        hooks().batch_mode = [] { return true; };
        // The error log of a fatal report goes to the scratch directory.
        install_roots& r = roots();
        r.install_root = r.shared_root = r.install_lib = r.shared_lib = r.install_bin = scratch.string() + "/";
    }

    void TearDown() override
    {
        platform::set_fixed_time(0);
        hooks() = fatal_hooks();
        reset_fatal_state();
        reset_install_roots();
        std::filesystem::remove_all(scratch);
    }

    void push(const value& v)
    {
        if (v.is_text)
            push_text(v.text.data(), uint16_t(v.text.size()), v.kind);
        else {
            push_number(v.number, v.kind);
            stack().type_words[stack().top] = v.tw;
        }
    }

    // Pushes the marker and the arguments, calls the function and checks
    // the calling rule: the marker untouched and exactly one entry above it.
    ops_stack_entry call(int code, const std::vector<value>& args)
    {
        empty_stack();
        push_number(marker);
        for (const value& v : args) push(v);
        call_builtin_function(code, int(args.size()));
        EXPECT_EQ(stack_depth(), 2) << "code " << code;
        EXPECT_EQ(stack().values[0].number, marker) << "code " << code;
        return stack_entry(stack().top);
    }

    // The call's status when it ends the run (1 when it does not).
    int call_ending(int code, const std::vector<value>& args)
    {
        try {
            empty_stack();
            for (const value& v : args) push(v);
            call_builtin_function(code, int(args.size()));
        } catch (const program_exit& e) {
            return e.status;
        }
        return 1;
    }

    static std::string text_of(const ops_stack_entry& e)
    {
        if (is_numeric_type(e.type_word)) return "<number>";
        return std::string(e.value.text, e.type_word);
    }

    // The result against the expected value: a text by its bytes and kind,
    // a number by its value, type word and kind.
    static void expect_result(const ops_stack_entry& got, const value& want, const std::string& what)
    {
        if (want.is_text) {
            ASSERT_FALSE(is_numeric_type(got.type_word)) << what;
            EXPECT_EQ(text_of(got), want.text) << what;
        } else {
            ASSERT_TRUE(is_numeric_type(got.type_word)) << what << ": gave the text \"" << text_of(got) << '"';
            EXPECT_NEAR(got.value.number, want.number, 1e-9 * std::max(1.0, std::abs(want.number))) << what;
            EXPECT_EQ(got.type_word, want.tw) << what;
        }
        EXPECT_EQ(got.kind, want.kind) << what;
    }

    // Each row called through the dispatcher and its result checked.
    void check_cases(const std::vector<builtin_case>& cases)
    {
        for (const builtin_case& c : cases) {
            const ops_stack_entry got = call(c.code, c.args);
            expect_result(got, c.result, c.what);
        }
    }

    std::filesystem::path scratch;
};

}  // namespace quo::testing

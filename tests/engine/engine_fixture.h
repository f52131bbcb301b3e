// Runs operations tables made with the test builder inside the test
// process: the table is written to a scratch directory, loaded like the
// engine loads it and its main unit is called. A run that terminates comes
// back as program_exit; the report lines and messages are kept.
#pragma once

#include "base/fatal.h"
#include "base/login.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/textwin/frontend.h"
#include "base/textwin/screen.h"
#include "base/values/stack.h"
#include "base/values/storage.h"
#include "data/access/am.h"
#include "data/access/odbc.h"
#include "data/access/rdbms_io.h"
#include "data/objects.h"
#include "data/records.h"
#include "engine/calls.h"
#include "engine/engine_main.h"
#include "engine/file_map.h"
#include "engine/hooks.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "engine/terminate.h"
#include "engine/testing/op_builder.h"
#include "platform/env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace quo::testing {

inline std::string& captured()
{
    static std::string text;
    return text;
}

class EngineTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    op_builder b;
    uint32_t main_unit = 0;
    chain body;
    int status = 0;
    bool ended = false;
    // The top programs run() made; a test may read the fields of any of
    // them until it ends.
    std::vector<std::unique_ptr<program_ctx>> tops;
    std::function<void()> run_hook;  // called once the top program is made

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("quo_engine_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "lib");
        platform::set_env("QUOLAN", dir.c_str());
        platform::unset_env("NETQUOLAN");
        platform::unset_env("QUOPATH");
        platform::set_env("TEMP", dir.c_str());  // memory files' spill files
        reset_install_roots();
        set_base_dir(nullptr);
        reset_run_state();
        reset_options();
        reset_termination();
        reset_stack();
        reset_fatal_state();
        reset_engine_hooks();
        reset_data_state();
        reset_record_state();
        // The relational method's connection and tables: a test that used
        // a database leaves none behind.
        reset_rdbms_state();
        reset_odbc_state();
        iserrno = 0;
        reset_collation();
        collation().state = 0;
        hooks() = fatal_hooks();
        register_engine_hooks();
        captured().clear();
        hooks().show_message = [](const char* text) { captured() += std::string(text) + "\n"; };
        hooks().window.write_line = [](const char* text) { captured() += text; };
        options().batch_mode = true;
        b = op_builder();
        body = chain();
        ended = false;
        status = 0;
        main_unit = b.unit("main");
    }

    void TearDown() override
    {
        // The data layer's programs go while their tables are still mapped.
        reset_data_state();
        reset_record_state();
        reset_map_entries();
        hooks() = fatal_hooks();
        platform::unset_env("TEMP");
        std::filesystem::remove_all(dir);
    }

    // Loads the table and calls its main unit. Termination (a fatal error)
    // comes back with ended set; otherwise the program stays loaded so
    // that its fields can be read.
    void run(std::vector<std::string> args = {})
    {
        b.set_chain(main_unit, proc_header::detail_chain, body);
        const std::string path = b.write(dir.string(), "prog");
        auto* top = tops.emplace_back(std::make_unique<program_ctx>()).get();
        top->top = top;
        top->chain_head = top;
        top->running_library = top;
        top->argv.push_back(path);
        for (auto& a : args) top->argv.push_back(a);
        rs().top = top;
        set_current_program(top);
        if (run_hook) run_hook();
        ++termination().catchers;
        try {
            if (load_program(path, false, false) == 0) {
                const uint32_t m = u24_at(rs().code, op_table_header::main_unit);
                call_procedure(m, 0, 0, 0, 0, 0, nullptr);
            }
        } catch (const program_exit& e) {
            ended = true;
            status = e.status;
        }
        --termination().catchers;
    }

    // Before a test's next run(): the table of the run before goes, as the
    // fixture's end would take it, and the next runs with its fast forms
    // on or off.
    void reset_for_next_run(bool fast_forms)
    {
        reset_data_state();
        reset_record_state();
        reset_map_entries();
        reset_termination();
        reset_run_state();
        rs().fast_forms = fast_forms;
        reset_stack();
        reset_fatal_state();
        captured().clear();
        ended = false;
        status = 0;
    }

    // run() for a top program started by another program of this process
    // (child), inside an armed request guard (guard), with the jump back
    // to the starter allowed or not.
    void run_with_caller(bool child, bool guard, bool jump_allowed)
    {
        static program_ctx starter;
        termination().request_guard = guard;
        termination().child_jump_allowed = jump_allowed;
        run_hook = [child] {
            if (child) rs().top->caller = &starter;
        };
        run();
        run_hook = nullptr;
    }

    // The run goes on interactively on a front end of the test's own (the
    // scripted one): the text windows take their messages and the screen
    // starts; the engine's hooks are registered again over them.
    void go_interactive(front_end& fe)
    {
        options().batch_mode = false;
        install_front_end(&fe);
        register_text_windows();
        messages_state().batch_mode = false;
        init_screen();
        register_engine_hooks();
    }
    // The end of it: no windows and no front end.
    void end_interactive()
    {
        reset_text_windows();
        install_front_end(nullptr);
    }

    // A field's stored value after the run.
    double number(uint32_t field)
    {
        double v;
        load_field_number(rs().data + b.value_offset(field), u16_at(b.at(field), op_field::type_word), &v);
        return v;
    }
    std::string text(uint32_t field)
    {
        const uint8_t* p = rs().data + b.value_offset(field);
        return std::string(reinterpret_cast<const char*>(p), u16_at(b.at(field), op_field::type_word));
    }
};

// Runs f in a child process and gives back the text it returned: for runs
// of engine_main, which sets up the whole process (the text windows, the
// data layer, the operator) and must leave nothing behind for later tests.
inline std::string in_child_process(const std::function<std::string()>& f)
{
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = f();
        if (::write(fds[1], text.data(), text.size()) < 0) _exit(1);
        _exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

// Common type words.
inline const uint16_t num_14_4 = make_type_word(tw_integer, 14, 4, true);
inline const uint16_t int_4 = make_type_word(tw_integer, 4, 0, true);

}  // namespace quo::testing

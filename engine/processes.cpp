// Programs in new processes: a CALL that asks for a new engine, QUERY of the
// query tool and COMMAND of an outside program. The argument vector is built
// here item by item and the program started with it and the environment,
// so that blanks, quotes, ';' and '$' in a value reach it as they are.
#include "engine/child_programs.h"

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/file_helpers.h"
#include "base/host_hooks.h"
#include "base/locale.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "platform/env.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace quo {

namespace {

using B = run_block;

// The exit status of a 4GL program that ended through its fatal path (-1).
constexpr int engine_failed = 255;

// The return-values file: made empty here (exclusively, readable by this
// user only) and removed on every way out; the child's writer replaces it
// with a complete file.
struct values_file {
    std::string name;
    ~values_file()
    {
        if (!name.empty()) ::unlink(name.c_str());
    }
    bool create()
    {
        char out[max_path + 1];
        if (create_temp_file(get_temp_dir().c_str(), out, sizeof out, "", 1, "Ret") != 0) return false;
        name = out;
        return true;
    }
};

std::vector<const char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<const char*> v;
    v.reserve(texts.size() + 1);
    for (const std::string& t : texts) v.push_back(t.c_str());
    v.push_back(nullptr);
    return v;
}

// Starts the program and gives the wait status (0 for a start without
// waiting), or -1 when it cannot be started.
int start_and_wait(const std::vector<std::string>& argv, uint16_t flags)
{
    const std::vector<std::string> env_texts = platform::environment_entries();
    const std::vector<const char*> args = pointers(argv);
    const std::vector<const char*> env = pointers(env_texts);
    int status;
    if (flags & B::no_wait) {
        status = start_program(args[0], args.data(), env.data()) >= 0 ? 0 : -1;
    } else {
        const bool interrupts_were_on = alarms().interrupts != 0;
        disable_interrupts();
        if (host().screen_open && host().screen_open() && host().leave_screen) host().leave_screen();
        status = (flags & B::no_xterm) ? run_and_wait(args[0], args.data(), env.data())
                                        : run_and_wait_tty(args[0], args.data(), env.data());
        if (interrupts_were_on) enable_interrupts();
    }
    if (!(flags & (B::no_wait | B::no_refresh)) && host().redraw_screen) host().redraw_screen(1);
    after_child_hook();
    return status;
}

}  // namespace

int run_external(unsigned opcode, uint32_t block, uint32_t error_end)
{
    if (hooks().ack_message) hooks().ack_message();
    run_state& r = rs();
    r.child_status = -2;
    const uint16_t flags = u16_at(code_at(block, B::size), B::flags);
    const uint32_t returning = u24_at(code_at(block, B::size), B::returning);
    const bool batch = options().batch_mode;
    const std::string& root = found_roots().install_root;

    std::vector<std::string> argv;
    values_file values;
    // A child started without waiting may not have written its values yet:
    // it is given no file and nothing is read.
    const bool wants_values = opcode == op_call && returning && !(flags & B::no_wait);
    if (opcode == op_call) {
        argv.push_back(root + "bin/quospl");
        if (wants_values) {
            if (!values.create()) return 0;
            argv.push_back("-p");
            argv.push_back(values.name);
        }
        if (national().input_timeout > 0) {
            argv.push_back("-t");
            argv.push_back(std::to_string(national().input_timeout));
        }
        if (batch) argv.push_back("-b");
        if (r.top && !r.top->data_area_name.empty()) {
            argv.push_back("-d");
            argv.push_back(r.top->data_area_name);
        }
    } else if (opcode == op_query) {
        argv.push_back(root + "bin/quosql");
        if (flags & (B::spool | B::no_pause)) {
            std::string word = "-";
            if (flags & B::spool) word += 'r';
            if (flags & B::no_pause) word += 'p';
            argv.push_back(word);
        }
        if (batch) argv.push_back("-b");
    }

    // A program run in another directory comes back to the top program's
    // afterwards, unless it runs as a batch job.
    const uint32_t home = u24_at(code_at(block, B::size), B::home);
    if (home) change_dir_or_fail(eval_text(home, int(max_path) + 1));
    auto come_back = [&] {
        if (home && !(flags & B::batch) && r.top) change_dir_or_fail(r.top->current_dir);
    };

    std::string name = eval_text(u24_at(code_at(block, B::size), B::program), int(max_path) + 1);
    // The name is the program the engine or the query tool runs, never one
    // of their options (which would name the files they write).
    if ((opcode == op_call || opcode == op_query) && !name.empty() && name[0] == '-') {
        come_back();
        r.child_status = -3;
        if (!error_end) hook_message("Can't find '%s'", name.c_str());
        return 0;
    }
    if (opcode == op_call && error_end) {
        // A program that is not there fails quietly, nothing started.
        std::string table = name;
        replace_ext(table, ".op6");
        if (search_quopath(name, table, 0) < 0) {
            come_back();
            return 0;
        }
    }
    argv.push_back(name);
    for (std::string& v : call_arguments(block, true)) argv.push_back(std::move(v));

    const int status = start_and_wait(argv, flags);
    come_back();
    const int low = status & 0xFF;
    const int code = (status >> 8) & 0xFF;
    if (status == 0) {
        r.child_status = 0;
    } else if (status == -1) {
        hook_message("Can't execute '%s'", name.c_str());
        return 0;
    } else if (flags & B::batch) {
        if (!error_end) hook_message("Error executing batch program '%s'", "bin/quobatch");
        return 0;
    } else if (opcode == op_call && (low != 0 || code == engine_failed)) {
        // A 4GL child that ended through its fatal path fails the CALL as
        // one ended by terminate_program in this engine does.
        if (low == 0) r.child_status = engine_failed;
        if (!error_end) hook_message("Error executing 4GL program '%s'", name.c_str());
        return 0;
    } else if (opcode == op_query) {
        messages_state().msg_state = 1;
        if (hooks().ack_message) hooks().ack_message();
        if (!error_end) hook_message("Error executing QUERY '%s'", name.c_str());
        return 0;
    } else if (low != 0) {
        hook_message("'%s' terminated with signal %d", name.c_str(), low & 0x7F);
        r.child_status = -1;
        return 0;
    } else {
        r.child_status = int16_t(code);
    }
    if (wants_values) {
        // The reader removes the file.
        const std::string file = values.name;
        values.name.clear();
        read_return_values(returning, nullptr, &file);
    }
    return 1;
}

}  // namespace quo

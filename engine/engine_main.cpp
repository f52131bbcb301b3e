#include "engine/engine_main.h"

#include "base/fatal.h"
#include "base/locale.h"
#include "base/login.h"
#include "base/optable/optable.h"
#include "base/settings.h"
#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"
#include "base/values/storage.h"
#include "data/access/remote.h"
#include "engine/builtins/dde_builtins.h"
#include "engine/builtins/env_builtins.h"
#include "engine/builtins/field_builtins.h"
#include "engine/calls.h"
#include "engine/child_programs.h"
#include "engine/code.h"
#include "engine/data_link.h"
#include "engine/debug/debugger.h"
#include "engine/executor.h"
#include "engine/help.h"
#include "engine/hooks.h"
#include "engine/libraries.h"
#include "engine/loader.h"
#include "engine/quick_links.h"
#include "engine/run_state.h"
#include "engine/terminate.h"
#include "engine/version.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/signals.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quo {

namespace {

program_ctx* top_program = nullptr;

const char* program_name(const program_ctx* p)
{
    if (!p) return "";
    return p->name.empty() ? p->path.c_str() : p->name.c_str();
}

void write_trace_back()
{
    const program_ctx* top = rs().top;
    if (rs().current && top && !top->current_dir.empty()) {
        // a directory on the default file server is shown with its host
        const std::string host = server_serves_all() ? remote().report_host + ":" : "";
        error_printf(0, "CURRENT WORKING DIRECTORY: %s%s\n", host.c_str(), top->current_dir.c_str());
    }
    error_window_line("\n");
    if (!top || !top->code) {
        error_printf(0, "NO ACTIVE PROCEDURE\n");
        return;
    }
    if (fatal().fault_state < 0) {
        error_printf(0, "PROGRAM %s:\n", program_name(top));
        return;
    }
    error_printf(0, "PROGRAM TRACE BACK OF %s:\n", program_name(top));
    const program_ctx* shown = top;
    for (const activation* a = rs().current_activation; a; a = a->previous) {
        const program_ctx* p = a->program ? a->program : top;
        if (p != shown) {
            error_printf(1, "%s:\n", program_name(p));
            shown = p;
        }
        const char* name = "";
        if (p->code && code_fits(p->code_size, a->unit, proc_header::size)) {
            const uint32_t text = u24_at(p->code + a->unit, proc_header::name);
            if (text && text < p->code_size && std::memchr(p->code + text, 0, p->code_size - text))
                name = reinterpret_cast<const char*>(p->code + text);
        }
        error_printf(2, "%s\n", name);
    }
    if (top->argv.size() > 1) {
        error_window_line("\n");
        error_printf(0, "PARAMETERS: %s\n", format_params(60).c_str());
    }
    if (top->caller) error_printf(0, "CALLING PROGRAM: %s\n", program_name(top->caller));
}

void make_running_current()
{
    program_ctx* top = rs().top;
    if (top && top->running_library && top->running_library != rs().current) set_current_program(top->running_library);
}

// An interrupt recorded during the start-up (the only signal caught then).
bool started_with_interrupt() { return platform::signal_recorded() && platform::take_signal() == SIGINT; }

bool all_digits(const char* s)
{
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

}  // namespace

int parse_engine_options(int argc, char** argv)
{
    engine_options& o = options();
    o.own_name = argc > 0 ? argv[0] : "quospl";

    // Options: groups of letters in any case until the first argument that
    // does not begin with '-'; a value letter takes the next whole argument.
    int arg = 1;
    while (arg < argc && argv[arg][0] == '-') {
        const char* group = argv[arg++];
        for (const char* c = group + 1; *c; ++c) {
            const char letter = char(std::tolower(static_cast<unsigned char>(*c)));
            auto value = [&]() -> const char* {
                if (arg >= argc) usage();
                return argv[arg++];
            };
            switch (letter) {
            case 'b':
                o.batch_mode = true;
                if (arg < argc && all_digits(argv[arg])) ++arg;  // the tty number
                break;
            case 'c': o.no_index_check = 1; break;
            case 'd': o.data_area_name = value(); break;
            case 'g': o.group_code = value()[0]; break;
            case 'i': value(); break;
            case 'l': o.key_logging = true; break;
            case 'p': o.params_file = value(); break;
            case 'r': o.result_file = value(); break;
            case 's': o.lower_level = int16_t(std::atoi(value())); break;
            case 't': o.input_timeout = int16_t(std::atoi(value())); break;
            case 'v': o.verbose = true; break;
            case 'x': o.close_hook_switch = std::atoi(value()); break;
            case 'a':
                // The data set of the API server: the next argument when there is one.
                if (!o.api_server) usage();
                if (arg < argc) o.api_dataset = argv[arg++];
                break;
            default: usage();
            }
        }
    }
    // The files written when the run ends are named from the directory the
    // engine started in: the program may change directory on the way.
    for (std::string* file : {&o.params_file, &o.result_file})
        if (!file->empty() && (*file)[0] != '/') *file = platform::current_dir() + "/" + *file;

    return arg;
}

namespace {

// The run's start, up to the top program: options, the base set-up, the
// operator, the top program with the program's name (or the operator's
// default task) and its parameters, and its working directory.
void start_engine(int argc, char** argv)
{
    engine_options& o = options();
    const int arg = parse_engine_options(argc, argv);

    // The text windows take the messages and batch mode over.
    messages_state().batch_mode = o.batch_mode;
    register_text_windows();
    init_screen();
    // An interrupt before the program runs ends the run with the signal's
    // number as its status; it is recorded here and looked at once the
    // program is loaded (the executor looks at every signal after that).
    platform::catch_signal(SIGINT, true);
    register_engine_hooks();
    if (!engine().end_screen) engine().end_screen = [] { end_screen(); };
    init_settings();
    // -t gives the input time-out of every wait, in place of QUOTIMEOUT.
    if (o.input_timeout > 0) national().input_timeout = o.input_timeout;
    register_login();
    load_sortorder();
    login_state& who = login();
    if (o.group_code && who.security_level >= 9) who.class_letter = o.group_code;
    if (o.lower_level >= 0 && o.lower_level < who.security_level) who.security_level = o.lower_level;
    if (who.security_level >= 9) fatal().zero_divide_check = 1;

    const std::string stats = platform::env_or_empty("QUORUNSTATS");
    if (!stats.empty()) {
        o.run_stats_file = stats;
        const std::string level = platform::env_or_empty("QUORUNSTATSLEVEL");
        if (!level.empty()) o.run_stats_level = std::atoi(level.c_str());
    } else {
        o.run_stats_file = platform::env_or_empty("QUOCPUSTATS");
        o.run_stats_level = -1;
    }
    o.language = platform::env_or_empty("QUOLANGUAGE");

    // The top program lives for the whole run.
    program_ctx* top = top_program = start_top_program();
    if (!o.data_area_name.empty()) {
        top->data_area_name = o.data_area_name.substr(0, 59);
        show_data_area(o.data_area_name.c_str(), is_beta_release());
    }

    std::string name;
    if (arg < argc) {
        name = argv[arg];
        for (int i = arg; i < argc; ++i) top->argv.emplace_back(argv[i]);
        if (!o.batch_mode) name_tree_root(tree_root_name(name).c_str());
    } else if (!who.description.empty()) {
        // The operator's default task: the fourth field of the
        // registration line, which the login keeps as the description.
        name = who.description.substr(0, description_max);
        top->argv.push_back(name);
    } else {
        misc_error("No default task known for user");
    }
    // The file servers named by QUOSERVER, then the top program's directory:
    // the default server's when it serves every file.
    server_connect(nullptr);
    top->current_dir = server_serves_all() ? server_working_dir() : platform::current_dir();
}

// The engine's own run: the top program loaded and its main unit called.
[[noreturn]] void run_top_program()
{
    const engine_options& o = options();
    const std::string name = rs().top->argv.front();
    if (started_with_interrupt()) terminate_program(SIGINT);
    if (load_program(name, false, true) < 0) terminate_program(-1);
    if (o.key_logging) {
        hook_message("Input logging not implemented");
        terminate_program(-1);
    }
    if (started_with_interrupt()) terminate_program(SIGINT);
    install_signal_handlers();
    clear_message_line();

    call_main_unit();
    terminate_program(rs().child_status < 0 ? 0 : rs().child_status);
}

}  // namespace

void register_engine_hooks()
{
    fatal_hooks& h = hooks();
    h.terminate = [](int status) { terminate_program(status); };
    if (!h.batch_mode) h.batch_mode = [] { return options().batch_mode; };
    h.make_running_current = make_running_current;
    h.write_trace_back = write_trace_back;
    // A new working directory's database may be locked on its file server.
    if (!engine().db_lock_notice) engine().db_lock_notice = [] { return show_db_lock_notice() == 0; };
    set_chain_runner([](uint32_t chain) {
        data_chain_scope scope;
        return int(execute_ops(chain));
    });
    register_data_link();
    register_libraries();
    register_child_programs();
    register_env_builtins();
    register_field_builtins();
    register_dde_builtins();
    register_help();
    register_quick_links();
    register_debugger();
}

void usage()
{
    std::printf("Usage: %s [args] [program [parameters]]\n\n", options().own_name.c_str());
    std::printf("args = -l          - Log key strokes\n");
    std::printf("       -c          - Don't check indices on file open\n");
    std::printf("       -t mins     - Timeout input\n");
    std::printf("       -s sec      - Lower security\n");
    std::printf("       -g grp      - Set this group code\n");
    std::printf("       -b [tty]    - Run as a batch job\n");
    std::printf("       -p file     - Parameters file\n");
    std::printf("       -i file     - Screen image file\n");
    if (options().api_server) std::printf("       [-a dataset] - Run as API server daemon\n");
    std::fflush(stdout);
    if (termination().catchers > 0) throw program_exit{-1};
    std::exit(-1);
}

std::string tree_root_name(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.size() > 99) base.resize(99);
    return base.substr(0, base.find('.'));
}

int is_beta_release()
{
    return std::strstr(engine_version_text, "BETA") || std::strstr(engine_version_text, "Beta") ? 1 : 0;
}

int engine_main(int argc, char** argv) { return engine_main_running(argc, argv, run_top_program); }

int engine_main_running(int argc, char** argv, void (*run)())
{
    register_engine_hooks();
    ++termination().catchers;
    try {
        start_engine(argc, argv);
        run();
        terminate_program(0);
    } catch (const program_exit& e) {
        --termination().catchers;
        std::fflush(nullptr);
        return e.status;
    }
    --termination().catchers;
    return 0;
}

}  // namespace quo

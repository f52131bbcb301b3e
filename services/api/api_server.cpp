#include "services/api/api_server.h"

#include "base/alarm.h"
#include "base/helpers.h"
#include "base/paths.h"
#include "base/textwin/workstation.h"
#include "data/access/remote.h"
#include "data/records.h"
#include "engine/calls.h"
#include "engine/code.h"
#include "engine/hooks.h"
#include "engine/loader.h"
#include "engine/run_state.h"
#include "engine/terminate.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/sockets.h"
#include "services/api/api_protocol.h"
#include "services/api/api_state.h"
#include "services/api/config.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quo {

namespace {

constexpr int connect_attempts = 11;
constexpr int connect_timeout_ms = 10000;
constexpr int shutdown_alarm_seconds = 60;
constexpr const char* init_unit_name = "api-server-init";

// A start-up message, shown with -v only; each begins with the program name.
[[gnu::format(printf, 1, 2)]] void say(const char* fmt, ...)
{
    if (!api().verbose) return;
    std::fprintf(stderr, "%s: ", api().program_name);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    std::fflush(stderr);
}

[[noreturn]] void fail_start() { terminate_program(-1); }

// The shutting-down alarm: the end of the process with status 0.
int alarm_ends_server(int)
{
    api_on_terminate_signal(0);
    return 0;
}

// A whole number of a setting, or the default for one below 1 (or, for a
// port, above the last one: it would name another port).
int setting_or(const char* text, int fallback, int highest)
{
    const int value = std::atoi(text);
    return value < 1 || value > highest ? fallback : value;
}

bool is_public(const uint8_t* unit)
{
    const uint16_t flags = u16_at(unit, proc_header::unit_flags);
    return (flags & proc_header::kind_mask) == proc_header::kind_procedure && (flags & proc_header::unit_api);
}

// The data set's settings: the broker, the idle limit, the directory and
// the service of the command line's program. Ends the start-up on failure.
void read_configuration()
{
    api_state& s = api();
    const std::string root = platform::env_or_empty("QUOLAN");
    if (!platform::get_env("QUOLAN")) {
        say("'QUOLAN' environment variable not set\n");
        fail_start();
    }
    const std::string path = root + "/lib/quoapi.conf";
    item_array* lines = read_config_lines(path.c_str());
    if (!lines) {
        say("'%s' file not found\n", path.c_str());
        fail_start();
    }
    // A name too long for the data set is refused, never cut to another's.
    api_dataset_cfg* cfg = s.dataset.size() <= size_t(api_name_max) ? api_read_dataset_config(lines, s.dataset.c_str()) : nullptr;
    free_lines(lines);
    const bool host_fits = cfg && (!cfg->host || std::strlen(cfg->host) <= size_t(api_name_max));
    if (!cfg || !host_fits) {
        free_dataset_cfg(cfg);
        say("Unable to read the configuration from the '%s' file\n", path.c_str());
        fail_start();
    }
    if (cfg->host && *cfg->host) s.host = cfg->host;
    if (cfg->port) s.port = setting_or(cfg->port, 6800, 65535);
    if (cfg->timeout) s.idle_limit = setting_or(cfg->timeout, 300, INT32_MAX);

    // The data set's directory; a bad one only gives its message.
    const std::string dir = cfg->data_dir ? cfg->data_dir : platform::env_or_empty("DATADIR");
    if (!dir.empty()) {
        if (dir.size() > size_t(api_name_max)) {
            say("The data set directory path '%s' is invalid.\n", dir.c_str());
        } else if (!platform::path_exists(dir)) {
            say("The data set directory path '%s' does not exist.\n", dir.c_str());
        } else if (platform::change_dir(dir) != 0) {
            say("The data set directory path '%s' is invalid.\n", dir.c_str());
        } else if (rs().top) {
            rs().top->current_dir = platform::current_dir();
        }
        std::fflush(stderr);
    }

    // The service of the command line's program: the first line whose
    // program, its references expanded, names it exactly.
    const std::string wanted = rs().top && !rs().top->argv.empty() ? rs().top->argv.front() : std::string();
    bool found = false;
    for (int32_t i = 0; i < cfg->services.count && !found && cfg->services.items; ++i) {
        const api_service_cfg* service = static_cast<const api_service_cfg*>(item_at(&cfg->services, i));
        if (!service->program || !*service->program) continue;
        char expanded[api_name_max + 1];
        expand_path(service->program, expanded, sizeof expanded);
        if (*expanded && wanted == expanded) {
            s.service_program = service->program;
            found = true;
        }
    }
    free_dataset_cfg(cfg);
    if (!found) {
        say("Unable to locate (%s) in the configuration from the '%s' file\n", wanted.c_str(), path.c_str());
        fail_start();
    }

    std::string cwd = platform::current_dir();
    const size_t slash = cwd.find_last_of("/\\");
    if (slash != std::string::npos) cwd.erase(0, slash + 1);
    if (cwd.size() > size_t(api_name_max)) cwd.resize(api_name_max);
    lower_text(cwd.data());
    s.dataset_dir = cwd;
}

// The connection to the broker: the configured host, at the port of the
// "quoapi" service when the system knows one, else the configured port.
void connect_broker()
{
    api_state& s = api();
    const int service = platform::service_port("quoapi");
    if (service > 0) s.port = service;
    for (int attempt = 1; attempt <= connect_attempts; ++attempt) {
        platform::host_address address;
        int error = -2;  // a host that resolves neither way
        if (platform::resolve_host(s.host.c_str(), address) == 0) {
            const int fd = platform::connect_tcp(address, s.port, connect_timeout_ms);
            if (fd >= 0) {
                s.socket = fd;
                return;
            }
            error = errno;
        }
        say("Server '%s:%d' connection error (%d)\n", s.host.c_str(), s.port, error);
        if (attempt < connect_attempts) api_sleep(1);
    }
    say("aborting\n");
    fail_start();
}

// The unit named "api-server-init" (names compared on 30 characters, as stored).
uint32_t find_init_unit()
{
    uint32_t unit = u24_at(rs().code, op_table_header::first_unit);
    for (int guard = 0; unit != 0 && ++guard < 65536;) {
        const uint8_t* u = code_at(unit, proc_header::size);
        if (std::strncmp(code_text(u24_at(u, proc_header::name)), init_unit_name, 30) == 0) return unit;
        unit = u24_at(u, proc_header::next);
    }
    return 0;
}

// Every object the initialisation opened closed again; a transaction it
// left open is rolled back with its report: false then.
bool close_after_init()
{
    return api_guarded(2, [] {
        set_current_program(rs().top);
        close_all_at_exit(0);
    });
}

const char* failure_line(int state)
{
    return state == 1 ? "status=-1,message=\"Could not load API program\"\n"
                      : "status=-1,message=\"api-server-init failed\"\n";
}

}  // namespace

void list_public_procedures()
{
    api_state& s = api();
    s.public_procs.clear();
    uint32_t unit = u24_at(rs().code, op_table_header::first_unit);
    for (int guard = 0; unit != 0 && ++guard < 65536;) {
        const uint8_t* u = code_at(unit, proc_header::size);
        if (is_public(u)) s.public_procs.push_back({unit, std::string(code_text(u24_at(u, proc_header::name))).substr(0, 30)});
        unit = u24_at(u, proc_header::next);
    }
}

void api_on_terminate_signal(int sig)
{
    api_state& s = api();
    // A second signal that came before the first was acted on (a call that
    // waits acts on them in steps) is the second all the same.
    const bool second = sig == SIGTERM && platform::take_repeated_signal(SIGTERM);
    if (s.shutting_down || !s.in_call || second) {
        s.shutting_down = 1;
        // The end of the process, not a jump back to a request.
        termination().request_guard = 0;
        terminate_program(sig);
    }
    // The running call finishes and is answered; the next request is refused.
    s.shutting_down = 1;
    set_alarm_hook(alarm_ends_server);
    set_alarm(shutdown_alarm_seconds);
    s.alarm_due = timer_now_ms() + shutdown_alarm_seconds * 1000LL;
}

int api_close_request()
{
    if (api().shutting_down) return 1;
    api_on_terminate_signal(0);
    return 0;
}

int api_request_loop()
{
    api_state& s = api();
    s.result = 0;
    s.failed_state = 0;
    program_ctx* top = rs().top;

    // The program, loaded once, and its public units.
    bool loaded = false;
    const bool load_ended = api_guarded(1, [&] {
        loaded = load_program(top->argv.front(), false, true) >= 0;
        if (loaded) list_public_procedures();
    });
    if (!load_ended || !loaded) {
        s.failed_state = 1;
        s.public_procs.clear();
    }
    if (!s.failed_state) {
        uint32_t init = 0;
        bool ok = api_guarded(2, [&] {
            init = find_init_unit();
            if (!init) return;
            call_procedure(init, 0, 0, 0, 0, 0, nullptr);
            if (rs().child_status < 0) s.failed_state = 2;
        });
        if (init && !close_after_init()) ok = false;
        if (!ok) s.failed_state = 2;
    }

    std::vector<char> line(api_input_size);
    for (;;) {
        reply_clear();
        if (api_read_request(api_input_size, line.data()) != 0) break;
        if (s.failed_state) {
            const char* failed = failure_line(s.failed_state);
            api_send_reply(failed, int(std::strlen(failed)));
            api_sleep(10);
            s.result = -1;
        }
        if (s.overflow) {
            api_send_or_end("status=-1,message=\"Request too long\"\n");
            continue;
        }
        if (s.shutting_down) {
            api_send_or_end("status=-1,message=\"API service shutting down\"\n");
            s.result = 15;
            break;
        }
        if (api_dispatch(line.data()) == api_next::end_loop) break;
    }
    platform::close_socket(s.socket);
    s.socket = -1;
    net_cleanup();
    return s.result;
}

void api_server_start()
{
    api_state& s = api();
    const engine_options& o = options();
    s.verbose = o.verbose;
    s.close_hook_switch = o.close_hook_switch;
    s.dataset = o.api_dataset;
    api_set_time_scale();

    set_device_name("<api>");
    install_signal_handlers();
    // The termination signal is the server's own, wherever it is acted on
    // (the executor, a pump or the request wait); an interrupt is ignored.
    platform::signal_wake_fd();
    termination().on_terminate_signal = api_on_terminate_signal;
    set_signal_handler(SIGTERM, act_on_signal, signal_unwinds);
    platform::saved_signal interrupt;
    platform::ignore_signal(SIGINT, interrupt);
    engine().return_to_server = api_return_values;

    if (api_alloc_buffers() != 0) {
        say("Can't create request and response buffers (errno=%d)\n", errno);
        fail_start();
    }
    read_configuration();
    connect_broker();
    terminate_program(api_request_loop());
}

}  // namespace quo

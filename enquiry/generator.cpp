// The enquiry generator's main, its load of an enquiry, the help key and
// the exit routine.
#include "enquiry/generator.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/hooks.h"
#include "base/textwin/screen.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "data/access/db_handle.h"
#include "data/dictionary.h"
#include "enquiry/browse.h"
#include "enquiry/dict_rows.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"
#include "enquiry/writer.h"
#include "platform/env.h"
#include "platform/files.h"

namespace quo {

#include "enquiry/message_tables.inc"

namespace {

generator_state the_generator;

// The program's end, and the return to the directory screen: thrown by
// enq_exit, caught by the main and by the directory loop.
struct enquiry_end {
    int status;
};
struct directory_return {};

constexpr int main_window_lines = 23;

// The diagnostics' output: each message line on the main window, from row 2
// down (the first lines again after the last row).
std::string diag_line;
void diagnostics_output(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    generator_state& g = the_generator;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            if (!diag_line.empty() && ++g.diag_row > main_window_lines - 2)
                g.diag_row = 2;
            diag_line.clear();
        } else {
            diag_line += *p;
        }
    }
    if (!diag_line.empty() && g.main_window)
        put_padded_line(g.main_window, 0, g.diag_row, 0, diag_line.c_str(), screen().screen_columns);
}

void interrupted(int sig) { enq_exit(sig); }

int help_key() { return show_enq_help(); }

std::string base_name(const char* path)
{
    std::string p = path ? path : "quoenq";
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool ends_with(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The record's path and the work files' names for a new load.
void prepare_load()
{
    generator_state& g = the_generator;
    enquiry_record& e = enquiry();
    g.display_path = ends_with(e.path, ".enq") ? e.path.substr(0, e.path.size() - 4) : e.path;
    g.diag_row = 2;
    diag_line.clear();
}

[[noreturn]] void error_exit() { enq_exit(enq_status_error); }

void errors_found()
{
    enq_message(message_text(ENQ_ERRORS_CANT_MODIFY));
}

// Reads the record's file into the (reset) record, with the diagnostics
// shown; false when the file cannot be opened (reported).
int read_with_diagnostics()
{
    enquiry_record& e = enquiry();
    const std::string path = e.path;
    reset_enquiry_record();
    e.path = path;
    e.message_mode = 1;
    // Each enquiry read has the diagnostics' limit to itself.
    diag().error_count = 0;
    if (the_generator.main_window)
        clear_window_area(the_generator.main_window, 2, 0, main_window_lines - 3, screen().screen_columns, 1);
    open_enquiry_dictionaries();
    const int result = read_enquiry_file();
    close_enquiry_input();
    close_dictionaries();
    if (result < 0) {
        e.message_mode = 0;
        show_message_fmt("%s '%s'", message_text(ENQ_CANT_OPEN), path.c_str());
        error_exit();
    }
    return result;
}

int run(int argc, char** argv)
{
    generator_state& g = the_generator;
    free_all_enquiry();
    use_enquiry_messages();
    register_text_windows();
    init_screen();
    g.screen_initialised = true;
    g.program_name = base_name(argc > 0 ? argv[0] : nullptr);

    // The base layers end the run through the exit routine, an operator
    // who is not registered included.
    hooks().terminate = [](int status) { enq_exit(status); };
    init_settings();
    register_login();
    set_base_dir(nullptr);
    set_signal_handler(SIGINT, interrupted);
    diag_state& dg = diag();
    dg.output = diagnostics_output;
    // The 41st diagnostic of a read ends it as a file with errors ends:
    // what was read stays on the main window under "Errors found - can't
    // modify", and the run ends (or goes back to the directory screen).
    dg.exit_routine = [](int status) {
        if (enquiry().message_mode > 0) {
            enquiry().message_mode = 0;
            errors_found();
        }
        enq_exit(status);
    };
    textwin_hook_table().request_help = help_key;
    textwin_hook_table().request_help_f1 = help_key;
    textwin_hook_table().request_help_ctrl_f1 = help_key;
    // An operator whose registration has neither of the flags 2 and 4 works
    // at level 1; the menus compare with the same level.
    login_state& who = login();
    g.security_level = (who.user_flags & (2 | 4)) ? who.security_level : 1;
    who.security_level = g.security_level;

    g.editor = editor_program();
    g.editor_params.clear();
    g.sql_tool = found_roots().install_bin + "quosql";
    enq_dictionary_state& d = enq_dictionaries();
    d.global_location = platform::env_or_empty("QUODICT");
    d.local_location = platform::env_or_empty("QUOUSRDICT");
    d.local_in_use = 0;
    g.query_dir = g.data_dir = platform::current_dir();
    if (g.query_dir.empty()) {
        show_message_fmt("getcwd: %s", std::strerror(errno));
        error_exit();
    }

    // Options: letters after "-", up to the first other argument.
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        for (const char* p = argv[arg] + 1; *p; ++p) {
            if (*p == 'a' || *p == 'A') {
                g.add_mode = true;
            } else if ((*p == 'e' || *p == 'E') && arg + 1 < argc) {
                g.query_dir = cut_text(argv[++arg], max_path);
                break;
            } else {
                enq_usage();
            }
        }
    }
    enquiry().path.clear();
    if (argc - arg > 1)
        enq_usage();
    if (argc - arg == 1)
        enquiry().path = cut_text(argv[arg], max_path);

    g.main_window = new_window(screen().root, 0, main_window_lines, screen().screen_columns, 0, 0);
    if (!g.main_window)
        enq_exit(-1);
    open_window(g.main_window, message_text(ENQ_GENERATOR_TITLE));

    if (enquiry().path.empty()) {
        g.in_directory = true;
        for (;;) {
            try {
                if (query_maintenance() == 0) {
                    g.in_directory = false;
                    enq_exit(0);
                }
                if (load_enquiry())
                    run_main_screen();
            } catch (const directory_return&) {
            }
            open_window(g.main_window, message_text(ENQ_GENERATOR_TITLE));
        }
    }
    std::string& path = enquiry().path;
    if (ends_with(path, "/") || ends_with(path, "\\")) {
        if (!new_enquiry_file())
            enq_exit(0);
    } else {
        if (!ends_with(path, ".enq"))
            path += ".enq";
        struct stat st {};
        const bool exists = ::stat(path.c_str(), &st) == 0;
        if (!exists || (g.add_mode && st.st_size > 0)) {
            if (!new_enquiry_file())
                enq_exit(0);
        }
    }
    if (load_enquiry())
        run_main_screen();
    enq_exit(0);
}

}  // namespace

generator_state& generator() { return the_generator; }

void use_enquiry_messages() { use_program_messages(enquiry_messages); }
void reset_generator_state() { the_generator = generator_state{}; }

int enquiry_generator_main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const enquiry_end& end) {
        return end.status;
    }
}

void enq_exit(int status)
{
    generator_state& g = the_generator;
    ack_message();
    close_enquiry_input();
    close_dictionaries();
    if (g.in_directory && status != enq_status_out_of_memory)
        throw directory_return{};
    g.in_directory = false;
    if (g.main_window) {
        free_window(g.main_window);
        g.main_window = nullptr;
    }
    if (g.screen_initialised) {
        end_screen();
        g.screen_initialised = false;
    }
    exit_hook();
    free_object_tables();
    free_all_enquiry();
    remove_private_temp_dir();
    close_all_databases();
    set_signal_handler(SIGINT, nullptr);
    throw enquiry_end{status};
}

void enq_usage()
{
    show_message_fmt("%s %s [-a] [-e directory] file.enq", message_text(ENQ_USAGE), the_generator.program_name.c_str());
    ack_message();
    the_generator.in_directory = false;
    enq_exit(enq_status_error);
}

int reload_enquiry(bool write_first)
{
    if (write_first)
        write_enquiry_file();
    enquiry_record& e = enquiry();
    const int16_t mode = e.message_mode;
    const std::string path = e.path;
    reset_enquiry_record();
    e.path = path;
    e.message_mode = mode;
    open_enquiry_dictionaries();
    const int result = read_enquiry_file();
    close_enquiry_input();
    close_dictionaries();
    if (result < 0) {
        show_message_fmt("%s '%s'", message_text(ENQ_CANT_OPEN), path.c_str());
        error_exit();
    }
    return result;
}

bool load_enquiry()
{
    generator_state& g = the_generator;
    enquiry_record& e = enquiry();
    prepare_load();
    const int result = read_with_diagnostics();
    g.loaded_once = true;
    e.changed = 0;
    if (result == 1) {
        e.message_mode = 0;
        if (e.error_line) {
            errors_found();
            error_exit();
        }
        g.screen_state = 4;
        return true;
    }
    // Nothing but comments: a new enquiry, built from the dictionary.
    e.message_mode = 0;
    e.statement &= ~stmt_flag::kinds;
    if (g.security_level < 9)
        e.statement |= stmt_flag::select;
    else if (!ask_statement_kind())
        return false;
    e.build_mode = 1;
    choose_objects(0, 0, 0, 0);
    e.build_mode = 0;
    e.changed = 1;
    if (e.statement & stmt_flag::insert) {
        // Written and read again at once, so that the targets are paired.
        reload_enquiry(true);
        if (e.error_line) {
            errors_found();
            error_exit();
        }
        e.changed = 1;
    }
    build_object_table();
    conditions_screen(1);
    g.screen_state = 4;
    return true;
}

int show_enq_help()
{
    generator_state& g = the_generator;
    if (g.browser_active)
        return -1;
    const std::string path = found_roots().install_bin + "quoenq.hlp";
    std::ifstream in(path);
    if (!in) {
        show_message_fmt("%s '%s' %s", message_text(ENQ_HELP_FILE), path.c_str(), message_text(ENQ_NOT_FOUND));
        return 0;
    }
    win_rec* w = open_enq_window(24, screen().screen_columns, 0, 0);
    if (!w)
        return 0;
    std::string line;
    int row = 0;
    bool escaped = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        put_padded_line(w, 0, row, 0, cut_text(line, 79).c_str(), 79);
        if (++row == 23) {
            if (wait_ok_button(w) < 0) {
                escaped = true;
                break;
            }
            clear_window_area(w, 0, 0, 23, screen().screen_columns, 1);
            row = 0;
        }
    }
    if (!escaped && row > 0)
        wait_ok_button(w);
    free_window(w);
    return 0;
}

int start_tool(const char* const* argv) { return start_command(argv) < 0 ? -1 : 0; }

const char* statement_word()
{
    const uint32_t s = enquiry().statement;
    if (s & stmt_flag::insert)
        return "INSERT";
    if (s & stmt_flag::update)
        return "UPDATE";
    if (s & stmt_flag::remove)
        return "DELETE";
    return "SELECT";
}

bool read_file_identity(const std::string& path, file_identity& out)
{
    out = file_identity{};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    out.exists = true;
    out.mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    out.size = st.st_size;
    std::string bytes;
    if (platform::read_file(path, bytes) == 0) {
        // FNV-1a over the bytes: a change within one clock tick is seen too.
        uint64_t h = 1469598103934665603ULL;
        for (unsigned char c : bytes)
            h = (h ^ c) * 1099511628211ULL;
        out.hash = h;
    }
    return true;
}

int run_enquiry_editor(const std::string& path)
{
    generator_state& g = the_generator;
    std::vector<std::string> words{g.editor};
    size_t at = 0;
    const std::string& params = g.editor_params;
    while (at < params.size()) {
        while (at < params.size() && params[at] == ' ')
            ++at;
        size_t end = params.find(' ', at);
        if (end == std::string::npos)
            end = params.size();
        if (end > at)
            words.push_back(params.substr(at, end - at));
        at = end;
    }
    words.push_back(path);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return run_screen_tty(argv.data());
}

}  // namespace quo

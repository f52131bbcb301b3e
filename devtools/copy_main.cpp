// The copy utility's start, its options, the message page, the single file
// copy of the first usage form and the exit.
#include "devtools/copy_utility.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <sys/stat.h>

#include "base/alarm.h"
#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/optable/optable.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "compiler/object_defs.h"
#include "data/access/am.h"
#include "data/access/db_handle.h"
#include "data/access/remote.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "devtools/copy_message_numbers.h"
#include "devtools/tool_exit.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/filesys.h"
#include "platform/signals.h"

namespace quo {

namespace {

#include "devtools/copy_message_tables.inc"

copy_settings g_options;
copy_run g_run;

const char* const usage_lines[] = {
    "quocopy [-d dict] [-w dir] [-c <n>] [-rstmnNpb] [-] <source> [-] <dest>",
    "quocopy [-d dict] [-w dir] [-c <n>] [-tspvb] [-u|y|Y|i|x|l] [num-procs] [objects]",
    "quocopy [-d dict] [-w dir] [-c <n>] -z [src-dir] dest-dir",
};

bool log_overridden() { return !g_options.log_override.empty(); }

int window_width() { return g_run.window ? g_run.window->width : screen().screen_columns; }

// The window of the whole run: the screen's width, one line less than its
// height.
void make_copy_window()
{
    if (g_run.screen_up)
        return;
    init_screen();
    g_run.screen_up = true;
    g_run.window = new_window(nullptr, win_flag::standard, screen().screen_lines - 1, screen().screen_columns, 0, 0);
    if (g_run.window) {
        open_window(g_run.window, "QUOCOPY");
        clear_window(g_run.window);
    }
}

// One line of the message page (and of the log).
void page_line(const char* text, bool to_log, bool progress)
{
    copy_run& r = g_run;
    if (progress && r.progress_last)
        --r.line;
    const int was = r.line++;
    if (was >= 21) {
        if (!log_overridden()) {
            if (g_options.answer_mode == 0 || r.object_errors || r.object_fatal)
                copy_wait_ok();
            if (r.window)
                clear_window_area(r.window, 3, 0, 21, window_width(), 0);
        }
        r.line = 3;
    }
    if (!text || !*text)
        return;
    r.progress_last = progress;
    if (!log_overridden() && r.window)
        put_padded_line(r.window, 0, r.line, 0, text, window_width());
    if (to_log && r.log) {
        std::fputs(text, r.log);
        std::fputc('\n', r.log);
    }
}

// A formatted line of the page, at most 200 bytes.
void page_format(const char* format, va_list args, bool to_log, bool progress)
{
    char text[201];
    std::vsnprintf(text, sizeof text, format, args);
    page_line(text, to_log, progress);
}

// A line for the caller of a batch run, which has no window.
void write_batch_error(const char* text)
{
    std::fflush(stdout);
    platform::write_text(stderr, std::string("QUOCOPY: ") + text + "\n");
}

// Letters of an option group that take the next argument.
bool takes_value(char letter) { return letter == 'c' || letter == 'd' || letter == 'f' || letter == 'w'; }

bool all_digits(const char* text)
{
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// The options; the index of the first operand.
int read_copy_options(int argc, char** argv)
{
    copy_settings& o = g_options;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1]; ++arg) {
        const char* group = argv[arg];
        for (const char* p = group + 1; *p; ++p) {
            const char letter = *p;
            const char* value = nullptr;
            if (takes_value(letter)) {
                if (arg + 1 >= argc)
                    copy_usage();
                value = argv[++arg];
            }
            switch (letter) {
            case 'b': o.batch = true; o.answer_mode = 2; break;
            case 'c':
                if (!all_digits(value))
                    copy_usage();
                o.commit_every = int32_t(std::min(std::strtol(value, nullptr, 10), 2147483647L));
                break;
            case 'd': o.dictionary = value; break;
            case 'f':
                if (!*value || value[0] == '-')
                    copy_usage();
                o.log_override = value;
                o.batch = true;
                o.answer_mode = 2;
                break;
            case 'I': o.no_index_source = true; break;
            case 'i': o.update = 1; o.load = 1; o.answer_mode = 2; break;
            case 'l': o.update = 1; o.load = 2; o.flat_p = true; o.answer_mode = 2; break;
            case 'm': o.merge = true; break;
            case 'N': o.answer_mode = 2; break;
            case 'n': o.answer_mode = 1; break;
            case 'p': o.flat_p = true; break;
            case 'r': o.reverse = true; break;
            case 's': o.fast_path = false; break;
            case 't': o.truncate = true; break;
            case 'u': o.update = 1; break;
            case 'v': o.verbose = true; break;
            case 'w':
                o.work_dir = value;
                if (o.work_dir.empty() || (o.work_dir.back() != '/' && o.work_dir.back() != '\\'))
                    o.work_dir += '/';
                break;
            case 'x': o.unload = true; o.flat_p = true; o.truncate = true; o.answer_mode = 1; break;
            case 'y': o.update = 1; o.answer_mode = 1; break;
            case 'Y': o.update = 2; o.answer_mode = 2; break;
            case 'z': o.area_copy = 1; o.truncate = true; o.answer_mode = 2; break;
            case 'Z': o.area_copy = 2; o.truncate = true; o.answer_mode = 2; break;
            default: copy_usage();
            }
            if (value)
                break;  // the value ends the group
        }
    }
    return arg;
}

// The access-method table of the utility lacks the memory file: memory
// files live in one process, so there is nothing of another run's to copy.
// A relational table that does not exist is tried as a memory file of the
// program by the open (the program may have made one); that try finds
// nothing here.
int no_memory_files(int, uint32_t, int, void*, int, key_desc*, int, const uint8_t* def, intptr_t)
{
    if (def && def[op_object::file_type] == 'M')
        copy_error_exit(1);
    iserrno = 2;
    return -1;
}

// A single file copy of the first usage form.
[[noreturn]] void copy_one_file(int argc, char** argv, int arg)
{
    copy_run& r = g_run;
    auto take_side = [&](std::string& name, bool& flat) {
        if (arg >= argc)
            copy_usage();
        name = std::string(argv[arg++]).substr(0, 30);
        if (name == "-") {
            if (arg >= argc)
                copy_usage();
            flat = true;
            r.flat_name = std::string(argv[arg++]).substr(0, max_path);
        }
    };
    take_side(r.source_name, r.source_flat);
    take_side(r.dest_name, r.dest_flat);
    if (arg < argc)
        copy_usage();

    const std::string title = message_text(CPY_FILE_COPY);
    print_at(r.window, 0x20, 0, 1, title.c_str());
    const std::string dict = "Dict: " + g_options.dictionary;
    print_at(r.window, 0, 0, std::max(0, 78 - int(dict.size())), dict.c_str());
    const std::string dir = std::string(message_text(MSG_BROWSE_DIRECTORY)) + " " + r.current_dir;
    print_at(r.window, 0, 1, std::max(0, 78 - int(dir.size())), dir.c_str());

    if (r.source_flat)
        copy_message("%s%s", message_text(CPY_SOURCE_FLAT), r.flat_name.c_str());
    else
        copy_message("%s%s", message_text(CPY_SOURCE), r.source_name.c_str());
    if (r.dest_flat)
        copy_message("%s%s", message_text(CPY_DEST_FLAT), r.flat_name.c_str());
    else
        copy_message("%s%s", message_text(CPY_DEST), r.dest_name.c_str());
    copy_message(" ");
    if (r.source_name == r.dest_name) {
        copy_message("%s", message_text(CPY_SAME_OBJECTS));
        copy_exit(2);
    }
    open_dictionaries(g_options.dictionary.c_str(), 1);
    begin_object_defs();
    if (!r.source_flat)
        r.source = define_object(r.source_name.c_str(), 0);
    if (!r.dest_flat)
        r.dest = define_object(r.dest_name.c_str(), 1);
    if (!r.object_fatal) {
        if (r.source && r.dest)
            join_copy_fields();
        else if (r.source || r.dest)
            define_flat_file();
    }
    close_dictionaries();
    if (r.object_fatal) {
        copy_message("%s", message_text(CPY_FATAL_STOP));
        copy_exit(2);
    }
    object_defs_program();
    if (!open_copy_source() || !open_copy_destination(g_options.fast_path))
        copy_exit(2);
    copy_records();
    copy_exit(0);
}

[[noreturn]] void run_copy(int argc, char** argv)
{
    copy_settings& o = g_options;
    copy_run& r = g_run;
    r.argc = argc;
    r.argv = argv;
    register_text_windows();
    // The handler only records; a signal taken at a wait's message loop is
    // kept for the copy's own safe points too.
    set_signal_handler(SIGINT, [](int sig) { g_run.pending_signal = sig; });
    set_signal_handler(SIGTERM, [](int sig) { g_run.pending_signal = sig; });
    // Files the copy makes are group-writable as a site's data files are,
    // but never more open than the caller's own mask allows.
    const mode_t caller_mask = ::umask(0);
    ::umask(caller_mask | 002);
    init_settings();
    use_program_messages(copy_messages);
    register_login();
    r.current_dir = platform::current_dir();
    std::replace(r.current_dir.begin(), r.current_dir.end(), '\\', '/');
    while (r.current_dir.size() > 1 && r.current_dir.back() == '/')
        r.current_dir.pop_back();
    set_base_dir(r.current_dir.c_str());
    query_server_trans();
    const std::string servers = platform::env_or_empty("QUOSERVER");
    if (!servers.empty()) {
        // A batch run has no window for the report of a server that cannot
        // be reached: its line goes to standard error.
        const bool batch = copy_batch_requested(argc, argv);
        if (batch)
            hooks().take_over = [](const char* text) { write_batch_error(text); };
        const int slot = server_connect(nullptr);
        if (batch)
            hooks().take_over = nullptr;
        if (slot < 0) {
            char text[400];
            std::snprintf(text, sizeof text, "SERVER %s CONNECTION (%s)", servers.c_str(), file_error_text(iserrno));
            if (batch)
                write_batch_error(text);
            make_copy_window();
            show_message_box(text);
            copy_exit(-1);
        }
    }
    if (servers_connected()) {
        make_copy_window();
        show_message_box(message_text(CPY_NOT_OVER_NETWORK));
        copy_exit(2);
    }
    r.first_operand = read_copy_options(argc, argv);
    messages_state().batch_mode = o.batch;
    if (!o.log_override.empty())
        messages_state().quiet_mode = true;
    make_copy_window();
    if ((o.unload && (o.update || o.load || o.area_copy)) || (o.load && o.area_copy))
        copy_usage();
    if (o.dictionary.empty())
        o.dictionary = platform::env_or_empty("QUODICT");
    set_am_driver('M', no_memory_files);
    register_data_hooks();
    r.started = platform::current_time();

    int arg = r.first_operand;
    if (o.update || o.unload) {
        std::vector<std::string> names;
        for (; arg < argc; ++arg)
            names.emplace_back(argv[arg]);
        copy_dictionary_objects(names);
    }
    if (o.area_copy) {
        const int left = argc - arg;
        if (left < 1 || left > 2)
            copy_usage();
        if (left == 1)
            copy_data_area(r.current_dir, argv[arg]);
        else
            copy_data_area(argv[arg], argv[arg + 1]);
        copy_exit(0);
    }
    copy_one_file(argc, argv, arg);
}

}  // namespace

copy_settings& copy_options() { return g_options; }
copy_run& copy_state() { return g_run; }

void reset_copy_state()
{
    if (g_run.log)
        std::fclose(g_run.log);
    g_options = copy_settings{};
    g_run = copy_run{};
}

void raise_error_level(int level) { g_run.error_level = std::max(g_run.error_level, level); }

void copy_wait_ok()
{
    if (g_run.screen_up && !messages_state().batch_mode && g_run.window) {
        wait_ok_button(g_run.window);
        check_copy_signal();  // an interrupt while the page waited
    }
}

void copy_message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    page_format(format, args, true, false);
    va_end(args);
}

void copy_progress_message(const char* format, ...)
{
    if (log_overridden())
        return;
    va_list args;
    va_start(args, format);
    page_format(format, args, false, true);
    va_end(args);
}

std::string copy_time_text()
{
    std::tm t = platform::local_time(platform::current_time());
    char text[32];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &t);
    return text;
}

void copy_exit(int status)
{
    copy_run& r = g_run;
    close_dictionaries();
    if (r.log) {
        std::fclose(r.log);
        r.log = nullptr;
        copy_message("%s", message_text(CPY_LOG_CREATED));
    }
    if (r.screen_up) {
        if (status == 2 || g_options.answer_mode != 2)
            copy_wait_ok();
        end_screen();
        r.screen_up = false;
        r.window = nullptr;
    }
    if (status >= 0 && status < r.error_level)
        status = r.error_level;
    end_object_defs();
    close_all_databases();
    remove_private_temp_dir();
    exit_hook();
    throw tool_exit{status};
}

void copy_error_exit(int code)
{
    copy_message("%s (%d)", message_text(CPY_UNEXPECTED_IO), code);
    copy_exit(2);
}

void copy_usage()
{
    // A batch run has no window to show the usage: it goes to standard error.
    if (g_options.batch || copy_batch_requested(g_run.argc, g_run.argv)) {
        std::fflush(stdout);
        platform::write_text(stderr, std::string(message_text(CPY_USAGE)) + "\n");
        for (const char* line : usage_lines)
            platform::write_text(stderr, std::string("  ") + line + "\n");
    }
    make_copy_window();
    if (g_run.window)
        clear_window(g_run.window);
    print_at(g_run.window, 0, 0, 0, message_text(CPY_USAGE));
    for (int i = 0; i < 3; ++i)
        print_at(g_run.window, 0, 2 + i, 0, usage_lines[i]);
    g_options.answer_mode = 0;
    copy_exit(2);
}

void check_copy_signal()
{
    int sig = std::exchange(g_run.pending_signal, 0);
    if (!sig && platform::signal_recorded())
        sig = platform::take_signal();
    if (sig != SIGINT && sig != SIGTERM)
        return;
    if (g_run.child_count > 1)
        wait_child_copies(true);
    copy_message(" ");
    copy_message("%s %d", message_text(CPY_ABORTED), sig);
    copy_exit(2);
}

bool copy_batch_requested(int argc, char** argv)
{
    bool batch = false;
    for (int arg = 1; arg < argc && argv[arg][0] == '-' && argv[arg][1]; ++arg)
        for (const char* p = argv[arg] + 1; *p; ++p) {
            batch = batch || *p == 'b' || *p == 'f';
            if (takes_value(*p)) {
                ++arg;
                break;
            }
        }
    return batch;
}

int copy_main(int argc, char** argv)
{
    reset_copy_state();
    hooks().terminate = [](int status) { copy_exit(status); };
    return run_tool([&] { run_copy(argc, argv); });
}

}  // namespace quo

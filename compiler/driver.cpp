// The compiler driver: options, rights, and the per-file loop.
#include "compiler/driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/login.h"
#include "base/settings.h"
#include "base/textwin/screen.h"
#include "compiler/areas.h"
#include "compiler/compiler_window.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/language_files.h"
#include "compiler/lexer.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/program_entries.h"
#include "compiler/run.h"
#include "compiler/version.h"
#include "base/verbs.h"
#include "data/dictionary.h"
#include "base/optable/optable.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace quo {

// Takes a quocmp run from its arguments to an exit status. compile_files sets up diagnostics,
// window or listing mode, settings, rights and dictionaries, then gives each source to
// compile_one_file, which preprocesses it into a temporary file shared by the whole run, compiles
// that and writes the outputs. The steps communicate through the global state behind compiler(),
// diag() and lexer(), so the per-file fields are set again for each source. Every ending goes
// through compiler_exit except the early refusals: it throws to the current file's restart point,
// throws to compiler_main, or exits the process, depending on the stage and the host.
const char* const compiler_usage =
    "Usage: quocmp [-dsnclwi] [-p sys] [-g dict] [-u dict]\n"
    "              [-o dir] file.spl ...\n";

namespace {

compiler_host the_host;

// The option alone is not enough: it is already set while options are parsed, before the window
// has been opened.
bool in_window() { return compiler().opt.window_mode && compiler_window_open(); }

// The non-local return of compiler_exit to the file's restart point.
struct compile_restart {
    // The stage at the throw: 1 while the program is compiled, 2 while its outputs are written.
    // Stage 0 is never thrown, because compiler_exit then ends the run instead.
    int stage;
};
// The end of a windowed run: compiler_exit back to compiler_main.
struct compile_ended {
    // Already reduced to the final exit status; compiler_main returns it unchanged.
    int status;
};

// Any one of three grounds is enough: flag 0x0004, a security level of 8 or more, or the
// privileged login name. An empty privileged name matches nobody. Success is recorded in the flag,
// so later tests of the flag alone agree with this result.
bool has_compile_right()
{
    register_login();
    login_state& op = login();
    if ((op.user_flags & 0x0004) || op.security_level >= 8 ||
        (*privileged_login() && op.login_name == privileged_login())) {
        op.user_flags |= 0x0004;
        return true;
    }
    return false;
}

// The file loop's exit: a restart when a file is being compiled or written.
void driver_exit(int status) { compiler_exit(status); }

// Directories beyond the limit are dropped and only noted; prepare_source tells the user for each
// file. The "-I" is stored with the name so that the entry can go to the preprocessor as it
// stands.
void add_include_dir(compiler_options& opt, const std::string& dir)
{
    if (opt.include_dirs.size() >= max_include_dirs) {
        opt.too_many_includes = true;
        return;
    }
    opt.include_dirs.push_back("-I" + dir);
}

// The release macros from the version text: for release 6.5
// QUOLAN_RELEASE=65, QUOLAN_RELEASE_6 and QUOLAN_RELEASE_6_5.
bool release_macros(std::vector<std::string>& out)
{
    const char* at = std::strstr(compiler_version_text, "Release ");
    if (!at)
        return false;
    // Skips the 8 characters of "Release ", to the first digit of the major number.
    const char* p = at + 8;
    std::string major, minor;
    while (*p >= '0' && *p <= '9')
        major += *p++;
    if (*p == '.')
        ++p;
    while (*p >= '0' && *p <= '9')
        minor += *p++;
    if (major.empty())
        return false;
    // Only the first minor digit enters the combined number, while the last macro keeps them all:
    // 6.12 gives QUOLAN_RELEASE=61 but QUOLAN_RELEASE_6_12.
    out.push_back("-DQUOLAN_RELEASE=" + major + (minor.empty() ? "" : minor.substr(0, 1)));
    out.push_back("-DQUOLAN_RELEASE_" + major);
    out.push_back("-DQUOLAN_RELEASE_" + major + "_" + minor);
    return true;
}

// The preprocessed text goes to one temporary file, made exclusively on
// the first file and rewritten by the preprocessor for each.
bool make_temp_name()
{
    compiler_state& cs = compiler();
    if (!cs.temp_name.empty())
        return true;
    std::string dir = platform::env_or_empty("TEMP");
    if (dir.empty())
        dir = platform::env_or_empty("TMP");
    if (dir.empty())
        dir = "/tmp";
    std::string pattern = dir + "/ppXXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated copy;
    // the pattern itself stays intact for the message.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        comp_error("Can't create temporary file", pattern.c_str());
        return false;
    }
    ::close(fd);
    // Only the name is kept; compiler_exit removes the file at the end of the run, not after each
    // source.
    cs.temp_name = name.data();
    return true;
}

// Sets the file's names and runs the preprocessor. Returns 0 when the temporary file holds this
// source's text, or -1 when there is nothing to compile.
int prepare_source()
{
    compiler_state& cs = compiler();
    compiler_options& opt = cs.opt;
    // The source name is settled first because the other two derive from it: src/a.txt with output
    // directory out gives src/a.spl, out/a.op6 and out/a.err.
    cs.source_name = source_file_name(cs.source_name);
    cs.op6_name = output_file_name(cs.source_name, opt.output_dir, ".op6");
    cs.err_name = output_file_name(cs.source_name, opt.output_dir, ".err");
    // The listing of the file before is closed first, so that every message
    // from here on goes to this file's own listing.
    close_listing();
    ::unlink(cs.err_name.c_str());
    diag().listing_name = cs.err_name;
    if (!platform::is_regular_file(cs.source_name.c_str())) {
        comp_error("Can't open source file", cs.source_name.c_str());
        return -1;
    }
    if (!make_temp_name())
        return -1;

    std::vector<std::string> argv{install_bin_dir() + "quopp"};
    // A version text without a release number is reported, but preprocessing goes on without the
    // macros derived from it.
    if (!release_macros(argv))
        comp_error("Can't determine QUOLAN-4GL release number", "");
    argv.push_back("-DQUOLAN_RELEASE_4");
    argv.push_back("-DQUOLAN_RELEASE_5");
    // The + 2 skips the stored "-I", so that the message shows the bare directory.
    for (const std::string& dir : opt.include_dirs)
        comp_info("Custom include path:", dir.c_str() + 2);
    if (opt.too_many_includes)
        comp_info("Too many include directories specified, some have been ignored", "");
    for (const std::string& dir : opt.include_dirs)
        argv.push_back(dir);
    if (!opt.window_mode)
        argv.push_back("-l");
    // The preprocessor is given the same listing file as the compiler, which is why the old
    // listing was closed and unlinked above.
    argv.push_back("-o" + cs.err_name);
    argv.push_back(cs.source_name);
    argv.push_back(cs.temp_name);
    if (run_program(argv) != 0) {
        if (in_window()) {
            window_print("\nErrors during preprocessing");
        } else {
            std::printf("Errors during preprocessing\n");
            std::fflush(stdout);
        }
        // The file did not compile: it counts as failed like any error.
        ++diag().error_count;
        // A value of -1 means failed with no line to name: being non-zero it marks the file as
        // failed, and being negative it keeps the summary from printing a line number.
        diag().first_error_line = -1;
        return -1;
    }
    return 0;
}

// The dictionaries, read-only: the user dictionary first, then the global
// one; with neither, those the environment names.
void open_compiler_dictionaries(const compiler_options& opt)
{
    dictionary_state& d = dictionaries();
    // The mask is set before any dictionary is opened; the three relation kinds are added only
    // when -p named a system.
    d.mask = dict_mask::standard | dict_mask::version;
    if (!opt.system_name.empty())
        d.mask |= dict_mask::obj_rel | dict_mask::prog_rel | dict_mask::prog_obj;
    if (!opt.user_dict.empty())
        open_dictionaries(opt.user_dict.c_str(), 1);
    if (!opt.global_dict.empty())
        open_dictionaries(opt.global_dict.c_str(), 1);
    if (opt.user_dict.empty() && opt.global_dict.empty())
        open_dictionaries(nullptr, 1);
}

// Compiles one source from clean per-file state to its summary line. A failure here never stops
// the loop by itself; it is remembered in any_file_failed and becomes the exit status of the whole
// run.
void compile_one_file(const std::string& name)
{
    compiler_state& cs = compiler();
    diag_state& dg = diag();
    cs.minor_version = 3;
    cs.table_total = 0;
    cs.system_name_warned = false;
    cs.start_time = long(platform::current_time());
    dg.first_error_line = 0;
    dg.error_count = 0;
    dg.exit_counted = false;
    cs.source_name = name.substr(0, 259);
    // Messages before the file is read name no file or line.
    lexer().source_name[0] = '\0';
    lexer().current_line = 0;
    if (in_window()) {
        start_window_file(cs.source_name);
    } else {
        std::printf("\n%s:", cs.source_name.c_str());
        std::fflush(stdout);
    }
    if (prepare_source() == 0) {
        if (open_source(cs.temp_name.c_str()) != 0) {
            // errno is saved at once, since the calls that follow may change it.
            int err = errno;
            char text[400];
            std::snprintf(text, sizeof text, "Can't open '%s' (err=%d)", cs.temp_name.c_str(), err);
            comp_error(text, "");
        } else {
            int resumed = 0;
            try {
                // Must be set before compile_program: with stage 0 a compiler_exit(-1) from inside
                // it would end the whole run instead of coming back here.
                cs.stage = 1;
                compile_program();
            } catch (const compile_restart& r) {
                resumed = r.stage;
            }
            if (resumed != 2) {
                cs.stage = 2;
                close_source();
                // After a restart first_error_line is non-zero, because compiler_exit makes it -1
                // if no line was recorded, so an abandoned compile writes no table.
                if (dg.first_error_line == 0 && !cs.opt.test_compile) {
                    try {
                        write_program_entries();
                        write_op_table();
                    } catch (const compile_restart&) {
                    }
                }
            }
            // From here a compiler_exit(-1) ends the run again, as no handler for the restart is
            // active any more.
            cs.stage = 0;
        }
    }
    // The summary needs a code area that holds at least the table header; otherwise the ordinary
    // result lines are used.
    if (cs.opt.statistics && areas().code_break >= op_table_header::size) {
        compilation_summary(long(platform::current_time()) - cs.start_time);
    } else if (in_window()) {
        // The window shows the file's diagnostics; the count is the listing's.
    } else if (dg.error_count) {
        std::printf("\n*** Errors found = %d", dg.error_count);
        if (dg.first_error_line > 0)
            std::printf("\n*** First error at line %d", dg.first_error_line);
    } else if (!cs.opt.info_off && !cs.opt.warnings_off) {
        std::printf("\nNo errors found%s", cs.opt.test_compile ? " - test compile only" : "");
    }
    std::fflush(stdout);
    if (dg.first_error_line != 0 || dg.error_count)
        cs.any_file_failed = true;
    // Comes last because the statistics test above still reads the code area's size.
    reset_areas();
}

}  // namespace

// A dot counts as the start of an extension only after the last slash: a.txt becomes a.spl, but
// lib.d/prog becomes lib.d/prog.spl.
std::string source_file_name(const std::string& name)
{
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name.substr(0, dot) + ".spl";
    return name + ".spl";
}

std::string output_file_name(const std::string& source, const std::string& output_dir, const char* ext)
{
    std::string base = source;
    if (!output_dir.empty()) {
        size_t cut = source.find_last_of("/\\");
        base = output_dir;
        if (base.back() != '/' && base.back() != '\\')
            base += '/';
        base += cut == std::string::npos ? source : source.substr(cut + 1);
    }
    size_t slash = base.find_last_of("/\\");
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        base.erase(dot);
    return base + ext;
}

// Letters may be combined behind one dash. Letters that need a value only raise a flag, and the
// following arguments are handed out in the fixed order p, g, u, x, o, not in the order written:
// "-up sys dict" makes sys the system and dict the user dictionary.
int parse_compiler_options(int argc, char** argv, compiler_options& opt)
{
    // Value options waiting for their argument, in the order they take them.
    bool want_p = false, want_g = false, want_u = false, want_x = false, want_o = false;
    int i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (want_p) {
            opt.system_name = std::string(arg).substr(0, 259);
            want_p = false;
            continue;
        }
        if (want_g) {
            opt.global_dict = arg;
            want_g = false;
            continue;
        }
        if (want_u) {
            opt.user_dict = arg;
            want_u = false;
            continue;
        }
        if (want_x) {
            opt.diag_level = std::atoi(arg);
            want_x = false;
            continue;
        }
        if (want_o) {
            opt.output_dir = arg;
            want_o = false;
            continue;
        }
        if (arg[0] != '-')
            break;
        for (const char* p = arg + 1; *p; ++p) {
            switch (*p) {
            case 'I':
                // Unlike the other value options, -I takes the next argument at once, even before
                // options already waiting: in "-pI dir sys" dir is the include directory and sys
                // the system.
                if (i + 1 >= argc)
                    return -1;
                add_include_dir(opt, argv[++i]);
                break;
            case 'i':
                opt.info_off = true;
                break;
            case 'w':
                opt.warnings_off = true;
                opt.info_off = true;
                break;
            case 'd': case 'D': opt.debug = true; break;
            case 's': case 'S': opt.statistics = true; break;
            case 'n': case 'N': opt.use_dictionary = false; break;
            case 'c': case 'C': opt.layout_check = false; break;
            case 'l': case 'L': opt.window_mode = false; break;
            case 't': case 'T': opt.test_compile = true; break;
            case 'p': case 'P': want_p = true; break;
            case 'g': case 'G': want_g = true; break;
            case 'u': case 'U': want_u = true; break;
            case 'x': case 'X': want_x = true; break;
            case 'o': case 'O': want_o = true; break;
            default:
                return -1;
            }
        }
    }
    // Added after the command line's directories, so it is the first to be dropped when the limit
    // is reached.
    if (const char* inc = platform::get_env("QUOCMPINC"); inc && *inc)
        add_include_dir(opt, inc);
    // The first argument that is neither an option nor a value ends the options; everything from
    // there on is a source, even with a leading dash.
    for (; i < argc; ++i)
        opt.sources.emplace_back(argv[i]);
    if (want_p || want_g || want_u)
        return -1;
    // Doing without dictionaries contradicts naming one, so the combination is a usage error.
    if (!opt.use_dictionary && (!opt.global_dict.empty() || !opt.user_dict.empty()))
        return -1;
    return opt.sources.empty() ? -1 : 0;
}

void compiler_exit(int status)
{
    compiler_state& cs = compiler();
    diag_state& dg = diag();
    // The restart skips the clean-up below, because the next source still needs the temporary
    // file, the dictionaries and the language files.
    if (status == -1 && cs.stage != 0) {
        if (dg.first_error_line == 0)
            dg.first_error_line = -1;
        // exit_counted says that the error behind this exit is already in the count; it is used
        // once and cleared, so the next exit counts normally.
        if (!dg.exit_counted)
            ++dg.error_count;
        dg.exit_counted = false;
        throw compile_restart{cs.stage};
    }
    if (!cs.temp_name.empty())
        ::unlink(cs.temp_name.c_str());
    if (cs.opt.use_dictionary && dictionaries().count)
        close_dictionaries();
    close_lang_files();
    close_listing();
    if (in_window()) {
        wait_compiler_ok();
        close_compiler_window();
    } else {
        std::printf("\n");
        std::fflush(stdout);
    }
    // A line number as exit status would lose all but 8 bits and could read
    // as success: the status is 0, or 1 after errors or a fatal end; a
    // signal ends with its own number.
    int code = status == 0 ? 0 : (status == SIGINT || status == SIGTERM) ? status : 1;
    if (the_host.windows)
        throw compile_ended{code};
    std::exit(code);
}

compiler_host& compiler_hosting() { return the_host; }

void reset_compiler_run()
{
    reset_lexer_state();
    reset_diag_state();
    reset_expr_state();
    reset_area_state();
    reset_compiler_state();
}

namespace {

// Returns only for usage, permission or verb table failures, with 255; every other path leaves
// through compiler_exit.
int compile_files(int argc, char** argv)
{
    compiler_state& cs = compiler();
    cs.program_name = argc > 0 ? argv[0] : "quocmp";
    platform::catch_signal(SIGINT);
    platform::catch_signal(SIGTERM);
    diag_state& dg = diag();
    // Messages go to the listing printer until a window has really been opened; only then is the
    // output switched to window_print.
    dg.output = stdout_print;
    dg.exit_routine = driver_exit;
    if (parse_compiler_options(argc, argv, cs.opt) != 0) {
        std::fputs(compiler_usage, stdout);
        return 255;
    }
    // Window mode needs a front end with windows: without one the run
    // compiles in listing mode, and says so.
    if (cs.opt.window_mode && !the_host.windows) {
        cs.opt.window_mode = false;
        std::fprintf(stderr, "%s: %s; compiling in listing mode\n", "quocmp",
                     the_host.fallback_reason.empty() ? "no display" : the_host.fallback_reason.c_str());
    }
    if (cs.opt.window_mode) {
        messages_state().batch_mode = false;
        if (open_compiler_window())
            dg.output = window_print;
        else
            cs.opt.window_mode = false;
    } else {
        // Listing mode: the text windows run in batch mode.
        messages_state().batch_mode = true;
    }
    dg.warnings_off = cs.opt.warnings_off;
    dg.info_off = cs.opt.info_off;
    init_settings();
    if (!has_compile_right()) {
        std::printf("Sorry, you do not have permission to compile\n");
        return 255;
    }
    if (const char* word = check_verb_order()) {
        std::printf("VERB TABLE OUT OF ORDER AT '%s'\n", word);
        return 255;
    }
    // The base layers end a run through the compiler's exit routine.
    hooks().terminate = [](int status) { compiler_exit(status); };
    if (cs.opt.use_dictionary)
        open_compiler_dictionaries(cs.opt);
    open_lang_files();
    for (const std::string& name : cs.opt.sources) {
        check_compiler_signals();
        // A file with errors is read in the window before the next one
        // replaces it; leaving there ends the run.
        if (in_window() && diag().first_error_line != 0) {
            const int answer = wait_compiler_ok();
            if (answer < 0 || ack_message() < 0)
                compiler_exit(0);
        }
        compile_one_file(name);
    }
    // The stage is 0 here, so -1 takes the clean-up path and ends with status 1 instead of
    // restarting a file.
    compiler_exit(cs.any_file_failed ? -1 : 0);
}

}  // namespace

int compiler_main(int argc, char** argv)
{
    try {
        return compile_files(argc, argv);
    } catch (const compile_ended& e) {
        return e.status;
    }
}

}  // namespace quo

/*
 * Starts, runs and ends one painter session. report_painter_main resets the shared records, sets
 * the hooks and calls run, which checks the argument, the dictionaries and the file, parses the
 * source and then opens the one section or the section list. A session ends by an rpaint_end
 * exception carrying the status: rpaint_quit throws it after the clean-up and report_painter_main
 * catches it, so code in between must let it pass. The hooks have to be set before run, which can
 * already end through them.
 */
#include <cstdarg>
#include <csignal>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <unistd.h>

#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/paths_temp.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/hooks.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "data/access/db_handle.h"
#include "data/dictionary.h"
#include "platform/env.h"
#include "reportpaint/body.h"
#include "reportpaint/expr.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/painter.h"
#include "reportpaint/parser.h"
#include "reportpaint/lifetime/rpaint_exit.h"
#include "reportpaint/scanner.h"
#include "reportpaint/sections.h"
#include "reportpaint/ui.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/paintkit/interrupt.h"

namespace quo::report {

#include "reportpaint/message_tables.inc"

namespace {

// Unwinds to report_painter_main from however deep the quit was called, so that the destructors on
// the way run, which a plain exit would leave out.
struct rpaint_end {
    int status;
};
bool exiting = false;

bool ends_with(const std::string& s, const char* tail)
{
    // The size test comes first, because s.size() - n would wrap round for a name shorter than the
    // tail.
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The diagnostics of a parse go to the standard window.
void std_output(const char* format, ...)
{
    char buffer[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    print_std(0, buffer);
}

void out_of_memory()
{
    // The handler is taken off first, so that an allocation failing while the message is built
    // throws bad_alloc instead of entering here again. The routine must not return: operator new
    // would only try the same allocation once more.
    std::set_new_handler(nullptr);
    show_message_fmt("%s", message_text(RP_OUT_OF_MEMORY));
    rpaint_exit(-1);
}

void run(int argc, char** argv)
{
    rpaint_state& rp = rpaint();
    init_screen();
    // Set as soon as the screen stands, because rpaint_quit ends the screen only when this is
    // true, and the checks below may already quit.
    rp.screen_started = true;
    clear_std_window();
    rp.program_path = argc > 0 ? argv[0] : "quor_pnt";
    if (argc != 2) show_rpaint_usage();
    init_settings();
    register_login();
    set_base_dir(nullptr);
    rp.global_dict = platform::env_or_empty("QUODICT");
    rp.local_dict = platform::env_or_empty("QUOUSRDICT");
    if (rp.global_dict.empty() && rp.local_dict.empty()) {
        show_message_ack("%s", message_text(RP_NO_QUODICT));
        rpaint_quit(-1);
    }
    rp.install_root = roots().install_root;
    if (!rp.install_root.empty() && rp.install_root.back() != '/') rp.install_root += '/';
    rp.source_path = argv[1];
    if (::access(rp.source_path.c_str(), R_OK | W_OK) != 0) {
        show_message_ack("%s", message_text(RP_PERMISSION_DENIED));
        rpaint_quit(-1);
    }
    rp.enquiry_mode = ends_with(rp.source_path, ".enq");
    rp.gl_mode = ends_with(rp.source_path, ".spl");
    if (!rp.enquiry_mode && !rp.gl_mode) show_rpaint_usage();
    install_rpaint_scanner(rp.enquiry_mode);
    std::snprintf(lexer().source_name, sizeof lexer().source_name, "%s", rp.source_path.c_str());
    // Both accepted endings are four characters long, so orders.enq gives the stem orders.
    rp.source_stem = rp.source_path.substr(0, rp.source_path.size() - 4);
    catch_interrupt([](int status) { rpaint_quit(status); });
    open_dictionaries(nullptr, 1);
    reparse_source();
    rp.editor = editor_program();
    rp.editor_from_edit = !platform::env_or_empty("EDIT").empty();
    rp.whole_report = false;
    // A single section is painted at once; none or several go to the list. The parse left current
    // at -1, so the index is set here.
    if (rp.groups.size() == 1) {
        rp.current = 0;
        paint_section(3);
    } else {
        section_list();
    }
    rpaint_quit(0);
}

}  // namespace

void use_rpaint_messages() { use_program_messages(std::span<msg_entry>(rpaint_messages)); }

void reset_rpaint_run()
{
    exiting = false;
    reset_rpaint_state();
    reset_canvas_view();
    walk() = walk_state{};
    reset_scanner();
    reset_expr_analysis();
    reset_diag_state();
    // The installs and the diagnostic hooks follow the resets, so that no reset can undo them. run
    // installs the scanner again once the file's ending is known.
    install_rpaint_scanner(false);
    install_rpaint_expr();
    diag().output = std_output;
    diag().exit_routine = [](int status) { rpaint_quit(status); };
}

void show_rpaint_usage()
{
    set_message_fmt("%s %s %s", message_text(RP_USAGE), rpaint().program_path.c_str(), "file[.enq] [.spl]");
    rpaint_quit(-1);
}

int reparse_source()
{
    rpaint_state& rp = rpaint();
    // The parse appends to both lists, so they are emptied here. current was an index into the old
    // groups and goes with them; a caller must choose a section again.
    rp.groups.clear();
    rp.items.clear();
    rp.current = -1;
    rp.reporting = 1;
    const int result = parse_report();
    rp.reporting = 0;
    return result;
}

void rpaint_quit(int code)
{
    // A quit during the clean-up throws at once with its own code, so the steps below are not run
    // a second time.
    if (exiting) throw rpaint_end{code};
    exiting = true;
    exit_hook();
    close_dictionaries();
    ack_message();
    if (rpaint().screen_started) end_screen();
    remove_private_temp_dir();
    close_all_databases();
    throw rpaint_end{code};
}

int rpaint_shell(const char* command)
{
    (void)command;  // no caller passes a command: the shell runs interactive
    const std::string shell = command_interpreter();
    const char* argv[] = {shell.c_str(), nullptr};
    return run_screen_tty_argv(1, argv);
}

int report_painter_main(int argc, char** argv)
{
    reset_rpaint_run();
    use_rpaint_messages();
    register_text_windows();
    hooks().terminate = [](int status) { rpaint_quit(status); };
    textwin_hooks& th = textwin_hook_table();
    th.request_help = show_rpaint_help;
    th.request_help_f1 = show_rpaint_help;
    th.request_help_ctrl_f1 = show_rpaint_help;
    rpaint_exit_hooks().end_run = [](int status) { throw rpaint_end{status}; };
    // A write beyond the file-size limit fails with EFBIG instead of ending
    // the run, so that the source stays whole and the new file is named.
    std::signal(SIGXFSZ, SIG_IGN);
    std::set_new_handler(out_of_memory);
    int status = 0;
    try {
        run(argc, argv);
    } catch (const rpaint_end& end) {
        status = end.status;
    }
    std::set_new_handler(nullptr);
    // From here on nothing catches rpaint_end, so the hooks that throw it are taken down.
    hooks().terminate = nullptr;
    reset_textwin_hooks();
    rpaint_exit_hooks().end_run = nullptr;
    // Only the low byte is handed on, so -1 becomes 255.
    return status & 0xFF;
}

}  // namespace quo

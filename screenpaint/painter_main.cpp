// The painter's start-up, its closing question and its exit routine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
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
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "compiler/diagnostics.h"
#include "data/access/db_handle.h"
#include "data/dictionary.h"
#include "platform/env.h"
#include "platform/files.h"
#include "screenpaint/block_list.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/chooser.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/model.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/paintkit/dict_choice.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/paintkit/interrupt.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"
#include "screenpaint/status.h"
#include "screenpaint/work_files.h"

namespace quo {

namespace {

#include "screenpaint/message_tables.inc"

// The one record of the run; painter() hands it to the other modules by reference.
painter_state state;

// The one non-local return of the painter's end: painter_exit throws it and
// painter_main returns its status.
struct painter_end {
    // The type does not derive from std::exception, so the inner catch in painter_main lets it
    // through to the outer one.
    int status;
};

// Set by the first painter_exit, so that a second call during the clean-up does not start it
// again.
bool exiting = false;

// The part after the last slash or backslash, or the whole path when it has neither: "/src/menus"
// gives "menus".
std::string last_component(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void usage()
{
    const std::string name = last_component(state.program_name);
    show_message_fmt("%s: %s [-I] file.spl, %s", message_text(SP_USAGE), name.c_str(), message_text(SP_I_OPTION));
    show_message_fmt("%s: %s [-S] file.spl, %s", message_text(SP_USAGE), name.c_str(), message_text(SP_S_OPTION));
    painter_exit(-1);
}

// The names the run derives from the source's.
void derive_names()
{
    // Needs a source name that already ends in ".spl", as run makes sure. For "/src/app/order.spl"
    // the directory is "/src/app", base_name "order", dir_word "app", work_name
    // "/src/app/order.pnt" and stem "/src/app/order". A name without a separator leaves source_dir
    // and dir_word empty.
    painter_state& s = state;
    const size_t slash = s.source_name.find_last_of("/\\");
    s.source_dir = slash == std::string::npos ? std::string() : s.source_name.substr(0, slash);
    std::string file = slash == std::string::npos ? s.source_name : s.source_name.substr(slash + 1);
    s.base_name = file.size() >= 4 ? file.substr(0, file.size() - 4) : file;
    s.dir_word = last_component(s.source_dir);
    s.work_name = s.source_name.substr(0, s.source_name.size() - 4) + ".pnt";
    s.stem = s.work_name.substr(0, s.work_name.size() - 4);
}

}  // namespace

// The three installs come last because they hook into state that the resets before them clear.
void reset_painter_run()
{
    state = painter_state{};
    exiting = false;
    reset_paint_model();
    reset_parse_state();
    reset_canvas_state();
    reset_scanner();
    reset_paint_scan_state();
    reset_expr_analysis();
    reset_clause_state();
    reset_chooser_state();
    reset_work_state();
    reset_diag_state();
    reset_dict_choice();
    clear_paint_map();
    clear_preview_map();
    install_paint_scanner();
    install_paint_expressions();
    install_paint_diagnostics();
}

int painter_yes_no(int default_button, int question)
{
    return ask_yes_no(message_text(SP_PAINTER_TITLE), default_button, message_text(question));
}

namespace {

// The closing question after the block list: 1 when the run is to end.
bool closing_question()
{
    // With nothing changed there is nothing to ask, and the working copy just goes.
    if (!work_copy_changed()) {
        delete_work_copy();
        return true;
    }
    // A cancelled question returns false, which brings the block list back; No drops the working
    // copy and Yes saves it.
    const int answer = painter_yes_no(0, SP_SAVE_CHANGES);
    if (answer < 0) return false;
    if (answer == 1)
        delete_work_copy();
    else
        save_work_copy();
    return true;
}

// Opens the screen before looking at the arguments, so that questions and refusals have a window.
// The checks on dictionaries and source come before the working copy is made. It ends through
// painter_exit and not by returning a value.
int run(int argc, char** argv)
{
    painter_state& s = state;
    init_screen();
    screen_state& sc = screen();
    s.canvas = new_window(sc.root, 0, sc.screen_lines, sc.screen_columns, 0, 0);
    if (s.canvas) {
        open_window(s.canvas, message_text(SP_PAINTER_TITLE));
        clear_window(s.canvas);
    }
    s.program_name = argc > 0 ? argv[0] : "quopaint";
    std::string file;
    if (argc == 2) {
        file = argv[1];
        // Anything but No skips the includes, a cancelled question too.
        s.skip_includes = painter_yes_no(0, SP_SKIP_INCLUDES) != 1;
    } else if (argc == 3 && std::strlen(argv[1]) >= 2 && (argv[1][1] == 'S' || argv[1][1] == 'I')) {
        s.skip_includes = argv[1][1] == 'S';
        file = argv[2];
    } else {
        usage();
    }
    init_settings();
    register_login();
    set_base_dir(nullptr);
    s.global_dict = platform::env_or_empty("QUODICT");
    s.local_dict = platform::env_or_empty("QUOUSRDICT");
    // One of the two dictionaries is enough.
    if (s.global_dict.empty() && s.local_dict.empty()) {
        show_message_ack("%s", message_text(SP_QUODICT_NOT_SET));
        painter_exit(-1);
    }
    s.editor = editor_program();
    init_canvas_defaults(login().entry_mode);
    s.source_name = file;
    // "order" becomes "order.spl", while "order.spl" stays. The length test comes first because
    // size() - 4 would wrap round on a shorter name.
    if (s.source_name.size() < 4 || s.source_name.compare(s.source_name.size() - 4, 4, ".spl") != 0)
        s.source_name += ".spl";
    if (!platform::path_exists(s.source_name)) {
        show_message_ack("%s", message_text(SP_NO_FILE));
        painter_exit(-1);
    }
    // Write access is tested now, before any editing, because the source may be replaced at the
    // end.
    if (::access(s.source_name.c_str(), R_OK | W_OK) != 0) {
        show_message_ack("%s", message_text(SP_PERMISSION_DENIED));
        painter_exit(-1);
    }
    derive_names();
    make_work_copy();
    catch_interrupt([](int status) { painter_exit(status); });
    open_dictionaries(nullptr, 1);
    win_rec* pop = new_window(nullptr, 0, 4, 30, -1, -1);
    if (pop) {
        open_window(pop, nullptr);
        print_at(pop, 0, 1, 1, message_text(SP_PARSING));
    }
    parse_program();
    if (pop) free_window(pop);
    // A source with a single block goes straight to the canvas, without the block list.
    if (model().blocks.size() == 1) {
        model().current = 0;
        paint_block(false);
        save_work_copy();
        painter_exit(0);
    }
    for (;;) {
        block_list();
        if (closing_question()) break;
    }
    painter_exit(0);
}

}  // namespace

painter_state& painter() { return state; }
void reset_painter_state() { state = painter_state{}; }

// Creates the file with the prefix P and the digit: '3' gives "P3". Returns an empty string when
// there is no private directory or the file cannot be created, so callers must test for that.
std::string statement_file(char digit)
{
    const std::string& dir = private_temp_dir();
    if (dir.empty()) return std::string();
    char name[4096];
    const char prefix[3] = {'P', digit, 0};
    if (create_temp_file(dir.c_str(), name, sizeof name, "", 0, prefix) != 0) return std::string();
    return name;
}

// Ends the run from any depth by throwing painter_end, after freeing what the run holds. Messages
// are acknowledged before the canvas and the screen are closed, and the files go after that.
void painter_exit(int status)
{
    if (exiting) throw painter_end{status};
    exiting = true;
    painter_state& s = state;
    reset_paint_model();
    close_dictionaries();
    ack_message();
    if (s.canvas) free_window(s.canvas);
    // Drawing code such as canvas_output tests this pointer, so null keeps it off the freed
    // window.
    s.canvas = nullptr;
    end_screen();
    if (!s.new_copy.empty() && !s.keep_new_copy) ::unlink(s.new_copy.c_str());
    if (!s.block_file.empty()) ::unlink(s.block_file.c_str());
    // A .pnt file that this run did not make is left alone.
    if (s.work_copy_made) ::unlink(s.work_name.c_str());
    remove_private_temp_dir();
    close_all_databases();
    throw painter_end{status};
}

void use_painter_messages() { use_program_messages(std::span<msg_entry>(painter_messages)); }

int painter_main(int argc, char** argv)
{
    reset_painter_run();
    use_painter_messages();
    messages_state().message_box_title = SP_MESSAGE_BOX;
    register_text_windows();
    hooks().terminate = [](int status) { painter_exit(status); };
    textwin_hooks& th = textwin_hook_table();
    th.request_help = show_paint_help;
    th.request_help_f1 = show_paint_help;
    th.request_help_ctrl_f1 = show_paint_help;
    int status = 0;
    // Two levels are needed: painter_exit in the inner handler throws again, and a handler of the
    // same try would not catch that.
    try {
        try {
            run(argc, argv);
        } catch (const std::exception&) {
            // A fault of the painter's own (a text it could not hold) ends
            // the run as every other end does: through the exit routine,
            // which removes the working copy and the work files.
            show_message_fmt("Internal error 1 in painter_main");
            painter_exit(-1);
        }
    } catch (const painter_end& end) {
        status = end.status;
    }
    // The hook must not outlive the try blocks, since a painter_end thrown later would find no
    // handler here.
    hooks().terminate = nullptr;
    reset_textwin_hooks();
    // Keeps the low eight bits, so a status of -1 becomes 255.
    return status & 0xFF;
}

}  // namespace quo

// The program generator's start, its options and their dispatch, the usage
// screen, the help viewer and the exit.
#include "devtools/gen_state.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/hooks.h"
#include "base/textwin/screen.h"
#include "data/access/db_handle.h"
#include "data/dictionary.h"
#include "data/objects.h"
#include "devtools/gen_message_numbers.h"
#include "devtools/tool_exit.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace quo {

namespace {

#include "devtools/gen_message_tables.inc"

// Starts the program generator, turns its command line into one action and ends the run. gen_main
// resets the shared state and calls run_gen, which installs the hooks, opens the screen, checks
// the dictionaries, reads the options into the state and picks a single branch. The other
// generator sources reach the same state through gen(). Endings go through gen_exit, which tidies
// up and throws tool_exit, so control does not come back to the caller.
gen_state g_gen;

// Both members are message numbers, looked up with message_text when the row is printed: the
// option goes in column 0 and its explanation in column 22.
struct usage_row {
    int option, text;
};
const usage_row usage_rows[] = {
    {GEN_USAGE_V, GEN_USAGE_V_TEXT},   {GEN_USAGE_S, GEN_USAGE_S_TEXT}, {GEN_USAGE_P, GEN_USAGE_P_TEXT},
    {GEN_USAGE_R, GEN_USAGE_R_TEXT},   {GEN_USAGE_SR, GEN_USAGE_SR_TEXT}, {GEN_USAGE_M, GEN_USAGE_M_TEXT},
    {GEN_USAGE_B, GEN_USAGE_B_TEXT},   {GEN_USAGE_BIG_B, GEN_USAGE_BIG_B_TEXT}, {GEN_USAGE_F, GEN_USAGE_F_TEXT},
    {GEN_USAGE_Q, GEN_USAGE_Q_TEXT},   {GEN_USAGE_I, GEN_USAGE_I_TEXT}, {GEN_USAGE_O, GEN_USAGE_O_TEXT},
    {GEN_USAGE_C, GEN_USAGE_C_TEXT},
};

[[noreturn]] void show_gen_usage()
{
    win_rec* w = get_std_window(nullptr);
    clear_std_window();
    print_at(w, 0x20, 0, 33, message_text(GEN_USAGE_TITLE));
    int row = 2;
    for (const usage_row& u : usage_rows) {
        print_at(w, 0x40000, row, 0, message_text(u.option));
        print_at(w, 0x40000, row, 22, message_text(u.text));
        ++row;
    }
    // The usage stays in the window until the user has read it.
    wait_ok_button(w);
    messages_state().msg_state = -1;
    ack_message();
    gen_exit(-1);
}

void check_dict_env()
{
    gen_state& g = g_gen;
    g.global_dictionary = platform::env_or_empty("QUODICT");
    g.local_dictionary = platform::env_or_empty("QUOUSRDICT");
    g.install_root = found_roots().install_root;
    // The root is made to end in a slash because show_gen_help appends "bin/quoman.hlp" directly.
    // A root of /opt/quo gives /opt/quo/bin/quoman.hlp.
    if (g.install_root.empty() || g.install_root.back() != '/')
        g.install_root += '/';
    // One of the two dictionaries is enough; the run stops only when both variables are unset or
    // empty.
    if (g.global_dictionary.empty() && g.local_dictionary.empty()) {
        show_message_ack("%s\n", message_text(GEN_NO_QUODICT));
        gen_exit(-1);
    }
}

// The options; the operands in order.
std::vector<std::string> read_gen_options(int argc, char** argv)
{
    gen_state& g = g_gen;
    std::vector<std::string> operands;
    int arg = 1;
    // Letters may be grouped, so -sr equals -s -r. The first argument without a leading dash ends
    // the options, and anything after it is an operand even if it starts with a dash.
    for (; arg < argc && argv[arg][0] == '-'; ++arg)
        for (const char* p = argv[arg] + 1; *p; ++p)
            switch (*p) {
            case 's': g.screen = true; break;
            case 'm': g.menu = true; break;
            case 'p': g.procedure = true; break;
            case 'r': g.review = true; break;
            case 'v': g.view = true; break;
            case 'i': g.integrity = true; break;
            // The browse letters share one field, so the last one given wins: -bq leaves mode 3.
            case 'b': g.browse_mode = 1; break;
            case 'B':
            case 'f': g.browse_mode = 2; break;
            case 'q': g.browse_mode = 3; break;
            case 'c': g.copy = true; break;
            case 'o': g.object_files = true; break;
            default: show_gen_usage();
            }
    for (; arg < argc; ++arg)
        operands.emplace_back(argv[arg]);
    return operands;
}

bool ends_with(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The source file of the generation options: opened for appending, or
// asked for.
void open_target_file(const std::vector<std::string>& operands)
{
    gen_state& g = g_gen;
    if (operands.size() == 1) {
        g.target_name = operands[0];
        if (ends_with(g.target_name, "/") || ends_with(g.target_name, "\\")) {
            // For a directory no file is opened here; the generator has to ask for a file name
            // before it can append.
            g.target_is_directory = true;
            return;
        }
        if (!ends_with(g.target_name, ".spl"))
            g.target_name += ".spl";
        // Without O_CREAT a missing file makes the open fail, and control falls through to the
        // question below. The same question is asked when there is no operand or more than one.
        g.target_handle = ::open(g.target_name.c_str(), O_RDWR | O_CLOEXEC);
        if (g.target_handle >= 0) {
            ::lseek(g.target_handle, 0, SEEK_END);
            return;
        }
    }
    if (ask_target_file() != 1)
        gen_exit(0);
}

// The stem of a selective browse's work files.
void selective_target(const std::vector<std::string>& operands)
{
    gen_state& g = g_gen;
    if (operands.size() != 1)
        return;
    std::string stem = operands[0];
    if (platform::is_directory(stem)) {
        show_message_ack("%s", message_text(GEN_DIRECTORY_NOT_FILE));
        gen_exit(-1);
    }
    const size_t slash = stem.find_last_of('/');
    const size_t dot = stem.rfind('.');
    // A dot counts as the start of an extension only after the last slash: work/list.spl becomes
    // work/list, while work.d/list stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem.erase(dot);
    g.target_name = stem;
    g.work_spl = stem + ".spl";
    g.work_op6 = stem + ".op6";
    g.work_enq = stem + ".enq";
}

int help_hook() { return show_gen_help(); }

[[noreturn]] void run_gen(int argc, char** argv)
{
    gen_state& g = g_gen;
    register_text_windows();
    init_settings();
    use_program_messages(gen_messages);
    register_login();
    register_data_hooks();
    set_base_dir(nullptr);
    init_screen();
    textwin_hooks& h = textwin_hook_table();
    h.request_help = h.request_help_f1 = h.request_help_ctrl_f1 = help_hook;
    // This needs the screen and the messages set up above, since it reports missing dictionaries
    // in a window before leaving.
    check_dict_env();
    const std::vector<std::string> operands = read_gen_options(argc, argv);
    get_std_window("quogen");
    clear_std_window();
    platform::default_signal(SIGINT);
    // Any browse mode, whether from b, B, f or q, needs security level 8 or higher, and this is
    // tested before any of them is dispatched.
    if (g.browse_mode && login().security_level < 8) {
        show_message_ack("%s", message_text(GEN_NEED_LEVEL_8));
        gen_exit(-1);
    }
    g.target_name.clear();
    g.drill_program.clear();
    // Given together, -s and -r become one combined mode, and review alone is switched off so that
    // the generator does not see both flags.
    if (g.screen && g.review) {
        g.review = false;
        g.review_and_normal = true;
    }
    // The order of the branches settles mixed options: generation comes before copying, and
    // copying before browsing, so -mc builds a menu and copies nothing. A menu is built only if no
    // screen, procedure or review was asked for.
    if (g.procedure || g.screen || g.menu || g.review || g.review_and_normal) {
        open_target_file(operands);
        if (g.procedure || g.screen || g.review || g.review_and_normal)
            generate_screen(g.view);
        else
            generate_menu();
    } else if (g.copy) {
        if (operands.size() == 1) {
            g.target_name = operands[0];
            g.target_is_directory = ends_with(g.target_name, "/") || ends_with(g.target_name, "\\");
        }
        copy_and_convert();
    } else if (g.browse_mode == 3) {
        if (operands.size() == 1)
            g.object_argument = operands[0];
        query_by_form();
    } else if (g.browse_mode == 1) {
        browse_file();
    } else if (g.browse_mode == 2) {
        selective_target(operands);
        query_by_form();
    } else if (!operands.empty()) {
        show_gen_usage();
    } else if (g.integrity) {
        check_integrity();
    } else if (g.object_files) {
        maintain_object_files();
    } else if (g.view) {
        g.view_only = true;
        choose_object_and_fields(0, 0, 0);
    } else {
        show_gen_usage();
    }
    gen_exit(0);
}

}  // namespace

gen_state& gen() { return g_gen; }
// Assigning a fresh value keeps the object in place, so references obtained from gen() stay valid
// and see the cleared state.
void reset_gen_state() { g_gen = gen_state{}; }

// Returns an open, cleared window that the caller must release with free_window, or null with a
// message set. The half-made window is released here when opening fails.
win_rec* gen_popup(int lines, int row, bool boxed)
{
    win_rec* w = new_window(nullptr, 0, lines, screen().screen_columns, row, 0);
    if (!w || open_window(w, nullptr) < 0) {
        if (w)
            free_window(w);
        set_message_fmt("%s", message_text(GEN_NO_WINDOW));
        return nullptr;
    }
    clear_window(w);
    if (boxed)
        draw_box(w, 0, 0, 0, lines, 80);
    return w;
}

int show_gen_help()
{
    gen_state& g = g_gen;
    // The -1 tells the caller that no help was shown. The other paths return 0, including a
    // missing help file, which has been reported by then.
    if (g.help_passes)
        return -1;
    const std::string path = g.install_root + "bin/quoman.hlp";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        show_message_fmt("%s '%s' %s", message_text(GEN_HELP_FILE), path.c_str(), message_text(GEN_NOT_FOUND));
        return 0;
    }
    win_rec* w = new_window(nullptr, 0, screen().screen_lines, screen().screen_columns, 0, 0);
    if (!w || open_window(w, nullptr) < 0) {
        if (w)
            free_window(w);
        set_message_fmt("%s", message_text(GEN_NO_WINDOW));
        std::fclose(file);
        return 0;
    }
    clear_window(w);
    char line[81];
    int row = 1;
    bool ended = false;
    // At most 79 characters are read at a time, so a longer line continues on the next row. Rows 1
    // to 22 make a page.
    while (std::fgets(line, sizeof line - 1, file)) {
        if (row > 22) {
            refresh_window(w);
            // A negative answer ends the viewer at once; ended then skips the final wait after the
            // loop.
            if (wait_ok_button(w) < 0) {
                ended = true;
                break;
            }
            clear_window(w);
            row = 1;
        }
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            --n;
        put_padded_line(w, obj_flag::fixed_pitch, row++, 0, line, int(n));
    }
    if (!ended) {
        refresh_window(w);
        wait_ok_button(w);
    }
    free_window(w);
    std::fclose(file);
    return 0;
}

// A pending message is acknowledged before end_screen, while there is still a window to show it
// in. Leaving by exception runs the destructors of the callers, so this must not be called from a
// destructor or a noexcept function.
void gen_exit(int status)
{
    exit_hook();
    ack_message();
    end_screen();
    close_all_databases();
    throw tool_exit{status};
}

int gen_main(int argc, char** argv)
{
    reset_gen_state();
    // Terminations requested elsewhere through this hook take the same way out as the generator's
    // own.
    hooks().terminate = [](int status) { gen_exit(status); };
    return run_tool([&] { run_gen(argc, argv); });
}

}  // namespace quo

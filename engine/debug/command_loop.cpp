// The debugger's command loop: when it takes control, its window, its
// command line and the commands that are not lists, breakpoints, watches or
// browsing.
#include "engine/debug/debugger.h"

#include "base/fatal.h"
#include "base/login.h"
#include "base/optable/optable.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/values/stack.h"
#include "data/objects.h"
#include "data/select_info.h"
#include "engine/code.h"
#include "engine/help.h"
#include "engine/hooks.h"
#include "engine/run_state.h"
#include "engine/terminate.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace quo {

namespace {

// One set of registers serves every program of the run. save_debug_state and restore_debug_state
// carry the mode, current statement, browsed unit and number through each program's debug_env
// around a child; the window, the step count and the last command are simply shared with the
// child.
debug_registers regs;

constexpr uint32_t debug_window_flags = 0x18;
// On a 24-line screen the window starts at row 19 and fills the last five rows, from column 10.
constexpr int debug_lines = 5, debug_columns = 60, debug_column = 10;
constexpr int message_rows = 4;     // rows 0 to 3 scroll; row 4 is the command line
constexpr int message_width = 59;
constexpr int command_width = 50;
// Applies both to the command remembered for a lone ";" and to a first command handed to
// debug_command_loop.
constexpr size_t last_command_max = 79;
constexpr const char* debug_title = "QUOLAN-4GL Interactive Debugging Facility";
constexpr const char* help_title = "QUOLAN-4GL Interactive Debugger Help";
constexpr const char* question_title = "QUOLAN-4GL Debugger";

struct help_row {
    const char* command;
    const char* text;
};

constexpr help_row help_page_1[] = {
    {";g", "Go - start/continue execution"},
    {";q", "Quit the debugger (and terminate program)"},
    {";b", "Set a breakpoint at statement"},
    {";bt", "Set temporary breakpoint"},
    {";c", "Clear breakpoint at statement"},
    {";ca", "Clear all breakpoints set"},
    {";cs", "Clear all object/screen counts"},
    {";w field <op> <var>", "Set a watch on a field"},
    {";wt field <op> <var>", "Set temporary watch on a field"},
    {";z field", "Clear watch on a field"},
    {";za", "Clear all watches set"},
    {"<n>;s", "Step/execute <n> statements"},
    {"<n>;sp", "Step over procedure/statement"},
    {";t", "Give a procedure trace back"},
    {";tf", "Turn on/off the program trace file (create/truncate)"},
    {";tfa", "Turn on/off the program trace file (create/append)"},
    {";la <prefix>", "List object access statistics"},
    {";lo <prefix>", "List objects defined & status"},
    {";lf <prefix>", "List fields defined"},
    {";ls <prefix>", "List screens/menus/procedures defined"},
    {";ll", "List all loaded component libraries"},
};

constexpr help_row help_page_2[] = {
    {";lb", "List all breakpoints set"},
    {";lw", "List all watches set"},
    {";lq", "List the last SQL command/query generated"},
    {";is", "Toggle SELECT information window"},
    {";m", "Show the current screen mode"},
    {";e", "Show the escape flag value"},
    {";", "Perform last command again"},
    {"<screen-name>", "Display first statement for screen"},
    {"<screen-name>+<n>", "Display statement <n> for screen"},
    {"<down-arrow>", "Display next statement"},
    {"<up-arrow>", "Display previous statement"},
    {"+<n>", "Move forward <n> statements"},
    {"-<n>", "Move backwards <n> statements"},
    {"<n>", "Go to statement <n>"},
    {".", "Redisplay current statement"},
    {"<field-name>", "Display current value of field"},
    {"<field-name>=<value>", "Set field to value given"},
};

// Table row i goes to window row i, so a page can have no more rows than the window. The text
// begins at column 25, which leaves 23 columns for a command that starts at column 2.
template <size_t N>
void put_help_page(win_rec* w, const help_row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        print_at(w, 0, int(i), 2, rows[i].command);
        print_at(w, 0, int(i), 25, rows[i].text);
    }
}

// Only blanks are stripped, not tabs. The early return for an all-blank string keeps the
// subtraction below from working on npos; "  ab " gives b = 2, last = 3 and a length of 2.
std::string trimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The text after a command word, with the blanks before it kept: the
// commands that must be followed by a blank test its first character.
std::string after_word(const std::string& cmd, size_t length) { return cmd.size() > length ? cmd.substr(length) : ""; }

// The size test comes first, so a command that is too short simply does not match. The letter
// passed in must be lower case, since only the character of the command is folded.
bool starts_with_letter(const std::string& s, size_t at, char letter)
{
    return s.size() > at && std::tolower(static_cast<unsigned char>(s[at])) == letter;
}

// Reads one command from the window's last line; a key instead of a line
// becomes the command it stands for.
std::string read_command()
{
    open_debug_window();
    char buffer[command_width + 1] = "";
    const int r = accept_text_ext(regs.window, 0, debug_lines - 1, 0, buffer, command_width, 0, 1, command_width);
    if (r > 0) return std::string(buffer, size_t(r));
    if (r == 0) return std::string();
    // Below zero the result is a key. "^" and the empty string do not start with ";", so
    // run_command_line hands them to debug_browse. The default ";p" resumes execution, and it is
    // also remembered as the last command.
    switch (r) {
    case key::up:
    case key::left:
    case key::backtab: return "^";
    case key::down:
    case key::right: return std::string();
    case key::help:
        debug_help();
        return ".";
    default: return ";p";
    }
}

// The counters of every unit and of every data object of the current program.
void clear_counts()
{
    program_ctx* p = rs().current;
    if (!p) return;
    std::fill(p->screen_info.begin(), p->screen_info.end(), uint8_t(0));
    if (p->object_info)
        for (obj_info& oi : p->object_info->objects) std::fill(std::begin(oi.counters), std::end(oi.counters), 0);
}

[[noreturn]] void quit_run()
{
    // The window is freed and its pointer cleared before termination starts, so a debug_message
    // issued on the way out would open a new window and not draw in a freed one.
    if (regs.window) free_window(regs.window);
    regs.window = nullptr;
    help().refusing = false;
    terminate_program(-1);
}

// Carries out a command word (the text after ";"). True when execution
// is to go on.
bool run_command_word(const std::string& cmd)
{
    activation* a = rs().current_activation;
    const char letter = cmd.empty() ? '\0' : char(std::tolower(static_cast<unsigned char>(cmd[0])));
    switch (letter) {
    case 'g':
    // Nothing is set for free running: debug_command_loop has already cleared the mode and the
    // activation's trace flag before the prompt, and resume adds back the visit bit if watches or
    // a trace file need it.
    case 'p': help().refusing = false; return true;
    case 's':
        help().refusing = false;
        // Stepping over marks the activation and leaves the mode alone. debug_statement_mark looks
        // at the flag of whichever activation is running, so statements of a called unit whose own
        // flag is off do not prompt, and the prompt comes back with this activation.
        if (starts_with_letter(cmd, 1, 'p')) {
            if (a) a->trace = 1;
        } else {
            regs.mode = debug_mode::step;
            // With no number typed the count is 0 and becomes 1, which stops at the next
            // statement. "3;s" passes two statements and prompts at the third, because
            // debug_command_loop subtracts one before it compares.
            if (regs.step_count <= 0) regs.step_count = 1;
        }
        return true;
    // Before the first statement entered_at is 0 and the run ends without a question. Otherwise an
    // answer of 0 means yes; any other answer returns to the prompt.
    case 'q':
    case 'f':
        // A run that is under way is ended only when the developer says so.
        if (!regs.entered_at ||
            ask_yes_no(question_title, 1, "This will terminate the application. Continue?") == 0)
            quit_run();
        return false;
    case 'b':
        if (!regs.current || !regs.browsed_unit)
            debug_message("No current statement");
        else if (is_breakpoint(regs.browsed_unit, regs.current, false))
            debug_message("Already a breakpoint");
        else if (set_breakpoint(starts_with_letter(cmd, 1, 't')))
            debug_message("Breakpoint set");
        return false;
    case 'c':
        if (starts_with_letter(cmd, 1, 'a')) {
            clear_all_breakpoints();
            debug_message("All breakpoints cleared");
        } else if (starts_with_letter(cmd, 1, 's')) {
            clear_counts();
        } else if (!regs.current || !regs.browsed_unit) {
            debug_message("No current statement");
        } else {
            debug_message(clear_breakpoint() ? "Breakpoint cleared" : "?? Not a breakpoint");
        }
        return false;
    case 'w': {
        // The second letter decides first: ";wt total" leaves " total" and sets a temporary watch,
        // while ";wtotal" is also taken as temporary, leaves "otal" and is refused for want of a
        // blank.
        const bool temporary = starts_with_letter(cmd, 1, 't');
        const std::string rest = after_word(cmd, temporary ? 2 : 1);
        if (rest.empty() || rest[0] != ' ')
            debug_message("No watch field specified");
        else if (trimmed(rest).empty())
            debug_message("No watch field supplied");
        else if (set_watch(trimmed(rest), temporary))
            debug_message("Watch set");
        return false;
    }
    case 'z': {
        if (starts_with_letter(cmd, 1, 'a')) {
            clear_all_watches();
            debug_message("All watches cleared");
            return false;
        }
        const std::string rest = after_word(cmd, 1);
        if (rest.empty() || rest[0] != ' ' || trimmed(rest).empty())
            debug_message("No watch field supplied");
        else if (clear_watch(trimmed(rest)))
            debug_message("Watch cleared");
        return false;
    }
    case 't': {
        // ";t" alone has nothing left and asks for the trace back; ";tfa" leaves "fa", which goes
        // whole to debug_trace_cmd so that it can tell the variants apart. Other letters do
        // nothing.
        const std::string rest = after_word(cmd, 1);
        if (rest.empty())
            debug_info_window("t");
        else if (starts_with_letter(rest, 0, 'f'))
            debug_trace_cmd(rest);
        return false;
    }
    case 'l': debug_info_window(after_word(cmd, 1)); return false;
    case 'e': debug_message(rs().escape_flag ? "escape = true" : "escape = false"); return false;
    case 'm':
        // The activation's screen mode is the screens' to name; a unit
        // without one is in the show mode.
        debug_message(a ? "show" : "No active screen");
        return false;
    default: break;
    }
    // ";is" toggles the SELECT engine's information window, ";iso" turns
    // it on with every combination tried.
    if (!cmd.empty() && cmd[0] == 'i') {
        if (starts_with_letter(cmd, 1, 's')) {
            // A reference to the SELECT engine's own flag, so the assignment takes effect at once.
            // ";is" turns any nonzero value, the -1 of ";iso" included, to 0, and 0 to 1; ";iso"
            // sets -1 whatever the flag was.
            int16_t& flag = select_info();
            flag = starts_with_letter(cmd, 2, 'o') ? int16_t(-1) : int16_t(flag ? 0 : 1);
            debug_message(flag ? "SELECT information turned on" : "SELECT information turned off");
        } else {
            debug_message("Unknown Information option");
        }
        return false;
    }
    debug_message("Unknown command");
    return false;
}

// One command line. True when execution is to go on.
bool run_command_line(const std::string& typed)
{
    // A line is an optional count followed by either a ";" command or text for browsing. "12" goes
    // to statement 12, "12;s" steps 12 times, and blanks between the count and the ";" are
    // accepted.
    const std::string line = trimmed(typed);
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    if (digits > 0 && digits == line.size()) {
        // A number alone goes to that statement of the browsed unit.
        regs.step_count = 0;
        // Browsing forgets the last command, so a lone ";" after it answers "Unknown command" and
        // does not repeat an older one.
        regs.last_command.clear();
        debug_browse(line);
        return false;
    }
    regs.step_count = digits ? int16_t(std::atoi(line.substr(0, digits).c_str())) : int16_t(0);
    const std::string rest = trimmed(line.substr(digits));
    if (rest.empty() || rest[0] != ';') {
        regs.last_command.clear();
        debug_browse(rest);
        return false;
    }
    // The count is not part of what is remembered: after "3;s" a lone ";" steps once, while "3;"
    // steps three times again.
    std::string cmd = rest.substr(1);
    if (cmd.empty()) {
        cmd = regs.last_command;
        if (cmd.empty()) {
            debug_message("Unknown command");
            return false;
        }
    } else {
        regs.last_command = cmd.substr(0, last_command_max);
    }
    return run_command_word(cmd);
}

// Execution goes on: watch fields and the trace file keep the debugger
// looking at every statement; the window stays only while stepping.
void resume()
{
    empty_stack();
    // The prompt has set the mode to 0, so the visit bit must be added again on every resume.
    // Without it debug_statement_mark would pass the statements by, and no watch would be compared
    // and no trace line written.
    if (debug_env* env = current_debug_env()) {
        if (env->trace_fd >= 0) regs.mode |= debug_mode::visit;
        if (!env->watches.empty()) {
            regs.mode |= debug_mode::visit;
            refresh_watches();
            env->last_listed = regs.listing;
        }
    }
    // Only the step bit keeps the window. After ";sp" it is closed too, and open_debug_window
    // makes it again when something is to be shown.
    if (regs.window && !(regs.mode & debug_mode::step)) {
        free_window(regs.window);
        regs.window = nullptr;
    }
}

// The fatal report's way in: after the trace back of a program compiled
// for debugging, the prompt at the statement that failed.
bool enter_after_report()
{
    // False tells the caller that no prompt was given. The termination test keeps a report raised
    // while the run is ending from prompting again, and the pointer tests must precede the read of
    // the table header below.
    if (termination().terminating || !rs().code || !rs().current) return false;
    if (!(u16_at(rs().code, op_table_header::flags) & op_table_header::flag_debug)) return false;
    if (!debugging_allowed()) return false;
    debug_command_loop(rs().last_statement, nullptr);
    return true;
}

}  // namespace

debug_registers& debugger() { return regs; }
void reset_debugger() { regs = debug_registers{}; }

bool debugging_allowed()
{
    return login().security_level >= 9 && !options().batch_mode && !messages_state().batch_mode &&
           !input_not_interactive();
}

debug_env* current_debug_env()
{
    // Null until debug_command_loop has been entered once for this program; callers take null as a
    // program that is not being debugged.
    program_ctx* p = rs().current;
    return p ? static_cast<debug_env*>(p->debug_state) : nullptr;
}

void open_debug_window()
{
    if (regs.window) return;
    if (!screen().root) init_screen();
    win_rec* w = new_window(screen().root, debug_window_flags, debug_lines, debug_columns,
                            screen().screen_lines - debug_lines, debug_column);
    if (!w) {
        show_message_fmt("Can't create debug window");
        terminate_program(-1);
    }
    // The register is set only after the window is open, so on failure the window has to be freed
    // here: nothing else knows of it.
    if (open_window(w, debug_title) < 0) {
        free_window(w);
        show_message_fmt("Can't activate debug window");
        terminate_program(-1);
    }
    regs.window = w;
}

void debug_message(const std::string& text)
{
    open_debug_window();
    // Rows 0 to 3 move up and the new text takes row 3; row 4, where read_command takes its input,
    // is left alone.
    scroll_window_lines(regs.window, 0, message_rows - 1, 1);
    print_at(regs.window, 0, message_rows - 1, 0, text.substr(0, message_width).c_str());
}

void debug_show_text(const std::string& text)
{
    if (!text.empty()) debug_message(text);
}

void debug_help()
{
    if (!debugging_allowed()) return;
    end_exit_all();
    if (!screen().root) init_screen();
    win_rec* w = new_window(screen().root, debug_window_flags, 23, 80, 0, 0);
    if (!w) {
        show_message_fmt("Can't create debug help window");
        return;
    }
    if (open_window(w, help_title) < 0) {
        free_window(w);
        show_message_fmt("Can't activate debug help window");
        return;
    }
    put_help_page(w, help_page_1);
    // A negative answer to the first page skips the second; the window is freed either way.
    if (wait_ok_button(w) >= 0) {
        clear_window(w);
        put_help_page(w, help_page_2);
        wait_ok_button(w);
    }
    free_window(w);
}

// Prompts at a statement, or passes it by when the executor calls and nothing asks for a stop. A
// command, if given, runs as the first line before the keyboard is read. Statement 0 stands for an
// entry that has no statement.
void debug_command_loop(uint32_t statement, const char* command, bool from_executor, bool at_breakpoint)
{
    if (!debugging_allowed() || !rs().current) return;
    activation* a = rs().current_activation;
    regs.current = statement;
    regs.entered_at = statement;
    if (!statement) regs.step_count = 0;
    regs.browsed_unit = a ? a->unit : 0;
    if (!a) regs.step_count = 0;
    regs.listing.clear();

    debug_env* env = current_debug_env();
    // The executor's entries never come here, since debug_statement_mark returns without an
    // environment. It lives until reset_debug_env.
    if (!env) {
        env = new debug_env;
        rs().current->debug_state = env;
        regs.mode = debug_mode::step;
    }

    // Only the executor's entries may pass a statement by: the start and
    // the end of a run, a fatal report and the status window always prompt.
    bool stop = !from_executor;
    if (from_executor && (regs.mode & debug_mode::visit)) {
        if (statement) {
            list_statement(statement, 0);
            trace_line(regs.listing);
        }
        if (!env->watches.empty()) {
            // A fired watch sets stop, which skips the step count below: in the middle of "10;s"
            // the prompt appears at once.
            if (const int fired = count_fired_watches()) {
                char text[64];
                std::snprintf(text, sizeof text, "%d watch field(s) changed", fired);
                debug_message(text);
                stop = true;
            }
        }
        // Tracing alone passes the statement by; a breakpoint stops all the same.
        if (!stop && !at_breakpoint && !(a && a->trace) && !(regs.mode & debug_mode::step)) {
            resume();
            return;
        }
    }
    // With "3;s" the count goes 3 to 2 and 2 to 1, both passed by, then to 0 and prompts. A
    // breakpoint ends the count early. A breakpoint reached with only the visit bit set takes the
    // count from 0 to -1 and prompts as well.
    if (!stop && (regs.mode || (a && a->trace))) {
        --regs.step_count;
        if (regs.step_count > 0 && !is_breakpoint(regs.browsed_unit, statement, false)) {
            resume();
            return;
        }
    }

    open_debug_window();
    if (statement && list_statement(statement, 0)) debug_message(regs.listing);
    // Each prompt starts from no mode and no trace flag, so the command that ends it alone decides
    // how execution goes on.
    regs.mode = 0;
    help().refusing = true;
    if (a) a->trace = 0;

    bool have_first = command != nullptr;
    const std::string first = have_first ? std::string(command).substr(0, last_command_max) : std::string();
    for (;;) {
        const std::string line = have_first ? first : read_command();
        // The command handed in is used once; if it does not resume execution, the loop goes on
        // with the keyboard.
        have_first = false;
        if (run_command_line(line)) break;
    }
    help().refusing = false;
    resume();
}

void debug_statement_mark(uint32_t op)
{
    debug_env* env = current_debug_env();
    if (!env) return;
    activation* a = rs().current_activation;
    // The unit and statement are looked up only when the program has breakpoints, which keeps the
    // mark cheap. A program without a running activation is looked up as unit 0.
    const bool at_breakpoint = !env->breakpoints.empty() && is_breakpoint(a ? a->unit : 0, op, true);
    if (at_breakpoint || regs.mode || (a && a->trace)) debug_command_loop(op, nullptr, true, at_breakpoint);
    // Set after the loop, so that the register names the marked statement whatever was browsed at
    // the prompt.
    regs.current = op;
}

void save_debug_state()
{
    // The environment is that of rs().current, not of the program passed to the hook: the parent
    // must still be current when this runs, and current again when restore_debug_state does.
    debug_env* env = current_debug_env();
    if (!env) return;
    env->saved_mode = regs.mode;
    env->saved_current = regs.current;
    env->saved_unit = regs.browsed_unit;
    env->saved_number = regs.number;
}

void restore_debug_state()
{
    debug_env* env = current_debug_env();
    if (!env) return;
    regs.mode = env->saved_mode;
    regs.current = env->saved_current;
    regs.browsed_unit = env->saved_unit;
    regs.number = env->saved_number;
}

void reset_debug_env(program_ctx* program)
{
    if (!program || !program->debug_state) return;
    auto* env = static_cast<debug_env*>(program->debug_state);
    // The trace file belongs to the environment, so it is closed before the environment is
    // deleted. The cleared pointer makes a second call do nothing and lets debug_command_loop
    // build a new environment.
    close_trace_file(*env);
    delete env;
    program->debug_state = nullptr;
}

namespace {
// The routines other areas registered around a child program, called
// before the debugger's own.
void (*other_suspend)(program_ctx*) = nullptr;
void (*other_resume)(program_ctx*) = nullptr;

void suspend_for_child(program_ctx* p)
{
    if (other_suspend) other_suspend(p);
    save_debug_state();
}

void resume_after_child(program_ctx* p)
{
    if (other_resume) other_resume(p);
    restore_debug_state();
}
}  // namespace

void register_debugger()
{
    engine_hooks& e = engine();
    e.statement_mark = debug_statement_mark;
    // The wrapper leaves from_executor and at_breakpoint at their defaults, so an entry through
    // this hook always prompts; only debug_statement_mark can pass a statement by.
    e.debug_loop = [](uint32_t statement, const char* command) { debug_command_loop(statement, command); };
    e.debug_help = debug_help;
    chain_program_hook(e.suspend_for_child, suspend_for_child, other_suspend);
    chain_program_hook(e.resume_after_child, resume_after_child, other_resume);
    e.reset_debug_env = reset_debug_env;
    e.drop_local_watches = drop_local_watches;
    hooks().enter_debugger = enter_after_report;
}

}  // namespace quo

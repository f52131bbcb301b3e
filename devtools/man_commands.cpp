// The development menu's commands on the current file, per file-type mode,
// and the programs they start.
#include "devtools/man_state.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/login.h"
#include "base/messages.h"
#include "base/programs.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "devtools/man_message_numbers.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

namespace quo {

namespace {

const char* text(int number) { return message_text(number); }
std::string bin(const std::string& program) { return man().install_root + "bin/" + program; }

// The current file: the source directory, the name and the mode's first
// extension (the directory alone for a directory entry).
std::string file_argument()
{
    const man_state& m = man();
    if (is_directory_entry(m.current))
        return m.source_dir;
    return m.source_dir + m.current + m.extensions[0];
}

// True when the user holds none of the bits in right, with the message already set. Callers then
// answer 1: a 0 would read as an unknown number, and do_group_command() would put its own message
// in place of this one.
bool refused(int right)
{
    if (man().rights & right)
        return false;
    set_message_fmt("%s", text(MAN_NO_4GL_RIGHTS));
    return true;
}

// Whole seconds decide first and nanoseconds only on a tie: 100 s + 5 ns is later than 100 s + 2
// ns. Equal times give false, and so does a file that stat cannot read, which is why
// execute_program() tests for a missing .op6 separately.
bool modified_after(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec ||
           (sa.st_mtim.tv_sec == sb.st_mtim.tv_sec && sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec);
}

// Answers 1 only for status 0, stricter than run_tool(), which lets small exit codes pass.
// execute_program() relies on this to stop before it starts an .op6 whose compile reported an
// error.
int compile_source()
{
    man_state& m = man();
    m.redraw = 1;
    m.tool = {bin("quocmp"), "-s", m.source_dir + m.current};
    // The pointers lead into the strings of m.tool, so m.tool must stay unchanged until the
    // command has returned. The null at the end marks where the vector stops.
    std::vector<const char*> argv;
    for (const std::string& a : m.tool)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int status = run_screen_command(argv.data());
    return status == 0 ? 1 : 0;
}

// A .spl that is newer than its .op6, or has none, brings the offer to compile first. Yes goes on
// only if compile_source() answers 1, No goes on without compiling, and a negative answer gives
// up. Without a .spl nothing is asked and the .op6 is started directly.
int execute_program()
{
    man_state& m = man();
    const std::string stem = m.source_dir + m.current;
    const std::string spl = stem + ".spl", op6 = stem + ".op6";
    if (platform::path_exists(spl) && (!platform::path_exists(op6) || modified_after(spl, op6))) {
        win_rec* w = get_std_window(nullptr);
        clear_std_window();
        print_at(w, 0, 0, 0, text(MAN_OUT_OF_DATE));
        print_at(w, 0, 9, 9, text(MAN_COMPILE_PROGRAM));
        const int r = man_ask_yes_no(w, 9, 32, true);
        // The question was written over the standard window, so the menu needs drawing again even
        // when the answer ends the command here.
        m.redraw = 1;
        if (r < 0)
            return 1;
        if (r == 1 && !compile_source())
            return 1;
    }
    m.tool = {bin("quospl"), op6};
    std::vector<const char*> argv = {m.tool[0].c_str(), m.tool[1].c_str(), nullptr};
    start_command(argv.data());
    remember_work_file();
    return 1;
}

// A background job: quobatch started by its vector, its output thrown
// away, not waited for; its output comes by mail.
int batch_job(std::vector<std::string> args)
{
    man_state& m = man();
    // The program has to stand first, because argv[0] is also the path that is started.
    args.insert(args.begin(), bin("quobatch"));
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    platform::spawn_setup setup;
    setup.input_file = "/dev/null";
    setup.output_file = "/dev/null";
    const int pid = platform::spawn_process_with(argv[0], argv.data(), nullptr, setup);
    if (pid < 0) {
        show_message_ack("Can't execute '%s'", argv[0]);
        return 1;
    }
    platform::watch_process(pid, nullptr);
    set_message_fmt("%s", text(MAN_OUTPUT_IN_MAIL));
    // Stored only after a successful start, so a failed one leaves the previous m.tool in place.
    m.tool = args;
    remember_work_file();
    return 1;
}

// options is handed on as one argument, so several letters have to be joined behind a single dash,
// as in -lsd.
int batch_compile(const char* options)
{
    const man_state& m = man();
    return batch_job({"-q", "c", "-m", "-b", m.queue, "quocmp", options, m.source_dir + m.current});
}

int batch_run()
{
    const man_state& m = man();
    return batch_job({"-q", "s", "-b", m.queue, m.source_dir + m.current});
}

// The list is moved into m.tool, where run_tool() reads it. reload can only set the flag: with
// false, a request made earlier stays standing.
int tool_and_redraw(std::vector<std::string> tool, bool reload = false)
{
    man_state& m = man();
    m.tool = std::move(tool);
    const int r = run_tool();
    m.redraw = 1;
    if (reload)
        m.reload = true;
    remember_work_file();
    return r >= 0 ? 1 : 1;
}

// Runs the editor from the source directory and then goes back to data_dir. CWD is changed only
// after a chdir that worked, so a failed one does not make the variable name a directory the
// process is not in.
int edit_file(const std::string& path, bool redraw)
{
    man_state& m = man();
    std::string dir = m.source_dir;
    // source_dir ends in a slash, since names are joined straight to it: /src/ becomes /src here.
    // The size test spares a lone /, which would otherwise become empty.
    if (dir.size() > 1)
        dir.pop_back();
    if (::chdir(dir.c_str()) == 0)
        platform::set_env("CWD", dir.c_str());
    const std::string saved_shell = platform::env_or_empty("SHELL");
    // SHELL is replaced only while the editor runs. The saved value has to come back afterwards,
    // or this process would keep the replacement for everything it does later.
    const bool no_shell = !(m.rights & man_right::full) && !saved_shell.empty();
    if (no_shell)
        platform::set_env("SHELL", "notallowed");
    run_editor(path.c_str());
    if (no_shell)
        platform::set_env("SHELL", saved_shell.c_str());
    if (::chdir(m.data_dir.c_str()) == 0)
        platform::set_env("CWD", m.data_dir.c_str());
    if (redraw)
        m.redraw = 1;
    remember_work_file();
    return 1;
}

// option stays empty when the dialog is ended, and that is how the code after the loop tells a
// cancel from a choice. Small and capital letters count alike, an emptied field counts as S, and R
// and D both give -r.
int add_screen_dialog()
{
    win_rec* w = man_dialog(4, 18, MAN_ADD_SCREEN, 33);
    if (!w)
        return 0;
    print_at(w, 0, 2, 2, text(MAN_ADD_SCREEN_PROMPT));
    std::string option;
    while (true) {
        char answer[2] = "S";
        const int r = accept_text(w, 0, 2, 69, answer, 1);
        if (r < 0)
            break;
        switch (std::toupper(static_cast<unsigned char>(answer[0] ? answer[0] : 'S'))) {
        case 'S': option = "-s"; break;
        case 'M': option = "-m"; break;
        case 'P': option = "-p"; break;
        case 'R':
        case 'D': option = "-r"; break;
        case 'B': option = "-sr"; break;
        // The continue belongs to the while loop and jumps over the break below the switch, so a
        // wrong letter asks again with S put back as the default.
        default: show_message_fmt("%s", text(MAN_ADD_SCREEN_LETTERS)); continue;
        }
        break;
    }
    free_window(w);
    if (option.empty())
        return 0;
    run_generator_on_file(option);
    man().redraw = 1;
    return 1;
}

// The commands that run, edit and batch-run a 4GL program alike in modes
// S and O: the command's answer, or -1 for another code.
int program_command(int code)
{
    man_state& m = man();
    switch (code) {
    case 0:
    case 24: return execute_program();
    // Names .spl itself, where file_argument() would use the first extension of the current mode.
    case 5: return edit_file(m.source_dir + m.current + ".spl", false);
    case 25: return batch_run();
    default: return -1;
    }
}

}  // namespace

// Expects the whole argument list in m.tool, program path first. The status is in the form wait()
// gives: exit code 1 arrives as 256, and 256 >> 8 is 1, so the answer is 1. Exit code 130 arrives
// as 33280, which shifts down to 130, so the user has to acknowledge and the answer is 0.
int run_tool()
{
    man_state& m = man();
    std::vector<const char*> argv;
    for (const std::string& a : m.tool)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int status = run_screen_command(argv.data());
    // A start that failed, or a program that ended by a signal or with a
    // status of 128 or more.
    if (status < 0 || (status & 0x7f) != 0 || ((status >> 8) & 0xff) >= 128) {
        ack_message();
        return 0;
    }
    return 1;
}

int run_generator(const std::string& option)
{
    man().tool = {bin("quogen"), option};
    return run_tool();
}

int run_generator_on_file(const std::string& option)
{
    man_state& m = man();
    m.tool = {bin("quogen"), option, file_argument()};
    const int r = run_tool();
    // Set whatever the tool answered, since a run that ended badly may still have changed files.
    m.reload = true;
    return r;
}

// Needs security level 8 or more. The answer is 0 when the level is too low, when no window can be
// had or when the question is abandoned; otherwise Yes picks -B and No picks -b.
int file_browse()
{
    if (login().security_level <= 7) {
        set_message_fmt("%s", text(MAN_NEED_LEVEL_8));
        return 0;
    }
    win_rec* w = man_dialog(6, 17, MAN_FILE_BROWSE, 33);
    if (!w)
        return 0;
    print_at(w, 0, 3, 3, text(MAN_SELECTIVE_BROWSE));
    const int r = man_ask_yes_no(w, 3, 22, false);
    free_window(w);
    if (r < 0)
        return 0;
    man().tool = {bin("quogen"), r == 1 ? "-B" : "-b"};
    return run_tool();
}

int run_dictionary_tool()
{
    man_state& m = man();
    // The mask joins both bits, so either right alone is enough.
    if (!(m.rights & (man_right::sql | man_right::spl))) {
        show_message_ack("%s", text(MAN_NEED_DEV_ACCESS));
        return 0;
    }
    m.tool = {bin("quospl"), bin("quodict"), m.local_dict.empty() ? m.global_dict : m.local_dict};
    return run_tool();
}

// A mark belongs to a name and its directory together, so the same name elsewhere does not count.
// Entries switched off stay in the list, hence the test of g.marked.
bool is_group_marked(const std::string& name)
{
    const man_state& m = man();
    for (const man_state::group_mark& g : m.marks)
        if (g.marked && g.name == name && g.source_dir == m.source_dir)
            return true;
    return false;
}

void clear_group_marks() { man().marks.clear(); }

// Flips the entry for this name and directory, or adds one that is already on. Because it looks
// for an entry first, repeated use does not pile up duplicates.
void toggle_group_mark()
{
    man_state& m = man();
    bool now = true;
    bool found = false;
    for (man_state::group_mark& g : m.marks)
        if (g.name == m.current && g.source_dir == m.source_dir) {
            g.marked = !g.marked;
            now = g.marked;
            found = true;
            break;
        }
    if (!found)
        m.marks.push_back({m.current, m.source_dir, true});
    print_at(get_std_window(nullptr), 0, m.row, m.column_end - 15, now ? "*" : " ");
}

// The numbers in the first test run once for every marked file; another number is tried once, on
// the current file alone.
int do_group_command(int code)
{
    man_state& m = man();
    if (code != 3 && code != 5 && code != 12 && code != 20 && code != 26) {
        if (do_spl_command(code))
            return 1;
        set_message_fmt("%s", text(MAN_INVALID_OPTION));
        return 1;
    }
    // The loop overwrites both values for the commands it calls. Without these copies the menu
    // would be left standing on the last marked file.
    const std::string current = m.current, dir = m.source_dir;
    const std::vector<man_state::group_mark> marks = m.marks;
    for (const man_state::group_mark& g : marks) {
        if (!g.marked)
            continue;
        m.source_dir = g.source_dir;
        m.current = g.name;
        do_spl_command(code);
        // Reset after each file, so the message state one command leaves behind does not carry
        // over to the next.
        messages_state().msg_state = 0;
    }
    m.current = current;
    m.source_dir = dir;
    clear_group_marks();
    if (m.redraw != 1)
        m.reload = true;
    return 1;
}

// Marks are changed directly in m.work while the window is open, and the list is rebuilt once it
// closes. Entries in use have to stand at the front, as counting stops at the first free one.
void work_list_dialog()
{
    man_state& m = man();
    std::vector<work_entry>& list = m.work;
    int count = 0;
    while (count < int(list.size()) && list[size_t(count)].in_use())
        ++count;
    if (count == 0) {
        set_message_fmt("%s", text(MAN_NO_WORK_FILES));
        return;
    }
    win_rec* w = new_window(nullptr, 0, 19, 20, 1, 59);
    if (!w || open_window(w, nullptr) < 0) {
        if (w)
            free_window(w);
        return;
    }
    clear_window(w);
    for (int i = 0; i < count; ++i) {
        // A leftover d is cleared because the rows are drawn without a star; the entry would
        // otherwise drop out at the end with nothing on screen to show it.
        if (list[size_t(i)].mark == 'd')
            list[size_t(i)].mark = ' ';
        print_at(w, 0, i + 1, 2, list[size_t(i)].name.substr(0, 15).c_str());
    }
    menu_button buttons[2];
    buttons[0].row = 17;
    buttons[0].column = 2;
    buttons[0].label = MAN_WORK_SELECT;
    buttons[0].help = MAN_WORK_SELECT_HELP;
    buttons[1].row = 17;
    buttons[1].column = 9;
    buttons[1].label = MAN_WORK_DELETE;
    buttons[1].help = MAN_WORK_DELETE_HELP;
    int row = 0, chosen = -1;
    while (true) {
        print_at(w, 0x20, row + 1, 2, list[size_t(row)].name.substr(0, 15).c_str());
        const int k = choose_button_key(w, buttons, 2, 0, 1, 0);
        print_at(w, 0, row + 1, 2, list[size_t(row)].name.substr(0, 15).c_str());
        if (k == key::home || k == key::page_down)
            break;
        if (k == key::up) {
            // Adding count first keeps the index from going negative: with 5 entries, up from row
            // 0 gives (0 + 5 - 1) % 5 = 4.
            row = (row + count - 1) % count;
            continue;
        }
        if (k == key::down) {
            row = (row + 1) % count;
            continue;
        }
        if (k == 1) {
            char& mark = list[size_t(row)].mark;
            mark = mark == 'd' ? ' ' : 'd';
            print_at(w, 0, row + 1, 17, mark == 'd' ? "*" : " ");
            continue;
        }
        if (k == 0 || k == key::end) {
            // A marked entry cannot be chosen, since the rebuild would drop it and the choice
            // would then put it back on top.
            if (list[size_t(row)].mark == 'd') {
                set_message_fmt("%s", text(MAN_DELETED_ENTRY));
                continue;
            }
            chosen = row;
            break;
        }
    }
    clear_message_line();
    free_window(w);
    // The entries marked for removal go; the chosen one follows the move.
    work_entry picked = chosen >= 0 ? list[size_t(chosen)] : work_entry{};
    std::vector<work_entry> kept;
    for (const work_entry& e : list)
        if (e.in_use() && e.mark != 'd')
            kept.push_back(e);
    if (chosen < 0) {
        // Removals take effect even when nothing was chosen. resize() brings the list back to its
        // fixed length with empty entries at the end.
        kept.resize(work_entries);
        list = kept;
        return;
    }
    // The chosen file becomes the current one and goes to the top.
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].name == picked.name && kept[i].source_dir == picked.source_dir) {
            kept.erase(kept.begin() + long(i));
            break;
        }
    // The old place was erased first, so the entry moves to the top and does not appear twice.
    kept.insert(kept.begin(), picked);
    kept.resize(work_entries);
    list = kept;
    // The chdir is part of the test, so after a failure m.data_dir and CWD both keep their old
    // values.
    if (!picked.data_dir.empty() && picked.data_dir != m.data_dir && ::chdir(picked.data_dir.c_str()) == 0) {
        m.data_dir = picked.data_dir;
        platform::set_env("CWD", m.data_dir.c_str());
        m.settings_changed = true;
    }
    if (picked.global_dict != m.global_dict) {
        m.global_dict = picked.global_dict;
        platform::set_env("QUODICT", m.global_dict.c_str());
        m.settings_changed = true;
    }
    if (picked.local_dict != m.local_dict) {
        m.local_dict = picked.local_dict;
        platform::set_env("QUOUSRDICT", m.local_dict.c_str());
        m.settings_changed = true;
    }
    if (picked.source_dir != m.source_dir) {
        m.source_dir = picked.source_dir;
        m.reload = true;
    }
    m.current = picked.name;
    if (picked.mode != m.mode && std::strchr("EHOS", picked.mode)) {
        set_mode(picked.mode);
        m.redraw = 1;
        m.reload = true;
    }
    // A mode change sets reload as well, so its redraw of 1 cannot be overwritten with 2 here.
    if (!m.reload) {
        const int first = m.first;
        position_on_name(0);
        if (m.first != first)
            m.redraw = 2;
    }
}

// program_command() gets the first try, and its -1 lets the number go on. The second test and the
// inner switch must list the same numbers: one present only in the test would pass the rights
// check and still end in 0.
int do_spl_command(int code)
{
    if (const int r = program_command(code); r >= 0)
        return r;
    if (code == 7) {
        toggle_group_mark();
        return 1;
    }
    if (code == 1 || code == 3 || code == 16 || code == 18 || code == 20 || code == 26) {
        if (refused(man_right::spl))
            return 1;
        switch (code) {
        case 1: return add_screen_dialog();
        case 3:
            compile_source();
            remember_work_file();
            return 1;
        case 16: return tool_and_redraw({bin("quopaint"), file_argument()});
        case 18: return tool_and_redraw({bin("quor_pnt"), file_argument()});
        case 20: return batch_compile("-ls");
        case 26: return batch_compile("-lsd");
        }
    }
    return 0;
}

int do_enq_command(int code)
{
    man_state& m = man();
    // These numbers pass without the sql right. A case added to the switch is refused to users
    // without that right unless its number is added here too.
    const bool allowed_always = code == 0 || code == 3 || code == 20 || code == 24 || code == 25;
    if (!allowed_always && !(m.rights & man_right::sql)) {
        set_message_fmt("%s", text(MAN_NO_4GL_RIGHTS));
        return 1;
    }
    switch (code) {
    case 0:
    case 24: return tool_and_redraw({bin("quosql"), "-d", "-n", file_argument()});
    case 1: return tool_and_redraw({bin("quoenq"), "-a", file_argument()}, true);
    case 13: return tool_and_redraw({bin("quoenq"), file_argument()}, true);
    case 3:
    case 20: return tool_and_redraw({bin("quosql"), "-c", "-d", "-n", file_argument()});
    case 5: return edit_file(file_argument(), true);
    case 16:
    case 18: return tool_and_redraw({bin("quor_pnt"), file_argument()});
    case 25: return tool_and_redraw({bin("quosql"), "-d", file_argument()});
    default: return 0;
    }
}

int do_opt_command(int code)
{
    if (const int r = program_command(code); r >= 0)
        return r;
    switch (code) {
    case 3:
        if (refused(man_right::spl))
            return 1;
        compile_source();
        remember_work_file();
        return 1;
    default: return 0;
    }
}

int do_hlp_command(int code)
{
    man_state& m = man();
    switch (code) {
    case 0:
    case 24: return execute_program();
    case 5: return edit_file(m.source_dir + m.current + ".hlp", true);
    default:
        // Without the spl right a number this mode does not know is answered with the refusal;
        // only with it does the caller get 0.
        if (refused(man_right::spl))
            return 1;
        return 0;
    }
}

}  // namespace quo

#include "frontend/core/special_key_tools.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/login.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

namespace quo {

namespace {
special_key_tool_hooks the_hooks;

constexpr size_t max_line = 512;
constexpr int rows_per_column = 20;
constexpr int typed_shown = 19;

bool blank_or_control(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && blank_or_control(s[a]))
        ++a;
    while (b > a && blank_or_control(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

std::vector<std::string> split_words(const std::string& command)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < command.size()) {
        while (i < command.size() && (command[i] == ' ' || command[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < command.size() && command[i] != ' ' && command[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(command.substr(start, i - start));
    }
    return words;
}

std::vector<const char*> argv_of(const std::vector<std::string>& words)
{
    std::vector<const char*> v;
    for (const std::string& w : words)
        v.push_back(w.c_str());
    v.push_back(nullptr);
    return v;
}

// The visible width of a title: a marking '&' does not count.
int title_width(const std::string& title) { return label_width(title.c_str()); }

std::string padded_title(const std::string& title, int visible)
{
    std::string t = title;
    for (int n = title_width(t); n < visible; ++n)
        t += ' ';
    return t;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The type-ahead: the index chosen, -1 for none, -2 for the full menu.
int type_ahead(const std::vector<command_entry>& list)
{
    const int lines = screen().screen_lines;
    win_rec* w = new_window(nullptr, 0, 3, 40, lines - 6, 9);
    if (!w)
        return -1;
    const char* prompt = message_text(MSG_HOTKEY_PROMPT);
    open_window(w, prompt);
    print_at(w, 0, 1, 1, prompt);
    const int at = static_cast<int>(std::strlen(prompt)) + 2;
    std::string typed;
    int result = -1;
    for (;;) {
        print_at_width(w, 0, 1, at, padded_title(typed, typed_shown).c_str(), typed_shown, 0, 0, 0);
        const int code = wait_key(w);
        if (code < 0 || (code == key::enter && typed.empty())) {
            result = code == key::help ? -2 : -1;
            break;
        }
        if (code == key::backspace) {
            if (!typed.empty())
                typed.pop_back();
            continue;
        }
        if (code < key::blank) {
            ring_bell();
            continue;
        }
        if (static_cast<int>(typed.size()) < typed_shown)
            typed += static_cast<char>(std::tolower(code));
        int matches = 0, match = -1;
        for (size_t i = 0; i < list.size(); ++i)
            if (lower(list[i].title).substr(0, typed_shown).compare(0, typed.size(), typed) == 0) {
                ++matches;
                match = static_cast<int>(i);
            }
        if (matches == 1) {
            result = match;
            break;
        }
        if (matches == 0)
            ring_bell();
    }
    free_window(w);
    return result;
}

int full_menu(const std::vector<command_entry>& list, int width)
{
    std::vector<menu_button> entries;
    std::vector<std::string> labels;
    labels.reserve(list.size());
    int rows = 0, right = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        int row = 0, column = 0;
        if (!command_menu_cell(static_cast<int>(i), width, row, column))
            break;
        labels.push_back(padded_title(list[i].title, width - 1));
        rows = std::max(rows, row + 1);
        right = std::max(right, column + width);
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        int row = 0, column = 0;
        command_menu_cell(static_cast<int>(i), width, row, column);
        menu_button b;
        b.row = static_cast<int16_t>(row);
        b.column = static_cast<int16_t>(column);
        b.label_text = labels[i].c_str();
        b.help_text = list[i].description.c_str();
        b.id = static_cast<int16_t>(i + 1);
        entries.push_back(b);
    }
    win_rec* w = new_window(nullptr, 0, rows + 1, std::max(right, 15), 1, 0);
    if (!w) {
        show_message_ack("Can't allocate window for command");
        return -1;
    }
    open_window(w, message_text(MSG_HOTKEY_MENU));
    const int chosen = choose_menu_item(w, entries.data(), static_cast<int>(entries.size()), 0, 0, width - 1);
    free_window(w);
    return chosen >= 0 && chosen < static_cast<int>(entries.size()) ? chosen : -1;
}

// The command of the "Command" entry: typed into a window of its own.
std::string ask_command(const std::string& title)
{
    win_rec* w = new_window(nullptr, 0, 3, 60, screen().screen_lines - 6, 9);
    if (!w)
        return std::string();
    open_window(w, title.c_str());
    const char* prompt = message_text(MSG_HOTKEY_COMMAND_PROMPT);
    print_at(w, 0, 1, 1, prompt);
    char buffer[50] = {};
    const int n = accept_text(w, 0, 1, static_cast<int>(std::strlen(prompt)) + 2, buffer, 49);
    free_window(w);
    return n > 0 ? trimmed(buffer) : std::string();
}

void start_quospl_tool(const char* what)
{
    const install_roots& r = found_roots();
    const std::string program = r.install_bin + "quospl";
    std::vector<std::string> args{program, what};
    const bridge_state& b = bridge();
    if (!b.module_code.empty() && b.module_code[0] != ' ') {
        args.push_back(b.module_code);
        args.push_back(b.function_code);
    }
    start_program(program.c_str(), argv_of(args).data(), nullptr);
}
}  // namespace

special_key_tool_hooks& special_key_tools() { return the_hooks; }

bool parse_command_line(const std::string& line_in, command_entry& e)
{
    const std::string line = line_in.substr(0, max_line);
    const size_t first = line.find_first_of("|~");
    if (first == std::string::npos)
        return false;
    const char sep = line[first];
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(sep, start);
        fields.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    fields.resize(std::max<size_t>(fields.size(), 6));
    e = command_entry{};
    e.title = trimmed(fields[0]);
    if (e.title.empty())
        return false;
    e.command = trimmed(fields[1]);
    const std::string level = trimmed(fields[2]);
    e.level = !level.empty() && level[0] >= '0' && level[0] <= '9' ? level[0] : '0';
    e.directory = trimmed(fields[3]);
    const std::string mode = trimmed(fields[4]);
    e.mode = mode.empty() ? 0 : mode[0];
    e.description = trimmed(fields[5]);
    return true;
}

int read_command_list(const std::string& path, int operator_level, std::vector<command_entry>& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) || (st.st_uid != getuid() && st.st_uid != 0)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    std::FILE* f = fdopen(fd, "r");
    if (!f) {
        ::close(fd);
        return -1;
    }
    std::string line;
    int c;
    auto take = [&] {
        command_entry e;
        if (parse_command_line(line, e) && e.level - '0' <= operator_level)
            out.push_back(std::move(e));
        line.clear();
    };
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n')
            take();
        else if (line.size() < max_line)
            line += static_cast<char>(c);
    }
    if (!line.empty())
        take();
    std::fclose(f);
    return 0;
}

std::string command_list_path(bool& from_environment)
{
    std::string path = platform::env_or_empty("QUOCMND");
    from_environment = !path.empty();
    if (from_environment) {
        if (path.size() > 260)
            path.resize(260);
        return path;
    }
    return found_roots().install_lib + "quocmnd";
}

bool command_menu_cell(int index, int width, int& row, int& column)
{
    row = index % rows_per_column;
    column = (index / rows_per_column) * width;
    return column <= 80 - width;
}

int run_command_menu()
{
    screen_state& s = screen();
    win_rec* saved = s.active;
    s.active = nullptr;
    std::vector<command_entry> list;
    bool given = false;
    std::string path = command_list_path(given);
    const int level = login().security_level;
    if (read_command_list(path, level, list) != 0) {
        int error = errno;
        if (!given && error != EACCES) {
            const std::string shared = found_roots().shared_lib + "quocmnd";
            if (shared != path) {
                path = shared;
                list.clear();
                if (read_command_list(path, level, list) == 0)
                    error = 0;
                else
                    error = errno;
            }
        }
        if (error)
            show_message_ack("Error %d opening '%s'", error, path.c_str());
    }
    list.push_back({"shell", "", '0', "", 'X', message_text(MSG_HOTKEY_SHELL)});
    list.push_back({message_text(MSG_HOTKEY_COMMAND), "", '0', "", 'Y', message_text(MSG_HOTKEY_SHELL_COMMAND)});
    int width = 15;
    for (const command_entry& e : list)
        width = std::max(width, title_width(e.title) + 1);

    int chosen = type_ahead(list);
    if (chosen == -2)
        chosen = full_menu(list, width);
    win_rec* command_window = nullptr;
    if (chosen >= 0) {
        command_window = new_window(nullptr, 0, s.screen_lines - 1, s.screen_columns, 0, 0);
        const command_entry& e = list[static_cast<size_t>(chosen)];
        std::string title = e.title;
        while (!title.empty() && title.back() == ' ')
            title.pop_back();
        if (title == "shell") {
            const std::vector<std::string> words{command_interpreter()};
            start_command_tty(argv_of(words).data());
        } else if (title == message_text(MSG_HOTKEY_COMMAND)) {
            const std::string command = ask_command(title);
            if (command.empty())
                chosen = -1;
            else
                run_command_line(command, "", 'Y', command_window);
        } else {
            leave_screen_mode();
            run_command_line(e.command, e.directory, e.mode, command_window);
        }
    }
    s.active = saved;
    if (command_window)
        free_window(command_window);
    return chosen >= 0 ? 1 : 0;
}

void run_command_line(const std::string& command, const std::string& directory, char mode, win_rec* window)
{
    std::string previous;
    if (!directory.empty()) {
        previous = platform::current_dir();
        if (platform::change_dir(directory) != 0) {
            show_message_ack("Can't change directory to '%s'", directory.c_str());
            return;
        }
    }
    std::vector<std::string> words = command.empty() ? std::vector<std::string>{command_interpreter()}
                                                     : split_words(command);
    const std::vector<const char*> argv = argv_of(words);
    switch (std::toupper(static_cast<unsigned char>(mode))) {
    case 'C':
    case 'W': run_command_cb(words, window, 0); break;
    case 'X':
    case 'Y': start_command_tty(argv.data()); break;
    default: start_command(argv.data()); break;
    }
    if (!directory.empty() && platform::change_dir(previous) != 0)
        show_message_ack("Can't change directory back to '%s'", previous.c_str());
}

int run_command_cb(const std::vector<std::string>& words, win_rec* window, int)
{
    if (words.empty())
        return -1;
    std::string program = words[0];
    if (program.find('/') == std::string::npos) {
        char found[max_path + 1];
        std::string path = platform::env_or_empty("PATH");
        std::replace(path.begin(), path.end(), ':', ';');
        if (find_program(program.c_str(), path.c_str(), found))
            program = found;
    }
    const std::vector<const char*> argv = argv_of(words);
    int fd = -1;
    const int pid = platform::spawn_process_output(program.c_str(), argv.data(), nullptr, &fd);
    if (pid < 0) {
        show_message_ack("Can't execute '%s'", words[0].c_str());
        return -1;
    }
    // The output goes into the window line by line; the last line scrolls.
    win_rec* w = window ? window : resolve_window(nullptr);
    int row = 0;
    std::string line;
    auto put_line = [&] {
        if (w && !messages_state().batch_mode) {
            if (row >= w->lines) {
                scroll_window_lines(w, 0, w->lines - 1, 1);
                row = w->lines - 1;
            }
            print_at(w, 0, row++, 0, line.c_str());
        }
        line.clear();
    };
    char buffer[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n')
                    put_line();
                else if (buffer[i] != '\r')
                    line += buffer[i];
            }
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        pump_messages();
    }
    if (!line.empty())
        put_line();
    ::close(fd);
    int status = 0;
    while (platform::wait_process(pid, &status, -1) < 0 && errno == EINTR) {
    }
    return status;
}

void run_favourites() { start_quospl_tool("favourites"); }
void run_shortcuts() { start_quospl_tool("shortcut"); }

void run_print_manager()
{
    const install_roots& r = found_roots();
    const std::string program = r.install_bin + "quoprint";
    std::vector<std::string> args{program};
    if (the_hooks.last_spool_file) {
        const std::string last = the_hooks.last_spool_file();
        if (!last.empty())
            args.push_back(last);
    }
    run_screen_command(argv_of(args).data());
}

void say_no_mail_desk() { show_message_ack("Sorry, QUOLAN mail/desk is not available for Windows"); }

void run_f6_tool(long main_window_id)
{
    const std::string program = found_roots().install_root + "Util/f6";
    const std::string id = std::to_string(main_window_id);
    const char* argv[] = {program.c_str(), id.c_str(), nullptr};
    if (start_program(program.c_str(), argv, nullptr) == -1)
        show_message_ack("Could not invoke %s", program.c_str());
}

}  // namespace quo

// The development menu's start, settings, work list, prompt helpers and
// its source directory browser.
#include "devtools/man_state.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fatal.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/paths_listing.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/hooks.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "data/access/db_handle.h"
#include "data/objects.h"
#include "devtools/man_message_numbers.h"
#include "devtools/tool_exit.h"
#include "platform/env.h"
#include "platform/files.h"
#include "reportpaint/lifetime/alloc_register.h"
#include "screenpaint/paintkit/interrupt.h"

namespace quo {

namespace {

#include "devtools/man_message_tables.inc"

man_state g_man;

const char* text(int number) { return message_text(number); }

bool ends_with_separator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }
std::string with_separator(std::string s)
{
    if (!ends_with_separator(s))
        s += '/';
    return s;
}

// The help keys (HELP, F1, Ctrl+F1) open the product manual; the key is
// consumed.
int show_man_help()
{
    gui_open_help("quolan", 0);
    return 0;
}

[[noreturn]] void man_usage()
{
    show_message_ack("%s %s [-epr] [-s %s] [-w %s]", text(MAN_USAGE), g_man.program.c_str(),
                     text(MAN_SOURCE_DIRECTORY), text(MAN_WORK_FILE));
    man_exit(255);
}

void read_man_options(int argc, char** argv)
{
    man_state& m = g_man;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        for (const char* p = argv[arg] + 1; *p; ++p) {
            switch (std::tolower(static_cast<unsigned char>(*p))) {
            case 'e':
                m.mode = 'E';
                m.enquiry_only = true;
                break;
            case 'p':
            case 'r': break;
            case 's': {
                if (arg + 1 >= argc)
                    man_usage();
                const std::string dir = argv[++arg];
                if (!platform::is_directory(dir)) {
                    show_message_ack("%s '%s' %s", text(MAN_DIRECTORY), dir.c_str(), text(MAN_NOT_FOUND));
                    man_exit(255);
                }
                m.source_dir = with_separator(dir);
                break;
            }
            case 'w':
                if (arg + 1 >= argc)
                    man_usage();
                m.work_file = argv[++arg];
                break;
            default: man_usage();
            }
        }
    }
}

void read_man_environment()
{
    man_state& m = g_man;
    m.data_dir = platform::env_or_empty("CWD");
    if (m.data_dir.empty()) {
        char cwd[4096];
        m.data_dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
    m.source_dir = with_separator(m.data_dir);
    const std::string queue = platform::env_or_empty("QUOQUEUE");
    m.queue = queue.empty() ? "2" : queue;
    m.global_dict = platform::env_or_empty("QUODICT");
    m.local_dict = platform::env_or_empty("QUOUSRDICT");
    m.path_list = platform::env_or_empty("QUOPATH").substr(0, 299);
    m.install_root = with_separator(found_roots().install_root);
    m.editor = platform::env_or_empty("EDIT");
    m.editor_from_edit = !m.editor.empty();
    if (m.editor.empty())
        m.editor = m.install_root + "bin/quowp";
}

// One fixed-width field of a work record: its text up to the first NUL.
std::string field_text(const char* at, size_t width) { return std::string(at, strnlen(at, width)); }
void put_field(std::string& image, size_t at, size_t width, const std::string& value)
{
    std::memcpy(image.data() + at, value.data(), std::min(value.size(), width - 1));
}

[[noreturn]] void run_man(int argc, char** argv)
{
    man_state& m = g_man;
    if (argc > 0 && argv[0]) {
        std::string name = argv[0];
        const size_t slash = name.find_last_of('/');
        m.program = slash == std::string::npos ? name : name.substr(slash + 1);
    }
    catch_interrupt([](int) { man_exit(0); });
    register_text_windows();
    init_screen();
    init_settings();
    use_program_messages(man_messages);
    register_login();
    register_data_hooks();
    read_man_environment();
    set_base_dir(m.data_dir.c_str());
    m.names.reserve(500);
    const char* privileged = privileged_login();
    m.rights = login().user_flags & (man_right::full | man_right::sql | man_right::spl);
    if (*privileged && login().login_name == privileged)
        m.rights = man_right::full | man_right::sql | man_right::spl;
    m.mode = 'S';
    read_man_options(argc, argv);
    if (!(m.rights & (man_right::full | man_right::spl)))
        m.mode = 'E';
    set_mode(m.mode);
    m.work.assign(work_entries, work_entry{});
    if (!m.work_file.empty())
        read_work_file(m.work_file);
    textwin_hooks& h = textwin_hook_table();
    h.request_help = h.request_help_f1 = h.request_help_ctrl_f1 = show_man_help;
    browse_source_dir();
    if (!m.work_file.empty())
        write_work_file(m.work_file);
    man_exit(0);
}

}  // namespace

man_state& man() { return g_man; }

void man_exit(int status)
{
    exit_hook();
    ack_message();
    end_screen();
    close_all_databases();
    free_all_tracked();
    // The menu always ends with 0, but a wrong command line says so.
    throw tool_exit{status == 255 ? 255 : 0};
}

int man_main(int argc, char** argv)
{
    g_man = man_state{};
    hooks().terminate = [](int status) { man_exit(status); };
    return run_tool([&] { run_man(argc, argv); });
}

void set_mode(char letter)
{
    switch (letter) {
    case 'E': set_enq_mode(); break;
    case 'O': set_opt_mode(); break;
    case 'H': set_hlp_mode(); break;
    default: set_spl_mode();
    }
}

namespace {
void set_slots(char letter, std::initializer_list<std::pair<const char*, int>> slots)
{
    man_state& m = g_man;
    m.mode = letter;
    for (int i = 0; i < 4; ++i) {
        m.extensions[i].clear();
        m.masks[i] = 0;
    }
    int i = 0;
    for (const auto& [extension, mask] : slots) {
        m.extensions[i] = extension;
        m.masks[i++] = mask;
    }
}
}  // namespace

void set_spl_mode() { set_slots('S', {{".spl", 7}, {".op6", 7}, {".hlp", 5}}); }
void set_enq_mode() { set_slots('E', {{".enq", 7}}); }
void set_opt_mode() { set_slots('O', {{".op6", 7}, {".spl", 6}, {".hlp", 6}}); }
void set_hlp_mode() { set_slots('H', {{".hlp", 7}, {".spl", 0}, {".op6", 0}}); }

int slot_count()
{
    int n = 0;
    while (n < 4 && !g_man.extensions[n].empty())
        ++n;
    return n;
}

std::string work_file_image(const std::vector<work_entry>& entries)
{
    std::string image(work_entries * work_record_size, '\0');
    for (size_t i = 0; i < entries.size() && i < size_t(work_entries); ++i) {
        const work_entry& e = entries[i];
        const size_t at = i * work_record_size;
        put_field(image, at, 30, e.name);
        put_field(image, at + 30, 260, e.source_dir);
        put_field(image, at + 290, 260, e.data_dir);
        put_field(image, at + 550, 260, e.global_dict);
        put_field(image, at + 810, 260, e.local_dict);
        image[at + 1070] = e.mode;
        image[at + 1071] = e.mark;
    }
    return image;
}

std::vector<work_entry> work_entries_of(const std::string& image)
{
    std::vector<work_entry> entries;
    for (size_t i = 0; i < size_t(work_entries) && (i + 1) * work_record_size <= image.size(); ++i) {
        const char* r = image.data() + i * work_record_size;
        work_entry e;
        e.name = field_text(r, 30);
        e.source_dir = field_text(r + 30, 260);
        e.data_dir = field_text(r + 290, 260);
        e.global_dict = field_text(r + 550, 260);
        e.local_dict = field_text(r + 810, 260);
        e.mode = r[1070];
        e.mark = r[1071];
        // An entry of an unknown mode cannot be gone back to.
        if (!e.in_use() || e.mode == 0 || !std::strchr("SEOH", e.mode))
            continue;
        entries.push_back(e);
    }
    entries.resize(work_entries);
    return entries;
}

void read_work_file(const std::string& name)
{
    man_state& m = g_man;
    if (!platform::path_exists(name))
        return;
    std::string image;
    if (platform::read_file(name, image) != 0) {
        show_message_ack("%s '%d' %s '%s'", text(MAN_ERROR), errno, text(MAN_OPENING_WORK_FILE), name.c_str());
        return;
    }
    m.work = work_entries_of(image);
}

void write_work_file(const std::string& name)
{
    if (platform::replace_file(name, work_file_image(g_man.work), 0666 & ~0022) != 0)
        show_message_ack("%s '%d' %s '%s'", text(MAN_ERROR), errno, text(MAN_OPENING_WORK_FILE), name.c_str());
}

void remember_work_file()
{
    man_state& m = g_man;
    if (m.current.empty() || m.current[0] == '[')
        return;
    std::vector<work_entry>& w = m.work;
    w.resize(work_entries);
    for (work_entry& e : w)
        if (e.in_use() && e.source_dir == m.source_dir && e.name == m.current) {
            e.data_dir = m.data_dir;
            e.global_dict = m.global_dict;
            e.local_dict = m.local_dict;
            return;
        }
    if (!w.back().source_dir.empty())
        for (int i = work_entries - 1; i >= 0; --i)
            if (w[size_t(i)].mark == 'R' || w[size_t(i)].mark == 'M') {
                w.erase(w.begin() + i);
                w.emplace_back();
                break;
            }
    w.insert(w.begin(), work_entry{m.current, m.source_dir, m.data_dir, m.global_dict, m.local_dict, m.mode, ' '});
    w.resize(work_entries);
}

int man_ask_field(win_rec* window, int row, int column, int width, const std::string& default_text)
{
    man_state& m = g_man;
    if (m.take_defaults && (default_text.empty() || m.error_shown))
        m.take_defaults = false;
    const int w = width ? width : 77 - column;
    while (true) {
        std::vector<char> buffer(size_t(w) + 1, '\0');
        if (!m.error_shown)
            std::memcpy(buffer.data(), default_text.data(), std::min(default_text.size(), size_t(w)));
        int r = 0;
        if (!m.take_defaults)
            r = accept_text_ext(window, 0, row, column, buffer.data(), w, 0x8, 1, w);
        else
            buffer[0] = '\0';
        m.error_shown = false;
        if (r == key::home || r == key::page_up)
            return r;
        if (r == key::up || r == key::left) {
            clear_window_area(window, row, column, 1, w, 0);
            return key::up;
        }
        m.input = buffer.data();
        if (r == key::end || r == key::page_down || (r >= 0 && m.input.empty())) {
            if (default_text.empty())
                continue;
            if (r == key::end || r == key::page_down)
                m.take_defaults = true;
            m.input = default_text;
        } else if (r < 0) {
            continue;
        }
        clear_window_area(window, row, column, 1, w, 0);
        print_at(window, 0, row, column, m.input.c_str());
        return int(m.input.size());
    }
}

int ask_file_name(win_rec* window, int row, int column, int width)
{
    return man_ask_field(window, row, column, width, g_man.choice);
}

int man_ask_yes_no(win_rec* window, int row, int column, bool default_yes)
{
    man_state& m = g_man;
    int answer = default_yes ? 1 : 0;
    while (!m.take_defaults) {
        char buffer[2] = {default_yes ? 'Y' : 'N', '\0'};
        const int r = accept_text(window, 0, row, column, buffer, 1);
        if (r == key::home || r == key::page_up)
            return r;
        if (r == key::up || r == key::left)
            return key::up;
        if (r == key::end || r == key::page_down) {
            m.take_defaults = true;
            break;
        }
        if (r < 0)
            continue;
        const char c = char(std::toupper(static_cast<unsigned char>(buffer[0])));
        if (r == 0 || c == '\0')
            break;
        if (c == 'Y' || c == 'N') {
            answer = c == 'Y';
            break;
        }
        show_message_fmt("%s", text(MAN_Y_OR_N));
    }
    print_at(window, 0, row, column, answer ? "Y" : "N");
    return answer;
}

// ------------------------------------------------------------- browser --

namespace {

constexpr int grid_rows = 11, grid_columns = 5, page_size = 55;

win_rec* std_win() { return get_std_window(text(MAN_TITLE)); }

int cursor_index()
{
    const man_state& m = g_man;
    return m.first + (m.row - 3) + grid_rows * ((m.column_end - 15) / 16);
}
bool holds(int i) { return i >= 0 && i < int(g_man.names.size()); }

// Names sorted as signed bytes, a name before the longer names it begins.
bool name_before(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<signed char>(a[i]) < static_cast<signed char>(b[i]);
    return a.size() < b.size();
}

void show_settings()
{
    const man_state& m = g_man;
    win_rec* w = std_win();
    const std::string values[] = {m.global_dict, m.local_dict, m.data_dir, m.path_list};
    for (int i = 0; i < 4; ++i) {
        clear_window_area(w, 15 + i, 23, 1, 53, 0);
        print_at(w, 0, 15 + i, 23, values[i].substr(0, 53).c_str());
    }
}

void draw_top(bool everything)
{
    man_state& m = g_man;
    win_rec* w = std_win();
    if (everything)
        clear_std_window();
    else {
        clear_window_area(w, 1, 14, 1, 66, 0);
        clear_window_area(w, 3, 0, 11, 80, 0);
    }
    std::string type = m.extensions[0].substr(1);
    for (char& c : type)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (type == "OP6")
        type = "OPT";
    print_at(w, 0, 1, 1, type.c_str());
    print_at(w, 0, 1, 5, text(MAN_FILES_IN));
    std::string dir = m.source_dir;
    if (dir.size() > 1)
        dir.pop_back();
    print_at(w, 0, 1, 15, dir.substr(0, 50).c_str());
}

void draw_page()
{
    const man_state& m = g_man;
    win_rec* w = std_win();
    const int count = int(m.names.size());
    if (m.first > 0)
        print_at(w, 0, 1, 69, " <-- ");
    if (m.first + page_size < count)
        print_at(w, 0, 1, 75, " --> ");
    for (int i = 0; i < page_size && holds(m.first + i); ++i) {
        const std::string& name = m.names[size_t(m.first + i)];
        const int row = 3 + i % grid_rows, column = 2 + 16 * (i / grid_rows);
        print_at(w, 0, row, column, name.substr(0, 13).c_str());
        if (is_group_marked(name))
            print_at(w, 0, row, column - 2, "*");
    }
}

void draw_settings_box()
{
    win_rec* w = std_win();
    draw_box(w, 0, 14, 0, 9, 80);
    const int labels[] = {MAN_GLOBAL_LABEL, MAN_LOCAL_LABEL, MAN_DATA_LABEL, MAN_PATH_LABEL};
    for (int i = 0; i < 4; ++i)
        print_at(w, 0, 15 + i, 3, text(labels[i]));
    show_settings();
}

void to_page(int first)
{
    man_state& m = g_man;
    m.first = first;
    m.row = 3;
    m.column_end = 15;
    m.redraw = std::max(m.redraw == 1 ? 1 : 2, m.redraw);
}

void cursor_up()
{
    man_state& m = g_man;
    if (m.row > 3) {
        --m.row;
        return;
    }
    int r = 3 + grid_rows - 1;
    while (r > 3 && !holds(m.first + (r - 3) + grid_rows * ((m.column_end - 15) / 16)))
        --r;
    m.row = r;
}

void cursor_down()
{
    man_state& m = g_man;
    if (m.row < 13 && holds(cursor_index() + 1))
        ++m.row;
    else
        m.row = 3;
}

void cursor_right()
{
    man_state& m = g_man;
    const int column = (m.column_end - 15) / 16;
    if (column == grid_columns - 1) {
        if (m.first + page_size < int(m.names.size()))
            to_page(m.first + page_size);
        else if (m.row < 13 && holds(m.first + m.row - 3 + 1)) {
            ++m.row;
            m.column_end = 15;
        }
        return;
    }
    if (holds(cursor_index() + grid_rows))
        m.column_end += 16;
    else if (m.row < 13 && holds(m.first + m.row - 3 + 1)) {
        ++m.row;
        m.column_end = 15;
    }
}

void cursor_left()
{
    man_state& m = g_man;
    const int column = (m.column_end - 15) / 16;
    if (column == 0 && m.first > 0) {
        to_page(m.first - page_size);
        return;
    }
    if (column > 0) {
        m.column_end -= 16;
        return;
    }
    int c = grid_columns - 1;
    const int r = m.row > 3 ? m.row - 1 : m.row;
    while (c > 0 && !holds(m.first + (r - 3) + grid_rows * c))
        --c;
    m.row = r;
    m.column_end = 15 + 16 * c;
}

// A click on the grid: the name under it becomes the cursor's (1), else 0
// and the cursor stays.
int cursor_to_click(int row, int column)
{
    man_state& m = g_man;
    if (row < 3 || row > 13 || column < 2 || column > 78) {
        ring_bell();
        return 0;
    }
    for (int c = 0; c < grid_columns && holds(m.first + grid_rows * c); ++c) {
        if (15 + 16 * c < column)
            continue;
        if (!holds(m.first + (row - 3) + grid_rows * c))
            return 0;
        m.row = row;
        m.column_end = 15 + 16 * c;
        return 1;
    }
    return 0;
}

// A click on the browser's window: the page arrows of row 1 while they are
// shown, else a name.
void browser_click()
{
    man_state& m = g_man;
    win_rec* w = std_win();
    const int row = events().clicked_row - w->row, column = events().clicked_column - w->column;
    if (row == 1 && column >= 69 && column <= 72 && m.first > 0)
        to_page(m.first - page_size);
    else if (row == 1 && column >= 75 && column <= 79 && m.first + page_size < int(m.names.size()))
        to_page(m.first + page_size);
    else
        cursor_to_click(row, column);
}

void enter_directory()
{
    man_state& m = g_man;
    std::string dir = m.source_dir;
    if (m.current == "[..]") {
        if (dir.size() <= 1)
            return;
        std::string trimmed = dir.substr(0, dir.size() - 1);
        const size_t slash = trimmed.find_last_of("/\\");
        if (slash == std::string::npos)
            return;
        dir = trimmed.substr(0, slash + 1);
    } else {
        dir += m.current.substr(1, m.current.size() - 2) + "/";
        m.current = "[..]";
    }
    m.source_dir = dir;
    m.reload = true;
}

void select_file_type()
{
    man_state& m = g_man;
    if (m.enquiry_only && !(m.rights & (man_right::full | man_right::spl))) {
        set_message_fmt("%s", text(MAN_ONLY_ENQUIRIES));
        return;
    }
    win_rec* w = man_dialog(5, 18, MAN_SELECT_EXTENSION, 31);
    if (!w)
        return;
    print_at(w, 0, 3, 2, "Spl, Enq, Opt or Hlp (S/E/O/H)?");
    while (true) {
        char answer[2] = "";
        const int r = accept_text(w, 0, 3, 34, answer, 1);
        if (r == key::home)
            break;
        const char c = char(std::toupper(static_cast<unsigned char>(answer[0])));
        if (r >= 0 && c && std::strchr("SEOH", c)) {
            set_mode(c);
            m.redraw = 1;
            m.reload = true;
            break;
        }
        if (r >= 0)
            show_message_fmt("%s", text(MAN_SELECT_LETTERS));
    }
    free_window(w);
}

// $NAME (upper-case letters) replaced by the variable's value: false after
// the message for a variable that is not set.
bool expand_env_refs(std::string& t)
{
    size_t i = 0;
    while ((i = t.find('$', i)) != std::string::npos) {
        size_t end = i + 1;
        while (end < t.size() && t[end] >= 'A' && t[end] <= 'Z')
            ++end;
        if (end == i + 1) {
            ++i;
            continue;
        }
        const std::string name = t.substr(i + 1, end - i - 1);
        const char* value = std::getenv(name.c_str());
        if (!value) {
            show_message_ack("%s '%s' %s", text(MAN_ENVIRONMENT_VARIABLE), name.c_str(), text(MAN_NOT_FOUND_2));
            return false;
        }
        t.replace(i, end - i, value);
        i += std::strlen(value);  // the scan goes on behind the value
    }
    return true;
}

// A relative path put under the source directory, its ".." components
// taken out.
std::string make_absolute_path(const std::string& t)
{
    std::string path = t[0] == '/' || t[0] == '\\' ? t : g_man.source_dir + t;
    std::vector<std::string> parts;
    size_t from = 1;
    while (from <= path.size()) {
        size_t slash = path.find_first_of("/\\", from);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(from, slash - from);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    if (ends_with_separator(path) || out.empty())
        out += "/";
    return out;
}

void jump_dialog()
{
    man_state& m = g_man;
    win_rec* w = man_dialog(5, 18, MAN_JUMP_TITLE, 26);
    if (!w)
        return;
    set_message_fmt("%s", text(MAN_JUMP_HELP));
    std::string answer;
    int r;
    do
        r = man_ask_field(w, 3, 3, 74, "");
    while (r == key::up);
    answer = m.input;
    free_window(w);
    if (r <= 0 || answer.empty() || !expand_env_refs(answer))
        return;
    const std::string path = make_absolute_path(answer);
    if (platform::is_directory(path)) {
        m.source_dir = with_separator(path);
        m.reload = true;
        return;
    }
    const size_t slash = path.find_last_of('/');
    const std::string dir = path.substr(0, slash + 1), name = path.substr(slash + 1);
    if (!platform::is_directory(dir)) {
        show_message_ack("%s '%s' %s", text(MAN_DIRECTORY), dir.c_str(), text(MAN_NOT_FOUND_2));
        return;
    }
    m.current = name;
    if (dir == m.source_dir) {
        const int first = m.first;
        position_on_name(0);
        if (m.first != first)
            m.redraw = 2;
    } else {
        m.source_dir = dir;
        m.reload = true;
    }
}

// Help: the on-line manual program under KELMDIR when there is one, run by
// the engine and waited for; else the reference manual.
void show_online_manual()
{
    man_state& m = g_man;
    const std::string kelm = platform::env_or_empty("KELMDIR");
    if (kelm.empty()) {
        gui_open_help("4GL_Reference.chm", 0);
        return;
    }
    m.tool = {m.install_root + "bin/quospl", kelm + "/kelm"};
    run_tool();
}

struct command_button {
    int code;
    int label;
    bool in_enquiry_mode;
    bool only_enquiry_mode;
};
const command_button command_buttons[] = {
    {1, MAN_ADD, true, false},       {2, MAN_BROWSE, true, false},    {3, MAN_COMPILE, true, false},
    {4, MAN_DICT, true, false},      {5, MAN_EDIT, true, false},      {6, MAN_FILING, true, false},
    {7, MAN_GROUP, false, false},    {8, MAN_HELP, true, false},      {9, MAN_INFO, true, false},
    {10, MAN_JUMP, true, false},     {11, MAN_KCOMMENT, false, false}, {12, MAN_LREL, true, false},
    {13, MAN_MODIFY, true, true},    {14, MAN_NREL, false, false},    {15, MAN_OTHER, true, false},
    {16, MAN_PAINT, true, false},    {17, MAN_QUERY, true, false},    {18, MAN_RPAINT, true, false},
    {19, MAN_SELECT, true, false},   {20, MAN_TCOMP, true, false},    {22, MAN_VIEW, true, false},
    {23, MAN_WORK, true, false},     {24, MAN_EXECUTE, true, false},  {25, MAN_YEXEC, true, false},
    {26, MAN_ZCOMP, false, false},   {27, MAN_PARENT, true, false},   {28, MAN_ALL, true, false},
};

std::vector<menu_button> command_row()
{
    std::vector<menu_button> row;
    const bool enquiries = g_man.mode == 'E';
    for (const command_button& c : command_buttons) {
        if (enquiries ? !c.in_enquiry_mode : c.only_enquiry_mode)
            continue;
        menu_button b;
        b.row = row.empty() ? 20 : -1;
        b.column = row.empty() ? 1 : 0;
        b.label = c.label;
        b.id = int16_t(c.code);
        row.push_back(b);
    }
    return row;
}

int dispatch(int code)
{
    switch (g_man.mode) {
    case 'E': return do_enq_command(code);
    case 'O': return do_opt_command(code);
    case 'H': return do_hlp_command(code);
    default: return is_group_marked(g_man.current) ? do_group_command(code) : do_spl_command(code);
    }
}

}  // namespace

win_rec* man_window(int lines, int row)
{
    win_rec* w = new_window(nullptr, 0, lines, 80, row, 0);
    if (!w || open_window(w, nullptr) < 0) {
        if (w)
            free_window(w);
        return nullptr;
    }
    clear_window(w);
    return w;
}

win_rec* man_dialog(int lines, int row, int title, int title_column)
{
    win_rec* w = man_window(lines, row);
    if (!w)
        return nullptr;
    draw_box(w, 0, 0, 0, lines, 80);
    if (title)
        print_at(w, 0x20, 1, title_column, text(title));
    return w;
}

bool is_directory_entry(const std::string& name) { return !name.empty() && name[0] == '['; }

bool load_source_dir()
{
    man_state& m = g_man;
    std::string dir = m.source_dir;
    if (dir.size() > 1)
        dir.pop_back();
    if (open_dir_scan(dir.c_str(), nullptr) < 0) {
        show_message_ack("%s '%s'", text(MAN_CANT_OPEN_DIR), m.source_dir.c_str());
        return false;
    }
    m.names.assign(1, "[..]");
    const std::string& first = m.extensions[0];
    while (const char* entry = read_dir_scan()) {
        std::string name = entry;
        const size_t dot = name.find('.');
        if (dot != std::string::npos) {
            std::string extension = name.substr(dot);
            for (char& c : extension)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if ((extension == first || (first == ".op6" && extension.rfind(".op", 0) == 0)) && dot > 0)
                m.names.push_back(name.substr(0, std::min<size_t>(dot, 29)));
        } else if (platform::is_directory(m.source_dir + name)) {
            m.names.push_back("[" + name.substr(0, 27) + "]");
        }
    }
    close_dir_scan();
    std::sort(m.names.begin(), m.names.end(), name_before);
    m.first = 0;
    m.row = 3;
    m.column_end = 15;
    m.reload = false;
    return true;
}

void position_on_name(int flag)
{
    man_state& m = g_man;
    auto find = [&]() -> int {
        for (size_t i = 0; i < m.names.size(); ++i)
            if (m.names[i].compare(0, m.current.size(), m.current) >= 0)
                return int(i);
        return -1;
    };
    int i = m.current.empty() ? 0 : find();
    if (i < 0) {
        m.current = flag ? "[..]" : m.names.back();
        i = find();
        if (i < 0)
            i = 0;
    }
    m.current = m.names[size_t(i)];
    m.first = i / page_size * page_size;
    const int offset = i - m.first;
    m.row = 3 + offset % grid_rows;
    m.column_end = 15 + 16 * (offset / grid_rows);
}

void browse_source_dir()
{
    man_state& m = g_man;
    m.redraw = 1;
    m.reload = true;
    clear_group_marks();
    std::vector<menu_button> buttons = command_row();
    char shown_mode = m.mode;
    bool first_pass = true;
    while (true) {
        draw_top(m.redraw == 1);
        // A reload puts the cursor on the current name; a redraw alone
        // keeps the page and cursor (a new page must stay shown).
        const bool reloading = m.reload;
        while (m.reload && !load_source_dir()) {
            // An unreadable directory: back to the data directory's.
            m.source_dir = with_separator(m.data_dir);
        }
        if (reloading)
            position_on_name(1);
        draw_page();
        if (m.redraw == 1)
            draw_settings_box();
        else if (m.settings_changed)
            show_settings();
        m.settings_changed = false;
        if (first_pass)
            set_message_fmt("%s", "Choose a file with the arrow keys or the mouse, then a command");
        first_pass = false;
        if (shown_mode != m.mode) {
            buttons = command_row();
            shown_mode = m.mode;
        }
        m.redraw = 0;
        while (m.redraw == 0 && !m.reload) {
            const int index = cursor_index();
            m.current = holds(index) ? m.names[size_t(index)] : std::string();
            win_rec* w = std_win();
            print_at(w, 0x20, m.row, m.column_end - 13, m.current.substr(0, 13).c_str());
            m.take_defaults = false;
            int k = choose_button_key(w, buttons.data(), int(buttons.size()), m.last_button, 1, 0);
            print_at(w, 0, m.row, m.column_end - 13, m.current.substr(0, 13).c_str());
            int code = -100;
            if (k >= 0) {
                m.last_button = k;
                code = buttons[size_t(k)].id;
            } else if (k == key::end) {
                code = 0;
            } else if (k == key::text_double_click) {
                win_rec* w = std_win();
                if (!cursor_to_click(events().clicked_row - w->row, events().clicked_column - w->column))
                    continue;
                const int index = cursor_index();
                m.current = m.names[size_t(index)];
                code = 0;
            }
            switch (k) {
            case key::up: cursor_up(); continue;
            case key::down: cursor_down(); continue;
            case key::left: cursor_left(); continue;
            case key::right: cursor_right(); continue;
            case key::page_up:
                if (m.first > 0)
                    to_page(m.first - page_size);
                else
                    ring_bell();
                continue;
            case key::page_down:
                if (m.first + page_size < int(m.names.size()))
                    to_page(m.first + page_size);
                else
                    ring_bell();
                continue;
            case key::home: return;
            case key::cell_click: browser_click(); continue;
            default: break;
            }
            if (code == -100)
                continue;
            if (code == 0 && is_directory_entry(m.current)) {
                enter_directory();
                continue;
            }
            if (code == 27) {
                m.current = "[..]";
                position_on_name(1);
                continue;
            }
            switch (code) {
            case 2:
                if (file_browse())
                    m.redraw = 1;
                continue;
            case 4:
                if (run_dictionary_tool())
                    m.redraw = 1;
                continue;
            case 6: filing_menu(); continue;
            case 15: other_menu(); continue;
            case 17:
                if (run_generator("-q"))
                    m.redraw = 1;
                continue;
            case 19: select_file_type(); continue;
            case 22:
                if (run_generator("-v"))
                    m.redraw = 1;
                continue;
            case 10: jump_dialog(); continue;
            case 23: work_list_dialog(); continue;
            case 8: show_online_manual(); continue;
            default: break;
            }
            if (is_directory_entry(m.current) && code >= 2) {
                set_message_fmt("%s", text(MAN_PRESS_RETURN));
                continue;
            }
            if (!dispatch(code)) {
                const int invalid[] = {MAN_INVALID_SPL, MAN_INVALID_ENQ, MAN_INVALID_OPT, MAN_INVALID_HLP};
                const int which = m.mode == 'E' ? 1 : m.mode == 'O' ? 2 : m.mode == 'H' ? 3 : 0;
                set_message_fmt("%s", text(invalid[which]));
            }
        }
    }
}

}  // namespace quo

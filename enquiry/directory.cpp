// The directory screen of enquiry files ("QUOLAN Query Maintenance"): the
// files of the query directory with their descriptions, and the commands
// that select, add, remove, edit, run and submit them; the new-enquiry
// dialog and the statement-kind question; the directory chooser; the Other
// menu (data directory, dictionaries, editor).
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "base/helpers.h"
#include "base/login.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/textwin/drawing.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "enquiry/dict_rows.h"
#include "enquiry/generator.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/record.h"
#include "enquiry/screens.h"
#include "enquiry/writer.h"
#include "platform/files.h"

namespace quo {

namespace {

constexpr uint32_t highlighted = 0x40040;
constexpr int list_lines = 15;
// The longest name a new enquiry may have in its directory's entry.
constexpr size_t longest_new_name = 14;
constexpr size_t description_width = 77;

struct directory_entry {
    std::string name;  // kept whole; shown cut to its column
    std::string description;
};

struct directory_state {
    std::vector<directory_entry> entries;
    enq_list list;
    std::string remembered;  // the last enquiry added
    win_rec* window = nullptr;
};
directory_state dir;

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string join(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The description of a file: the text after "//" of its first line.
bool first_line_description(const std::string& path, size_t limit, std::string& out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    line = cut_text(line, limit);
    out = line.compare(0, 2, "//") == 0 ? cut_text(line.substr(2), description_width) : "";
    return true;
}

void scan_enquiry_files()
{
    generator_state& g = generator();
    dir.entries.clear();
    std::vector<std::string> names;
    platform::list_directory(g.query_dir, names);
    for (const std::string& name : names) {
        if (name.empty() || name[0] == '.' || name.find(".enq") == std::string::npos)
            continue;
        const std::string path = join(g.query_dir, name);
        if (platform::is_directory(path))
            continue;
        directory_entry e{name, ""};
        if (!first_line_description(path, 79, e.description)) {
            show_message_fmt("%s %s", message_text(ENQ_ERROR_OPENING), path.c_str());
            continue;
        }
        dir.entries.push_back(e);
    }
    std::sort(dir.entries.begin(), dir.entries.end(),
              [](const directory_entry& a, const directory_entry& b) { return lower(a.name) < lower(b.name); });
    for (size_t i = 0; i < dir.entries.size(); ++i)
        if (!dir.remembered.empty() && lower(dir.entries[i].name) == lower(dir.remembered))
            dir.list.current = int(i);
    dir.list.current = std::clamp(dir.list.current, 0, std::max(0, int(dir.entries.size()) - 1));
    if (dir.list.current < dir.list.top || dir.list.current >= dir.list.top + dir.list.height)
        dir.list.top = std::max(0, dir.list.current - dir.list.height + 1);
    dir.list.drawn_top = -1;
}

void draw_entry(win_rec* w, int row, int column, int item, int current, int width)
{
    if (item < 0 || item >= int(dir.entries.size())) {
        put_padded_line(w, 0, row, column, "", width);
        return;
    }
    const directory_entry& e = dir.entries[size_t(item)];
    const uint32_t flags = item == current ? highlighted : 0;
    put_padded_line(w, flags, row, column + 2, e.name.c_str(), 36);
    put_padded_line(w, flags, row, column + 39, e.description.c_str(), width - 39);
}

void draw_directory_list(bool force)
{
    win_rec* w = dir.window;
    draw_list_view(w, dir.list, int(dir.entries.size()), force, draw_entry, 77);
    if (screen_obj* r = find_screen_obj(w, obj_type::scroll_region, 1, -1, -1)) {
        const int count = int(dir.entries.size());
        set_current_row(w, r, count ? dir.list.row + dir.list.current - dir.list.top : -1);
        set_region_scroll_pos(w, r, count ? (dir.list.current + 1) * 100 / count : 1);
    }
}

void show_query_dir()
{
    put_padded_line(dir.window, 0, 1, 14, generator().query_dir.c_str(), screen().screen_columns - 16);
}

std::string current_path()
{
    return join(generator().query_dir, dir.entries[size_t(dir.list.current)].name);
}

bool list_empty()
{
    if (!dir.entries.empty())
        return false;
    enq_message(message_text(ENQ_NO_ENQUIRY_FILES));
    return true;
}

void find_enquiry_file()
{
    if (list_empty())
        return;
    win_rec* w = open_enq_window(5, screen().screen_columns, 18, 0);
    if (!w)
        return;
    draw_box(w, 0, 0, 0, 5, screen().screen_columns);
    print_at(w, 0, 2, 2, message_text(ENQ_NAME_LABEL));
    prompts().fast_forward = false;
    if (prompt_text(w, 2, 11, 40, "") > 0) {
        const std::string typed = prompts().scratch;
        for (size_t i = 0; i < dir.entries.size(); ++i)
            if (dir.entries[i].name.compare(0, typed.size(), typed) >= 0) {
                dir.list.current = int(i);
                dir.list.top = std::max(0, int(i) - dir.list.height + 1);
                if (int(i) < dir.list.top)
                    dir.list.top = int(i);
                break;
            }
    }
    free_window(w);
}

void edit_entry()
{
    if (list_empty())
        return;
    const std::string path = current_path();
    run_enquiry_editor(path);
    resume_screen(0);
    std::string description;
    if (!first_line_description(path, 99, description))
        show_message_fmt("%s %s", message_text(ENQ_CANT_RELOAD), path.c_str());
    else
        dir.entries[size_t(dir.list.current)].description = cut_text(description, description_width);
}

void run_sql_tool(bool on_line)
{
    if (list_empty())
        return;
    const generator_state& g = generator();
    const std::string path = current_path();
    std::vector<const char*> argv{g.sql_tool.c_str()};
    if (on_line)
        argv.push_back("-dn");
    argv.push_back(path.c_str());
    argv.push_back(nullptr);
    start_tool(argv.data());
    resume_screen(0);
}

// A form of two fields over two settings; Escape keeps the old values.
void two_settings(int title, int label1, int label2, int column, int width, std::string& first, std::string& second)
{
    win_rec* w = open_enq_window(8, screen().screen_columns, 15, 0, message_text(title));
    if (!w)
        return;
    print_at(w, 0, 1, 2, message_text(title));
    print_at(w, 0, 3, 2, message_text(label1));
    print_at(w, 0, 4, 2, message_text(label2));
    std::vector<char> a(size_t(width) + 1, '\0'), b(size_t(width) + 1, '\0');
    std::strncpy(a.data(), first.c_str(), size_t(width));
    std::strncpy(b.data(), second.c_str(), size_t(width));
    group_field fields[2];
    fields[0].row = 3;
    fields[0].column = column;
    fields[0].text = a.data();
    fields[0].buffer_size = width + 1;
    fields[1] = fields[0];
    fields[1].row = 4;
    fields[1].text = b.data();
    if (run_accept_form(w, fields, 2, 7)) {
        first = a.data();
        second = b.data();
    }
    free_window(w);
}

void others_menu()
{
    static menu_button items[] = {
        {1, 1, ENQ_CHANGE_DATA, ENQ_CHANGE_DATA_HELP, 5, 3},
        {2, 1, ENQ_CHANGE_DICTIONARY, ENQ_CHANGE_DICTIONARY_HELP, 5, 1},
        {3, 1, ENQ_CHANGE_EDITOR, ENQ_CHANGE_EDITOR_HELP, 5, 2},
    };
    if (std::none_of(std::begin(items), std::end(items), menu_permitted))
        return;
    win_rec* w = open_enq_window(5, 21, 17, 59, message_text(ENQ_OTHER_MENU));
    if (!w)
        return;
    draw_box(w, 0, 0, 0, 5, 21);
    const int chosen = choose_menu_item(w, items, 3, 0, 1, 19);
    free_window(w);
    if (chosen < 0)
        return;
    generator_state& g = generator();
    enq_dictionary_state& d = enq_dictionaries();
    switch (items[chosen].id) {
    case 3:
        choose_directory(g.data_dir, true);
        break;
    case 1:
        two_settings(ENQ_CHANGE_DICTIONARY_TITLE, ENQ_GLOBAL_LABEL, ENQ_LOCAL_LABEL, 10, 67, d.global_location,
                     d.local_location);
        break;
    case 2:
        two_settings(ENQ_CHANGE_EDITOR_TITLE, ENQ_EDITOR_LABEL, ENQ_PARAMETERS_LABEL, 14, 64, g.editor,
                     g.editor_params);
        break;
    default:
        break;
    }
}

menu_button directory_buttons[] = {
    {19, 2, MSG_SELECT, ENQ_DIR_SELECT_HELP, 5, 1},     {-1, 0, ENQ_E_XECUTE, ENQ_DIR_EXECUTE_HELP, 0, 7},
    {-1, 0, ENQ_ADD, ENQ_DIR_ADD_HELP, 5, 2},           {-1, 0, MSG_REMOVE, ENQ_DIR_REMOVE_HELP, 5, 4},
    {-1, 0, ENQ_EDIT, ENQ_DIR_EDIT_HELP, 5, 5},         {-1, 0, MSG_DIRECTORY, ENQ_DIR_DIRECTORY_HELP, 0, 3},
    {-1, 0, ENQ_BATCH, ENQ_DIR_BATCH_HELP, 0, 6},       {-1, 0, MSG_NEXT_SCR, ENQ_NEXT_SCREEN_HELP, 0, 8},
    {-1, 0, MSG_PREV_SCR, ENQ_PREV_SCREEN_HELP, 0, 9},  {-1, 0, MSG_FIND, ENQ_FIND_HELP, 0, 10},
    {-1, 0, ENQ_OTHERS, ENQ_OTHERS_HELP, 0, 100},
};

// ------------------------------------------------------------ chooser --

struct chooser_state {
    std::vector<std::string> names;
    enq_list list;
};
chooser_state chooser;

void scan_subdirectories(const std::string& directory)
{
    chooser.names.clear();
    std::vector<std::string> names;
    platform::list_directory(directory, names);
    for (const std::string& n : names)
        if (n != "." && platform::is_directory(join(directory, n)))
            chooser.names.push_back(n);
    if (std::find(chooser.names.begin(), chooser.names.end(), "..") == chooser.names.end())
        chooser.names.insert(chooser.names.begin(), "..");
    std::sort(chooser.names.begin(), chooser.names.end());
    chooser.list = enq_list{0, -1, 0, -1, 3, 1, list_lines};
}

void draw_subdirectory(win_rec* w, int row, int column, int item, int current, int width)
{
    const bool shown = item >= 0 && item < int(chooser.names.size());
    put_padded_line(w, shown && item == current ? highlighted : 0, row, column, shown ? chooser.names[size_t(item)].c_str() : "",
                    width);
}

std::string parent_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return path;
    if (slash == 0 || (slash > 0 && path[slash - 1] == ':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

bool readable_directory(const std::string& path)
{
    return platform::is_directory(path) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

}  // namespace

int query_maintenance()
{
    generator_state& g = generator();
    dir.window = open_enq_window(21, screen().screen_columns, 2, 0, message_text(ENQ_MAINTENANCE_TITLE));
    if (!dir.window)
        return 0;
    win_rec* w = dir.window;
    draw_box(w, 0, 0, 0, 3, screen().screen_columns);
    draw_box(w, 0, 18, 0, 3, screen().screen_columns);
    print_at(w, 0, 1, 2, message_text(ENQ_QUERIES_IN));
    show_query_dir();
    dir.list.row = 3;
    dir.list.column = 1;
    dir.list.height = list_lines;
    clear_column_marks();
    mark_column_span(3, 37);
    mark_column_span(40, 37);
    screen_obj* region = new_screen_obj(obj_type::scroll_region, w, 1, 0, list_lines, 77, 3, 1);
    save_column_marks(region);
    show_screen_obj(region, nullptr, 0);
    scan_enquiry_files();
    int result = 0;
    bool force = true;
    // The buttons the operator may use, one after the other.
    std::vector<menu_button> buttons;
    for (const menu_button& b : directory_buttons)
        if (menu_permitted(b))
            buttons.push_back(b);
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i].row = int16_t(i == 0 ? 19 : -1);
        buttons[i].column = int16_t(i == 0 ? 2 : 0);
    }
    const bool may_select = menu_permitted(directory_buttons[0]);
    for (;;) {
        draw_directory_list(force);
        force = false;
        const int code = choose_button(w, buttons.data(), int(buttons.size()), 0, 1, 0);
        const int id = code >= 0 ? buttons[size_t(code)].id : 0;
        const int count = int(dir.entries.size());
        if (code == key::home) {
            result = 0;
            break;
        }
        if (code == key::up) {
            enq_list_up(dir.list);
        } else if (code == key::down) {
            enq_list_down(dir.list, count);
        } else if (code == key::page_up || id == 9) {
            enq_list_page_up(dir.list);
        } else if (code == key::page_down || id == 8) {
            enq_list_page_down(dir.list, count);
        } else if (code == key::cell_click || code == key::text_double_click) {
            if (enq_list_click(w, dir.list, count, 77) && code == key::text_double_click && may_select) {
                enquiry().path = current_path();
                result = 1;
                break;
            }
        } else if (id == 1) {
            if (list_empty())
                continue;
            enquiry().path = current_path();
            result = 1;
            break;
        } else if (id == 2) {
            const std::string previous = enquiry().path;
            enquiry().path.clear();
            if (new_enquiry_file()) {
                const std::string& p = enquiry().path;
                dir.remembered = p.substr(p.find_last_of('/') + 1);
                result = 1;
                break;
            }
            enquiry().path = previous;
        } else if (id == 4) {
            if (list_empty())
                continue;
            const std::string name = dir.entries[size_t(dir.list.current)].name;
            const std::string question = std::string(message_text(ENQ_REMOVE_FILE)) + " " + name + " ?";
            if (confirm_box(question, 0) == 1) {
                ::unlink(join(g.query_dir, name).c_str());
                scan_enquiry_files();
                force = true;
            }
        } else if (id == 5) {
            edit_entry();
            force = true;
        } else if (id == 7 || id == 6) {
            run_sql_tool(id == 7);
        } else if (id == 3) {
            std::string chosen = g.query_dir;
            if (choose_directory(chosen, false)) {
                g.query_dir = chosen;
                show_query_dir();
                dir.list = enq_list{0, -1, 0, -1, 3, 1, list_lines};
                scan_enquiry_files();
                dir.list.current = dir.list.top = 0;
                force = true;
            }
        } else if (id == 10) {
            find_enquiry_file();
            force = true;
        } else if (id == 100) {
            others_menu();
        }
    }
    free_window(w);
    dir.window = nullptr;
    return result;
}

int new_enquiry_file()
{
    generator_state& g = generator();
    std::string& path = enquiry().path;
    std::string initial;
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
        g.query_dir = path.substr(0, path.size() - 1);
    } else if (const size_t slash = path.find_last_of('/'); slash != std::string::npos) {
        g.query_dir = path.substr(0, slash);
        initial = path.substr(slash + 1);
    } else {
        // A name without a directory part: the query directory's file.
        initial = path;
    }
    win_rec* w = open_enq_window(7, screen().screen_columns, 16, 0);
    if (!w)
        return 0;
    put_padded_line(w, 0, 1, 31, message_text(ENQ_ENQUIRY_ADDITION), 18);
    print_at(w, 0, 3, 5, message_text(ENQ_NAME_OF_FILE));
    int result = 0;
    std::string name = initial;
    for (;;) {
        prompts().fast_forward = false;
        clear_window_area(w, 5, 0, 1, screen().screen_columns, 1);
        const int n = prompt_text(w, 3, 38, 0, name);
        if (n == key::home || n == key::page_up)
            break;
        if (n < 0)
            continue;
        name = prompts().scratch;
        std::string full = name.find_first_of("/\\") != std::string::npos ? name : join(g.query_dir, name);
        const std::string last = full.substr(full.find_last_of("/\\") + 1);
        if (last.find('.') == std::string::npos)
            full += ".enq";
        else if (full.size() < 4 || full.compare(full.size() - 4, 4, ".enq") != 0) {
            show_message_fmt("%s '%s'", message_text(ENQ_EXTENSION_MUST_BE), ".enq");
            continue;
        }
        const std::string file_name = full.substr(full.find_last_of("/\\") + 1);
        const bool exists = platform::path_exists(full);
        int yes;
        if (!exists) {
            if (file_name.size() > longest_new_name) {
                enq_message(message_text(ENQ_FILE_NAME_TOO_LONG));
                continue;
            }
            const std::string q = message_text(ENQ_FILE_CREATE_YN);
            print_at(w, 0, 5, 2, q.c_str());
            yes = prompt_yes_no(w, 5, 3 + int(q.size()), true);
        } else {
            const std::string q = message_text(ENQ_FILE_OVERWRITE_YN);
            print_at(w, 0, 5, 7, q.c_str());
            yes = prompt_yes_no(w, 5, 8 + int(q.size()), false);
        }
        if (yes != 1)
            continue;
        // A new file is made exclusively; an existing one is replaced whole.
        if (!exists && platform::create_exclusive(full, 0666) != 0) {
            show_message_fmt("%s '%s'", message_text(ENQ_CANT_CREATE), full.c_str());
            continue;
        }
        clear_window_area(w, 5, 0, 1, screen().screen_columns, 1);
        print_at(w, 0, 5, 2, message_text(ENQ_COMMENT_LABEL));
        std::string comment;
        bool back = false;
        for (;;) {
            prompts().fast_forward = false;
            const int c = prompt_text_nav(w, 5, 12, 0, "", 0);
            if (c == key::up) {
                back = true;
                break;
            }
            if (c >= 0)
                comment = prompts().scratch;
            break;
        }
        if (back) {
            if (!exists)
                ::unlink(full.c_str());
            continue;
        }
        std::string text;
        if (!comment.empty())
            text = (comment.compare(0, 2, "//") == 0 ? comment : "//" + comment) + "\n";
        if (platform::replace_file(full, text, file_mode_for(full)) != 0) {
            show_message_fmt("%s '%s'", message_text(ENQ_CANT_CREATE), full.c_str());
            continue;
        }
        path = full;
        result = 1;
        break;
    }
    free_window(w);
    return result;
}

int ask_statement_kind()
{
    win_rec* w = open_enq_window(6, screen().screen_columns, 17, 0);
    if (!w)
        return 0;
    draw_box(w, 0, 0, 0, 6, screen().screen_columns);
    put_padded_line(w, 0, 1, 31, message_text(ENQ_ENQUIRY_ADDITION), 18);
    print_at(w, 0, 2, 2, message_text(ENQ_STATEMENT_KIND_QUESTION));
    int result = 0;
    for (;;) {
        prompts().fast_forward = false;
        const int n = prompt_text(w, 2, 69, 1, "S");
        if (n == key::home || n == key::page_up)
            break;
        if (n < 0)
            continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(prompts().scratch[0])));
        const uint32_t kinds[] = {stmt_flag::select, stmt_flag::update, stmt_flag::insert, stmt_flag::remove};
        const char* letters = "SUID";
        const char* at = std::strchr(letters, c);
        if (!at || !c) {
            enq_message(message_text(ENQ_ENTER_SUID));
            continue;
        }
        enquiry().statement = (enquiry().statement & ~stmt_flag::kinds) | kinds[at - letters];
        result = 1;
        break;
    }
    free_window(w);
    return result;
}

int choose_directory(std::string& directory, bool change)
{
    win_rec* w = open_enq_window(21, 50, 2, 15);
    if (!w)
        return 0;
    draw_box(w, 0, 0, 0, 3, 50);
    draw_box(w, 0, 18, 0, 3, 50);
    print_at(w, 0, 1, 2, message_text(ENQ_DIRECTORY_LABEL));
    const std::string original = directory;
    std::string current = directory;
    static menu_button buttons[] = {
        {19, 2, MSG_SELECT, ENQ_CHOOSER_SELECT_HELP, 0, 1}, {-1, 0, ENQ_GOTO, ENQ_GOTO_HELP, 0, 5},
        {-1, 0, ENQ_JUMP, ENQ_JUMP_HELP, 0, 2},             {-1, 0, MSG_NEXT_SCR, MSG_HINT_NEXT_SCREEN, 0, 3},
        {-1, 0, MSG_PREV_SCR, MSG_HINT_PREV_SCREEN, 0, 4},
    };
    show_screen_obj(new_screen_obj(obj_type::scroll_region, w, 1, 0, list_lines, 47, 3, 1), nullptr, 0);
    scan_subdirectories(current);
    int result = -1;
    while (result < 0) {
        put_padded_line(w, 0, 1, 13, current.c_str(), 36);
        draw_list_view(w, chooser.list, int(chooser.names.size()), true, draw_subdirectory, 47);
        const int code = choose_button(w, buttons, int(std::size(buttons)), 0, 1, 0);
        const int id = code >= 0 ? buttons[code].id : 0;
        const int count = int(chooser.names.size());
        std::string target;
        if (code == key::home) {
            directory = original;
            result = 0;
        } else if (code == key::up) {
            enq_list_up(chooser.list);
        } else if (code == key::down) {
            enq_list_down(chooser.list, count);
        } else if (code == key::page_up || id == 4) {
            enq_list_page_up(chooser.list);
        } else if (code == key::page_down || id == 3) {
            enq_list_page_down(chooser.list, count);
        } else if (code == key::text_double_click || code == key::cell_click) {
            if (enq_list_click(w, chooser.list, count, 47) && code == key::text_double_click)
                target = "select";
        } else if (id == 1 || id == 5) {
            target = id == 1 ? "select" : "goto";
        } else if (id == 2) {
            win_rec* p = open_enq_window(5, 79, 10, 0);
            if (p) {
                print_at(p, 0, 1, 1, message_text(ENQ_ENTER_PATH));
                prompts().fast_forward = false;
                const int n = prompt_text(p, 3, 1, 77, current);
                free_window(p);
                if (n > 0) {
                    const std::string path = prompts().scratch;
                    if (!platform::is_directory(path))
                        enq_message(message_text(ENQ_NOT_A_DIRECTORY));
                    else if (!readable_directory(path))
                        enq_message(message_text(ENQ_INVALID_PATH));
                    else {
                        current = path;
                        result = 1;
                    }
                }
            }
        }
        if (!target.empty() && count > 0) {
            const std::string& name = chooser.names[size_t(chooser.list.current)];
            const std::string next = name == ".." ? parent_of(current) : join(current, name);
            if (!readable_directory(next)) {
                enq_message(message_text(ENQ_ACCESS_DENIED));
            } else if (target == "goto") {
                current = next;
                scan_subdirectories(current);
            } else {
                current = next;
                result = 1;
            }
        }
        if (result == 1) {
            if (change) {
                if (platform::change_dir(current) != 0) {
                    enq_message(message_text(ENQ_ACCESS_DENIED));
                    result = -1;
                    continue;
                }
                current = platform::current_dir();
            }
            directory = current;
        }
    }
    free_window(w);
    return result;
}

}  // namespace quo

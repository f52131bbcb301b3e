// The development menu (quoman): a browser of one source directory from
// which the compiler, the engine, the painters, the generators, the query
// tool, the background job tool and the editor are started on the file
// under the cursor, with filing operations and settings beside them.
//
// man_main.cpp holds the start, the settings, the work list, the prompt
// helpers and the browser; man_commands.cpp the commands on files and the
// programs they start; man_filing.cpp the Filing and Other menus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct win_rec;

// The rights bits of the user flags.
namespace man_right {
inline constexpr int full = 1, sql = 2, spl = 4;
}

// Operation bits of an extension slot.
namespace man_op {
inline constexpr int remove = 1, copy = 2, rename = 4;
}

// One record of the work list: 1072 bytes in the work file.
struct work_entry {
    std::string name, source_dir, data_dir, global_dict, local_dict;
    char mode = 0;
    char mark = ' ';
    bool in_use() const { return !name.empty(); }
};
inline constexpr int work_entries = 15;
inline constexpr size_t work_record_size = 1072;

struct man_state {
    std::string program = "quoman";
    std::string install_root;  // ends in '/'
    std::string data_dir;
    std::string source_dir;    // ends in '/'
    std::string current;       // the name under the cursor; "[name]" for a directory
    char mode = 'S';
    std::string extensions[4];
    int masks[4] = {0, 0, 0, 0};
    bool enquiry_only = false;
    int rights = 0;
    std::string editor;
    bool editor_from_edit = false;
    std::string global_dict, local_dict, path_list;
    std::string queue = "2";
    std::string work_file;
    std::vector<work_entry> work;
    std::vector<std::string> names;  // the browser's list
    std::vector<std::string> tool;   // the next program's vector
    bool reload = true;
    int redraw = 1;           // 0 nothing, 1 everything, 2 the name list
    bool settings_changed = false;
    bool take_defaults = false;
    bool error_shown = false;
    std::string input;        // the last prompt's answer
    // The Filing menu's file-name choice.
    std::string choice;
    int choice_index = 0;
    // The browser's page and cursor.
    int first = 0;
    int row = 3;
    int column_end = 15;
    int last_button = 0;
    // The sources marked with Group.
    struct group_mark {
        std::string name, source_dir;
        bool marked = false;
    };
    std::vector<group_mark> marks;
};
man_state& man();

int man_main(int argc, char** argv);
[[noreturn]] void man_exit(int status);

void set_spl_mode();
void set_enq_mode();
void set_opt_mode();
void set_hlp_mode();
void set_mode(char letter);
int slot_count();

// The work file: 15 records of 1072 bytes.
void read_work_file(const std::string& name);
void write_work_file(const std::string& name);
void remember_work_file();
std::string work_file_image(const std::vector<work_entry>& entries);
std::vector<work_entry> work_entries_of(const std::string& image);

// The prompts: the answer's length, 0, or a key code; the text in input.
int man_ask_field(win_rec* window, int row, int column, int width, const std::string& default_text);
int ask_file_name(win_rec* window, int row, int column, int width);
int man_ask_yes_no(win_rec* window, int row, int column, bool default_yes);

// A window of lines rows at row, full width, opened and cleared; null when
// it cannot be opened.
win_rec* man_window(int lines, int row);
// A dialog window of lines rows at row, full width, boxed, its title
// message at row 1; null when it cannot be opened.
win_rec* man_dialog(int lines, int row, int title, int title_column);

// The browser.
void browse_source_dir();
bool load_source_dir();
void position_on_name(int flag);
bool is_directory_entry(const std::string& name);

// man_commands.cpp
void toggle_group_mark();
bool is_group_marked(const std::string& name);
void clear_group_marks();
int do_group_command(int code);
void work_list_dialog();
int do_spl_command(int code);
int do_enq_command(int code);
int do_opt_command(int code);
int do_hlp_command(int code);
int file_browse();
int run_dictionary_tool();
int run_generator(const std::string& option);
int run_generator_on_file(const std::string& option);
int run_tool();

// man_filing.cpp
void filing_menu();
void other_menu();
// The words of a 4GL source: blanks, tabs, commas and semicolons between
// them; a quoted word without its quotes; brackets and '@' alone; a
// comment ("//", "/*") to the end of its line dropped.
std::vector<std::string> source_tokens(const std::string& text);
// Copies a file to another that is not the same file: 1, or 0 after the
// message.
int copy_one_file(const std::string& from, const std::string& to, int how);

}  // namespace quo

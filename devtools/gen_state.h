// The program generator (quogen): from the data dictionary it adds screens,
// procedures and menus to a 4GL source, browses a table through a
// generated program, queries by form, and starts the integrity check, the
// copy utility and the table tool for chosen objects.
//
// gen_main.cpp holds the start, the options, the usage and help and the
// exit; gen_prompts.cpp the prompts every question uses, the target file,
// the field dialogs and the layout of fields; gen_chooser.cpp the
// dictionary chooser and choose_object_and_fields; gen_tools.cpp the
// integrity check, copy and conversion, object files and run_in_window.
// gen_source.cpp holds what the source generators share; gen_menu.cpp,
// gen_screen.cpp and gen_conversion.cpp the generators; gen_browse.cpp the
// file browse and the query by form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/textwin/keys.h"

namespace quo {

struct win_rec;

// Flags of a chosen field.
namespace gen_flag {
inline constexpr uint32_t deselected = 0x01;
inline constexpr uint32_t display_only = 0x02;
inline constexpr uint32_t written = 0x04;          // the screen unit writer wrote it
inline constexpr uint32_t prompt_shortened = 0x08;
inline constexpr uint32_t key_field = 0x10;
inline constexpr uint32_t or_condition = 0x40;     // its query condition joins the others with "or"
}  // namespace gen_flag

// Option flags of a chosen field (the FIELD ADDITION answers).
namespace gen_option {
inline constexpr uint32_t optional = 1, lowercase = 2, uppercase = 4;
}

// Display attributes of a field.
namespace gen_attribute {
inline constexpr uint32_t bold = 0x800, dim = 0x400, flash = 0x200, underline = 0x100, inverse = 0x80;
}

inline constexpr int gen_max_keys = 16;

// The modes of a generated screen or of a menu's do statement.
namespace gen_mode {
inline constexpr int entry = 1, remove = 2, correct = 4, search = 8, same = 16, get_first = 32;
}

// One chosen object.
struct gen_object {
    std::string name;       // 30 characters at most
    std::string file_name;  // the default file name expanded, with its version character
    char type = 0;          // file-type letter
    uint32_t flags = 0;     // gen_flag::deselected
};

// One chosen field.
struct gen_field {
    std::string name;
    int index = -1;         // the element of a field with several occurrences; -1 a single one
    int occurrences = 1;
    int prompt_column = 0, prompt_row = 0, field_column = 0, field_row = 0;  // 0: not placed
    int display_width = 0;
    char type = 0;          // N Z F A S D T
    uint16_t type_word = 0;
    uint32_t flags = 0;     // gen_flag
    uint32_t options = 0;   // gen_option
    uint32_t attributes = 0;  // gen_attribute
    std::string picture, default_value, allowed_values, lookup_object, help, when;
    std::string prompt;     // written before the field (at most 80 characters)
    std::string full_prompt;  // the prompt before layout_fields shortened it
    std::string description;  // the dictionary's short description
    int key_member[gen_max_keys] = {};  // entry k-1 is 1 when the field is part of key k
    std::vector<std::string> conditions;  // query-by-form condition lines, at most 5
};

// The cursor of the chooser's two-column page.
struct chooser_position {
    int row = 0;            // 0: start at the top
    int column = 0;
    int first_entry = 0;
};

struct gen_state {
    // The options.
    bool screen = false, procedure = false, review = false, review_and_normal = false, menu = false;
    bool view = false, integrity = false, object_files = false, copy = false;
    int browse_mode = 0;    // 0 none, 1 -b, 2 -B or -f, 3 -q
    std::string target_name;  // the source file, directory or selective-browse stem
    bool target_is_directory = false;
    int target_handle = -1;   // the source file open for appending
    std::string object_argument;  // after -q
    std::string global_dictionary;  // QUODICT
    std::string local_dictionary;   // QUOUSRDICT
    std::string install_root;       // ending in '/'
    bool view_only = false;
    std::string drill_program;      // at most 61 characters
    std::string work_spl, work_op6, work_enq;
    std::vector<std::string> tool_arguments;  // the next tool's vector; [0] the program
    bool take_defaults = false;
    bool help_passes = false;
    // The prompts.
    std::string input;      // the last answer
    int last_result = 0;
    bool error = false;     // a file name was refused (ask_target_file)
    // The chooser's inputs.
    bool multi_object = false;  // objects are chosen, not fields
    int required_count = 0;     // the chooser ends when that many objects are chosen (0: no limit)
    bool keep_dictionaries = false;
    bool field_dialogs = false;
    bool local_dictionary_in_use = false;
    // The chooser's state.
    chooser_position position;
    bool detail_pane = false;
    bool show_old_objects = false;
    std::vector<std::string> object_list;  // the cached list
    std::string object_list_from;           // the dictionary it was loaded from
    bool full_redraw = true;
    // The chosen lists.
    std::vector<gen_object> objects;
    std::vector<gen_field> fields;
    // The screen generator's choices that the prompts and the layout read.
    bool use_full_description = false;
    int start_column = 0;
    // Copy and conversion.
    std::string flat_name;
    bool ask_remove_flat = false;
    // The source generators.
    std::string unit_name;  // the screen, menu or procedure being written (lower case)
    int mode_bits = 0;      // gen_mode
    // The screen and procedure generator's answers, which the screen unit
    // writer reads.
    std::string heading;
    int start_row = 3;      // S: the first row of the fields
    bool box = false;
    bool windowed = false;
    int from_row = 1, from_column = 1, to_row = 22, to_column = 80;  // R1, C1, R2, C2
    bool writing_review = false;  // the unit being written is a review screen
    bool go_screen = false;       // a review screen that calls a normal screen
    int sequence = 1;             // 1 for a generation's first unit, raised for each continuation
    bool go_drill = false;        // the browse's drill program (drill_program)
    bool audit = false;
    int index_number = 0;         // the primary clause's index; 0 none
    std::vector<std::string> condition_lines;  // query by form
    int right_edge = 0;           // the layout's largest entry column plus width
};

gen_state& gen();
void reset_gen_state();

// gen_main.cpp
int gen_main(int argc, char** argv);
[[noreturn]] void gen_exit(int status);
// The help viewer of the help keys: -1 while help passes through.
int show_gen_help();
// The window of a pop-up question: a new window of lines at row across the
// screen, opened; null after "Can not define the window" on the message
// line.
win_rec* gen_popup(int lines, int row, bool boxed);

// gen_prompts.cpp
int ask_text(win_rec* window, int row, int column, int width, const std::string& default_text);
int ask_text_opt(win_rec* window, int row, int column, int width, const std::string& default_text);
// The generators' yes/no prompt: 1 yes, 0 no, or the negative key.
int ask_yes_no_entry(win_rec* window, int row, int column, bool default_yes);
int ask_target_file();
bool has_dir_separator(const std::string& text);
bool has_dot(const std::string& text);
int ask_drill_program();
int ask_index_number(const std::string& object, int key_count);
int edit_field_details(gen_field& field);
int edit_field_details_short(gen_field& field);
int ask_field_picture(win_rec* window, int row, int column, gen_field& field);
int ask_field_attributes(win_rec* window, int row, int column, gen_field& field);
std::string default_picture_text(uint16_t type_word);
int check_field_picture(const std::string& picture, uint16_t type_word);
void layout_fields(int first_row, int last_row, bool warn);

// A question or the chooser left without an answer: Home (the chooser:
// with nothing chosen) or PgUp. The chooser's other ends (1, 2 and -3,
// every field of an object chosen) leave a choice.
inline bool abandoned(int r) { return r == key::home || r == key::page_up; }

// gen_chooser.cpp
int choose_from_dictionary(const chooser_position& start);
int choose_object_and_fields(int row, int column, int entry);
int choose_fields(const std::string& object);
int choose_all_fields(const std::string& object);
void set_field_defaults(gen_field& field);
int count_object_keys(const std::string& object);
bool object_in_dictionary(const std::string& object);
std::string index_text(int index);
void show_keys_window(const std::string& object);
// Chosen objects and fields that are not deselected.
int chosen_object_count();
int chosen_field_count();

// gen_tools.cpp
int run_in_window(bool wait, bool interactive);
void check_integrity();
void copy_and_convert();
void maintain_object_files();

// gen_source.cpp: what every source generator shares.
// "@row,column".
std::string at_text(int row, int column);
// The mode letters of a screen (menu: M for same too): 1 with mode_bits
// set, or the prompt's negative result.
int ask_modes(win_rec* window, int row, int column, bool menu);
// A screen, menu or procedure name: 1 with unit_name set, or a negative
// result (-7 only when back_allowed; else Up asks again).
int ask_unit_name(win_rec* window, int row, int column, bool back_allowed);
// Appends a generated text to the target file in one write. A write that
// fails leaves the file as it was (cut back to its old size) and says so
// with the error number: false.
bool append_to_target(const std::string& text);
void close_target_file();

// gen_screen.cpp: the screen unit writer. The fields neither deselected
// nor written go on rows from start_row, one a row; 1.
int layout_screen_fields(bool announce);
// The unit of the current layout and its continuation units, appended to
// out; the message that announces it comes back in *added when asked.
void write_screen_unit(std::string& out, bool announce, std::string* added);
void write_screen_header(std::string& out);
int ask_window_corners(int row, int column);

// gen_browse.cpp: the where text of the chosen fields' conditions, node
// by node (each at most 72 characters): 1, or 0 after the errors were
// shown.
int translate_conditions(std::vector<std::string>& where);
// Moves the fields of key ahead of the others, each group in its order.
void order_key_fields_first(int key);

// The source generators (gen_menu.cpp, gen_screen.cpp, gen_conversion.cpp),
// the file browse and the query by form (gen_browse.cpp).
int generate_screen(bool choose_first);
int generate_menu();
void browse_file();
void query_by_form();
int generate_conversion();

}  // namespace quo

// The screens of the enquiry generator: the main screen and its menus, the
// directory screen with its file commands, and the editing screens the
// main screen's commands open. Each works on the enquiry record through the
// text windows; none keeps state of its own between calls but what it
// names here.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct win_rec;
struct enq_field;
struct text_line;
struct field_ref;

// A window of the generator at its place on the screen (a child of the
// root), opened with its title; null after "Can not define the window".
win_rec* open_enq_window(int lines, int columns, int row, int column, const char* title = nullptr);

// The main screen of a loaded enquiry (9.101); returns when it is left.
void run_main_screen();
int extra_menu();
int report_menu(win_rec* window);

// The directory screen (9.106): 1 with the enquiry path set, 0 on Escape.
int query_maintenance();
int new_enquiry_file();
int ask_statement_kind();
int choose_directory(std::string& directory, bool change);

// Clause text editor and its screens (9.122).
text_line* edit_text_lines(win_rec* window, text_line* list, int first_row, int last_row, int first_column,
                           int last_column, bool alias_warning, int button_offset);
void conditions_screen(int where);
void edit_title_lines();
void edit_comments();
void edit_field_calculation(enq_field* field);
// The condition check of the HAVING editor and the wizards: the lines read
// as one condition by the reader. 1 when they read without errors, 0 with
// errors, -1 when the check's file could not be written (shown).
int check_condition_lines(const std::string& text);
// The editor's condition test (set only by the HAVING screen).
struct clause_editor_state {
    bool check_condition = false;
};
clause_editor_state& clause_editor();

// Field lists editor (9.123); modes 1 group by, 2 order by, 4 field order,
// 8 unique records, 16 page breaks, 32 a field's subtotal breaks.
namespace list_mode {
inline constexpr int group_by = 1, order_by = 2, field_order = 4, unique_record = 8, new_page = 16,
                     subtotal_breaks = 32;
}
void edit_field_list(int mode, enq_field* subtotal_field = nullptr);
bool select_has_fields(const enq_field* list);

// Calculation and input fields (9.124): 1 when a value was stored.
int calc_or_input_field(enq_field* field, const std::string& fixed_name, const std::string& initial_name);

// Select screen and the main screen's columns (9.125).
void build_object_table();
void build_display_table();
void draw_field_columns(win_rec* window);
void draw_object_column(win_rec* window, bool full);
int select_fields_screen(const char* query_name, const char* object_name);
int remove_modify_cancel(const std::string& question, int start);
// 0 cancelled, 1 a calculation made, 2 selected with the alias as qualifier,
// 3 selected without one.
int ask_for_calculation(const std::string& field, const std::string& query_name);
void free_object_tables();

// FIELD MODIFY (9.126).
void field_modify(enq_field* field);

// Report and output options (9.127).
void edit_report_width();
void edit_label_format();
void choose_output_format();
void edit_distinct();
void edit_optional_joins();

// The WHERE CONDITION screen and the CALCULATION WIZARD (wizard_screens).
void edit_where_conditions();
// The wizard's expression (empty when cancelled) and its type letter (the
// caller's, or the one chosen when that is 0); target: the calculation gives
// a field of an update or an insert its value. 1 with an expression.
int calculation_wizard(std::string& expression, char& type_letter, bool target = false);

}  // namespace quo

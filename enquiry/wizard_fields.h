// What the wizards share with the WHERE CONDITION screen: the list of every
// field a condition or a calculation may name, and the where clause as the
// screen edits it, nine lines checked by the enquiry reader before they are
// stored in the enquiry record. No window calls: messages only.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quo {

// One field the wizards offer: its name as a condition writes it (qualified
// by the query name when the enquiry qualifies, with the subscript of an
// array), its type letter (0 none) and whether the select list holds it.
struct wizard_field {
    std::string name;
    char type = 0;
    bool selected = false;
};

inline constexpr int wizard_field_max = 400;  // rows, with those the grid load appends
inline constexpr int wizard_field_built = 399;  // names a build lists

struct wizard_field_list {
    std::vector<wizard_field> fields;
};
wizard_field_list& wizard_fields();

// The list from the enquiry's object table (built by the screens): 1.
int build_wizard_fields();
// The list from the target object's fields (a calculation that gives a field
// of an update or an insert its value).
void build_target_fields();
void free_field_names();

// Letters of the expression types.
bool is_alpha_type(char type);      // A, S, a, s
bool is_text_letter(char type);     // A, a (the dialogs' own field choice)

// The where clause on the screen: nine lines.
inline constexpr int where_line_count = 9;
inline constexpr size_t where_line_buffer = 300;  // a line holds 299 characters
inline constexpr size_t where_line_stored = 107;  // what a packed where line holds
using where_lines = std::array<std::string, where_line_count>;

// The record's where lines into lines: one a line, or packed into the nine
// (lines of up to 107 characters) when the record has more.
void load_where_lines(where_lines& lines);

// The lines read by the enquiry reader as one condition: 1 valid (the
// non-empty lines moved up) or empty, -1 invalid (lines as they were; the
// reader's messages shown) or when the check's file could not be made.
int check_where_lines(where_lines& lines);
// Checked and stored in the record's where list, each line whole: 0, or -1
// after "Errors found in expression".
int store_where_lines(where_lines& lines);

}  // namespace quo

// The statements the painter understands: the values of the statement
// being parsed or edited (clause_state, which the dialogs read and change
// right after a statement lookup), the parsers of the accept, display, box,
// confirm and option statements and of the block header clauses, the
// fields and objects a source defines, and the expression analysis of the
// painter's own operands and operators.
#pragma once

#include <cstdint>
#include <string>

#include "screenpaint/model.h"
#include "screenpaint/paintkit/dict_fields.h"

namespace quo {

struct clause_state {
    int16_t row = 0, col = 0;  // of the last "@" read, window-relative as written
    bool row_const = false, col_const = false;  // both were whole-number literals
    std::string field_name;
    int16_t subscript = -1;
    std::string prompt;
    int16_t prompt_row = 0, prompt_col = 0;
    uint16_t accept_flags = 0;  // 1 optional, 2 lower_case, 4 upper_case, 8 auto_return, 0x10, 0x20 blanks
    uint16_t attributes = 0;
    int16_t item_flags = 0;
    std::string unknown_name;  // the first name of an expression that no field has
    std::string help;
    int16_t has_help = 0;
    std::string allowed, disallowed, default_value, when, lookup, timeout;
    std::string picture;
    uint16_t pic_type = 0;
    int16_t width_override = 0;
    // The current-field state of the last field looked up.
    uint16_t type = 0;
    int16_t kind = 0;
    int16_t width_letter = 0;
    int16_t from_dict = 0;
    int16_t occurs = 1;
    int16_t field_line = 0;
    bool found_in_code = false;
    bool found_locally = false;
    std::string log;
    std::string security;
    bool column_flag = false;  // a display item with col, column or in
};
clause_state& clauses();
void reset_clause_state();

// Accept fields' display attribute bits (display statements add the bell).
namespace attr {
inline constexpr uint16_t foreground = 0x10, background = 0x20, bell = 0x40, inverse = 0x80, underline = 0x100,
                          blink = 0x200, dim = 0x400, bold = 0x800;
}

// Expression analysis with the painter's operands (expr.cpp).
void install_paint_expressions();
uint16_t expr_type_word();
// Reads the two expressions after "@" into clauses().row and col; 1 when
// both were usable as numbers. The analysis state is the same afterwards.
int parse_coordinates();
std::string default_picture(uint16_t type, int kind, bool expanded);
std::string expand_picture(const std::string& picture);
std::string coordinate_text(int row0, int col0);
int char_pos(const char* text, char c);

// Fields and objects defined in code (code_fields.cpp).
void parse_object_def();
int parse_field_statement(int check);
int parse_local_fields(block_rec& block, int check);
int parse_pic_clause();
void parse_type_clause(field_def& field);
int find_field_def(const std::string& name);
int parse_subscript();
void skip_parenthesised();

// Accept statements and header clauses (accept.cpp).
void parse_accept();
// Skips a nested block whose opening word is the current token: its
// statements and its closing word. skip_nested_rest starts at the next
// token instead (a statement word the scanner keeps is read again).
void skip_nested_block();
void skip_nested_rest();
void parse_window_clause(block_rec& block);
void parse_review_clause(block_rec& block);
void parse_primary_clause(block_rec& block, bool collect);
void parse_select_clause(block_rec& block, bool collect);
void parse_help_clause();
void parse_prompt_clause();
void parse_when_clause();

// Display and box statements (display.cpp, box_confirm.cpp).
int parse_display(int kind);
void parse_display_item();
void parse_box();
void parse_confirm();
// Options (options.cpp).
void parse_option();

// The item tables grow through these: false (with "Error: Memory is full")
// when a table holds its 512 items already.
bool table_has_room(size_t used);

// A literal's text without the quotes the parsers keep on it.
std::string unquoted(const char* text);

// The attribute bits of the attribute word code, 0 for none.
uint16_t attribute_bit(uint32_t code);

}  // namespace quo

// The canvas's commands, each with its items: the dispatcher (canvas.cpp)
// calls them, the dialogs and the redraw share a few.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace quo {

struct win_rec;

// The redraw (redraw.cpp).
int redraw_canvas(int reenter_boxes);
int common_option_width();
bool ends_with_colon(const std::string& text);
int anchor_colon_text(const std::string& text, int col, std::string& shortened);
uint32_t window_attrs(uint16_t attributes);

// Item moves and line edits (moves.cpp).
// The help line (the row below the status line): cleared, then the text.
void show_help_line(const char* text);
void start_transfer();
void finish_transfer();
void start_swap();
void finish_swap();
void block_transfer();
void open_lines(int key);
int delete_lines();
void set_text_attributes();
int delete_text_statement(int index);
bool grow_text_table(int n);
void goto_before_end();
// Takes an item's entries off the cells of its run at the cursor row and
// re-places what becomes fully visible.
void lift_item_at_cursor();
// The item's cells off the canvas and its entries off their stacks: the
// end of a delete command.
void erase_item_at_cursor(int index, uint16_t kind);
// From the statement code on, statement by statement (loops stepped over
// whole, a select read), up to one of the stop words or the block's end:
// the statement there.
uint32_t skip_statements_to(uint32_t code, std::initializer_list<uint16_t> stops);

// Accept fields (accept_edit.cpp, field_dialog.cpp).
void delete_accept_at_cursor();
int unlink_accept(int index);
void clear_item_run(int index, uint16_t kind);
void show_accept_status(int index);
bool field_is_acceptable(const std::string& name);
int field_help_line(std::string& line, std::string& translation);
void help_from_documentation(const std::string& name);
void add_field_at_cursor();
int modify_field_at_cursor();
std::string quote_text(const std::string& text, int size);
int check_attributes(char* text);
int check_field_picture(char* text);
int check_timeout(char* text);
int show_attribute_help(int index);
void show_help_window(const std::string& text);
// The dialogs' default-taken and redisplay flags (cleared when one opens).
void clear_dialog_flags();

// Display expressions (display_edit.cpp).
void add_expression_at_cursor(bool from_chooser);
int modify_expression_at_cursor();
void delete_expression_at_cursor();
int unlink_expression(int index);
void show_expression_status(int index);
int enter_attribute_letters(win_rec* window, int row, int column, std::string& letters);

// Boxes and the confirm prompt (box_edit.cpp).
void start_box_at_cursor();
void finish_box_at_cursor();
void pick_box_corner(bool remove);
void place_box_corner();
int confirm_command();
// Writes the confirm's values into its statement (the scanner at its word).
void rewrite_confirm_statement();
void position_detail_end();
int check_yes_no(char* text);
int check_row(char* text);
int check_column(char* text);
// A new statement line at a line of the block (the lines from there move down).
void insert_statement_line(int at, const std::string& text);

// Menu options (option_edit.cpp).
void add_option_at_cursor();
void modify_option_at_cursor();
int delete_text_or_option_at_cursor();
int unlink_option(int index);
void show_option_status(int index);
int option_help_line(std::string& line, std::string& translation);
int check_security(char* text);

// The dialogs' common frame: a centred pop-up with labels, fields and the
// Accept and Correct buttons on its last line, entered once from the first
// field. 0 or -4 accepted, -1 cancelled.
struct dialog_label {
    int row, col, width, message;
};
struct dialog_field {
    int row, col, size;
    std::string* value;
    int (*check)(char* text) = nullptr;
    int help = 0;
    int (*action)(int index) = nullptr;
    bool shown_only = false;
};
int run_dialog(int lines, int width, int title, const dialog_label* labels, int label_count, dialog_field* fields,
               int field_count);

}  // namespace quo

// The canvas's edits: characters typed onto text items or into new print
// statements, text and expression items deleted, lines removed and opened
// with the skip statements that keep blank report lines, and items moved
// along their row (transfer, swap, shift). Every edit changes the
// statements' text and then builds the canvas again from it, so that what
// the canvas shows is always what the source prints.
#pragma once

#include <cstdint>
#include <string>

namespace quo::report {

struct edit_state {
    int repeat = 1;            // the command's repeat count
    // The pending transfer or swap.
    uint16_t moving = 0;       // the item's reference
    int moving_line = 0, moving_col = 0, moving_start = 0, moving_row = 0;
};
edit_state& edits();

// A place in the line table where a new statement goes.
struct insert_point {
    int line = 0;
    int col = 0;
};

// Places one character at the cursor; false when it was refused (its
// message shown).
bool place_character(char ch);
bool delete_character();
bool delete_text_item();
bool delete_expression();
// A new print statement's line for the cursor row, holding its head; the
// line's index, or -1 when cancelled or refused.
int insert_statement_line();
// The insertion point for a statement of a blank canvas row: false when
// cancelled.
bool find_insert_point(int row, insert_point& at);
// A skip statement of count lines written at a place; the line after it.
int insert_skip_statement(insert_point at, int count);
// Takes n lines from the skip statement of a skip item.
bool shrink_skip_item(int index, int n);
// R: the cursor row removed. o/O: n lines opened below or above it.
bool delete_canvas_line();
bool open_canvas_line(bool above, int n);
// The items of the cursor row from the cursor on moved by offset columns.
bool rewrite_row_positions(int offset);
bool begin_transfer();
bool end_transfer();
bool begin_swap();
bool end_swap();
// The attributes of the text item under the cursor.
bool set_text_attributes(uint16_t attributes);
// An expression statement at the cursor: its text, picture and attributes.
bool add_expression_item(const std::string& text, const std::string& picture, uint16_t attributes);
bool modify_expression_item(const std::string& text, const std::string& picture, uint16_t attributes);
// The reference under the cursor, and the first cell of its run.
uint16_t cursor_ref();
bool row_is_blank(int row);

}  // namespace quo

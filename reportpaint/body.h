// The walk of a section's body: every PRINT and SKIP statement laid onto
// the canvas, following the nesting of the block statements so that the
// branches of an IF or SWITCH start on the same canvas line; and the same
// walk without building anything, to find the statement behind a canvas
// item again.
#pragma once

#include <cstdint>
#include <string>

namespace quo::report {

struct walk_state {
    int canvas_line = 1;     // the report line the next item goes to (from 1)
    int column = 0;          // the print column on that line
    int text_seq = 0, expr_seq = 0, skip_seq = 0;
    int display_lines = 0, expressions = 0, skip_count = 0;
    int level = 0;
    int saved_lines[10] = {};
    bool collect = false;
    bool line_open = false;  // a print with no_new_line left its line open
    bool no_new_line = false;
    // The print statement being read and its current item.
    int stmt_line = 0, stmt_col = 0;
    int item_line = 0, item_col = 0;
    int nnl_line = -1, nnl_col = -1;  // its no-new-line clause
    int last_print_line = 0, last_print_col = 0;
    // Locating.
    uint16_t target_kind = 0;
    int target_seq = 0;
    uint16_t found_key = 0;
    int found_line = 0, found_col = 0;
    int found_end_line = 0;
    std::string section_name;
    // The item just read by the print parser.
    std::string picture;
    uint16_t attributes = 0;
    bool attribute_met = false;     // the attribute mark
    int mark_line = -1, mark_col = -1;
};
walk_state& walk();

// The loaded lines onto the canvas: 1 to paint, 0 refused.
int parse_group_body();
void parse_skip_statement();
// Locates the statement of an item (kind 0x2000 text, 0x1000 expression,
// 0x4000 skip): 1 with walk().found_line/found_col set, else 0 after "Error:
// Can't Find Statement" with the canvas's error flag set.
int find_statement(int index, uint16_t kind);
// From the found position, the line after the statement's lines (the next
// PRINT, or after a SKIP also the next SKIP, or the end of the section).
void find_statement_end();
// The print statement parser: after the print keyword; 1 when the target
// item was reached, else 0 at the statement's end.
int parse_print_statement(uint16_t target_kind);
// The canvas's message routine: the message line cleared and the text put
// on it.
void canvas_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quo

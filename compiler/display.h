// The statements that put things on the screen: DISPLAY (values and texts
// at positions with their clauses), DISPLAY BITMAP, BOX (also written
// DISPLAY BOX), BOX-CHARACTER, CLEAR, REFRESH, MESSAGE, ABORT and
// ACKNOWLEDGE; the item compiler that PRINT shares with DISPLAY (the print
// record is the display record grown to 48 bytes; the PRINT statement as a
// whole is compiler/report.h); the COLOUR clause of every statement that
// has one; and the screen position of a field or item.
#pragma once

#include <cstdint>

namespace quo {

// What one DISPLAY or PRINT statement keeps while its items are compiled
// (the column bookkeeping serves the report bounds of PRINT).
struct display_statement_state {
    bool positioned = false;   // an item of the statement had a position
    int current_column = 1;
    int largest_row = 0;
    int largest_column = 0;
    bool any_row = false;      // an item had "@" (PRINT: a row)
    // PRINT only.
    uint32_t first_print = 0;  // the statement's first op 27
    uint32_t last_print = 0;
    uint32_t report = 0;       // ON name
    bool report_given = false;
    uint32_t section = 0;      // SECTION expression
    bool section_given = false;
    bool new_line = true;      // the last item ends the line
};

display_statement_state& display_statement();

// DISPLAY and PRINT: the dispatcher's entry (the statement word is current).
void compile_display_print();
// One item into the record (38 bytes for op 26, 48 for op 27); 0, or -1
// when the rest of the statement was skipped.
int compile_display_item(uint8_t* record, int opcode);

// The COLOUR clause (COLOUR just read): the foreground operand into fg and
// the background into bg (none: no background allowed). 0 when done, 1 when
// it stopped before a key word after ON (allowed for ACCEPT only), -1 after
// an error.
int compile_colour_clause(uint32_t& fg, uint32_t* bg, bool same_allowed, bool key_words_allowed);

// The COLOUR clause into two places of a code-area record: 1 when a
// background colour was given, 0 when not, -1 after an error.
int colour_into_record(uint32_t record, int fg_place, int bg_place, bool same_allowed);

// The picture of BLANK-WHEN-ZERO and BLANK-DECIMALS-WHEN-ZERO for a type
// word, saved in the code area; its offset.
uint32_t blank_zero_picture(uint16_t type_word, bool blank_when_zero, bool blank_decimals);

// The column of a position (bytes 3-5 of the record): mode -1 a screen
// column, 1 PRINT "@", 0 PRINT COL. 0, or -1 after an error.
int column_operand(uint8_t* position, int mode);

// A row and a column into the first six bytes of position; with in_window
// a literal with decimals becomes an expression and the position is tested
// against the unit's window. 0, or -1 after an error.
int compile_coordinates(uint8_t* position, bool in_window);
// The REVIEW-area rules for the position in the first six bytes of a
// record, in the DETAIL section of a REVIEW unit.
void check_review_position(const uint8_t* position, bool may_start_area);

void compile_box();
void compile_box_character();
void compile_display_bitmap();
void compile_clear();
void compile_refresh();
// MESSAGE (op 32) and ABORT (op 33).
void compile_message_abort();
// One message part into the 13-byte record; the NO-BELL result in no_bell.
// 0, or -1 after an error.
int compile_message_part(uint32_t part, bool& no_bell);
void compile_acknowledge();

// The REFRESH fields named before their ACCEPT, resolved when the unit
// closes; the list is dropped when a compilation starts.
void resolve_refresh_fields();
void free_refresh_list();

}  // namespace quo

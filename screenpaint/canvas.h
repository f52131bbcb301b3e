// Painting one block: the canvas state (cursor, pending multi-step
// operations, the display settings), the dispatcher of one-key commands and
// the cursor moves. The commands themselves live with their items.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct canvas_state {
    // The cursor cell, 0-based.
    int16_t row = 0, col = 0;
    uint16_t kind_under_cursor = 0;
    int16_t repeat_count = 1;
    bool changed = false;
    bool undo_saved = false;
    bool translation_mode = false;
    // Pending multi-step operations.
    bool move_pending = false, swap_pending = false, box_add_pending = false, corner_move_pending = false;
    int16_t block_stage = 0;
    int16_t next_block_line = 0;
    bool block_lines_shifted = false;
    int16_t redraw = 0;  // 1 a full redraw is due after the command, 2 the list's page only
    int32_t sort_first = -2;
    // Display settings.
    bool show_attributes = false, show_pictures = false, verbose = true, show_length = false, wide_mode = false;
    int16_t last_row = 21;  // 22 while the verbose help line is off
    int16_t last_col = 79;
    int16_t status_col = 79;
    // The status and help lines.
    std::string help_text;
    int kind_shown = -1, item_shown = -1, text_shown = -1;
    bool status_reshow = true, mode_reshow = true, help_reshow = false;
    // A message of the block's parse (a level out) stands on the message
    // line until the canvas takes its first key: the help line's redraw
    // does not finish it before the user has seen it.
    bool parse_message = false;
    bool browser_open = false;  // a dictionary browser is shown (its help key is its own)
};
canvas_state& canvas();
void reset_canvas_state();

// The used part of the canvas: its width (132 in wide mode, else 80).
int canvas_width();

// Runs the paint of the current block (its items are in the tables): 0 the
// changes are dropped, 1 written back, 2 written back with the detail
// section sorted by row, 3 sorted by column.
int paint_canvas();

// Cursor moves.
void cursor_up();
void cursor_down();
void cursor_left();
void cursor_right();
void cursor_newline();
int cursor_to_click();

}  // namespace quo

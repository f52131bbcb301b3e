// The status line and the help line below the canvas, the display settings
// (the OPTION pop-up, wide mode, verbose mode), the listing of the block's
// statements and the painter's help file.
#pragma once

namespace quo {

// The defaults of a run: verbose on, or off for an operator of entry mode.
void init_canvas_defaults(bool entry_mode);
void show_status();
void show_position(int row, int column);
void options_dialog();
void switch_wide_mode();
void switch_verbose();
void list_statements();
// The help hook of the three help keys: -1 passes the key on.
int show_paint_help();

}  // namespace quo

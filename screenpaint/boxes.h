// Boxes on the canvas: frames drawn by box statements (or the block's
// window frame), entered in the map cell by cell along their frame.
#pragma once

#include <cstdint>

namespace quo {

// On the frame of box index, every cell of the map that fill_preview
// chooses that holds from gets to.
void set_box_cells(int index, uint16_t from, uint16_t to);
void enter_box(int index);
void leave_box(int index);
// Draws a box's frame in the canvas window (corners window-relative).
void draw_box_frame(int index);
void erase_box_frame(int r1, int r2, int c1, int c2);

}  // namespace quo

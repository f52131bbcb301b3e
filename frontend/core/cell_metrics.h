// Character cells and pixels. The runtime places windows and objects in
// cells (real numbers: objects may stand on fractions of a cell); the front
// end turns them into pixels with the metrics of its two fonts, measured by
// init_font_metrics, and the system's frame and bar sizes. Every real
// product of cells and a metric rounds the same way: up from a fraction of
// 0.49999998, then truncated.
#pragma once

#include <string>

#include "base/textwin/windows.h"

namespace quo {

struct cell_metrics {
    int cell_width = 8;          // the normal font's character width
    int cell_height = 20;        // text_height + 4
    int text_height = 16;        // the normal font's height and external leading
    int max_char_width = 8;
    int fixed_char_width = 8;
    int fixed_line_height = 16;
    int standard_width_px = 640;   // the standard window's client size
    int standard_height_px = 460;
};
cell_metrics& metrics();

// The system's sizes that the geometry uses (from the style of the toolkit).
struct system_metrics {
    int cx_screen = 1024, cy_screen = 768;
    int cx_frame = 4, cy_frame = 4;
    int cy_caption = 20;
    int cx_vscroll = 16;
    int cx_edge = 2;
    int cx_border = 1, cy_border = 1;
};
system_metrics& sys_metrics();
void reset_metrics();

// cells x metric, rounded as the front end rounds every such product.
int to_pixels(double cells, double metric);

// The window's pixel size and place from its cells: width in normal (or,
// with window flag 0x200, fixed) characters plus the scroll bar with flag
// 0x40, the frame allowance added to the size. A pixel size already stored
// in the record, when given, is its client size. The place is the window's
// place on the screen: its own added to its parents'.
struct window_pixels {
    int width = 0, height = 0, left = 0, top = 0;
};
window_pixels window_pixel_size(const win_rec& window, bool use_stored_size);

// The standard window's client size in pixels (80 x 23 cells before there
// is one).
void compute_standard_size(const win_rec* std_window);

// A stored "W/H" (or "W"): true with the numbers its leading digits give
// (0 when a part has none).
bool parse_stored_size(const std::string& text, int& width, int& height);

// The part of the main frame's client area where windows are placed.
struct placement_area {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// client: the main frame's client size; tree_width: the menu tree pane's
// width when it is shown beside the windows, 0 when not.
placement_area get_placement_area(int client_width, int client_height, int tree_width, bool beside_tree);
// Where a window of w x h pixels goes by its placement code (0 and above 9:
// its cell position x, y in pixels, centred in what is left).
void place_by_code(int code, const placement_area& area, int x, int y, int w, int h, int& left, int& top);

}  // namespace quo

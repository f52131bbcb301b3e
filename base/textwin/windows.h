// Window records and screen objects: the data layer of the text-window
// library. A window (win_rec) is a rectangle of character cells with a
// parent, children and its own cursor; a screen object (screen_obj) is one
// thing shown in a window. There is no character buffer: everything visible
// is a screen object, and the front end gives each one native control
// (bridge.h). Places and sizes are kept as whole cells and as reals, so that
// screens may place objects on fractions of a cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/textwin/frontend.h"

namespace quo {

struct screen_obj;

// Window flags.
namespace win_flag {
inline constexpr uint32_t root_or_freed = 0x40000000;  // the root; also set on a window being freed
inline constexpr uint32_t user_closed = 0x8000000;     // closed by the user: the exit-all state
inline constexpr uint32_t full_screen = 0x200000;      // 255 by 255 cells at 0,0
inline constexpr uint32_t quick_links = 0x100000;      // the record shown has Quick Links
inline constexpr uint32_t offers_quick_links = 0x80000;
inline constexpr uint32_t end_key = 0x2000;   // End reaches the program as -3, not -4
inline constexpr uint32_t standard = 0x800;   // the standard window and the message pop-ups
inline constexpr uint32_t button_row = 0x400;
inline constexpr uint32_t alt_width = 0x200;  // pixel width from the alternative character width
inline constexpr uint32_t pane_list = 0x100;
inline constexpr uint32_t scroll_bar = 0x40;  // room for a vertical scroll bar
inline constexpr uint32_t titled_menu = 0x8;
}  // namespace win_flag

struct win_rec {
    win_rec* parent = nullptr;         // null only for the root
    win_rec* older_sibling = nullptr;  // children form a list, newest first
    win_rec* newest_child = nullptr;
    uint32_t flags = 0;
    screen_obj* oldest_obj = nullptr;   // tail of the object list
    screen_obj* current_obj = nullptr;  // the object that last had the input
    screen_obj* newest_obj = nullptr;   // head of the object list
    uint8_t width = 0, lines = 0, column = 0, row = 0;  // whole cells, place in the parent
    double real_width = 0, real_lines = 0, real_column = 0, real_row = 0;
    uint8_t cursor_column = 0, cursor_row = 0;  // the print cursor
    uint16_t colour1 = 0, colour2 = 0;
    std::string screen_name;  // the key of the screen's stored settings; empty: none
    int16_t placement = 0;    // 0 from the cell position, 1 to 9 the corners, edges and centre
    int16_t pixel_width = 0, pixel_height = 0, pixel_left = 0, pixel_top = 0;  // the front end's
    uint32_t fkey_mask = 0;  // bit n: F(n+1) reaches the program as 0x8000 + n + 1
    screen_window* screen_wnd = nullptr;  // null until the bridge opens the window
};

// Object types.
namespace obj_type {
inline constexpr uint8_t edit_field = 1;
inline constexpr uint8_t text = 2;
inline constexpr uint8_t button = 3;
inline constexpr uint8_t box = 4;
inline constexpr uint8_t scroll_region = 5;
inline constexpr uint8_t label = 7;  // label or picture
inline constexpr uint8_t no_control = 9;  // area clears always remove it and never cut it
inline constexpr uint8_t data_grid = 10;
inline constexpr uint8_t grid_column = 11;
inline constexpr uint8_t radio_button = 12;
inline constexpr uint8_t check_box = 13;
}  // namespace obj_type

// Object flags that the library itself sets or tests; every other bit is
// the front end's and passes through unchanged.
namespace obj_flag {
inline constexpr uint32_t attributes = 0x7;         // a text with one of them is blanked, not removed
inline constexpr uint32_t edit_attributes = 0x1e0;  // made equal to a new request's when reused
inline constexpr uint32_t chosen = 0x800;           // a chosen button has 0x1800
inline constexpr uint32_t highlighted = 0x1000;
inline constexpr uint32_t cuttable = 0x2000;      // an area clear may cut it; finds by id avoid it
inline constexpr uint32_t centre = 0x4000;        // with align: the column is the centre
inline constexpr uint32_t right_edge = 0x20000;   // with align: the column is the right edge
inline constexpr uint32_t hidden = 0x400000;     // not shown
inline constexpr uint32_t disabled = 0x1000000;  // shown greyed, takes no input
inline constexpr uint32_t align = 0x800000;  // align by centre or right edge; never stored
inline constexpr uint32_t owned_help = 0x20000000;
// Passed through for the tools: a text drawn in the fixed-pitch font, one
// character a cell (a report's lines, a canvas, a help file).
inline constexpr uint32_t fixed_pitch = 0x2000000;
}  // namespace obj_flag

// True for the types that the front end gives a control (1 to 5, 7, 10 to 13).
bool type_has_control(int type);

// A button's pictures, made by the screen code; the library releases the
// pictures and frees the record with the object.
struct button_pictures {
    gui_picture* pictures[5] = {};
    int16_t value = 0;
    std::string file_name;
};

// A scrolled region's column list: where its fields start (columns 1 to
// 131, ascending; column 0 is never listed), built by save_column_marks
// (base/textwin/region_rows.h), and the scroll bar the front end keeps for
// the region. An empty list draws no separators.
struct region_columns {
    void* scroll_bar = nullptr;  // the front end's; never freed here
    std::vector<uint8_t> starts;
};

struct screen_obj {
    screen_obj* newer = nullptr;  // towards the head (newest)
    screen_obj* older = nullptr;  // towards the tail
    win_rec* window = nullptr;
    uint32_t id = 0;  // the caller's; 0 anonymous
    int32_t grid_id = 0;  // a grid column's data grid
    uint8_t width = 0, lines = 0, column = 0, row = 0;
    double real_width = 0, real_lines = 1, real_column = 0, real_row = 0;
    uint32_t flags = 0;
    button_pictures* pictures = nullptr;  // buttons only; owned
    region_columns* columns = nullptr;    // scrolled regions only; owned
    gui_picture* picture = nullptr;       // pictures (type 7): one use of the front end's cache
    const char* help_text = nullptr;      // owned only with obj_flag::owned_help
    uint16_t colour1 = 0, colour2 = 0;    // 0 the default
    int16_t percent = 0;  // share of the width (1-99; 0 all); regions and grids: the current row
    uint8_t type = 0;
    uint8_t picture_index = 0;  // the front end's; menu options: the menu tree's node kind
    uint8_t accelerator = 0;    // the front end's, with flag 0x10000
    int16_t pixel_width = 0, pixel_height = 0, pixel_left = 0, pixel_top = 0;  // the front end's
    int16_t font_index = 0, layout_bits = 0;  // the front end's
    control* ctrl = nullptr;  // null until the bridge shows the object
};

// The window state of the process.
struct screen_state {
    win_rec* root = nullptr;        // 1 by 1 cell, made by init_screen
    win_rec* std_window = nullptr;  // get_std_window
    win_rec* active = nullptr;      // the window whose screen window is current
    win_rec* focus = nullptr;       // the window activated last; pop-ups open in it
    int screen_lines = 24, screen_columns = 80;  // until the front end measures the main window
    int line_limit = 24, column_limit = 80;      // 255 each after init_screen
    bool not_started = true;
    // Called by end_screen before the windows go (the scripted runner's
    // snap of the screen a run ends on); null: nothing.
    void (*before_end)() = nullptr;
};
screen_state& screen();
// Forgets every window without freeing (tests free through end_screen first).
void reset_screen_state();

// Windows. A null parent means the active window, or the root; a negative
// row or column centres the window on the screen.
win_rec* new_window(win_rec* parent, uint32_t flags, int lines, int columns, int row, int column);
win_rec* new_window_real(win_rec* parent, uint32_t flags, double lines, double columns, double row,
                         double column);
// The root window: 1 by 1 cell with flag 0x40000000 (made by init_screen).
win_rec* new_root_window();
int open_window(win_rec* window, const char* title);
void free_window(win_rec* window);
void set_window_flags(win_rec* window, int option, uint32_t flags, int row, int column, int extra);
const char* set_screen_name(win_rec* window, const char* program_path, const char* screen_name);
// The window itself, or the standard window for null (made on first use).
win_rec* resolve_window(win_rec* window);
// Where a window's top-left cell stands on the screen (its place and its
// parents' added up); 0,0 for null and the root.
void screen_place(const win_rec* window, double& row, double& column);

// Screen objects; a null window means the standard window, a negative row or
// column centres the object in its window.
screen_obj* new_screen_obj(int type, win_rec* window, uint32_t id, uint32_t flags, int lines, int width,
                           int row, int column);
screen_obj* new_screen_obj_col(int type, win_rec* window, uint32_t id, uint32_t flags, int lines, int width,
                               int row, int column, int percent, uint16_t colour1, uint16_t colour2);
screen_obj* new_screen_obj_real(int type, win_rec* window, uint32_t id, uint32_t flags, double lines,
                                double width, double row, double column, int percent, uint16_t colour1,
                                uint16_t colour2);
screen_obj* show_screen_obj(screen_obj* object, const char* text, int focus);
// Option bit 1 moves the object to the row and column; bit 2 clears the
// flags, else non-zero flags are set. A null text leaves the text alone.
screen_obj* change_screen_obj(screen_obj* object, int option, uint32_t flags, int row, int column,
                              const char* text);
screen_obj* change_obj_colours(screen_obj* object, int option, uint32_t flags, int row, int column,
                               uint16_t colour1, uint16_t colour2, const char* text);
screen_obj* change_screen_obj_real(screen_obj* object, int option, uint32_t flags, double row, double column,
                                   uint16_t colour1, uint16_t colour2, const char* text);
int free_screen_obj(screen_obj* object, int how);
void set_obj_help_text(screen_obj* object, const char* text, int copy);
screen_obj* find_screen_obj_real(win_rec* window, int type, uint32_t id, double row, double column,
                                 double lines, double width, uint32_t flags);
screen_obj* find_screen_obj(win_rec* window, int type, uint32_t id, int row, int column);
screen_obj* find_screen_obj_size(win_rec* window, int type, uint32_t id, int row, int column, int lines,
                                 int width, uint32_t flags);
screen_obj* find_grid_column(win_rec* window, int32_t grid_id, int column);
void mark_column_sort(screen_obj* column, int direction);
void load_initial_view(win_rec* window);
void get_view_name(win_rec* window, char* buffer, int length);
// The text of an object's control (types 1 to 3); empty in batch mode.
int get_obj_text(screen_obj* object, char* buffer, int length);
// -1, 0 or 1; values closer than 1e-6 are equal.
int compare_cells(double a, double b);
// A place or size in whole cells, 0 to 255.
uint8_t whole_cells(double v);

}  // namespace quo

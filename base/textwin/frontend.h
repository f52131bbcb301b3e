// The front end as the runtime sees it. The text-window library reaches a
// display only through this interface: the GUI bridge (base/textwin/bridge.h)
// turns each window record into one screen window and each screen object into
// one native control and calls the routines below; the key queue and the waits
// pump the front end's messages through it. A program installs one front end
// at start (the windowed one, the null one of batch runs and services, or the
// scripted one of the tests); with none installed every routine that would
// reach it does nothing and reports failure.
//
// Create and update routines return non-zero on success and 0 on failure; the
// bridge turns 0 into -1. Rows and columns are character cells of the window,
// as reals, because objects may stand on fractions of a cell. A colour
// argument of 0 means "unchanged"; 0x4000 asks for the default colour.
//
// Argument order where the routines have been described two ways: update
// routines take (option, flags, row, column, colour 1, colour 2, text), row
// before column, for every control type; accept_edit_field takes (buffer,
// length, mode); the grid's row operations take (first, last, delete) and
// (first, last), with inclusive row numbers.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct win_rec;
struct screen_obj;

// The front end's window for one win_rec (CScreenWnd in the windowed front
// end). Made by new_screen_window, bound to its record, destroyed through
// destroy_window and then deleted.
class screen_window {
public:
    virtual ~screen_window() = default;
    // Destroys the platform window; the object is deleted after it.
    virtual void destroy_window() {}
};

// One native control, bound to one screen object at construction (a data
// grid is bound later, by attach_grid_object). The bridge deletes it with the
// object; a scrolled region's window is destroyed first (destroy_window).
class control {
public:
    virtual ~control() = default;
    virtual void destroy_window() {}
};

// An image of the front end's picture cache (use-counted by name); not to
// be confused with a display-format picture (base/pictures.h).
class gui_picture {
public:
    virtual ~gui_picture() = default;
};

// The main frame's menu bar, opaque to the runtime.
struct frame_menu;

class front_end {
public:
    virtual ~front_end() = default;

    // --- Message loop ---------------------------------------------------
    // One step of the message loop: idle processing while nothing is
    // queued, then every queued message (timers, input, script steps). It
    // waits for at least one message or due timer; 0 when the application
    // quits or no message can ever arrive. Each round also runs the pump's
    // duties (run_pump_duties, base/textwin/workstation.h).
    virtual int pump_message_step() = 0;
    // Everything already queued or due, without waiting; 0 when the quit
    // message was met.
    virtual int pump_pending() = 0;
    // The application's exit routine, run when pumping meets the quit message.
    virtual int exit_instance() = 0;
    // The first sleep of a process hides the main window, once.
    virtual void hide_main_window_once() = 0;
    // Focus and foreground to the main window (after a waited-for program).
    // Also called from the thread that watches a program started without
    // waiting: it must only post to the front end's own thread.
    virtual void raise_main_window() = 0;
    // Timer 0 of the main window, the alarm's timer: started for ms (0
    // stops it); when it expires inside the message loop the front end calls
    // handle_main_timer (base/textwin/workstation.h). Non-zero on success.
    virtual int set_main_timer(int ms) = 0;
    // The one-shot timer after which the front end calls raise_front_end
    // (base/programs.h); 0 stops it.
    virtual void set_raise_timer(int ms) = 0;
    // WM_USER+2 to the main frame: its handler calls raise_child_window(1).
    virtual void post_raise_child() = 0;
    // Brings the windows of an outside program forward; 0 when none found.
    virtual int raise_program_windows(int process) = 0;

    // --- Main frame state that the bridge reads ---------------------------
    virtual bool has_main_frame() = 0;
    virtual bool has_menu_tree() = 0;
    virtual bool embedded_mode() = 0;  // running as an embedded server
    virtual bool clipboard_held() = 0;
    virtual int char_width() = 0;   // the character cell in pixels
    virtual int char_height() = 0;
    virtual int screen_pixel_width() = 0;   // system metrics
    virtual int screen_pixel_height() = 0;
    virtual void get_client_size(int& width, int& height) = 0;  // the main frame's client area
    virtual bool shift_down() = 0;  // Shift held while a key is queued
    virtual bool ctrl_down() { return false; }
    // Whether the key is still held (an auto-repeated key that was let go
    // meanwhile is not queued).
    virtual bool key_still_down(int vk) { return true; }
    // 1 unless the workstation setting says 0: programs found outside the
    // local install root may be copied in.
    virtual int copy_progs() = 0;

    // --- Main frame setters ----------------------------------------------
    virtual void set_data_area(const char* name, int number) = 0;
    virtual void set_frame_function(const char* text) = 0;
    virtual void set_frame_module(const char* text) = 0;
    virtual void set_frame_text3(const char* text) = 0;
    virtual void set_background(const char* name, int which) = 0;  // 0 background, 1 foreground
    virtual void set_tree_root_name(const char* name) = 0;
    virtual void set_title(const char* title) = 0;  // every document window and the main frame
    virtual void init_font_metrics(int flag) = 0;
    virtual void place_main_window() = 0;
    virtual void show_tool_bar(int flag) = 0;    // nothing when the frame has none
    virtual void show_status_bar(int flag) = 0;  // the same
    // Pane 0 of the status bar of the frame that holds the screen window
    // (null: the main frame). style is 256 (plain) or 512 (message) when the
    // pane must be restyled (stretched, bar repainted at once), 0 otherwise.
    virtual void set_status_text(screen_window* owner, const char* text, int style) = 0;
    // Menu bar: the frame's current menu (null when none), a new empty menu,
    // putting a menu on the frame (the bar is redrawn), and the main window's
    // styles with or without a menu bar (system menu, caption, sizing frame,
    // minimise and maximise boxes; hidden and shown again to apply them).
    virtual frame_menu* current_frame_menu() = 0;
    virtual frame_menu* make_empty_menu() = 0;
    virtual void put_frame_menu(frame_menu* menu) = 0;
    virtual void set_frame_styles(bool with_menu) = 0;

    // --- Dialogs, progress, pictures --------------------------------------
    // A message box owned by the main window, with an OK button; waits.
    virtual void message_box(const char* title, const char* text) = 0;
    // An XML report's HTML page in a window of the program's own: stage 0
    // shows it, 1 loads it again (the report grew). 0 when shown; -1 when
    // the front end has no window for it (the desktop's opener is asked).
    virtual int show_report_page(const char* /*file*/, int /*stage*/) { return -1; }
    virtual void message_beep() = 0;
    virtual void show_progress_window(int code) = 0;  // 1 "Sorting...", 3 "Filtering...", else "Processing..."
    virtual void close_progress_window() = 0;
    // The colour dialog from rgb (0xRRGGBB); non-zero when a colour was chosen.
    virtual int choose_color(uint32_t& rgb) = 0;
    virtual gui_picture* load_picture(const char* file_name) = 0;
    virtual void release_picture(gui_picture* pic) = 0;
    virtual void release_clipboard() = 0;
    virtual void close_tree_node(int flag) = 0;

    // --- Special-key tools -----------------------------------------------
    virtual void run_shortcuts() = 0;      // -33
    virtual void run_favourites() = 0;     // -42
    virtual void say_no_mail_desk() = 0;   // -18
    virtual void run_f6_tool() = 0;        // -12
    virtual void run_print_manager() = 0;  // -11
    virtual void run_command_menu() = 0;   // -6
    // Keyboard macro capture: the key queue records every key it queues
    // while a capture runs.
    virtual void record_macro_key(int key) = 0;

    // --- Screen windows ----------------------------------------------------
    virtual screen_window* new_screen_window(win_rec* window) = 0;  // null: out of memory
    // Registers the window class once, sizes the window from the record's
    // cells, places it by its placement code and flags, titles and shows it.
    virtual int create_screen_window(screen_window* sw, const char* title, int flag) = 0;
    // A window flag change: show, hide, resize; 0x40000000 closes it.
    virtual int update_screen_window(screen_window* sw, int option, uint32_t flags, int row, int column,
                                     int extra) = 0;
    // Makes the window the active and the focus window (both globals of the
    // window state) and gives it and its current control the focus.
    virtual void activate_screen_window(screen_window* sw, int flag) = 0;
    // Before a key wait: the screen window becomes the system's active
    // window with the keyboard focus, and its caret is shown when it has one
    // that is not the caret already shown.
    virtual void take_keyboard_focus(screen_window* sw) = 0;
    // The screen window asks for the menu tree's current node to be closed.
    virtual bool tree_node_close_requested(screen_window* sw) = 0;
    // n = -1: the view named by the screen's stored InitialView. Non-zero when
    // a view was loaded.
    virtual int select_screen_view(screen_window* sw, int n) = 0;
    virtual std::string current_view_name(screen_window* sw) = 0;
    virtual void show_caret(screen_window* sw) = 0;
    virtual void hide_caret(screen_window* sw) = 0;  // null: destroy the caret shown, if any
    virtual void set_caret_pos(screen_window* sw, int row, int column) = 0;
    // A button menu over the window's buttons: a key code, or the chosen
    // button's key (-26 with the click target set).
    virtual int run_button_menu(win_rec* window, uint32_t button_id) = 0;
    // Marks a row of the window's scrolled region or data grid (region null:
    // the first one of the window); -1 unmarks.
    virtual void set_current_row(win_rec* window, screen_obj* region, int row) = 0;
    virtual void set_region_scroll_pos(win_rec* window, screen_obj* region, int percent) = 0;

    // --- Controls ------------------------------------------------------------
    // The control for an object by its type (CEditField for 1, CStaticText
    // for 2 ...), bound to it; a data grid (10) is made unbound. Null for a
    // type without a control or when out of memory.
    virtual control* new_control(screen_obj* object) = 0;
    // The control's text: the window text of edit fields and buttons, the
    // text of a text control; a box copies its title and returns the title's
    // full length. Returns the length.
    virtual int get_control_text(control* c, char* buffer, int length) = 0;
    // "force" re-places a control that exists; the update routines with a
    // non-negative row and column move the control and store the new place
    // (whole and real) in its object.
    virtual int create_edit_field(control* c, const char* text, int force, int focus, int extra) = 0;
    virtual int update_edit_field(control* c, int option, uint32_t flags, double row, double column,
                                  uint16_t colour1, uint16_t colour2, const char* text) = 0;
    // Field input: the length of the new text when the user changed it (an
    // emptied field gives 1 with a blank), 0 when ENTER ended it unchanged,
    // else the ending key code. A changed text ended by another key is noted
    // in the pending screen events. Mode bits: 0x1 a non-empty text counts as
    // changed even when left alone; 0x10 the text is not selected at the
    // start; 0x20 DOWN on an unchanged field gives 0.
    virtual int accept_edit_field(control* c, char* buffer, int length, int mode) = 0;
    virtual int create_static_text(control* c, const char* text, int force) = 0;
    virtual int update_static_text(control* c, int option, uint32_t flags, double row, double column,
                                   uint16_t colour1, uint16_t colour2, const char* text) = 0;
    virtual int create_themed_button(control* c, const char* text, int force, int focus) = 0;
    virtual int update_themed_button(control* c, int option, uint32_t flags, double row, double column,
                                     uint16_t colour1, uint16_t colour2, const char* text) = 0;
    virtual int create_push_button(control* c, const char* text, int force, int focus) = 0;
    virtual int update_push_button(control* c, int option, uint32_t flags, double row, double column,
                                   uint16_t colour1, uint16_t colour2, const char* text) = 0;
    virtual int accept_push_button(control* c) = 0;  // a key code
    virtual int create_box(control* c, const char* title, int force) = 0;
    virtual int update_box(control* c, const char* title, uint16_t colour1, uint16_t colour2) = 0;
    virtual int create_label(control* c, int force) = 0;
    virtual int update_label(control* c, int option, uint32_t flags, double row, double column) = 0;
    virtual int create_scroll_ctrl(control* c, int force) = 0;
    virtual int update_scroll_ctrl(control* c, int option, uint32_t flags, double row, double column) = 0;
    virtual void set_scroll_ctrl_pos(control* c, int percent) = 0;
    // Repaints the band of one row of a scrolled region at once; offset is
    // the row less the region's first row.
    virtual void repaint_region_row(control* c, int offset) = 0;
    // 0 when the grid or the object is bound elsewhere.
    virtual int attach_grid_object(control* grid, screen_obj* object) = 0;
    virtual int create_data_grid(control* grid, int force) = 0;
    virtual int update_data_grid(control* grid, int option, uint32_t flags, double row, double column) = 0;
    virtual void set_grid_current_row(control* grid, int row) = 0;
    // Inserts (delete 0) or deletes one row between first and last.
    virtual void shift_grid_rows(control* grid, int first, int last, int delete_row) = 0;
    virtual void clear_grid_rows(control* grid, int first, int last) = 0;
    virtual void set_grid_scroll_pos(control* grid, int percent) = 0;
    virtual int create_grid_column(control* c, const char* text, int force, int focus) = 0;
    virtual int update_grid_column(control* c, int option, uint32_t flags, double row, double column,
                                   uint16_t colour1, uint16_t colour2, const char* text) = 0;
    // Input in the cell of a grid row (from 1); results as accept_edit_field.
    virtual int edit_grid_cell(control* c, int row, char* buffer, int length, int mode) = 0;
    // The column's sort direction (1, -1), then its header redrawn.
    virtual void set_sort_direction(control* c, int direction) = 0;
    virtual void update_header_bitmap(control* c) = 0;
};

// The installed front end, or null.
front_end* installed_front_end();
// Installs a front end (null removes it); returns the previous one. The
// caller keeps ownership.
front_end* install_front_end(front_end* fe);

}  // namespace quo

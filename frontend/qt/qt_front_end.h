// The windowed front end as the runtime sees it (base/textwin/frontend.h):
// every routine hands over to the application, the main frame, the screen
// windows and their controls. The pump's routines and the raise timer are
// the application's own and are defined with it (gui_app.cpp), which
// installs this front end; the rest, in qt_front_end.cpp, need only the
// widgets and their shared state.
#pragma once

#include <Qt>

#include "base/textwin/frontend.h"

namespace quo {

// Gives the runtime a Qt desktop to talk to. Every routine overrides one of front_end, so the
// runtime calls through that base and passes its own win_rec, screen_obj, screen_window and
// control objects, not Qt widgets. The groups run from the message pump and the key state through
// the main frame, dialogs, pictures and tools to the screen windows and the controls inside them.
// Three routines have their whole answer here as inline bodies; the others are only declared. The
// object's own state is the pair of modifier fields at the end, which an input handler sets before
// runtime code asks for it.
class qt_front_end : public front_end {
public:
    int pump_message_step() override;
    int pump_pending() override;
    int exit_instance() override;
    // Does nothing, so a call from the runtime leaves the main window as it is.
    void hide_main_window_once() override {}
    void raise_main_window() override;
    int set_main_timer(int ms) override;
    void set_raise_timer(int ms) override;
    void post_raise_child() override;
    int raise_program_windows(int process) override;

    bool has_main_frame() override;
    bool has_menu_tree() override;
    // The constant makes runtime code that branches on embedding take its ordinary path under this
    // front end.
    bool embedded_mode() override { return false; }
    bool clipboard_held() override;
    int char_width() override;
    int char_height() override;
    int screen_pixel_width() override;
    int screen_pixel_height() override;
    void get_client_size(int& width, int& height) override;
    // Both modifier questions concern the event being handled, so a handler has to record its
    // modifiers before it enters runtime code, as the mouse press of the screen surface does.
    bool shift_down() override;
    bool ctrl_down() override;
    bool key_still_down(int vk) override;
    int copy_progs() override;

    void set_data_area(const char* name, int number) override;
    void set_frame_function(const char* text) override;
    void set_frame_module(const char* text) override;
    void set_frame_text3(const char* text) override;
    void set_background(const char* name, int which) override;
    void set_tree_root_name(const char* name) override;
    void set_title(const char* title) override;
    void init_font_metrics(int flag) override;
    void place_main_window() override;
    void show_tool_bar(int flag) override;
    void show_status_bar(int flag) override;
    void set_status_text(screen_window* owner, const char* text, int style) override;
    frame_menu* current_frame_menu() override;
    frame_menu* make_empty_menu() override;
    void put_frame_menu(frame_menu* menu) override;
    void set_frame_styles(bool with_menu) override;

    void message_box(const char* title, const char* text) override;
    // Stage 0 has to come first: a later stage only refreshes a view that already exists and never
    // opens one.
    int show_report_page(const char* file, int stage) override;
    // Also the answer of a screen window's menu commands when no input is awaited or the window is
    // not the active one.
    void message_beep() override;
    void show_progress_window(int code) override;
    void close_progress_window() override;
    int choose_color(uint32_t& rgb) override;
    // The picture cache counts one use for each successful load, so each load needs one
    // release_picture on the same object. The pointer must not be used after the last release,
    // which deletes the picture.
    gui_picture* load_picture(const char* file_name) override;
    void release_picture(gui_picture* pic) override;
    void release_clipboard() override;
    void close_tree_node(int keep_queue) override;

    void run_shortcuts() override;
    void run_favourites() override;
    void say_no_mail_desk() override;
    void run_f6_tool() override;
    void run_print_manager() override;
    void run_command_menu() override;
    void record_macro_key(int key) override;

    // Returns the front end's counterpart of a runtime window. Most calls of this group take that
    // object, while those for the button menu and the regions take the win_rec itself.
    screen_window* new_screen_window(win_rec* window) override;
    int create_screen_window(screen_window* sw, const char* title, int flag) override;
    int update_screen_window(screen_window* sw, int option, uint32_t flags, int row, int column, int extra) override;
    void activate_screen_window(screen_window* sw, int flag) override;
    void take_keyboard_focus(screen_window* sw) override;
    // The constant means that no close request ever comes from a tree node under this front end.
    bool tree_node_close_requested(screen_window*) override { return false; }
    int select_screen_view(screen_window* sw, int n) override;
    std::string current_view_name(screen_window* sw) override;
    void show_caret(screen_window* sw) override;
    void hide_caret(screen_window* sw) override;
    // Row and column are cells counted from 0 inside the window. CScreenWnd checks each on its own
    // and keeps the old value of one that is out of range.
    void set_caret_pos(screen_window* sw, int row, int column) override;
    int run_button_menu(win_rec* window, uint32_t button_id) override;
    void set_current_row(win_rec* window, screen_obj* region, int row) override;
    void set_region_scroll_pos(win_rec* window, screen_obj* region, int percent) override;

    // The control belongs to one screen object. The calls below take that control and come as a
    // create and an update for each kind of widget, with a few extra calls for reading, scrolling
    // and grid rows.
    control* new_control(screen_obj* object) override;
    int get_control_text(control* c, char* buffer, int length) override;
    int create_edit_field(control* c, const char* text, int force, int focus, int extra) override;
    // Row and column are doubles for controls, so the type admits a fraction of a cell, where
    // update_screen_window takes whole numbers.
    int update_edit_field(control* c, int option, uint32_t flags, double row, double column, uint16_t colour1,
                          uint16_t colour2, const char* text) override;
    int accept_edit_field(control* c, char* buffer, int length, int mode) override;
    int create_static_text(control* c, const char* text, int force) override;
    int update_static_text(control* c, int option, uint32_t flags, double row, double column, uint16_t colour1,
                           uint16_t colour2, const char* text) override;
    int create_themed_button(control* c, const char* text, int force, int focus) override;
    int update_themed_button(control* c, int option, uint32_t flags, double row, double column, uint16_t colour1,
                             uint16_t colour2, const char* text) override;
    int create_push_button(control* c, const char* text, int force, int focus) override;
    int update_push_button(control* c, int option, uint32_t flags, double row, double column, uint16_t colour1,
                           uint16_t colour2, const char* text) override;
    int accept_push_button(control* c) override;
    int create_box(control* c, const char* title, int force) override;
    int update_box(control* c, const char* title, uint16_t colour1, uint16_t colour2) override;
    int create_label(control* c, int force) override;
    int update_label(control* c, int option, uint32_t flags, double row, double column) override;
    int create_scroll_ctrl(control* c, int force) override;
    int update_scroll_ctrl(control* c, int option, uint32_t flags, double row, double column) override;
    void set_scroll_ctrl_pos(control* c, int percent) override;
    void repaint_region_row(control* c, int offset) override;
    int attach_grid_object(control* grid, screen_obj* object) override;
    int create_data_grid(control* grid, int force) override;
    int update_data_grid(control* grid, int option, uint32_t flags, double row, double column) override;
    void set_grid_current_row(control* grid, int row) override;
    void shift_grid_rows(control* grid, int first, int last, int delete_row) override;
    void clear_grid_rows(control* grid, int first, int last) override;
    void set_grid_scroll_pos(control* grid, int percent) override;
    int create_grid_column(control* c, const char* text, int force, int focus) override;
    int update_grid_column(control* c, int option, uint32_t flags, double row, double column, uint16_t colour1,
                           uint16_t colour2, const char* text) override;
    int edit_grid_cell(control* c, int row, char* buffer, int length, int mode) override;
    void set_sort_direction(control* c, int direction) override;
    void update_header_bitmap(control* c) override;

    // The modifiers of the key or mouse event being handled (the toolkit's
    // own state lags behind synthetic events).
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Starts false while modifiers starts as NoModifier, so the two together can tell an event
    // without modifiers from no event recorded yet.
    bool modifiers_known = false;
};

// The modifiers of the event being handled, for shift_down and ctrl_down.
void note_event_modifiers(Qt::KeyboardModifiers modifiers);

}  // namespace quo

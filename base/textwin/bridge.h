// The GUI bridge: the only place where the text-window library and the
// 4GL's built-in functions reach the front end. Each window record gets one
// screen window and each screen object one native control chosen by its
// type; changes, focus and waits go to those controls. In batch mode none of
// the routines that reach a control is called: the callers test batch mode
// first. Results are 0 for success and -1 for failure unless stated.
#pragma once

#include <cstdint>
#include <string>

#include "base/textwin/windows.h"

namespace quo {

struct bridge_state {
    int pane_style = 0;  // the status pane style last set: 256 plain, 512 message
    // The menu bar the frame had before it was removed, the empty menu made
    // once for the removal, and whether the runtime last asked for a bar.
    frame_menu* saved_menu = nullptr;
    frame_menu* empty_menu = nullptr;
    bool menu_on = true;
    std::string function_code;  // at most 29 characters each
    std::string module_code;
};
bridge_state& bridge();
void reset_bridge_state();

// Windows and objects.
int gui_open_window(win_rec* window, const char* title, int flag);
void gui_close_window(win_rec* window);
void gui_set_window_flags(win_rec* window, int option, uint32_t flags, int row, int column, int extra);
int gui_show_obj(screen_obj* object, const char* text, int force, int focus);
int gui_change_obj(screen_obj* object, int option, uint32_t flags, double row, double column, uint16_t colour1,
                   uint16_t colour2, const char* text);
void gui_destroy_obj(screen_obj* object, int how);
int gui_get_obj_text(screen_obj* object, char* buffer, int length);
void gui_set_sort_mark(screen_obj* object, int direction);
void gui_mark_row(screen_obj* object, int row);
void gui_shift_grid_rows(screen_obj* object, int first, int last, int delete_row);
void gui_clear_grid_rows(screen_obj* object, int first, int last);
void gui_set_scroll_pos(screen_obj* object, int percent);
void gui_activate_window(win_rec* window, int flag);
void gui_set_screen_size(int flag);

// Waiting on controls; each gives a key code.
int gui_accept_field(screen_obj* object, char* buffer, int length, int mode);
int gui_accept_grid_cell(screen_obj* object, int row, char* buffer, int length, int mode);
int gui_choose_button(win_rec* window, uint32_t button_id);
int gui_accept_check(screen_obj* object);
int gui_wait_key(win_rec* window);

// Status line and frame.
void gui_status_text(const char* text, int message_style, int keep_message);
void gui_set_frame_menu(bool with_menu);
void gui_show_tool_bar(int flag);
void gui_show_status_bar(int flag);
void gui_set_title(const char* title);
void gui_set_data_area(const char* name, int number);
void gui_set_background(const char* name, int which);
void gui_set_function_code(const char* text);
void gui_set_module_code(const char* text);
void gui_set_frame_text3(const char* text);
void gui_set_tree_root(const char* name);
void gui_show_progress(int code);

// Caret, pictures, measures, colours, views.
void gui_show_caret(win_rec* window);
void gui_hide_caret(win_rec* window);
void gui_move_caret(win_rec* window, int row, int column);
gui_picture* gui_open_picture(const char* file_name);
void gui_release_picture(gui_picture* pic);
// 1 and 2 the character cell, 3 and 4 the screen, 5 and 6 the main frame's
// client area, in pixels; other n 0.
int gui_get_metric(int n);
// The colour dialog from a colour code; the chosen code (bit 0x8000 set),
// 0 when cancelled.
int gui_pick_colour(int colour_code);
int gui_load_view(win_rec* window);
std::string gui_view_name(win_rec* window);

// Wrappers that the 4GL's built-in functions call.
void name_tree_root(const char* name);
void show_data_area(const char* name, int number);
void set_frame_picture(const char* name, int which);
void set_product_title(const char* title);
void store_function_code(const char* text);
void store_module_code(const char* text);
void store_frame_text3(const char* text);
void open_manual(const char* name, int topic);
void show_progress(int code);
void enable_frame_menu(int on);
void show_status_bar(int flag);
void show_tool_bar(int flag);
int pick_colour(int colour_code);
int get_screen_metric(int n);
void show_window_caret(win_rec* window);
void hide_window_caret(win_rec* window);
void move_window_caret(win_rec* window, int row, int column);
gui_picture* open_picture(const char* file_name);
int file_exists(const char* name);
void set_fkey_mask(win_rec* window, uint32_t mask);
int return_zero();
void note_program_start(const char* program_name);

}  // namespace quo

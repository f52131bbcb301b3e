// The front end of runs without a display: batch runs (option -b) and the
// service back ends. Nothing is shown and no key is ever typed: windows and
// controls are made and kept so that the runtime's bookkeeping holds, every
// wait for the user answers -1 at once and leaves input not interactive (a
// run that goes on asking ends after 50 more waits), and a message box is a
// line on
// standard error, never a dialog that would block the run. The message loop
// only serves the timers: it sleeps until timer 0 (the alarm) or a sleep is
// due.
#pragma once

#include "base/textwin/frontend.h"

namespace quo {

class null_front_end : public front_end {
public:
    // sleep_ms waits that many milliseconds (tests pass one that moves a
    // fake clock); null: the real clock.
    explicit null_front_end(void (*sleep_ms)(long long) = nullptr) : sleep_ms_(sleep_ms) {}

    int pump_message_step() override;
    int pump_pending() override;
    int exit_instance() override { return 0; }
    void hide_main_window_once() override {}
    void raise_main_window() override {}
    int set_main_timer(int ms) override;
    void set_raise_timer(int) override {}
    void post_raise_child() override {}
    int raise_program_windows(int) override { return 0; }

    bool has_main_frame() override { return false; }
    bool has_menu_tree() override { return false; }
    bool embedded_mode() override { return false; }
    bool clipboard_held() override { return false; }
    int char_width() override { return 8; }
    int char_height() override { return 16; }
    int screen_pixel_width() override { return 0; }
    int screen_pixel_height() override { return 0; }
    void get_client_size(int& width, int& height) override { width = height = 0; }
    bool shift_down() override { return false; }
    int copy_progs() override;

    void set_data_area(const char*, int) override {}
    void set_frame_function(const char*) override {}
    void set_frame_module(const char*) override {}
    void set_frame_text3(const char*) override {}
    void set_background(const char*, int) override {}
    void set_tree_root_name(const char*) override {}
    void set_title(const char*) override {}
    void init_font_metrics(int) override {}
    void place_main_window() override {}
    void show_tool_bar(int) override {}
    void show_status_bar(int) override {}
    void set_status_text(screen_window*, const char*, int) override {}
    frame_menu* current_frame_menu() override { return nullptr; }
    frame_menu* make_empty_menu() override { return nullptr; }
    void put_frame_menu(frame_menu*) override {}
    void set_frame_styles(bool) override {}

    void message_box(const char* title, const char* text) override;
    void message_beep() override {}
    void show_progress_window(int) override {}
    void close_progress_window() override {}
    int choose_color(uint32_t&) override { return 0; }
    gui_picture* load_picture(const char*) override { return nullptr; }
    void release_picture(gui_picture*) override {}
    void release_clipboard() override {}
    void close_tree_node(int) override {}

    void run_shortcuts() override {}
    void run_favourites() override {}
    void say_no_mail_desk() override {}
    void run_f6_tool() override {}
    void run_print_manager() override {}
    void run_command_menu() override {}
    void record_macro_key(int) override {}

    screen_window* new_screen_window(win_rec* window) override;
    int create_screen_window(screen_window*, const char*, int) override { return 1; }
    int update_screen_window(screen_window*, int, uint32_t, int, int, int) override { return 1; }
    void activate_screen_window(screen_window* sw, int) override;
    // A key wait: it runs (the loop serves the timers), but no user will
    // ever answer it.
    void take_keyboard_focus(screen_window*) override { no_user(); }
    bool tree_node_close_requested(screen_window*) override { return false; }
    int select_screen_view(screen_window*, int) override { return 0; }
    std::string current_view_name(screen_window*) override { return std::string(); }
    void show_caret(screen_window*) override {}
    void hide_caret(screen_window*) override {}
    void set_caret_pos(screen_window*, int, int) override {}
    int run_button_menu(win_rec*, uint32_t) override { return no_user(); }
    void set_current_row(win_rec*, screen_obj*, int) override {}
    void set_region_scroll_pos(win_rec*, screen_obj*, int) override {}

    control* new_control(screen_obj* object) override;
    int get_control_text(control*, char* buffer, int length) override;
    int create_edit_field(control*, const char*, int, int, int) override { return 1; }
    int update_edit_field(control*, int, uint32_t, double, double, uint16_t, uint16_t, const char*) override;
    int accept_edit_field(control*, char*, int, int) override { return no_user(); }
    int create_static_text(control*, const char*, int) override { return 1; }
    int update_static_text(control*, int, uint32_t, double, double, uint16_t, uint16_t, const char*) override;
    int create_themed_button(control*, const char*, int, int) override { return 1; }
    int update_themed_button(control*, int, uint32_t, double, double, uint16_t, uint16_t, const char*) override;
    int create_push_button(control*, const char*, int, int) override { return 1; }
    int update_push_button(control*, int, uint32_t, double, double, uint16_t, uint16_t, const char*) override;
    int accept_push_button(control*) override { return no_user(); }
    int create_box(control*, const char*, int) override { return 1; }
    int update_box(control*, const char*, uint16_t, uint16_t) override { return 1; }
    int create_label(control*, int) override { return 1; }
    int update_label(control*, int, uint32_t, double, double) override;
    int create_scroll_ctrl(control*, int) override { return 1; }
    int update_scroll_ctrl(control*, int, uint32_t, double, double) override;
    void set_scroll_ctrl_pos(control*, int) override {}
    void repaint_region_row(control*, int) override {}
    int attach_grid_object(control* grid, screen_obj* object) override;
    int create_data_grid(control*, int) override { return 1; }
    int update_data_grid(control*, int, uint32_t, double, double) override;
    void set_grid_current_row(control*, int) override {}
    void shift_grid_rows(control*, int, int, int) override {}
    void clear_grid_rows(control*, int, int) override {}
    void set_grid_scroll_pos(control*, int) override {}
    int create_grid_column(control*, const char*, int, int) override { return 1; }
    int update_grid_column(control*, int, uint32_t, double, double, uint16_t, uint16_t, const char*) override;
    int edit_grid_cell(control*, int, char*, int, int) override { return no_user(); }
    void set_sort_direction(control*, int) override {}
    void update_header_bitmap(control*) override {}

private:
    void fire_due_timer();
    // A wait for the user: input is not interactive from now on, so that
    // every later wait is counted and a run that keeps asking (a question
    // that Esc does not answer) ends after its 50 waits instead of asking
    // for ever. -1.
    static int no_user();
    void (*sleep_ms_)(long long);
    long long timer_due_ = 0;  // timer 0, in timer_now_ms terms; 0 stopped
};

}  // namespace quo

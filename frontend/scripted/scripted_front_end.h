// The scripted front end of the tests. It keeps every window's objects as a
// character picture, takes the user's actions from a script, and answers
// the field, button and key waits from it, so that menus, field groups,
// lists, pop-ups and compiled screens can be run end to end without a
// display.
//
// A script is a list of steps that the message loop runs one at a time:
// keys (special keys go through the runtime's special-key handler first,
// as a real keyboard's do), typing, clicks on objects or cells, the main
// window's timer, and code of the test itself. A field being entered takes
// typing into its text; everywhere else typed characters are keys. When the
// script is used up, the message loop ends: every wait then gives -1.
//
// A snap step, and with snap_at_waits every wait that reaches the front end,
// hands a picture of the screen, the status line and the message boxes shown
// since the last snap to on_snap: quospl_scripted writes them to its
// transcript.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/textwin/frontend.h"

namespace quo {

class scripted_front_end : public front_end {
public:
    scripted_front_end();
    ~scripted_front_end() override;

    // --- The script ---------------------------------------------------------
    scripted_front_end& key(int code);
    scripted_front_end& keys(std::initializer_list<int> codes);
    // A key pressed with Shift held (Tab becomes BACKTAB).
    scripted_front_end& shift_key(int code);
    // Typing: into the field being entered, else each character as a key.
    scripted_front_end& type(const std::string& text);
    // A click on the object with that id in the active window: it ends a
    // field entry, chooses a button, or is key -26 in a key wait.
    scripted_front_end& click(uint32_t id);
    // A click on a cell of the screen (absolute row and column): key -20.
    scripted_front_end& click_cell(int row, int column);
    // The input moves to the object with that id by the mouse: -19 in a
    // button menu, an ended entry in a field.
    scripted_front_end& focus_to(uint32_t id);
    // The main window's timer 0 expires (the alarm, when one is set). The
    // script's time is its own: timers expire only by this step.
    scripted_front_end& fire_timer();
    // Runs test code at this point of the script.
    scripted_front_end& run(std::function<void()> action);
    // A click on, or the input moved to, the object whose shown text is the
    // label (a button's label without its '&'), looked for when the step
    // runs: the active window first, then every window, newest first.
    scripted_front_end& click_label(const std::string& label);
    scripted_front_end& focus_label(const std::string& label);
    // A data grid's new sort order: the columns (object ids, major key
    // first) and their directions go into the sort hand-over, then -34 is
    // queued. No column restores the default order.
    scripted_front_end& hand_over_sort(const std::vector<std::pair<int32_t, bool>>& columns);
    // The same with each column named by its object id or by the heading
    // it shows (a number is an id).
    scripted_front_end& hand_over_sort_by(const std::vector<std::pair<std::string, bool>>& columns);
    // A column filter (kind 0) or highlight rule (kind 1, red on white) of
    // a grid column (by id or heading) with an operator word and its values
    // goes into the filter hand-over, alone, then -35 is queued; an operator
    // of 0 drops the column's filter.
    scripted_front_end& hand_over_filter(const std::string& column, int op, const std::string& values, int kind);
    // The grid's row marking (0 none, 1 rows that pass, 2 rows that fail),
    // then -35 with no filter entry.
    scripted_front_end& hand_over_marking(int mode);
    // The column whose aggregates are asked for, then -43.
    scripted_front_end& hand_over_aggregate(const std::string& column);
    // A snap of what the front end shows, handed to on_snap.
    scripted_front_end& snap(const std::string& label);
    bool script_done() const { return script_.empty(); }
    void clear_script() { script_.clear(); }

    // --- Snaps -----------------------------------------------------------------
    // Receives each snap's text; unset, snaps are dropped.
    std::function<void(const std::string&)> on_snap;
    // A snap at the start of every wait that reaches the front end.
    bool snap_at_waits = false;
    // Called once, when the step that empties the script has been taken.
    std::function<void()> on_script_end;
    // Called when a progress window opens (a test may press its Cancel).
    std::function<void(int code)> on_progress;
    // The snap itself: a heading line with the number and the label, the
    // screen picture, then "windows:" with the titles of the open windows,
    // "status:" with the status line and a "box:" line per message box
    // shown since the last snap.
    std::string snap_text(const std::string& label);
    // The "box:" lines of the message boxes shown since the last snap, as a
    // snap would give them (the end of a run that shows one last box).
    std::string unsnapped_boxes();

    // --- What the front end shows -------------------------------------------
    // The window's objects as characters, one string per line of the window:
    // texts and buttons as their text, edit fields as their text filled with
    // '_' to their width, boxes as frames of '+', '-' and '|' with the title
    // in the top edge, radio buttons and check boxes as "( )" / "(*)" and
    // "[ ]" / "[x]" before their text. An object that was never shown (it
    // has no control) is not drawn.
    std::vector<std::string> window_picture(const win_rec* window) const;
    // The same as one text, lines joined by '\n', trailing blanks and empty
    // lines cut.
    std::string picture_text(const win_rec* window) const;
    // The screen: every window at its absolute place, each covering what
    // lies under it: the branches under the root in the order they came to
    // the front (opened, or took the input), older windows first.
    std::string screen_text() const;
    // The text of an object's control ("" when it has none).
    std::string text_of(const screen_obj* object) const;
    // A grid column's cell (rows from 1).
    std::string cell_of(const screen_obj* column, int row) const;
    std::string title_of(const win_rec* window) const;
    bool is_open(const win_rec* window) const;

    // The calls that reached the front end and are worth checking: window
    // opens and closes, message boxes, status texts, special-key tools,
    // progress, titles. One line each.
    const std::vector<std::string>& log() const { return log_; }
    void clear_log() { log_.clear(); }
    std::string status_text;
    int beeps = 0;
    int message_boxes = 0;
    // The answer of the colour dialog (0xRRGGBB), or -1 for Cancel.
    long colour_answer = -1;
    std::string view_name;

    // --- front_end ------------------------------------------------------------
    int pump_message_step() override;
    int pump_pending() override;
    int exit_instance() override { return 0; }
    void hide_main_window_once() override;
    void raise_main_window() override { note("raise_main_window"); }
    int set_main_timer(int ms) override
    {
        main_timer_ms = ms;
        return 1;
    }
    void set_raise_timer(int ms) override { note("raise_timer " + std::to_string(ms)); }
    void post_raise_child() override;
    int raise_program_windows(int) override { return 0; }

    bool has_main_frame() override { return true; }
    bool has_menu_tree() override { return true; }
    bool embedded_mode() override { return false; }
    bool clipboard_held() override { return false; }
    int char_width() override { return 8; }
    int char_height() override { return 16; }
    int screen_pixel_width() override { return 1024; }
    int screen_pixel_height() override { return 768; }
    void get_client_size(int& width, int& height) override;
    bool shift_down() override { return shift_; }
    int copy_progs() override { return 1; }

    void set_data_area(const char* name, int number) override;
    void set_frame_function(const char* text) override;
    void set_frame_module(const char* text) override;
    void set_frame_text3(const char* text) override;
    void set_background(const char* name, int which) override;
    void set_tree_root_name(const char* name) override;
    void set_title(const char* title) override;
    void init_font_metrics(int) override {}
    void place_main_window() override {}
    void show_tool_bar(int flag) override;
    void show_status_bar(int flag) override;
    void set_status_text(screen_window* owner, const char* text, int style) override;
    frame_menu* current_frame_menu() override;
    frame_menu* make_empty_menu() override;
    void put_frame_menu(frame_menu* menu) override;
    void set_frame_styles(bool with_menu) override;

    void message_box(const char* title, const char* text) override;
    void message_beep() override { ++beeps; }
    void show_progress_window(int code) override;
    void close_progress_window() override;
    int choose_color(uint32_t& rgb) override;
    gui_picture* load_picture(const char* file_name) override;
    void release_picture(gui_picture* pic) override;
    void release_clipboard() override {}
    void close_tree_node(int) override {}

    void run_shortcuts() override { note("run_shortcuts"); }
    void run_favourites() override { note("run_favourites"); }
    void say_no_mail_desk() override { note("say_no_mail_desk"); }
    void run_f6_tool() override { note("run_f6_tool"); }
    void run_print_manager() override { note("run_print_manager"); }
    // The hot key command menu is the real one: it runs in the runtime's
    // windows, which the script answers.
    void run_command_menu() override;
    void record_macro_key(int) override {}

    screen_window* new_screen_window(win_rec* window) override;
    int create_screen_window(screen_window* sw, const char* title, int flag) override;
    int update_screen_window(screen_window* sw, int option, uint32_t flags, int row, int column, int extra) override;
    void activate_screen_window(screen_window* sw, int flag) override;
    void take_keyboard_focus(screen_window*) override {}
    bool tree_node_close_requested(screen_window*) override { return false; }
    int select_screen_view(screen_window* sw, int n) override;
    std::string current_view_name(screen_window*) override { return view_name; }
    void show_caret(screen_window*) override { note("show_caret"); }
    void hide_caret(screen_window*) override { note("hide_caret"); }
    void set_caret_pos(screen_window*, int row, int column) override;
    int run_button_menu(win_rec* window, uint32_t button_id) override;
    void set_current_row(win_rec* window, screen_obj* region, int row) override;
    void set_region_scroll_pos(win_rec* window, screen_obj* region, int percent) override;

    control* new_control(screen_obj* object) override;
    int get_control_text(control* c, char* buffer, int length) override;
    int create_edit_field(control* c, const char* text, int force, int focus, int extra) override;
    int update_edit_field(control* c, int option, uint32_t flags, double row, double column, uint16_t,
                          uint16_t, const char* text) override
    {
        return update_any(c, option, flags, row, column, text);
    }
    int accept_edit_field(control* c, char* buffer, int length, int mode) override;
    int create_static_text(control* c, const char* text, int) override { return mark_created(c, text); }
    int update_static_text(control* c, int option, uint32_t flags, double row, double column, uint16_t,
                           uint16_t, const char* text) override
    {
        return update_any(c, option, flags, row, column, text);
    }
    int create_themed_button(control* c, const char* text, int, int focus) override
    {
        return mark_created(c, text, focus);
    }
    int update_themed_button(control* c, int option, uint32_t flags, double row, double column, uint16_t,
                             uint16_t, const char* text) override
    {
        return update_any(c, option, flags, row, column, text);
    }
    int create_push_button(control* c, const char* text, int, int focus) override
    {
        return mark_created(c, text, focus);
    }
    int update_push_button(control* c, int option, uint32_t flags, double row, double column, uint16_t,
                           uint16_t, const char* text) override
    {
        return update_any(c, option, flags, row, column, text);
    }
    int accept_push_button(control* c) override;
    int create_box(control* c, const char* title, int) override { return mark_created(c, title); }
    int update_box(control* c, const char* title, uint16_t colour1, uint16_t colour2) override;
    int create_label(control* c, int) override { return mark_created(c, nullptr); }
    int update_label(control* c, int option, uint32_t flags, double row, double column) override
    {
        return update_any(c, option, flags, row, column, nullptr);
    }
    int create_scroll_ctrl(control* c, int) override { return mark_created(c, nullptr); }
    int update_scroll_ctrl(control* c, int option, uint32_t flags, double row, double column) override
    {
        return update_any(c, option, flags, row, column, nullptr);
    }
    void set_scroll_ctrl_pos(control* c, int percent) override;
    void repaint_region_row(control*, int) override {}
    int attach_grid_object(control* grid, screen_obj* object) override;
    int create_data_grid(control* grid, int) override { return mark_created(grid, nullptr); }
    int update_data_grid(control* grid, int option, uint32_t flags, double row, double column) override;
    void set_grid_current_row(control* grid, int row) override;
    void shift_grid_rows(control* grid, int first, int last, int delete_row) override;
    void clear_grid_rows(control* grid, int first, int last) override;
    void set_grid_scroll_pos(control* grid, int percent) override;
    int create_grid_column(control* c, const char* text, int, int) override { return mark_created(c, text); }
    int update_grid_column(control* c, int option, uint32_t flags, double row, double column, uint16_t colour1,
                           uint16_t colour2, const char* text) override;
    int edit_grid_cell(control* c, int row, char* buffer, int length, int mode) override;
    void set_sort_direction(control* c, int direction) override;
    void update_header_bitmap(control* c) override;

    // Timer 0 as the runtime last set it (0 stopped); fire_timer expires it.
    int main_timer_ms = 0;
    // The last row marked and scroll position asked for a window's region.
    int marked_row = -1;
    int scroll_percent = -1;

private:
    struct step {
        enum kind_t { press, typing, click, cell, focus, timer, action, snap, hand_over, grid_filter, grid_marking,
                      grid_aggregate } kind;
        explicit step(kind_t k, int c = 0) : kind(k), code(c) {}
        int code = 0;
        bool shift = false;
        std::string text;
        uint32_t id = 0;
        int row = 0, column = 0;
        std::function<void()> fn;
        std::vector<std::pair<int32_t, bool>> columns;
        std::vector<std::string> labels;  // the columns by heading ("" where an id is given)
    };
    // A grid column by its id or heading: its object's id, 0 when none.
    int32_t grid_column_id(const std::string& reference) const;
    class window_of;
    class control_of;

    void note(const std::string& line) { log_.push_back(line); }
    // A window comes to the front with the windows opened in it, as one
    // that opens or takes the input does: the stamps order the branches
    // under the root when the screen is drawn.
    void raise(const win_rec* window);
    std::map<const win_rec*, uint64_t> raised_;
    uint64_t raise_count_ = 0;
    // Takes the first step off the script; the one that empties it calls
    // on_script_end.
    step take_step();
    screen_obj* target_of(const step& s) const;
    void drop_step() { take_step(); }
    // A wait begins: snapped once when snap_at_waits asks for it.
    void wait_begins();
    void run_step(step& s);
    void press(int code, bool shift);
    int click_object(uint32_t id, int& key_out);
    int control_wait(uint32_t mode, const std::function<int(const step&)>& on_pointer);
    int edit_text(control_of* c, std::string initial, char* buffer, int length, int mode);
    // The control exists and shows text; with focus its object becomes its
    // window's current object.
    int mark_created(control* c, const char* text, int focus = 0);
    int update_any(control* c, int option, uint32_t flags, double row, double column, const char* text);

    std::deque<step> script_;
    std::vector<std::string> log_;
    bool shift_ = false;
    // The field being entered (typing goes there), and its text.
    control_of* editing_ = nullptr;
    std::string edit_buffer_;
    bool edit_selected_ = false;
    std::map<std::string, int> picture_uses_;
    int menu_marker_ = 0;
    bool main_window_hidden_ = false;
    int snaps_ = 0;
    size_t boxes_snapped_ = 0;       // log lines already looked at for message boxes
    uint32_t wait_snapped_ = 0;      // the wait number of the last wait snapped
    bool wait_snapped_any_ = false;
};

}  // namespace quo

/*
 * Passes window, object, wait and frame requests to the installed front_end, after checking that a
 * front end and the needed screen window or control exist. The link between both sides is a
 * pointer in the record: gui_open_window fills window->screen_wnd, gui_show_obj fills
 * object->ctrl, and the later calls work through these until gui_close_window and gui_destroy_obj
 * clear them and delete what they point to. The status pane's style, the frame's menus and the
 * stored codes are shared through the_bridge. The wrappers at the end add batch-mode tests, length
 * limits and defaults before they call the gui_ routines.
 */
#include "base/textwin/bridge.h"

#include <cstring>

#include "base/textwin/frontend.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "platform/files.h"

namespace quo {

namespace {
bridge_state the_bridge;
front_end* the_front_end = nullptr;

// The two values of bridge_state::pane_style. Its start value 0 equals neither, so the first
// status text also sends a style.
constexpr int plain_style = 256;
constexpr int message_style = 512;

front_end* fe() { return the_front_end; }

// The screen window that holds the message line: the active window's, else
// the focus window's.
screen_window* status_owner()
{
    if (screen().active && screen().active->screen_wnd)
        return screen().active->screen_wnd;
    if (screen().focus && screen().focus->screen_wnd)
        return screen().focus->screen_wnd;
    return nullptr;
}

// A null text becomes an empty string. The limit n counts char units, without the terminator.
std::string cut(const char* text, size_t n)
{
    std::string s = text ? text : "";
    if (s.size() > n)
        s.resize(n);
    return s;
}

// 5:5:5 colour codes and 0xRRGGBB: 31 in a channel is 255, else the value
// times 8.
uint32_t code_to_rgb(int code)
{
    auto channel = [](int v) { return v == 31 ? 255u : static_cast<uint32_t>(v) * 8u; };
    // The masks drop bit 0x8000. Code 0xFC10 has red 31, green 0 and blue 16, which gives
    // 0xFF0080.
    const uint32_t r = channel((code >> 10) & 31), g = channel((code >> 5) & 31), b = channel(code & 31);
    return (r << 16) | (g << 8) | b;
}

// The division drops the low three bits of a channel: 0xFF0080 becomes 31, 0 and 16, so the code
// is 0xFC10. Bit 0x8000 is set in every result, so black is 0x8000 and differs from 0, the answer
// for a cancelled dialog.
int rgb_to_code(uint32_t rgb)
{
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return 0x8000 | ((r / 8) << 10) | ((g / 8) << 5) | (b / 8);
}
}  // namespace

front_end* installed_front_end() { return the_front_end; }

// Hands back the previous front end so that the caller can put it back later. Nothing is deleted
// here, and null uninstalls.
front_end* install_front_end(front_end* f)
{
    front_end* old = the_front_end;
    the_front_end = f;
    return old;
}

bridge_state& bridge() { return the_bridge; }
// The menu pointers are only forgotten, not released, and the installed front end stays.
void reset_bridge_state() { the_bridge = bridge_state{}; }

// ------------------------------------------------------ windows, objects --

int gui_open_window(win_rec* window, const char* title, int flag)
{
    front_end* f = fe();
    if (!f || !window)
        return -1;
    // The screen window is made once per record; opening the window again reuses it and leaves the
    // progress window alone. When create_screen_window fails, the new screen window stays linked
    // to the record until gui_close_window deletes it.
    if (!window->screen_wnd) {
        f->close_progress_window();
        window->screen_wnd = f->new_screen_window(window);
        if (!window->screen_wnd)
            return -1;
    }
    return f->create_screen_window(window->screen_wnd, title ? title : "", flag) ? 0 : -1;
}

void gui_close_window(win_rec* window)
{
    if (!window)
        return;
    // The parent is activated while this window still has its screen window. Without this step
    // screen().active would go on pointing at the closed record. A window without a parent leaves
    // both active and focus null.
    if (screen().active == window)
        gui_activate_window(window->parent, 0);
    if (screen_window* sw = window->screen_wnd) {
        // The link is cleared before the window is destroyed, so code that runs during the
        // destruction finds no screen window on the record.
        window->screen_wnd = nullptr;
        sw->destroy_window();
        delete sw;
    }
}

void gui_set_window_flags(win_rec* window, int option, uint32_t flags, int row, int column, int extra)
{
    if (front_end* f = fe(); f && window && window->screen_wnd)
        f->update_screen_window(window->screen_wnd, option, flags, row, column, extra);
}

// Makes the control at the first show and reuses it afterwards. text, force and focus go only to
// the control types that take them.
int gui_show_obj(screen_obj* object, const char* text, int force, int focus)
{
    front_end* f = fe();
    if (!f || !object || !type_has_control(object->type))
        return -1;
    if (!object->ctrl) {
        control* c = f->new_control(object);
        if (!c)
            return -1;
        // A grid's control must be attached to its object before it is linked. On failure
        // object->ctrl stays null, so the next show starts again with a new control.
        if (object->type == obj_type::data_grid && !f->attach_grid_object(c, object)) {
            delete c;
            return -1;
        }
        object->ctrl = c;
    }
    control* c = object->ctrl;
    int ok = 0;
    switch (object->type) {
    case obj_type::edit_field:
        ok = f->create_edit_field(c, text, force, focus, 0);
        break;
    case obj_type::text:
        ok = f->create_static_text(c, text, force);
        break;
    case obj_type::button:
        ok = f->create_themed_button(c, text, force, focus);
        break;
    case obj_type::box:
        ok = f->create_box(c, text, force);
        break;
    case obj_type::scroll_region:
        ok = f->create_scroll_ctrl(c, force);
        break;
    case obj_type::label:
        ok = f->create_label(c, force);
        break;
    case obj_type::data_grid:
        ok = f->create_data_grid(c, force);
        break;
    case obj_type::grid_column:
        ok = f->create_grid_column(c, text, force, focus);
        break;
    // Radio buttons and check boxes come here, as does any other type that type_has_control lets
    // through.
    default:
        ok = f->create_push_button(c, text, force, focus);
        break;
    }
    return ok ? 0 : -1;
}

int gui_change_obj(screen_obj* object, int option, uint32_t flags, double row, double column, uint16_t colour1,
                   uint16_t colour2, const char* text)
{
    front_end* f = fe();
    if (!object)
        return -1;
    // An object that was never shown has nothing to update, which counts as success. This test
    // comes before the one for the front end, so such an object gives 0 even without one.
    if (!object->ctrl)
        return 0;
    if (!f)
        return -1;
    control* c = object->ctrl;
    int ok;
    switch (object->type) {
    case obj_type::edit_field:
        ok = f->update_edit_field(c, option, flags, row, column, colour1, colour2, text);
        break;
    case obj_type::text:
        ok = f->update_static_text(c, option, flags, row, column, colour1, colour2, text);
        break;
    case obj_type::button:
        ok = f->update_themed_button(c, option, flags, row, column, colour1, colour2, text);
        break;
    case obj_type::box:
        // A box takes only a text and two colours; option, flags and position are dropped.
        ok = f->update_box(c, text, colour1, colour2);
        break;
    case obj_type::scroll_region:
        ok = f->update_scroll_ctrl(c, option, flags, row, column);
        break;
    case obj_type::label:
        ok = f->update_label(c, option, flags, row, column);
        break;
    case obj_type::data_grid:
        ok = f->update_data_grid(c, option, flags, row, column);
        break;
    case obj_type::grid_column:
        ok = f->update_grid_column(c, option, flags, row, column, colour1, colour2, text);
        break;
    case obj_type::radio_button:
    case obj_type::check_box:
        ok = f->update_push_button(c, option, flags, row, column, colour1, colour2, text);
        break;
    // Unlike in gui_show_obj, a type not listed is a failure here and is not treated as a push
    // button.
    default:
        return -1;
    }
    return ok ? 0 : -1;
}

void gui_destroy_obj(screen_obj* object, int)
{
    if (!object || !object->ctrl)
        return;
    control* c = object->ctrl;
    // Unlinked before the delete, so a call that arrives meanwhile sees an object without a
    // control, and a second destroy does nothing.
    object->ctrl = nullptr;
    // A scrolled region's window goes first; every other control's
    // destructor destroys its window.
    if (object->type == obj_type::scroll_region)
        c->destroy_window();
    delete c;
}

// Returns 0 and leaves the buffer untouched when there is no control, no room, or a type not
// listed below, such as a grid or a label.
int gui_get_obj_text(screen_obj* object, char* buffer, int length)
{
    front_end* f = fe();
    if (!f || !object || !object->ctrl || !buffer || length <= 0)
        return 0;
    switch (object->type) {
    case obj_type::edit_field:
    case obj_type::text:
    case obj_type::button:
    case obj_type::box:
    case obj_type::radio_button:
    case obj_type::check_box:
        return f->get_control_text(object->ctrl, buffer, length);
    default:
        return 0;
    }
}

void gui_set_sort_mark(screen_obj* object, int direction)
{
    front_end* f = fe();
    if (!f || !object || object->type != obj_type::grid_column || !object->ctrl)
        return;
    // The direction is stored first, because the header bitmap is then updated from the control
    // alone.
    f->set_sort_direction(object->ctrl, direction);
    f->update_header_bitmap(object->ctrl);
}

void gui_mark_row(screen_obj* object, int row)
{
    front_end* f = fe();
    if (!f || !object || !object->ctrl)
        return;
    // A grid gets the row as it is; another control gets it relative to its own first row. For an
    // object at row 5, row 7 becomes 2, and row 4 is ignored.
    if (object->type == obj_type::data_grid)
        f->set_grid_current_row(object->ctrl, row);
    else if (row >= object->row)
        f->repaint_region_row(object->ctrl, row - object->row);
}

// Does nothing unless the object is a data grid that has its control; the same holds for
// gui_clear_grid_rows.
void gui_shift_grid_rows(screen_obj* object, int first, int last, int delete_row)
{
    if (front_end* f = fe(); f && object && object->ctrl && object->type == obj_type::data_grid)
        f->shift_grid_rows(object->ctrl, first, last, delete_row);
}

void gui_clear_grid_rows(screen_obj* object, int first, int last)
{
    if (front_end* f = fe(); f && object && object->ctrl && object->type == obj_type::data_grid)
        f->clear_grid_rows(object->ctrl, first, last);
}

void gui_set_scroll_pos(screen_obj* object, int percent)
{
    front_end* f = fe();
    if (!f || !object || !object->ctrl)
        return;
    if (object->type == obj_type::scroll_region)
        f->set_scroll_ctrl_pos(object->ctrl, percent);
    else if (object->type == obj_type::data_grid)
        f->set_grid_scroll_pos(object->ctrl, percent);
}

void gui_activate_window(win_rec* window, int flag)
{
    front_end* f = fe();
    if (f && window && window->screen_wnd) {
        f->activate_screen_window(window->screen_wnd, flag);
        return;
    }
    // Without a front end or a screen window the records are switched here directly. A null window
    // also takes this path and clears both pointers. In the other case this function does not set
    // them itself.
    screen().active = window;
    screen().focus = window;
}

void gui_set_screen_size(int flag)
{
    if (front_end* f = fe()) {
        f->init_font_metrics(flag);
        f->place_main_window();
    }
}

// --------------------------------------------------------------- waits --

int gui_accept_field(screen_obj* object, char* buffer, int length, int mode)
{
    front_end* f = fe();
    // With nothing to wait on, key::home comes back at once instead of blocking. The other waits
    // below answer the same way.
    if (!f || !object || !object->ctrl)
        return key::home;
    return f->accept_edit_field(object->ctrl, buffer, length, mode);
}

int gui_accept_grid_cell(screen_obj* object, int row, char* buffer, int length, int mode)
{
    front_end* f = fe();
    // The object has to be the grid's column, not the grid itself; the row is passed separately.
    if (!f || !object || object->type != obj_type::grid_column || !object->ctrl)
        return key::home;
    return f->edit_grid_cell(object->ctrl, row, buffer, length, mode);
}

int gui_choose_button(win_rec* window, uint32_t button_id)
{
    front_end* f = fe();
    if (!f || !window)
        return key::home;
    return f->run_button_menu(window, button_id);
}

int gui_accept_check(screen_obj* object)
{
    front_end* f = fe();
    if (!f || !object || !object->ctrl ||
        (object->type != obj_type::radio_button && object->type != obj_type::check_box))
        return key::home;
    return f->accept_push_button(object->ctrl);
}

int gui_wait_key(win_rec* window)
{
    front_end* f = fe();
    if (!f || !window || !window->screen_wnd)
        return key::home;
    // This wait belongs to the window as a whole, so no object is current during it. The window is
    // then activated before its screen window takes the keyboard.
    window->current_obj = nullptr;
    gui_activate_window(window, 0);
    f->take_keyboard_focus(window->screen_wnd);
    if (f->clipboard_held())
        f->release_clipboard();
    if (f->tree_node_close_requested(window->screen_wnd))
        f->close_tree_node(0);
    // The mode is set only around get_key. Mode and event flags are cleared afterwards so that
    // they don't leak into the next wait; the key is already held in code.
    keys().input_mode = input_mode::window_wait;
    const int code = get_key();
    keys().input_mode = 0;
    keys().event_flags = 0;
    return code;
}

// ------------------------------------------------------- status and frame --

void gui_status_text(const char* text, int message_style_flag, int keep_message)
{
    front_end* f = fe();
    if (!f)
        return;
    // With keep_message set, a message that is already standing wins and the new text is dropped.
    if (keep_message && the_bridge.pane_style == message_style)
        return;
    const int wanted = message_style_flag ? message_style : plain_style;
    // 0 tells the front end that the style is unchanged. A plain text after a message sends 256,
    // and a second plain text sends 0.
    int restyle = 0;
    if (wanted != the_bridge.pane_style) {
        the_bridge.pane_style = wanted;
        restyle = wanted;
    }
    f->set_status_text(status_owner(), text ? text : "", restyle);
}

void gui_set_frame_menu(bool with_menu)
{
    front_end* f = fe();
    // Asking for the state the frame already has does nothing, so repeated calls don't swap menus
    // again.
    if (!f || with_menu == the_bridge.menu_on)
        return;
    if (!with_menu) {
        // The frame's own menu is fetched only once, before the first removal. If there is none,
        // the function leaves with menu_on unchanged, so a later call tries again.
        if (!the_bridge.saved_menu) {
            the_bridge.saved_menu = f->current_frame_menu();
            if (!the_bridge.saved_menu)
                return;
        }
        if (!the_bridge.empty_menu)
            the_bridge.empty_menu = f->make_empty_menu();
        f->put_frame_menu(the_bridge.empty_menu);
    } else {
        if (!the_bridge.saved_menu)
            return;
        f->put_frame_menu(the_bridge.saved_menu);
    }
    // In embedded mode the frame styles are left alone, but the menu has been swapped and menu_on
    // still follows.
    if (!f->embedded_mode())
        f->set_frame_styles(with_menu);
    the_bridge.menu_on = with_menu;
}

void gui_show_tool_bar(int flag)
{
    if (front_end* f = fe(); f && f->has_main_frame())
        f->show_tool_bar(flag);
}

void gui_show_status_bar(int flag)
{
    if (front_end* f = fe(); f && f->has_main_frame())
        f->show_status_bar(flag);
}

void gui_set_title(const char* title)
{
    if (front_end* f = fe())
        f->set_title(title ? title : "");
}

void gui_set_data_area(const char* name, int number)
{
    if (front_end* f = fe(); f && f->has_main_frame())
        f->set_data_area(name ? name : "", number);
}

void gui_set_background(const char* name, int which)
{
    if (front_end* f = fe(); f && f->has_main_frame())
        f->set_background(name ? name : "", which);
}

void gui_set_function_code(const char* text)
{
    if (front_end* f = fe(); f && f->has_main_frame())
        f->set_frame_function(text ? text : "");
}

void gui_set_module_code(const char* text)
{
    if (front_end* f = fe(); f && f->has_main_frame())
        f->set_frame_module(text ? text : "");
}

void gui_set_frame_text3(const char* text)
{
    if (front_end* f = fe(); f && f->has_main_frame())
        f->set_frame_text3(text ? text : "");
}

void gui_set_tree_root(const char* name)
{
    // Needs the menu tree as well as the main frame; otherwise the name is dropped and not kept
    // for later.
    if (front_end* f = fe(); f && f->has_main_frame() && f->has_menu_tree())
        f->set_tree_root_name(name ? name : "");
}

void gui_show_progress(int code)
{
    front_end* f = fe();
    if (!f)
        return;
    if (code)
        f->show_progress_window(code);
    else
        f->close_progress_window();
}

// ------------------------------------------- caret, pictures, measures --

void gui_show_caret(win_rec* window)
{
    if (front_end* f = fe(); f && window && window->screen_wnd)
        f->show_caret(window->screen_wnd);
}

void gui_hide_caret(win_rec* window)
{
    front_end* f = fe();
    if (!f)
        return;
    // A null window is passed on as null, while a window that has no screen window yet is skipped.
    if (!window)
        f->hide_caret(nullptr);
    else if (window->screen_wnd)
        f->hide_caret(window->screen_wnd);
}

void gui_move_caret(win_rec* window, int row, int column)
{
    if (front_end* f = fe(); f && window && window->screen_wnd)
        f->set_caret_pos(window->screen_wnd, row, column);
}

// Null when there is no front end or no name. A picture obtained here is given back through
// gui_release_picture.
gui_picture* gui_open_picture(const char* file_name)
{
    front_end* f = fe();
    if (!f || !file_name)
        return nullptr;
    return f->load_picture(file_name);
}

void gui_release_picture(gui_picture* pic)
{
    if (front_end* f = fe(); f && pic)
        f->release_picture(pic);
}

int gui_get_metric(int n)
{
    front_end* f = fe();
    if (!f)
        return 0;
    int width = 0, height = 0;
    switch (n) {
    case 1:
        return f->char_width();
    case 2:
        return f->char_height();
    case 3:
        return f->screen_pixel_width();
    case 4:
        return f->screen_pixel_height();
    case 5:
        // One call fills both measures; cases 5 and 6 differ only in which one they return.
        f->get_client_size(width, height);
        return width;
    case 6:
        f->get_client_size(width, height);
        return height;
    default:
        return 0;
    }
}

int gui_pick_colour(int colour_code)
{
    front_end* f = fe();
    if (!f)
        return 0;
    // A code without bit 0x8000 is not read as a colour, and the dialog starts from black. The
    // dialog changes rgb in place, so the same variable carries the start colour in and the choice
    // out.
    uint32_t rgb = (colour_code & 0x8000) ? code_to_rgb(colour_code) : 0;
    if (!f->choose_color(rgb))
        return 0;
    return rgb_to_code(rgb);
}

int gui_load_view(win_rec* window)
{
    front_end* f = fe();
    if (!f || !window || !window->screen_wnd)
        return 0;
    return f->select_screen_view(window->screen_wnd, -1);
}

std::string gui_view_name(win_rec* window)
{
    front_end* f = fe();
    if (!f || !window || !window->screen_wnd)
        return std::string();
    return f->current_view_name(window->screen_wnd);
}

// ------------------------------------------------------ 4GL wrappers --

void name_tree_root(const char* name) { gui_set_tree_root(name); }
void show_data_area(const char* name, int number) { gui_set_data_area(name, number); }
void set_frame_picture(const char* name, int which) { gui_set_background(name, which); }

void set_product_title(const char* title)
{
    // A null or empty title falls back to the default; a longer one is cut to 29 characters.
    std::string t = (title && *title) ? cut(title, 29) : std::string("QUOLAN-Vy");
    std::string& current = messages_state().product_title;
    // An unchanged title is not sent to the front end again.
    if (t == current)
        return;
    current = t;
    gui_set_title(current.c_str());
}

void store_function_code(const char* text)
{
    // The cut text is kept in the_bridge even when no front end or main frame can show it, and the
    // kept copy is what gets sent. store_module_code works the same way.
    the_bridge.function_code = cut(text, 29);
    gui_set_function_code(the_bridge.function_code.c_str());
}

void store_module_code(const char* text)
{
    the_bridge.module_code = cut(text, 29);
    gui_set_module_code(the_bridge.module_code.c_str());
}

// Unlike the two codes above, this text is neither cut nor kept.
void store_frame_text3(const char* text) { gui_set_frame_text3(text); }
void open_manual(const char* name, int topic) { gui_open_help(name, topic); }

void show_progress(int code)
{
    // An old cancel request is cleared before the progress window appears, or it would count
    // against the new run. Closing with 0 leaves the flag, so it can still be read afterwards.
    if (code)
        screen_code().progress_cancel = false;
    gui_show_progress(code);
}

void enable_frame_menu(int on) { gui_set_frame_menu(on != 0); }
void show_status_bar(int flag) { gui_show_status_bar(flag); }
void show_tool_bar(int flag) { gui_show_tool_bar(flag); }

int pick_colour(int colour_code)
{
    // A code without bit 0x8000 becomes 0, so the result is either 0 or a code with that bit. On
    // cancel the starting code comes back: 0xFC10 stays 0xFC10, while 0x1234 gives 0.
    if (!(colour_code & 0x8000))
        colour_code = 0;
    const int chosen = gui_pick_colour(colour_code);
    return chosen ? chosen : colour_code;
}

int get_screen_metric(int n) { return gui_get_metric(n); }

void show_window_caret(win_rec* window)
{
    // The batch-mode test is made here because the gui_ caret routines don't make it themselves.
    if (!messages_state().batch_mode)
        gui_show_caret(window);
}

void hide_window_caret(win_rec* window)
{
    if (!messages_state().batch_mode)
        gui_hide_caret(window);
}

void move_window_caret(win_rec* window, int row, int column)
{
    if (!messages_state().batch_mode)
        gui_move_caret(window, row, column);
}

gui_picture* open_picture(const char* file_name) { return gui_open_picture(file_name); }

int file_exists(const char* name)
{
    // An empty name counts as missing and never reaches the file system.
    if (!name || !*name)
        return 0;
    return platform::path_exists(name) ? 1 : 0;
}

void set_fkey_mask(win_rec* window, uint32_t mask)
{
    // The mask goes to the window that resolve_window returns, and is dropped when that is null.
    // Only the record changes; the front end is not told.
    if (win_rec* w = resolve_window(window))
        w->fkey_mask = mask;
}

int return_zero() { return 0; }
void note_program_start(const char*) {}

}  // namespace quo

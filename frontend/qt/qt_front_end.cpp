/*
 * Connects the runtime's front-end interface to the Qt widgets. The runtime passes window and
 * control handles; these are cast or looked up to the Qt class behind them, and the call is
 * forwarded to that object or to a free function. The main frame, the tree, the menu and the caret
 * owner are read from the shared gui state at each call. Where a frame or a fitting control is
 * lacking, the call does nothing or returns a fixed fallback, while screen window handles are
 * mostly used without a test. Work that must not run at once is posted to the application's event
 * loop.
 */
#include "frontend/qt/qt_front_end.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <cstring>

#include "base/programs.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/control_geometry.h"
#include "frontend/core/special_key_tools.h"
#include "frontend/core/workstation_settings.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/colour_dialog.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/progress_window.h"
#include "frontend/core/colour_choice.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/themed_button.h"
#include "frontend/core/key_macros.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/tree_document.h"
#include "frontend/qt/menu_tree.h"
#include "frontend/qt/report_view.h"

namespace quo {

namespace {
// The cast is unchecked: it relies on the installed front end being this class, or null when none
// is installed.
qt_front_end* current() { return static_cast<qt_front_end*>(installed_front_end()); }

// Also unchecked, which holds for handles made by new_screen_window, since that creates a
// CScreenWnd.
CScreenWnd* wnd(screen_window* sw) { return static_cast<CScreenWnd*>(sw); }

// Being queued, the function runs only once control is back in the event loop, even when the
// caller is already on the application's thread. It must therefore own what it uses and not refer
// to the caller's locals.
void call_later(std::function<void()> f)
{
    QMetaObject::invokeMethod(qApp, [f = std::move(f)] { in_runtime(nullptr, f); }, Qt::QueuedConnection);
}

}  // namespace

// Keeps the modifier keys that came with an event. From then on shift_down and ctrl_down answer
// from this value and no longer ask the platform.
void note_event_modifiers(Qt::KeyboardModifiers m)
{
    if (qt_front_end* fe = current()) {
        fe->modifiers = m;
        fe->modifiers_known = true;
    }
}

void qt_front_end::raise_main_window()
{
    // Also called from the thread that watches a program: only a post.
    QMetaObject::invokeMethod(qApp, [] {
        // The frame is looked up inside the posted call, on the application's thread, because it
        // may have been hidden or destroyed since the post. A hidden frame is left hidden.
        if (CMainFrame* f = gui().main_frame; f && f->isVisible()) {
            f->raise();
            f->activateWindow();
        }
    }, Qt::QueuedConnection);
}

// Gives 1 when the timer was started and 0 when there is no main frame to carry it.
int qt_front_end::set_main_timer(int ms)
{
    if (CMainFrame* f = gui().main_frame) {
        f->start_main_timer(ms);
        return 1;
    }
    return 0;
}

void qt_front_end::post_raise_child()
{
    call_later([] { raise_child_window(1); });
}

int qt_front_end::raise_program_windows(int) { return 0; }

bool qt_front_end::has_main_frame() { return gui().main_frame != nullptr; }
bool qt_front_end::has_menu_tree() { return gui().tree_frame != nullptr; }
bool qt_front_end::clipboard_held() { return gui().paste_pending; }
int qt_front_end::char_width() { return metrics().cell_width; }
int qt_front_end::char_height() { return metrics().cell_height; }
int qt_front_end::screen_pixel_width() { return sys_metrics().cx_screen; }
int qt_front_end::screen_pixel_height() { return sys_metrics().cy_screen; }

void qt_front_end::get_client_size(int& width, int& height)
{
    // Set first, so a caller gets 0 by 0 and not stale numbers when there is no main frame.
    width = height = 0;
    if (CMainFrame* f = gui().main_frame)
        f->get_client_size(width, height);
}

bool qt_front_end::shift_down()
{
    // The noted modifiers belong to the event being handled. The platform's answer is the state at
    // this moment, and by now the user may have let go of the key.
    const Qt::KeyboardModifiers m = modifiers_known ? modifiers : QGuiApplication::queryKeyboardModifiers();
    return m & Qt::ShiftModifier;
}

bool qt_front_end::ctrl_down()
{
    const Qt::KeyboardModifiers m = modifiers_known ? modifiers : QGuiApplication::queryKeyboardModifiers();
    return m & Qt::ControlModifier;
}

bool qt_front_end::key_still_down(int) { return true; }
int qt_front_end::copy_progs() { return settings_of_workstation().copy_progs; }

void qt_front_end::set_data_area(const char* name, int number)
{
    // Without a main frame the values are dropped, not kept for a frame made later; the other
    // frame setters below do the same.
    if (CMainFrame* f = gui().main_frame)
        f->set_data_area(name, number);
}

void qt_front_end::set_frame_function(const char* text)
{
    if (CMainFrame* f = gui().main_frame)
        f->set_frame_function(text);
}

void qt_front_end::set_frame_module(const char* text)
{
    if (CMainFrame* f = gui().main_frame)
        f->set_frame_module(text);
}

void qt_front_end::set_frame_text3(const char*) {}

void qt_front_end::set_background(const char* name, int)
{
    if (CMainFrame* f = gui().main_frame)
        f->set_background(name);
}

void qt_front_end::set_tree_root_name(const char* name)
{
    if (CQuolanTree* t = gui().tree_view)
        t->set_tree_root_name(name);
}

void qt_front_end::set_title(const char*)
{
    // The name passed in is not used: the tree frame takes the product title from the message
    // state, and the main frame puts its own title together.
    if (CTreeFrame* t = gui().tree_frame)
        t->setWindowTitle(to_qt(messages_state().product_title));
    if (CMainFrame* f = gui().main_frame)
        f->update_frame_title();
}

void qt_front_end::init_font_metrics(int) { quo::init_font_metrics(); }

void qt_front_end::place_main_window()
{
    if (CMainFrame* f = gui().main_frame)
        f->place_main_window(0);
}

void qt_front_end::show_tool_bar(int flag)
{
    if (CMainFrame* f = gui().main_frame)
        f->tool_bar->setVisible(flag != 0);
}

void qt_front_end::show_status_bar(int flag)
{
    if (CMainFrame* f = gui().main_frame)
        f->status_bar->setVisible(flag != 0);
}

void qt_front_end::set_status_text(screen_window*, const char* text, int)
{
    // The status bar belongs to the main frame and is shared by all screen windows, so the window
    // passed in makes no difference.
    CMainFrame* f = gui().main_frame;
    if (!f)
        return;
    f->status_bar->set_message(to_qt(text));
    f->status_bar->hold_status_text();
}

namespace {
// Only the address of this variable counts. It serves as a handle that no real menu can have, and
// it must never be read as a frame_menu.
int empty_menu_marker = 0;
frame_menu* empty_menu() { return reinterpret_cast<frame_menu*>(&empty_menu_marker); }
}  // namespace

frame_menu* qt_front_end::current_frame_menu()
{
    gui_state& g = gui();
    // Without a runtime menu, the address of the gui state stands in, so the result is never null
    // and differs from the empty menu. A caller can save it, put the empty menu to hide the bar,
    // and put the saved handle back to show the bar again. Like the empty menu, it is a mark to
    // compare and not an object to use.
    return g.runtime_menu ? g.runtime_menu : reinterpret_cast<frame_menu*>(&g);
}

frame_menu* qt_front_end::make_empty_menu() { return empty_menu(); }

void qt_front_end::put_frame_menu(frame_menu* menu)
{
    gui_state& g = gui();
    // Null and the empty menu both hide the menu bar and leave no runtime menu; any other handle
    // is stored and shows it.
    const bool with_menu = menu && menu != empty_menu();
    g.runtime_menu = with_menu ? menu : nullptr;
    if (g.main_frame)
        g.main_frame->menuBar()->setVisible(with_menu);
}

void qt_front_end::set_frame_styles(bool with_menu)
{
    CMainFrame* f = gui().main_frame;
    if (!f)
        return;
    // Qt hides a window when its flags change, so the visibility is read before the change and the
    // frame is shown again after it. A frame that was hidden stays hidden.
    const bool visible = f->isVisible();
    f->setWindowFlag(Qt::FramelessWindowHint, !with_menu);
    if (visible)
        f->show();
}

void qt_front_end::message_box(const char* title, const char* text)
{
    // The box lives on the stack and goes when the function returns. Without a main frame it
    // simply has no parent.
    QMessageBox box(QMessageBox::NoIcon, to_qt(title), to_qt(text), QMessageBox::Ok, gui().main_frame);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    // Called before exec, because exec runs its own event loop and does not return until the box
    // is closed.
    if (gui().at_wait)
        gui().at_wait("message box");
    box.exec();
}

// The quo:: is needed here and in the similar calls below. Inside the class the plain name finds
// the member first, and with the same parameters it would call itself without end.
int qt_front_end::show_report_page(const char* file, int stage) { return quo::show_report_page(file, stage); }

void qt_front_end::show_progress_window(int code) { quo::show_progress_window(code); }
void qt_front_end::close_progress_window() { quo::close_progress_window(); }

// The chooser speaks 0xRRGGBB with the runtime; it keeps colorref.
int qt_front_end::choose_color(uint32_t& rgb_value)
{
    colorref c = colorref_of_rgb(rgb_value);
    // When no colour is chosen the function leaves before the write, so the caller's value stays
    // as it was.
    if (!quo::choose_color(nullptr, c))
        return 0;
    rgb_value = rgb_of_colorref(c);
    return 1;
}

void qt_front_end::message_beep()
{
    // The count goes up with each call, whether or not the platform makes a sound.
    ++gui().beeps;
    QApplication::beep();
}

gui_picture* qt_front_end::load_picture(const char* file_name) { return resources().load_picture(file_name); }
void qt_front_end::release_picture(gui_picture* pic) { resources().release_picture(pic); }
void qt_front_end::release_clipboard() { quo::release_clipboard(); }

void qt_front_end::close_tree_node(int keep_queue) { quo::close_tree_node(keep_queue); }
void qt_front_end::record_macro_key(int key) { quo::record_macro_key(key); }

void qt_front_end::run_shortcuts() { quo::run_shortcuts(); }
void qt_front_end::run_favourites() { quo::run_favourites(); }
void qt_front_end::say_no_mail_desk() { quo::say_no_mail_desk(); }
void qt_front_end::run_print_manager() { quo::run_print_manager(); }
void qt_front_end::run_command_menu() { quo::run_command_menu(); }

void qt_front_end::run_f6_tool()
{
    CMainFrame* f = gui().main_frame;
    // The tool gets the frame's native window id, or 0 when there is no frame.
    quo::run_f6_tool(f ? static_cast<long>(f->winId()) : 0);
}

// The new object is handed over as a bare pointer and nothing here keeps or deletes it.
screen_window* qt_front_end::new_screen_window(win_rec* window) { return new CScreenWnd(window); }

int qt_front_end::create_screen_window(screen_window* sw, const char* title, int flag)
{
    return wnd(sw)->create_screen_window(title, flag);
}

// Only the option and the flags are passed on; the three numbers after them have no effect here.
int qt_front_end::update_screen_window(screen_window* sw, int option, uint32_t flags, int, int, int)
{
    return wnd(sw)->update_screen_window(option, flags);
}

void qt_front_end::activate_screen_window(screen_window* sw, int flag) { wnd(sw)->activate_screen_window(flag); }

// Does nothing for a window without a surface or one that is not shown.
void qt_front_end::take_keyboard_focus(screen_window* sw)
{
    CScreenWnd* s = wnd(sw);
    if (s->surface && s->shown()) {
        // The top-level window is activated as well, because Qt sends keys to the focus widget of
        // the active window only.
        if (QWidget* top = s->surface->window())
            top->activateWindow();
        s->surface->setFocus(Qt::OtherFocusReason);
        // Two windows may both want a caret but only one owns it, so this window takes it back if
        // another has it.
        if (s->caret_shown && gui().caret_owner != s)
            s->show_caret();
    }
}

int qt_front_end::select_screen_view(screen_window* sw, int n) { return wnd(sw)->select_screen_view(n); }
std::string qt_front_end::current_view_name(screen_window* sw) { return wnd(sw)->view_name; }
void qt_front_end::show_caret(screen_window* sw) { wnd(sw)->show_caret(); }

// A null window means whichever window owns the caret now; if none does, nothing happens.
void qt_front_end::hide_caret(screen_window* sw)
{
    if (sw)
        wnd(sw)->hide_caret();
    else if (CScreenWnd* owner = gui().caret_owner)
        owner->hide_caret();
}

void qt_front_end::set_caret_pos(screen_window* sw, int row, int column) { wnd(sw)->set_caret_pos(row, column); }

int qt_front_end::run_button_menu(win_rec* window, uint32_t button_id) { return quo::run_button_menu(window, button_id); }

void qt_front_end::set_current_row(win_rec* window, screen_obj* region, int row)
{
    quo::set_current_row(window, region, row);
}

void qt_front_end::set_region_scroll_pos(win_rec* window, screen_obj* region, int percent)
{
    quo::set_region_scroll_pos(window, region, percent);
}

control* qt_front_end::new_control(screen_obj* object) { return make_control(object); }

// Copies a control's text into the caller's buffer, cut to fit and ended with a zero byte. The
// result is a length, and 0 stands both for an empty text and for a call that could not be served.
int qt_front_end::get_control_text(control* c, char* buffer, int length)
{
    CControlLink* l = link_of(c);
    // The length test also guards the subtraction below: a length of 0 would give -1, which as a
    // size_t is huge, and the whole text would be copied past the buffer.
    if (!l || !buffer || length <= 0)
        return 0;
    // Static text fills the buffer by its own method, and its result is returned unchanged.
    if (auto* t = dynamic_cast<CStaticText*>(l))
        return t->get_text(buffer, length);
    const std::string text = l->control_text();
    // One byte is kept for the closing zero. With a length of 5, "Cancel" is stored as "Canc" and
    // the result is 4, but for a box title it is 6, which tells the caller that the text was cut.
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    // A box gives its title's whole length.
    return dynamic_cast<CBoxTitle*>(l) ? static_cast<int>(text.size()) : static_cast<int>(n);
}

namespace {
// The cast gives null for a null link and for a control of another kind. The callers rest on this:
// a call meant for the wrong kind of control ends in their fallback value and never reaches a
// foreign object.
CEditField* edit_field_of(control* c) { return dynamic_cast<CEditField*>(link_of(c)); }
CThemedButton* themed_button_of_control(control* c) { return dynamic_cast<CThemedButton*>(link_of(c)); }
}  // namespace

int qt_front_end::create_edit_field(control* c, const char* text, int force, int focus, int)
{
    CEditField* e = edit_field_of(c);
    // The 0 for a control that is no edit field stands in the place of the control's own result,
    // so the caller needs no separate test of the kind.
    return e ? e->create_edit_field(text, force, focus) : 0;
}

int qt_front_end::update_edit_field(control* c, int option, uint32_t flags, double row, double column,
                                    uint16_t colour1, uint16_t colour2, const char* text)
{
    CEditField* e = edit_field_of(c);
    return e ? e->update_edit_field(option, flags, row, column, colour1, colour2, text) : 0;
}

int qt_front_end::accept_edit_field(control* c, char* buffer, int length, int mode)
{
    CEditField* e = edit_field_of(c);
    // Without an edit field there is no wait at all and key::home comes back at once, as from
    // edit_grid_cell. The caller gets a key here and not an error code, unlike with
    // accept_push_button.
    return e ? e->accept_edit_field(buffer, length, mode) : key::home;
}

int qt_front_end::create_static_text(control* c, const char* text, int force)
{
    auto* t = dynamic_cast<CStaticText*>(link_of(c));
    return t ? t->create_static_text(text, force) : 0;
}

int qt_front_end::update_static_text(control* c, int option, uint32_t flags, double row, double column,
                                     uint16_t colour1, uint16_t colour2, const char* text)
{
    auto* t = dynamic_cast<CStaticText*>(link_of(c));
    return t ? t->update_static_text(option, flags, row, column, colour1, colour2, text) : 0;
}

int qt_front_end::create_themed_button(control* c, const char* text, int force, int focus)
{
    CThemedButton* b = themed_button_of_control(c);
    return b ? b->create_themed_button(text, force, focus) : 0;
}

int qt_front_end::update_themed_button(control* c, int option, uint32_t flags, double row, double column,
                                       uint16_t colour1, uint16_t colour2, const char* text)
{
    CThemedButton* b = themed_button_of_control(c);
    return b ? b->update_themed_button(option, flags, row, column, colour1, colour2, text) : 0;
}

int qt_front_end::create_push_button(control* c, const char* text, int force, int focus)
{
    auto* b = dynamic_cast<CPushButton*>(link_of(c));
    return b ? b->create_push_button(text, force, focus) : 0;
}

int qt_front_end::update_push_button(control* c, int option, uint32_t flags, double row, double column,
                                     uint16_t colour1, uint16_t colour2, const char* text)
{
    auto* b = dynamic_cast<CPushButton*>(link_of(c));
    return b ? b->update_push_button(option, flags, row, column, colour1, colour2, text) : 0;
}

int qt_front_end::accept_push_button(control* c)
{
    auto* b = dynamic_cast<CPushButton*>(link_of(c));
    // CPushButton gives -1 too when it cannot wait, so the caller sees one failure value for both
    // cases.
    return b ? b->accept_push_button() : -1;
}

int qt_front_end::create_box(control* c, const char* title, int force)
{
    auto* b = dynamic_cast<CBoxTitle*>(link_of(c));
    return b ? b->create_box(title, force) : 0;
}

int qt_front_end::update_box(control* c, const char* title, uint16_t colour1, uint16_t colour2)
{
    auto* b = dynamic_cast<CBoxTitle*>(link_of(c));
    return b ? b->update_box(title, colour1, colour2) : 0;
}

int qt_front_end::create_label(control* c, int force)
{
    auto* l = dynamic_cast<CLabelCtrl*>(link_of(c));
    return l ? l->create_label(force) : 0;
}

int qt_front_end::update_label(control* c, int option, uint32_t flags, double row, double column)
{
    auto* l = dynamic_cast<CLabelCtrl*>(link_of(c));
    return l ? l->update_label(option, flags, row, column) : 0;
}

int qt_front_end::create_scroll_ctrl(control* c, int force)
{
    auto* r = dynamic_cast<CScrollRegion*>(link_of(c));
    return r ? r->create_scroll_ctrl(force) : 0;
}

int qt_front_end::update_scroll_ctrl(control* c, int option, uint32_t flags, double row, double column)
{
    auto* r = dynamic_cast<CScrollRegion*>(link_of(c));
    return r ? r->update_scroll_ctrl(option, flags, row, column) : 0;
}

void qt_front_end::set_scroll_ctrl_pos(control* c, int percent)
{
    // There is no result, so a handle that is not a scroll region is passed over without a sign to
    // the caller.
    if (auto* r = dynamic_cast<CScrollRegion*>(link_of(c)))
        r->set_scroll_ctrl_pos(percent);
}

void qt_front_end::repaint_region_row(control* c, int offset)
{
    if (auto* r = dynamic_cast<CScrollRegion*>(link_of(c)))
        r->repaint_row(offset);
}

int qt_front_end::attach_grid_object(control* grid, screen_obj* object)
{
    FieldDataGrid* g = grid_of_control(grid);
    // A null object is stopped here, so attach_grid_object is never called with one.
    return g && object ? g->attach_grid_object(object) : 0;
}

int qt_front_end::create_data_grid(control* grid, int force)
{
    FieldDataGrid* g = grid_of_control(grid);
    return g ? g->create_data_grid(force) : 0;
}

int qt_front_end::update_data_grid(control* grid, int option, uint32_t flags, double row, double column)
{
    FieldDataGrid* g = grid_of_control(grid);
    return g ? g->update_data_grid(option, flags, row, column) : 0;
}

void qt_front_end::set_grid_current_row(control* grid, int row)
{
    // The calls that set, shift, clear or scroll rows also need the created flag, and one that
    // comes while it is not set is dropped, not saved up. The create and update calls above go
    // through without that test.
    if (FieldDataGrid* g = grid_of_control(grid); g && g->created)
        g->set_grid_current_row(row);
}

void qt_front_end::shift_grid_rows(control* grid, int first, int last, int delete_row)
{
    if (FieldDataGrid* g = grid_of_control(grid); g && g->created)
        g->shift_grid_rows(first, last, delete_row);
}

void qt_front_end::clear_grid_rows(control* grid, int first, int last)
{
    if (FieldDataGrid* g = grid_of_control(grid); g && g->created)
        g->clear_grid_rows(first, last);
}

void qt_front_end::set_grid_scroll_pos(control* grid, int percent)
{
    if (FieldDataGrid* g = grid_of_control(grid); g && g->created)
        g->set_grid_scroll_pos(percent);
}

int qt_front_end::create_grid_column(control* c, const char* text, int force, int focus)
{
    // The handle here is the column's own and not the grid's, so it is looked up by
    // grid_column_of; the calls for the whole grid use grid_of_control.
    CGridColumn* column = grid_column_of(c);
    return column ? column->create_grid_column(text, force, focus) : 0;
}

int qt_front_end::update_grid_column(control* c, int option, uint32_t flags, double row, double column,
                                     uint16_t colour1, uint16_t colour2, const char* text)
{
    CGridColumn* g = grid_column_of(c);
    return g ? g->update_grid_column(option, flags, row, column, colour1, colour2, text) : 0;
}

int qt_front_end::edit_grid_cell(control* c, int row, char* buffer, int length, int mode)
{
    CGridColumn* g = grid_column_of(c);
    // The same answer as for a missing edit field, so a caller can treat a cell and a field alike.
    return g ? g->edit_grid_cell(row, buffer, length, mode) : key::home;
}

void qt_front_end::set_sort_direction(control* c, int direction)
{
    // For a control that is not a grid column, this and the header bitmap call below do nothing.
    if (CGridColumn* g = grid_column_of(c))
        g->set_sort_mark(direction);
}

void qt_front_end::update_header_bitmap(control* c)
{
    if (CGridColumn* g = grid_column_of(c))
        g->update_header_bitmap();
}

}  // namespace quo

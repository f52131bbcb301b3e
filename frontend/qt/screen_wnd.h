// CScreenWnd: the window of one runtime window (win_rec). Its surface is a
// child widget inside an MDI child frame of the main frame (QuolanMDIWin),
// or straight in the main frame's client area for a frameless window. It
// owns the cells-to-pixels placement of the window, its life cycle
// (creation, re-placement, showing, hiding, activation), the painting of
// what has no widget of its own (the background, boxes, pictures laid on
// it, parent-drawn texts), the input on its surface (cell clicks, the
// wheel, closing, its menus) and the named views of a screen with a grid.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <array>
#include <string>

#include "base/textwin/windows.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/screen_rules.h"

class QMenu;

namespace quo {

class QuolanMDIWin;
class CScreenWnd;
class CGridColumn;
class control;

// The surface widget of a screen window.
class screen_surface : public QWidget {
public:
    explicit screen_surface(CScreenWnd* owner);
    CScreenWnd* owner;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
};

class CScreenWnd : public screen_window {
public:
    explicit CScreenWnd(win_rec* window);
    ~CScreenWnd() override;
    void destroy_window() override;

    // --- geometry and life cycle --------------------------------------------
    int create_screen_window(const char* title, int replace);
    int update_screen_window(int option, uint32_t changed_flags);
    void show_screen_window(int force);
    void hide_screen_window(int minimise);
    void activate_screen_window(int repaint);
    void screen_frame_resized(int kind, int width, int height);
    void hide_for_browser_one();
    void set_title(const std::string& title);
    // A menu window's tree: its own frame when it has no tree of its opener
    // and has window flag 0x8000 or the hot-key command asked for one.
    void make_menu_tree_view();
    std::string build_screen_key(bool with_view) const;
    QWidget* outer() const;  // the frame, or the surface of a frameless window
    // The client area the window needs to be seen whole where it is placed
    // (invalid for a full-size window).
    QSize needed_client_size() const;
    bool shown() const { return created && !hidden; }
    void refresh_grids();

    // --- painting ------------------------------------------------------------
    void paint(QPainter& p, const QRect& area);
    void paint_box(QPainter& p, const screen_obj* box);
    void paint_text(QPainter& p, const screen_obj* text);
    bool picture_covers(const QRect& area) const;
    bool has_background_picture() const;
    // Invalidates the object's rectangle on the surface (optionally raised
    // by half a text line for a box title).
    void invalidate_rect(const QRect& r);

    // --- input ----------------------------------------------------------------
    void on_close_request();
    void on_wheel(const QPoint& at, int delta);
    void on_focus();
    // The shortcut menu, with what its Copy copies: an edit control, a
    // text, or a cell of a grid column (at most one is given).
    void show_shortcut_menu(control* edit_target, screen_obj* text_target, CGridColumn* grid_target = nullptr,
                            int cell = -1);
    int show_button_menu();
    void remember_button_menu_origin(screen_obj* button);
    void command(int id);
    bool command_enabled(int id) const;
    std::string get_command_tip(int id) const;
    void click_command_button(int n);
    void show_caret();
    void hide_caret();
    void set_caret_pos(int row, int column);

    // --- views ------------------------------------------------------------------
    int select_screen_view(int n);
    void build_view_menu(QMenu* menu);
    void save_view_as();
    void delete_current_view();
    void make_view_default();
    void restore_column_layout();
    void ask_save_view_changes();

    QuolanMDIWin* mdi_frame = nullptr;
    screen_surface* surface = nullptr;
    std::string view_name;
    std::string title;
    uint32_t created = 0;
    uint32_t hidden = 0;
    win_rec* window = nullptr;
    uint32_t hidden_before_browser = 0;
    int16_t caret_row = -1, caret_column = -1;
    uint32_t caret_shown = 0;
    void* tree_view = nullptr;
    uint32_t view_changed = 0;
    int32_t extra_width = 0, extra_height = 0;
    CScreenWnd* focus_owner = nullptr;
    uint32_t has_grid = 0;
    QWidget* caret = nullptr;
    std::array<control*, 25> command_buttons{};
    // The copy targets of the last shortcut menu.
    control* copy_edit = nullptr;
    screen_obj* copy_text = nullptr;
    CGridColumn* copy_grid = nullptr;
    int copy_cell = -1;
    // Where the button menu opens: the title of the button that opened it,
    // that button's top-left corner on the screen (none: at the cursor),
    // and whether its window was hidden.
    std::string origin_title;
    QPoint origin;
    bool origin_set = false;
    bool opener_hidden = false;
    // The tree frame made for this menu window, gone with the window.
    QPointer<QMdiSubWindow> own_tree_frame;

private:
    void clear_copy_targets();
    void copy_target_text();
    void place_frame(int left, int top, int w, int h, bool existing);
    bool grows_standard_window();
    void rebuild_title();
    std::string view_names_[8];
};

// QUODEFDATAGRID is set: screens keep their standard grid layout and size.
bool quodefdatagrid();
// The screen window of a win_rec, or null.
CScreenWnd* screen_of(const win_rec* window);
// Gives the focus back to the runtime's current window (or the tree, or
// the main frame); guarded against re-entry, since focus and activation
// changes it makes come back here.
int restore_focus();
// Forgets the scheme's brushes and, with repaint, repaints every window.
void reset_colour_brushes(int repaint);
void hide_for_browser();
void restore_after_browser();
// The area of the main frame's client area where windows are placed.
placement_area get_placement_area(bool beside_tree);

}  // namespace quo

// The native controls of screen objects. Each class binds one screen_obj
// through its control link (CControlLink): the link keeps the object, the
// created flag and the control's widget, when it has one, and offers the
// services every control uses: its rectangle from the object's cells, its
// font, moving it, its parent window, copying its text.
//
// A box and a text without attributes have no widget: the screen window
// paints them. The edit field, the themed button, the data grid and its
// columns come with field entry in a window; until then they keep the
// answers of a run without a display.
#pragma once

#include <functional>

#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QWidget>
#include <string>

#include "base/textwin/frontend.h"
#include "base/textwin/windows.h"
#include "frontend/core/screen_rules.h"

namespace quo {

class CScreenWnd;

class CControlLink : public control {
public:
    explicit CControlLink(screen_obj* object);
    ~CControlLink() override;
    void destroy_window() override;

    // The object's screen window, made (and created) when it has none; 0
    // when it cannot be. show: a hidden one is shown when the window has
    // flag 0x800; force_show: always.
    CScreenWnd* ensure_screen_window(bool show, bool force_show);
    CScreenWnd* screen() const;
    QWidget* control_parent_window() const;
    bool select_control_font();
    void fit_control_font(const std::string& text);
    bool move_control(double row, double column);
    void compute_control_geometry();
    QRect rect() const;  // the object's pixel rectangle
    void invalidate_on_screen(const QRect& r) const;
    virtual std::string control_text() const { return std::string(); }
    ctl_context colour_context() const;

    uint32_t created = 0;
    screen_obj* object = nullptr;
    QWidget* widget = nullptr;
};

// A widget that hands its events to its control; forgets it when the
// control goes first.
class link_widget : public QWidget {
public:
    link_widget(CControlLink* link, QWidget* parent);
    // A widget deleted with its parent (a region's field) tells its control.
    ~link_widget() override;
    CControlLink* link;
};

class CStaticText : public CControlLink {
public:
    using CControlLink::CControlLink;
    ~CStaticText() override;
    int create_static_text(const char* text, int force);
    int update_static_text(int option, uint32_t flags, double row, double column, uint16_t c1, uint16_t c2,
                           const char* text);
    int get_text(char* buffer, int size) const;
    std::string control_text() const override;
    bool overlaps_background_picture(const QRect& r) const;
    // Gives the text a widget of its own in its region (made after it).
    void enter_region();

    std::string text;
    bool parent_drawn = false;
};

class CBoxTitle : public CControlLink {
public:
    using CControlLink::CControlLink;
    ~CBoxTitle() override;
    int create_box(const char* text, int force);
    int update_box(const char* text, uint16_t c1, uint16_t c2);
    std::string control_text() const override { return title; }
    QRect title_band() const;
    std::string title;
};

class CLabelCtrl : public CControlLink {
public:
    using CControlLink::CControlLink;
    ~CLabelCtrl() override;
    int create_label(int force);
    int update_label(int option, uint32_t flags, double row, double column);
};

class CScrollRegion : public CControlLink {
public:
    using CControlLink::CControlLink;
    ~CScrollRegion() override;
    int create_scroll_ctrl(int force);
    int update_scroll_ctrl(int option, uint32_t flags, double row, double column);
    void set_scroll_ctrl_pos(int percent);
    void repaint_row(int offset);
    void make_region_scroll_bar();
    void on_scroll(int action);
    // The controls made before the region in its cells become its own.
    void adopt_held_controls();
    QScrollBar* bar = nullptr;
    void* find_bar = nullptr;
};

class CPushButton : public CControlLink {
public:
    using CControlLink::CControlLink;
    ~CPushButton() override;
    int create_push_button(const char* text, int force, int focus);
    int update_push_button(int option, uint32_t flags, double row, double column, uint16_t c1, uint16_t c2,
                           const char* text);
    int accept_push_button();
    std::string control_text() const override;
    // The focus rules when the button takes the focus: false when it gave
    // the focus back.
    bool on_focus_in();
    void on_press();
    void on_release(bool inside);
    void on_double_click();
    uint32_t press_stamp = 0;
};

// The input field, the button, the data grid and its columns have headers
// of their own (edit_field.h, themed_button.h, data_grid.h).
class CEditField;
class CThemedButton;
class FieldDataGrid;
class CGridColumn;

// An outside program started without waiting is still running: the
// windows bring it forward instead of taking the input.
bool outside_program_running();
// The click target: the object's absolute row and column, and its id.
void set_click_target(const screen_obj* object);
// The focus to the control of an object (none: nothing).
void focus_control(screen_obj* object);
// The wait of a control that takes the input: starts a new wait number and
// pumps the window messages until an event arrives, holding the focus and the
// active window on the control's window and the input mode at `mode`. A newer
// wait started meanwhile (a nested one) ends this one with key_event::abort;
// `still_there`, when given, is asked after each message and ends the wait
// when the control has gone. False when the pump ends (the application closes).
bool wait_for_control_event(win_rec* window, uint32_t mode, const std::function<bool()>& still_there = nullptr);

// The control of an object by its type (a data grid is made unbound).
control* make_control(screen_obj* object);
CControlLink* link_of(control* c);
// The text of a copy: into the clipboard, the control shown pressed.
void copy_control_text(screen_obj* object, bool press);
void end_copy_highlight();
void release_clipboard();
// Every window rebuilt after a font change, from the standard window down.
void rebuild_window_fonts(win_rec* window);

}  // namespace quo

// The control link: what every control of a screen object shares.
#include <QApplication>
#include <QClipboard>

#include "base/programs.h"
#include "base/textwin/bridge.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "frontend/core/control_geometry.h"
#include "base/textwin/frontend.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/themed_button.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {
// The font services of the core, measured with this front end's fonts.
class qt_fitter : public font_fitter {
public:
    explicit qt_fitter(CControlLink* l) : link(l) {}
    void select_font(screen_obj*) override { link->select_control_font(); }
    // Uses the font currently held for the object, so a changed choice counts only after
    // select_font has run.
    void measure(screen_obj* o, const std::string& text, int& w, int& h) override
    {
        const QFontMetrics fm(font_of(o));
        w = fm.horizontalAdvance(to_qt(text));
        h = fm.height();
    }
    void measure_normal(const std::string& text, int& w, int& h) override
    {
        const QFontMetrics fm(fonts().normal);
        w = fm.horizontalAdvance(to_qt(text));
        h = fm.height();
    }
    CControlLink* link;
};
}  // namespace

link_widget::link_widget(CControlLink* l, QWidget* parent) : QWidget(parent), link(l) {}

// The link is null when the control went first. The comparison leaves the control alone if it has
// already moved on to another widget.
link_widget::~link_widget()
{
    if (link && link->widget == this)
        link->widget = nullptr;
}

// A new control cannot be the pressed one yet. A match here means the pointer was left by an
// earlier object at the same address, and it would paint this control as pressed.
CControlLink::CControlLink(screen_obj* o) : object(o)
{
    if (gui().pressed == this)
        gui().pressed = nullptr;
}

CControlLink::~CControlLink()
{
    if (object) {
        object->font_index = 0;
        // Cleared only while the object still points here, so a control that has already taken
        // this one's place stays bound.
        if (object->ctrl == this)
            object->ctrl = nullptr;
    }
    if (gui().pressed == this) {
        gui().pressed = nullptr;
        gui().pressed_widget = nullptr;
    }
    destroy_window();
}

void CControlLink::destroy_window()
{
    if (!widget)
        return;
    // The link is cut before the widget is destroyed, so the widget's destructor does not reach
    // back into this control. Widgets of other classes hold no such link and go straight to
    // destroy_widget.
    if (auto* lw = dynamic_cast<link_widget*>(widget))
        lw->link = nullptr;
    destroy_widget(widget);
    widget = nullptr;
}

CControlLink* link_of(control* c) { return dynamic_cast<CControlLink*>(c); }

bool outside_program_running()
{
    const program_start_state& s = program_starts();
    return s.no_wait_start_ms != 0 && s.last_process > 0;
}

void set_click_target(const screen_obj* o)
{
    input_events& e = events();
    // Object cells are relative to their window: row 3 in a window at row 5 gives 8. Without a
    // window they are taken as they stand.
    e.clicked_row = o->row + (o->window ? o->window->row : 0);
    e.clicked_column = o->column + (o->window ? o->window->column : 0);
    e.clicked_control = o->id;
}

bool wait_for_control_event(win_rec* w, uint32_t mode, const std::function<bool()>& still_there)
{
    screen_state& s = quo::screen();
    key_queue& q = keys();
    // Each wait takes the next number. If this one is 7 and a message handled in the pump starts
    // wait 8, this loop finds 8 on return, adds the abort flag and ends.
    const uint32_t mine = ++q.wait_number;
    // Input that stops being interactive while the wait runs (the first
    // termination signal) ends it as a quit would: the caller answers Escape.
    const bool interactive = !input_not_interactive();
    // Flags already set end the wait at once, before any message is pumped. They are not cleared
    // here, so a caller that wants a fresh event must clear them first.
    while (q.event_flags == 0) {
        if (installed_front_end()->pump_message_step() == 0 || (interactive && input_not_interactive()))
            return false;
        // Asked before anything else after the pump, since a message may have deleted the control.
        // This exit returns true, possibly with no event flag set.
        if (still_there && !still_there())
            break;
        if (q.wait_number != mine) {
            q.event_flags |= key_event::abort;
            break;
        }
        // Set again after each message that does not end the wait, because handling it may have
        // moved the focus or the active window.
        s.focus = w;
        if (s.active != w)
            gui_activate_window(w, 0);
        q.input_mode = mode;
    }
    return true;
}

void focus_control(screen_obj* o)
{
    if (!o)
        return;
    if (CControlLink* l = link_of(o->ctrl); l && l->widget)
        l->widget->setFocus(Qt::OtherFocusReason);
}

CScreenWnd* CControlLink::screen() const { return object ? screen_of(object->window) : nullptr; }

CScreenWnd* CControlLink::ensure_screen_window(bool show, bool force_show)
{
    if (!object || !object->window)
        return nullptr;
    win_rec* w = object->window;
    // A nonzero result from gui_open_window counts as failure.
    if (!w->screen_wnd && gui_open_window(w, "", 0) != 0)
        return nullptr;
    CScreenWnd* sw = screen_of(w);
    if (!sw)
        return nullptr;
    if (!sw->created && !sw->create_screen_window("", 0))
        return nullptr;
    if (sw->hidden && (force_show || (show && (w->flags & 0x800))))
        sw->show_screen_window(force_show ? 1 : 0);
    return sw;
}

QWidget* CControlLink::control_parent_window() const
{
    CScreenWnd* sw = screen();
    if (!sw)
        return nullptr;
    // Only a region whose control already has a widget can be the parent. Otherwise the object
    // goes on the window's surface, even though its cells lie in the region.
    if (stands_in_region(object))
        if (screen_obj* region = holding_region(object))
            if (CControlLink* l = link_of(region->ctrl); l && l->widget)
                return l->widget;
    return sw->surface;
}

bool CControlLink::select_control_font()
{
    const QFont& f = select_font_for(object);
    if (widget)
        widget->setFont(f);
    return true;
}

void CControlLink::fit_control_font(const std::string& text)
{
    qt_fitter fitter(this);
    // The qualified name is needed: inside the class, the plain name finds this member and hides
    // the free function. The same holds for the two forwards below.
    quo::fit_control_font(object, text, fitter);
    if (widget)
        widget->setFont(font_of(object));
}

bool CControlLink::move_control(double row, double column) { return quo::move_control(object, row, column); }

void CControlLink::compute_control_geometry() { quo::compute_control_geometry(object); }

QRect CControlLink::rect() const
{
    // Needs a bound object; unlike screen(), it does not test for null.
    return QRect(object->pixel_left, object->pixel_top, object->pixel_width, object->pixel_height);
}

void CControlLink::invalidate_on_screen(const QRect& r) const
{
    if (CScreenWnd* sw = screen())
        sw->invalidate_rect(r);
}

ctl_context CControlLink::colour_context() const
{
    ctl_context c;
    c.has_window = widget != nullptr;
    c.pressed_copy = gui().pressed == this;
    return c;
}

// Returns a newly allocated control, or null for a type without one. The data grid's constructor
// takes no object, so the caller has to bind it.
control* make_control(screen_obj* o)
{
    switch (o->type) {
    case obj_type::edit_field: return new CEditField(o);
    case obj_type::text: return new CStaticText(o);
    case obj_type::button: return new CThemedButton(o);
    case obj_type::box: return new CBoxTitle(o);
    case obj_type::scroll_region: return new CScrollRegion(o);
    case obj_type::label: return new CLabelCtrl(o);
    case obj_type::data_grid: return new FieldDataGrid;
    case obj_type::grid_column: return new CGridColumn(o);
    case obj_type::radio_button:
    case obj_type::check_box: return new CPushButton(o);
    default: return nullptr;
    }
}

void copy_control_text(screen_obj* o, bool press)
{
    CControlLink* l = link_of(o ? o->ctrl : nullptr);
    // A text may lack a widget because the window's surface paints it; other types need one. A
    // null object gives a null link, so its type is never read.
    if (!l || (!l->widget && o->type != obj_type::text))
        return;
    // A password field's text never goes to the clipboard.
    if (o->flags & 0x4000000)
        return;
    gui_state& g = gui();
    g.copy_mode = false;
    // For a text painted by the window, the surface is the widget to repaint.
    QWidget* shown = l->widget ? l->widget : (l->screen() ? l->screen()->surface : nullptr);
    // The pressed look lasts until end_copy_highlight, which repaints the widget remembered here.
    if (press) {
        g.pressed = l;
        g.pressed_widget = shown;
        if (shown)
            shown->update();
    }
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) {
        installed_front_end()->message_beep();
        return;
    }
    clipboard->setText(to_qt(l->control_text()));
}

void end_copy_highlight()
{
    gui_state& g = gui();
    // Cleared before the repaint is requested, so that colour_context no longer reports the
    // control as pressed when it is painted.
    g.pressed = nullptr;
    if (g.pressed_widget)
        g.pressed_widget->update();
    g.pressed_widget = nullptr;
}

void release_clipboard()
{
    gui_state& g = gui();
    // Drops only the paste still waiting to be fed in; the system clipboard keeps its contents.
    g.paste_text.clear();
    g.paste_at = 0;
    g.paste_pending = false;
}

void rebuild_window_fonts(win_rec* w)
{
    screen_state& s = quo::screen();
    win_rec* remembered = nullptr;
    // The font table and metrics are renewed before the recursion reaches any child, so the
    // children are rebuilt with the new fonts. Starting at another window rebuilds that subtree
    // with the table as it is.
    if (w == s.std_window) {
        clear_font_table();
        init_font_metrics();
        remembered = s.active;
    } else if (CScreenWnd* sw = screen_of(w)) {
        // Read before the window is made again, because the hide below depends on the earlier
        // state.
        const bool was_hidden = sw->hidden;
        sw->create_screen_window(nullptr, 1);
        for (screen_obj* o = w->oldest_obj; o; o = o->newer) {
            // An index chosen before the table was cleared must not be used again. It is reset
            // even for objects without a control.
            o->font_index = 0;
            if (o->ctrl)
                gui_show_obj(o, nullptr, 1, 0);
        }
        sw->create_screen_window(nullptr, 1);
        if ((w->flags & 0x40000000) || was_hidden)
            sw->hide_screen_window(0);
    }
    // Children are visited even when this window has no screen window of its own.
    for (win_rec* c = w->newest_child; c; c = c->older_sibling)
        rebuild_window_fonts(c);
    if (w == s.std_window) {
        // Done after the whole tree is rebuilt, so the window that was active at the start is
        // active again at the end.
        s.active = nullptr;
        gui_activate_window(remembered, 0);
    }
}

}  // namespace quo

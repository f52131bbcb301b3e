// Radio buttons and check boxes. The runtime decides the mark: a click only
// ends its wait on the button, or queues a key while another object waits,
// and the runtime then sets or clears the object's checked flag.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "base/programs.h"
#include "frontend/core/object_flags.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/qt_keys.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {
// The text is cut to 1023 bytes first and then loses its trailing blanks and control characters,
// so "Yes  " becomes "Yes" and a null text becomes empty. The unsigned cast matters: as a signed
// char, a byte above 127 would be negative and be stripped like a blank.
std::string button_text(const char* text)
{
    std::string t = text ? text : "";
    if (t.size() > 1023)
        t.resize(1023);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.pop_back();
    return t;
}

// The check box or radio button widget: it never changes its own mark.
template <typename Base>
class mark_widget : public Base {
public:
    mark_widget(CPushButton* b, QWidget* parent) : Base(parent), button(b)
    {
        // Qt makes radio buttons under one parent exclusive by default and would clear the others'
        // marks by itself.
        this->setAutoExclusive(false);
        this->setFocusPolicy(Qt::StrongFocus);
    }
    // Deleted with its parent (a region): the control forgets it.
    ~mark_widget() override
    {
        // The control may already point to another widget, and then its pointer must stay. The
        // button is null when the control was destroyed first.
        if (button && button->widget == this)
            button->widget = nullptr;
    }
    CPushButton* button;

protected:
    // Qt calls this on a click to toggle the mark. Left empty, it leaves setChecked, called from
    // create_push_button and update_push_button, to change it.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* e) override
    {
        if (button && button->object) {
            // The colours are looked up at each paint, so a change in the object's state shows at
            // the next repaint. The fill comes before the base class draws the mark and the text
            // over it.
            const ctl_colours c = screen_ctl_colour(button->object, ctl_kind::label, button->colour_context());
            QPalette pal = this->palette();
            pal.setColor(QPalette::WindowText, qcolor(c.fg));
            pal.setColor(QPalette::Window, qcolor(c.fill));
            pal.setColor(QPalette::Base, Qt::white);
            this->setPalette(pal);
            QPainter(this).fillRect(this->rect(), qcolor(c.fill));
        }
        Base::paintEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && button)
            button->on_press();
        if (e->button() == Qt::RightButton) {
            in_runtime(this, [this] {
                if (button && button->screen())
                    button->screen()->show_shortcut_menu(nullptr, nullptr);
            });
            return;
        }
        Base::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        end_copy_highlight();
        // A release after the pointer was dragged off the button does not count as a choice.
        const bool inside = this->rect().contains(e->position().toPoint());
        if (e->button() == Qt::LeftButton && button)
            button->on_release(inside);
        Base::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // Qt sends the second press of a double click as this event and not as a press, so
        // on_press is not called for it.
        if (e->button() == Qt::LeftButton && button)
            button->on_double_click();
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // It turns false when on_focus_in has refused the focus, and the base class must then not
        // treat the widget as focused.
        bool keep = true;
        in_runtime(this, [this, &keep] {
            if (button)
                keep = button->on_focus_in();
        });
        if (keep)
            Base::focusInEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        in_runtime(this, [e] { handle_key_event(e, key_context::window); });
    }
    bool event(QEvent* e) override
    {
        // QWidget::event would use Tab to move the focus before keyPressEvent saw it, so a kept
        // Tab is handed over here.
        if (QKeyEvent* k = kept_tab_key(e)) {
            keyPressEvent(k);
            return true;
        }
        return Base::event(e);
    }
    // Returning false stops Qt from moving the focus along its own tab order.
    bool focusNextPrevChild(bool) override { return false; }
};

using check_widget = mark_widget<QCheckBox>;
using radio_widget = mark_widget<QRadioButton>;

QAbstractButton* as_button(QWidget* w) { return dynamic_cast<QAbstractButton*>(w); }
}  // namespace

// The widget is not deleted here. It can outlive the control, so its back pointer is cleared and
// its handlers test for null. The two widget classes share no base that holds that pointer, hence
// the two casts.
CPushButton::~CPushButton()
{
    if (auto* c = dynamic_cast<check_widget*>(widget))
        c->button = nullptr;
    else if (auto* r = dynamic_cast<radio_widget*>(widget))
        r->button = nullptr;
}

std::string CPushButton::control_text() const
{
    const QAbstractButton* b = as_button(widget);
    return b ? from_qt(b->text()) : std::string();
}

// Makes the widget, or brings an existing one up to date: without force only its text and focus
// are handled, with force its font and geometry are set again. Gives 1 on success and 0 when there
// is no screen window or parent to put it in.
int CPushButton::create_push_button(const char* text, int force, int focus)
{
    CScreenWnd* sw = ensure_screen_window(false, true);
    if (!sw)
        return 0;
    const std::string t = button_text(text);
    if (widget && !force) {
        // No changed flags and a position of -1, -1 leave the marks and the place alone, so only
        // the text is applied.
        if (text)
            update_push_button(0, 0, -1, -1, 0, 0, text);
        if (focus) {
            if (quo::screen().active != object->window)
                gui_activate_window(object->window, 0);
            // Set before setFocus, so that on_focus_in finds the object already current and lets
            // the focus stay.
            object->window->current_obj = object;
            if (!sw->hidden)
                widget->setFocus(Qt::OtherFocusReason);
        }
        return 1;
    }
    if (object->pixel_width == 0 || force) {
        compute_control_geometry();
        // The width begins as a square for the mark and the text is added to it: a height of 16
        // and a text 40 pixels wide give 56.
        object->pixel_width = object->pixel_height;
        if (!t.empty())
            object->pixel_width += QFontMetrics(fonts().normal).horizontalAdvance(to_qt(t));
    }
    if (widget) {
        select_control_font();
        widget->setGeometry(rect());
        widget->show();
        widget->update();
        return 1;
    }
    QWidget* parent = control_parent_window();
    if (!parent)
        return 0;
    // An id is given once and kept if the widget is made again; 0 means none yet.
    if (object->id == 0)
        object->id = ++gui().next_control_id;
    events().double_click = false;
    if (object->type == obj_type::check_box)
        widget = new check_widget(this, parent);
    else
        widget = new radio_widget(this, parent);
    widget->setObjectName(QStringLiteral("Button%1").arg(object->id));
    widget->setEnabled(!(object->flags & of::disabled));
    widget->setGeometry(rect());
    select_control_font();
    QAbstractButton* b = as_button(widget);
    b->setText(to_qt(t));
    b->setChecked(object->flags & of::checked);
    widget->show();
    if (focus && !sw->hidden) {
        object->window->current_obj = object;
        widget->setFocus(Qt::OtherFocusReason);
    }
    created = 1;
    return 1;
}

int CPushButton::update_push_button(int option, uint32_t changed, double row, double column, uint16_t, uint16_t,
                                    const char* text)
{
    QAbstractButton* b = as_button(widget);
    if (!b)
        return 0;
    // A negative row or column means no move, and the geometry is set only when move_control
    // returns true.
    if (row >= 0 && column >= 0 && move_control(row, column))
        widget->setGeometry(rect());
    if (text) {
        // A text of several lines is kept whole; only a single line is cut and trimmed.
        const std::string t = object->lines <= 1 ? button_text(text) : std::string(text);
        fit_control_font(t);
        if (from_qt(b->text()) != t)
            b->setText(to_qt(t));
    }
    widget->update();
    // The changed bits name the flags and bit 2 of option tells their new state. With changed
    // holding the checked flag, option 0 sets the mark and option 2 clears it; for the hidden
    // flag, option 2 shows the widget.
    const bool cleared = option & 2;
    if (changed & of::hidden)
        widget->setVisible(cleared);
    if (changed & of::checked)
        b->setChecked(!cleared);
    if (changed & of::disabled)
        widget->setEnabled(cleared);
    return 1;
}

// The stamp ties the press to the wait it fell in: pressed at wait number 7 and released at 8, the
// button is not chosen.
void CPushButton::on_press() { press_stamp = keys().wait_number; }

void CPushButton::on_release(bool inside)
{
    key_queue& q = keys();
    if ((q.input_mode & input_mode::field) && object && object->window && object->window->current_obj == object &&
        press_stamp == q.wait_number && inside)
        q.event_flags |= key_event::chosen;
}

void CPushButton::on_double_click()
{
    if ((keys().input_mode & input_mode::field) && object && object->window &&
        object->window->current_obj == object)
        keys().event_flags |= key_event::chosen;
}

// Decides whether a focus that Qt has already given may stay. True keeps it; false means it was
// turned away, with the focus sent elsewhere in most paths and the event passed on as a flag, a
// key or a bell.
bool CPushButton::on_focus_in()
{
    const program_start_state& starts = program_starts();
    if (starts.no_wait_start_ms != 0 && starts.last_process > 0) {
        raise_child_window(0);
        return false;
    }
    if (!object || !object->window)
        return true;
    win_rec* w = object->window;
    screen_obj* c = w->current_obj;
    screen_state& s = quo::screen();
    // The quiet path for focus set by the program itself: nothing is flagged and no key is queued.
    if (c == object && (s.active == w || !s.active))
        return true;
    // While another window is active the focus goes back to that window's current object.
    if (s.active && s.active != w) {
        focus_control(s.active->current_obj);
        return false;
    }
    enum { yes, no, refused } answer;
    // From an object outside a region, another outside it may take the focus, one on the current
    // row gives no, and one on a different row is refused. From an object inside a region, the
    // current row gives yes, an object outside gives no, and a different row is again refused.
    const bool here_in_region = object->flags & of::in_region, highlighted = object->flags & of::current_row;
    if (!c)
        answer = yes;
    else if (!(c->flags & of::in_region))
        answer = !here_in_region ? yes : highlighted ? no : refused;
    else
        answer = highlighted ? yes : !here_in_region ? no : refused;
    const uint32_t mode = keys().input_mode;
    // During a wait without the field bit the focus may not simply move, so the click has to
    // travel as a key. Mode 0, with no wait going on, leaves the yes.
    if (answer == yes && mode != 0 && !(mode & input_mode::field))
        answer = no;
    if (answer == yes) {
        // The new current object is how accept_push_button learns, after its wait, where the focus
        // went.
        w->current_obj = object;
        keys().event_flags |= key_event::focus_in;
        return true;
    }
    // The clicked object is remembered before the focus goes back, so the key queued below can be
    // matched to it.
    set_click_target(object);
    if (c)
        focus_control(c);
    else if (CScreenWnd* sw = screen(); sw && sw->surface)
        sw->surface->setFocus(Qt::OtherFocusReason);
    if (answer == refused) {
        keys().event_flags |= key_event::refused;
        return false;
    }
    if (mode & input_mode::field)
        ring_bell();
    else
        put_key((c ? c->window : w)->flags & wf::refused_key ? key::refused_click : key::control_click, 0);
    return false;
}

// Waits on the button and returns the key that ended the wait, 0 when there was none, or -1 when
// the wait could not be held or failed. Window, current object and focus are set up before the
// wait, and the current object is cleared after it.
int CPushButton::accept_push_button()
{
    if (!widget || !object || !object->window)
        return -1;
    CScreenWnd* sw = ensure_screen_window(false, true);
    if (!sw)
        return -1;
    win_rec* w = object->window;
    screen_state& s = quo::screen();
    key_queue& q = keys();
    s.focus = w;
    if (s.active != w)
        gui_activate_window(w, 0);
    w->current_obj = object;
    widget->setFocus(Qt::OtherFocusReason);
    q.input_mode = input_mode::push_button;
    // Cleared after the focus move, so a flag raised by that move does not end the new wait.
    q.event_flags = 0;
    // A paste goes on into the button: its next character, then past the
    // next line end or tab, where one LF is queued.
    gui_state& g = gui();
    if (g.paste_pending && q.read == q.write) {
        const std::string& text = g.paste_text;
        if (g.paste_at < text.size() && static_cast<unsigned char>(text[g.paste_at]) >= 32)
            put_key(static_cast<unsigned char>(text[g.paste_at]), 0);
        // With "Yes\n12" and paste_at 0, "Y" is queued, "es" is skipped, paste_at becomes 4 and
        // one LF follows; "12" is left for a later wait. Without a further line end or tab the
        // paste is over.
        const size_t end = text.find_first_of("\n\t", g.paste_at);
        if (end == std::string::npos) {
            release_clipboard();
        } else {
            g.paste_at = end + 1;
            put_key(key::line_feed, 0);
            if (g.paste_at >= text.size())
                release_clipboard();
        }
    }
    // The help text does not replace a message the program has just put on
    // the message line: the program clears that after the wait.
    gui_status_text(object->help_text ? object->help_text : "", 0, 1);
    widget->update();
    // Keys queued before the flags were cleared would otherwise go unnoticed, so the flag is
    // raised again for them.
    if (q.read != q.write)
        q.event_flags |= key_event::character;
    // The mode goes back to 0 however the wait ends.
    struct reset_mode {
        // Being a destructor, this also covers the early return of -1.
        ~reset_mode()
        {
            keys().input_mode = 0;
        }
    } reset;
    if (!wait_for_control_event(w, input_mode::push_button))
        return -1;
    const uint32_t ev = q.event_flags;
    q.input_mode = 0;
    q.event_flags = 0;
    if (ev & key_event::abort)
        return key::interrupted;
    run_idle_duties();
    clear_message_line();
    sw->remember_button_menu_origin(object);
    // The focus may have moved during the wait, and on_focus_in then left the new object here.
    screen_obj* taken = w->current_obj ? w->current_obj : object;
    w->current_obj = nullptr;
    if (sw->surface && sw->shown())
        sw->surface->setFocus(Qt::OtherFocusReason);
    if (ev & key_event::refused)
        return key::control_click;
    // Neither a click nor a focus change ended the wait, so the answer is the queued key, or 0 if
    // no key flag is set.
    if (!(ev & (key_event::chosen | key_event::focus_in)))
        return (ev & (key_event::character | key_event::other_key)) ? get_key() : 0;
    set_click_target(taken);
    // Focus taken by an edit field, for example, gives cell_click; a click on this button, or
    // focus taken by an object of type button, gives control_click.
    return taken != object && taken->type != obj_type::button ? key::cell_click : key::control_click;
}

}  // namespace quo

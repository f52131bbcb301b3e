// The screen window's input: keys, clicks on cells and texts, the wheel,
// closing, its shortcut and button menus, and the caret of the runtime's
// cursor.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "base/programs.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "base/alarm.h"
#include "frontend/core/object_flags.h"
#include "frontend/core/cell_metrics.h"
#include "base/textwin/frontend.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_keys.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {
// The ids that the two menus, command_enabled and command share. cmd_button is the first of 25
// consecutive ids, so the button at index 3 of command_buttons has the id 61220.
constexpr int cmd_cancel = 32783, cmd_back = 32788, cmd_ok = 32784, cmd_copy = 32785, cmd_close = 61216,
              cmd_button = 61217;

// All four edges count as inside: pixel_left 10 with pixel_width 20 accepts x from 10 to 30, so
// two texts that touch share an edge.
bool contains(const screen_obj* o, const QPoint& at)
{
    return at.x() >= o->pixel_left && at.x() <= o->pixel_left + o->pixel_width && at.y() >= o->pixel_top &&
           at.y() <= o->pixel_top + o->pixel_height;
}

// Leaves the place of a click where the runtime can read it with the key that follows, so it has
// to run before put_key.
void set_click(win_rec* w, int row, int column, uint32_t id)
{
    input_events& e = events();
    e.clicked_row = row;
    e.clicked_column = column;
    e.clicked_control = id;
}

// The themed buttons of a window that the menus list: neither hidden nor
// excluded, with a control; at most 25.
std::vector<screen_obj*> menu_buttons(win_rec* w)
{
    std::vector<screen_obj*> out;
    // The limit equals the number of ids reserved from cmd_button, so an index into the result is
    // always a valid button id.
    for (screen_obj* o = w->oldest_obj; o && out.size() < 25; o = o->newer)
        if (o->type == obj_type::button && !(o->flags & (of::hidden | of::excluded)) && o->ctrl)
            out.push_back(o);
    return out;
}

// The caret: a solid cell-sized block on the surface.
class caret_block : public QWidget {
public:
    explicit caret_block(QWidget* parent) : QWidget(parent)
    {
        // The block is a child lying over the cells; without this it would take the clicks meant
        // for the cell beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};
}  // namespace

// ----------------------------------------------------------------- surface --

screen_surface::screen_surface(CScreenWnd* o) : owner(o)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background before a paint, so the window's paint has to cover the
    // whole rectangle it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setObjectName(QStringLiteral("ScreenSurface"));
}

bool screen_surface::event(QEvent* e)
{
    // Tab belongs to the runtime, not to the focus chain.
    if (QKeyEvent* k = kept_tab_key(e)) {
        keyPressEvent(k);
        return true;
    }
    return QWidget::event(e);
}

void screen_surface::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (owner)
        owner->paint(p, event->rect());
}

void screen_surface::keyPressEvent(QKeyEvent* event)
{
    in_runtime(this, [event] { handle_key_event(event, key_context::window); });
}

// Sorts a press by button. Left finishes copy mode or reports the cell, right opens the shortcut
// menu for the text under the mouse, and middle answers as a carriage return when a field or a key
// is awaited.
void screen_surface::mousePressEvent(QMouseEvent* event)
{
    // Recorded before the runtime is entered, where shift_down and ctrl_down may be asked about
    // this click.
    note_event_modifiers(event->modifiers());
    const QPoint at = event->position().toPoint();
    in_runtime(this, [this, event, at] {
        if (!owner || !owner->window)
            return;
        win_rec* w = owner->window;
        const cell_metrics& m = metrics();
        if (event->button() == Qt::LeftButton) {
            if (gui().copy_mode) {
                // Copy mode lasts for one click, whether or not it hits a text, and that click is
                // not passed on as a key.
                gui().copy_mode = false;
                for (screen_obj* o = w->oldest_obj; o; o = o->newer)
                    if (o->type == obj_type::text && contains(o, at)) {
                        copy_control_text(o, true);
                        break;
                    }
                return;
            }
            // The masked value has to equal key_wait exactly, so a further mode bit inside the
            // mask keeps the click from being reported as a cell.
            if ((keys().input_mode & 0xA) == input_mode::key_wait) {
                // Pixels become a screen cell: with cells of 8 by 16 and the window at row 5,
                // column 10, a press at x 50, y 40 gives row 7, column 16.
                set_click(w, w->row + at.y() / m.cell_height, w->column + at.x() / m.cell_width, 0);
                put_key(key::cell_click, 0);
            }
        } else if (event->button() == Qt::RightButton) {
            if (outside_program_running()) {
                raise_child_window(0);
                return;
            }
            // Copy, Cancel, OK and the buttons work only in the active window, so any other window
            // opens no menu.
            if (quo::screen().active != w)
                return;
            screen_obj* text = nullptr;
            for (screen_obj* o = w->oldest_obj; o; o = o->newer)
                if (o->type == obj_type::text && contains(o, at)) {
                    text = o;
                    break;
                }
            owner->show_shortcut_menu(nullptr, text);
        } else if (event->button() == Qt::MiddleButton) {
            // buttons() lists all buttons held down, so this is true only while the middle one is
            // held alone.
            if (event->buttons() == Qt::MiddleButton && event->modifiers() == Qt::NoModifier &&
                (keys().input_mode & (input_mode::field | input_mode::key_wait)))
                put_key(key::carriage_return, 0);
        }
    });
}

void screen_surface::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        end_copy_highlight();
}

// Qt delivers the second press of a quick pair as a double click instead of a press. The middle
// button's carriage return is therefore repeated here, or every second one of a fast series would
// be lost.
void screen_surface::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    in_runtime(this, [this, event, at] {
        if (!owner || !owner->window)
            return;
        if (event->button() == Qt::MiddleButton) {
            if (event->modifiers() == Qt::NoModifier && (keys().input_mode & (input_mode::field | input_mode::key_wait)))
                put_key(key::carriage_return, 0);
            return;
        }
        if (outside_program_running()) {
            raise_child_window(0);
            return;
        }
        if (event->button() != Qt::LeftButton)
            return;
        win_rec* w = owner->window;
        const cell_metrics& m = metrics();
        for (screen_obj* o = w->oldest_obj; o; o = o->newer)
            if (o->type == obj_type::text && contains(o, at)) {
                set_click(w, w->row + at.y() / m.cell_height, w->column + at.x() / m.cell_width, 0);
                put_key(key::text_double_click, 0);
            }
        // Outside a key wait the double click is left as a flag too, whether or not it hit a text.
        if (!(keys().input_mode & input_mode::key_wait))
            events().double_click = true;
    });
}

void screen_surface::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }

void screen_surface::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int delta = event->angleDelta().y();
    in_runtime(this, [this, at, delta] {
        if (owner)
            owner->on_wheel(at, delta);
    });
    // Accepted even when the window ignored it, so Qt does not offer the wheel to the parent
    // widget.
    event->accept();
}

void screen_surface::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    in_runtime(this, [this] {
        if (owner)
            owner->on_focus();
    });
}

// The right press has already dealt with the menu; accepting the event keeps Qt from passing it to
// the parent.
void screen_surface::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

// ---------------------------------------------------------- screen window --

void CScreenWnd::on_wheel(const QPoint& at, int delta)
{
    // In field input the wheel queues nothing, so it cannot send stray arrow keys into the field.
    if ((keys().input_mode & input_mode::field) || !window)
        return;
    const int count = wheel_key_count(delta);
    if (count == 0)
        return;
    const bool away = delta > 0;
    const screen_obj* over = nullptr;
    // Goes from the newest object to the oldest, so the region created last wins where two
    // overlap. Unlike contains, the right and bottom edges are outside, and extra_width widens the
    // region to the right.
    for (const screen_obj* o = window->newest_obj; o; o = o->older)
        if ((o->type == obj_type::scroll_region || o->type == obj_type::data_grid) && at.x() >= o->pixel_left &&
            at.x() < o->pixel_left + o->pixel_width + extra_width && at.y() >= o->pixel_top &&
            at.y() < o->pixel_top + o->pixel_height) {
            over = o;
            break;
        }
    int code = 0;
    if (over) {
        // A window with runtime_pages gets one paging key together with the region's id and a
        // direction, 1 for away from the user and 2 for towards. Other windows get plain arrow
        // keys. With no region under the mouse, only a choice reacts, and otherwise code stays 0.
        if (window->flags & wf::runtime_pages) {
            events().clicked_control = over->id;
            events().scroll_direction = away ? 1 : 2;
            code = key::wheel_paging;
        } else {
            code = away ? key::up : key::down;
        }
    } else if (keys().input_mode & input_mode::choice) {
        code = away ? key::left : key::right;
    }
    // A turn worth three steps queues the key three times; the region and direction were stored
    // once and serve all three.
    for (int i = 0; code && i < count; ++i)
        put_key(code, 0);
}

// Closing is passed to the runtime as a request, and no window is destroyed here. Without a
// runtime window, or with the flag tested first, only the outer widget is hidden. The active
// window has its key wait aborted and is marked as closed by the user, and any other window just
// rings the bell.
void CScreenWnd::on_close_request()
{
    if (!window || (window->flags & 0x40000000)) {
        if (QWidget* o = outer())
            o->hide();
        return;
    }
    if (quo::screen().active == window) {
        abort_key_wait();
        window->flags |= win_flag::user_closed;
        message_state& m = messages_state();
        m.no_input_mode = -1;
        m.quiet_mode = true;
        // The hook goes in before the alarm is set, so the alarm cannot go off without it.
        set_alarm_hook(&end_exit_all_alarm);
        set_alarm(5);
        return;
    }
    ring_bell();
}

void CScreenWnd::on_focus()
{
    if (outside_program_running()) {
        raise_child_window(0);
        return;
    }
    if (!window)
        return;
    // When another window takes the caret, this one loses its block but keeps caret_shown. That is
    // how it knows to take the caret back on getting the focus.
    if (caret_shown && gui().caret_owner != this)
        show_caret();
    // While input is awaited the focus moves on to the current object's widget, so that typing
    // reaches it and not the surface.
    if (keys().input_mode != 0 && window->current_obj)
        if (CControlLink* l = link_of(window->current_obj->ctrl); l && l->widget)
            l->widget->setFocus(Qt::OtherFocusReason);
}

// Answers from the copy targets and command_buttons as they stand, so a menu has to set its
// targets before it asks about Copy.
bool CScreenWnd::command_enabled(int id) const
{
    const bool current = quo::screen().active == window;
    const uint32_t mode = keys().input_mode;
    switch (id) {
    case cmd_cancel:
    case cmd_back: return current && mode != 0;
    case cmd_ok: return current && (mode & input_mode::field);
    case cmd_copy: return current && mode != 0 && (copy_edit || copy_text || copy_grid);
    case cmd_close: return true;
    default:
        if (id >= cmd_button && id < cmd_button + 25) {
            // The index is in range because the id was just checked. The cast only serves link_of,
            // and the control is not changed.
            const control* c = command_buttons[static_cast<size_t>(id - cmd_button)];
            const CControlLink* l = link_of(const_cast<control*>(c));
            return l && l->object && !(l->object->flags & of::disabled) && current && (mode & input_mode::choice);
        }
        return false;
    }
}

// Carries out a menu command, mostly by giving the runtime the key a user would have pressed.
// Cancel, Back, OK and Copy need the active window and an input wait, and beep otherwise. Close
// goes on regardless, and a button that cannot be clicked now is passed over in silence.
void CScreenWnd::command(int id)
{
    const bool current = quo::screen().active == window;
    const bool waiting = keys().input_mode != 0;
    switch (id) {
    case cmd_cancel:
    case cmd_back:
        if (current && waiting)
            put_key(key::escape, 0);
        else
            installed_front_end()->message_beep();
        break;
    case cmd_ok:
        if (current && waiting)
            translate_key(0x73, key_context::window, 0);  // F4
        else
            installed_front_end()->message_beep();
        break;
    case cmd_copy:
        if (current && waiting)
            copy_target_text();
        else
            installed_front_end()->message_beep();
        break;
    case cmd_close: on_close_request(); break;
    default:
        // Ids count from 0 and click_command_button from 1: id 61217 gives 1 and 61241 gives 25.
        if (id >= cmd_button && id < cmd_button + 25)
            click_command_button(id - cmd_button + 1);
        break;
    }
}

std::string CScreenWnd::get_command_tip(int id) const
{
    if (id >= cmd_button && id < cmd_button + 25) {
        const CControlLink* l = link_of(command_buttons[static_cast<size_t>(id - cmd_button)]);
        // A button's help is shown only while it could be chosen, cut to 254 characters. At other
        // times the tip is empty, and the frame's status tip is used only for ids that are not
        // buttons.
        if (quo::screen().active == window && (keys().input_mode & input_mode::choice) && l && l->object &&
            l->object->help_text)
            return std::string(l->object->help_text).substr(0, 254);
        return std::string();
    }
    return mdi_frame ? from_qt(mdi_frame->statusTip()) : std::string();
}

void CScreenWnd::click_command_button(int n)
{
    if (quo::screen().active != window || n < 1 || n > 25 || !(keys().input_mode & input_mode::choice))
        return;
    CControlLink* l = link_of(command_buttons[static_cast<size_t>(n - 1)]);
    if (!l || !l->widget)
        return;
    // The widget gets a press and a release as if clicked, so a choice from the menu runs the
    // button's own handlers. sendEvent delivers before it returns, which is why the events can
    // live on the stack.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(l->widget, &press);
    QCoreApplication::sendEvent(l->widget, &release);
}

void CScreenWnd::clear_copy_targets()
{
    copy_edit = nullptr;
    copy_text = nullptr;
    copy_grid = nullptr;
    copy_cell = -1;
}

void CScreenWnd::copy_target_text()
{
    // The first target that is set wins, in the order field, text, grid. The cast gives null both
    // for no control and for one that is not an edit field, and the text is tried next.
    if (auto* field = dynamic_cast<CEditField*>(copy_edit))
        field->copy_to_clipboard();
    else if (copy_text)
        copy_control_text(copy_text, false);
    else if (copy_grid)
        copy_grid->copy_cell_to_clipboard(copy_cell);
}

void CScreenWnd::show_shortcut_menu(control* edit_target, screen_obj* text_target, CGridColumn* grid_target,
                                    int cell)
{
    if (!window || !surface)
        return;
    CGuiMenu menu(surface);
    // Clears the buttons of an earlier menu, so an id that this menu does not use finds null.
    command_buttons.fill(nullptr);
    copy_edit = edit_target;
    copy_text = text_target;
    copy_grid = grid_target;
    copy_cell = cell;
    if (edit_target || text_target || grid_target) {
        // command_enabled looks at the copy targets, which is why they are stored before this item
        // is added.
        menu.add_item(cmd_copy, {QStringLiteral("Copy"), 0, cmd_copy, 161}, command_enabled(cmd_copy));
        menu.addSeparator();
    }
    const uint32_t mode = keys().input_mode;
    if (mode & input_mode::choice) {
        const std::vector<screen_obj*> buttons = menu_buttons(window);
        for (size_t i = 0; i < buttons.size(); ++i) {
            // The slot and the command id share the index, which is how command finds the control
            // again after the choice.
            command_buttons[i] = buttons[i]->ctrl;
            const CControlLink* l = link_of(buttons[i]->ctrl);
            menu.add_item(cmd_button + static_cast<int>(i), {to_qt(l ? l->control_text() : ""), 0, 0, 0},
                          !(buttons[i]->flags & of::disabled));
        }
        if (!buttons.empty())
            menu.addSeparator();
    }
    if (mode & input_mode::field) {
        menu.add_item(cmd_ok, {QStringLiteral("OK/Finish"), 0, cmd_ok, 160}, command_enabled(cmd_ok));
        menu.add_item(cmd_cancel, {QStringLiteral("Cancel"), 0, cmd_cancel, 159}, command_enabled(cmd_cancel));
    } else {
        menu.add_item(cmd_close, {QStringLiteral("Close"), 0, cmd_close, 159});
    }
    if (gui().at_wait)
        gui().at_wait("shortcut menu");
    // exec returns once the menu is closed, so the command runs without the menu on the screen. A
    // choice of 0 means that it was dismissed.
    menu.exec(QCursor::pos());
    if (const int chosen = menu.chosen_command())
        command(chosen);
    // The targets are the menu's: none outlives it.
    clear_copy_targets();
}

// Keeps what show_button_menu needs later: the button's title, the screen position of its top left
// corner, and whether this window was hidden. Without a visible widget origin_set stays false, and
// the menu opens at the cursor.
void CScreenWnd::remember_button_menu_origin(screen_obj* button)
{
    if (!button || quo::screen().active != window)
        return;
    const CControlLink* l = link_of(button->ctrl);
    origin_title = button->type == obj_type::button && l ? l->control_text() : std::string();
    origin_set = false;
    if (shown() && l && l->widget) {
        origin = l->widget->mapToGlobal(QPoint(0, 0));
        origin_set = true;
    }
    opener_hidden = hidden != 0;
}

// Runs the window's buttons as a popup menu and returns the chosen command id, or 0 when the menu
// was dismissed or could not be built.
int CScreenWnd::show_button_menu()
{
    if (!window || !surface)
        return 0;
    clear_copy_targets();
    CGuiMenu menu(surface);
    // The window's own title; else the title of the button that opened the
    // menu, which becomes the window's too (none when its window was hidden).
    std::string heading = title;
    if (heading.empty() && !opener_hidden && !origin_title.empty()) {
        heading = origin_title;
        set_title(heading);
    }
    // Used for one menu only, so a later one does not take over the title of an earlier opener.
    origin_title.clear();
    if (!heading.empty()) {
        // The heading is disabled and has the id 0, the same value that stands for no choice.
        menu.add_item(0, {to_qt(heading), 0, 0, 0}, false);
        menu.addSeparator();
    }
    std::vector<screen_obj*> buttons = menu_buttons(window);
    std::stable_sort(buttons.begin(), buttons.end(), [](const screen_obj* a, const screen_obj* b) {
        // Sorts by column first and by row within it: column 2, row 9 gives 2009 and comes before
        // column 3, row 1 with 3001. This needs rows below 1000. The stable sort keeps buttons at
        // the same place oldest first.
        return a->column * 1000 + a->row < b->column * 1000 + b->row;
    });
    command_buttons.fill(nullptr);
    for (size_t i = 0; i < buttons.size(); ++i) {
        command_buttons[i] = buttons[i]->ctrl;
        const CControlLink* l = link_of(buttons[i]->ctrl);
        menu.add_item(cmd_button + static_cast<int>(i), {to_qt(l ? l->control_text() : ""), 4, 0, 0},
                      !(buttons[i]->flags & of::disabled));
    }
    if (!buttons.empty())
        menu.addSeparator();
    menu.add_item(cmd_back, {QStringLiteral("Back"), 0, cmd_back, 165});
    if (gui().at_wait)
        gui().at_wait("button menu");
    // Right-aligned at the opener's corner, or at the cursor.
    const QPoint at = origin_set ? origin - QPoint(menu.sizeHint().width(), 0) : QCursor::pos();
    // The position serves one menu as well; without a new remember_button_menu_origin the next
    // opens at the cursor.
    origin_set = false;
    menu.exec(at);
    const int chosen = menu.chosen_command();
    // The Esc is held back when event_flags is already set, so an event flagged by then is not
    // followed by an extra key.
    if (chosen)
        command(chosen);
    else if (keys().event_flags == 0)
        put_key(key::escape, 0);  // dismissing the menu answers Esc
    return chosen;
}

// The program has a single caret, and caret_owner in gui_state names the window that has it.
// Taking it over destroys the block of the former owner. Nothing happens before the window and its
// surface exist.
void CScreenWnd::show_caret()
{
    if (!created || !surface)
        return;
    gui_state& g = gui();
    if (hidden)
        show_screen_window(1);
    if (g.caret_owner && g.caret_owner != this && g.caret_owner->caret) {
        destroy_widget(g.caret_owner->caret);
        g.caret_owner->caret = nullptr;
    }
    // Has to be set before set_caret_pos is called below. That method calls show_caret when this
    // window is not the owner, and the two would otherwise call each other without end.
    g.caret_owner = this;
    caret_shown = 1;
    if (!caret)
        caret = new caret_block(surface);
    // Sized on each call, so a block that already exists follows a change of the cell metrics.
    caret->resize(metrics().cell_width, metrics().cell_height);
    caret->show();
    // Forgets the old place, so the caret starts in the top left cell and a caller that wants
    // another has to set it afterwards.
    caret_row = caret_column = -1;
    set_caret_pos(0, 0);
}

// Removes the block from whichever window owns it but clears caret_shown for this window only.
// Another window that had the caret can still take it back when it gets the focus.
void CScreenWnd::hide_caret()
{
    gui_state& g = gui();
    if (g.caret_owner && g.caret_owner->caret) {
        destroy_widget(g.caret_owner->caret);
        g.caret_owner->caret = nullptr;
    }
    g.caret_owner = nullptr;
    caret_shown = 0;
}

void CScreenWnd::set_caret_pos(int row, int column)
{
    if (!window)
        return;
    // Placing the caret also takes it over. In a window not yet created show_caret returns early,
    // and the cell is still remembered although no block moves.
    if (gui().caret_owner != this)
        show_caret();
    // Each coordinate is checked on its own: in a window 80 wide with 25 lines, row 30 and column
    // 5 change the column and keep the row.
    if (column >= 0 && column < window->width)
        caret_column = static_cast<int16_t>(column);
    if (row >= 0 && row < window->lines)
        caret_row = static_cast<int16_t>(row);
    const cell_metrics& m = metrics();
    // Cells become pixels of the surface: row 2, column 6 with cells of 8 by 16 puts the block at
    // x 48, y 32. A coordinate still at -1 leaves it where it is.
    if (caret && caret_row >= 0 && caret_column >= 0)
        caret->move(caret_column * m.cell_width, caret_row * m.cell_height);
}

}  // namespace quo

/*
 * Draws push buttons, turns their Qt events into flags the runtime understands, and waits for the
 * user to pick one. The Qt widget holds no state of its own beyond a pointer to its CThemedButton
 * and passes paint, mouse and focus events on to it. Both sides meet in the flags of the screen
 * object, the window's current_obj and the runtime's event_flags: a press marks the object
 * pressed, the release raises the chosen event, and run_button_menu reads that event after its
 * wait. Painting works out the look afresh from the same flags and the shared hover pointer, so a
 * change of state needs no more than a flag change and an update().
 */
#include "frontend/qt/themed_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>

#include "base/programs.h"
#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "frontend/core/key_macros.h"
#include "frontend/core/object_flags.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/menu_tree.h"
#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_keys.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {

// One pointer for the whole process, so at most one button looks hovered. It does not own the
// button; the destructor clears it, or end_button_hover would reach a deleted object.
CThemedButton* the_hovered_button = nullptr;
bool button_moved_by_key = false;

CThemedButton* themed_button_of(screen_obj* o)
{
    return o && o->type == obj_type::button ? dynamic_cast<CThemedButton*>(link_of(o->ctrl)) : nullptr;
}

void repaint_button_obj(screen_obj* o)
{
    if (CControlLink* l = link_of(o ? o->ctrl : nullptr); l && l->widget)
        l->widget->update();
}

// Text as the button stores it: null becomes empty and anything past 1023 bytes is dropped.
// Trailing blanks go only from a centred single line, where they would push the words to the left:
// "OK   " is centred as "OK". The unsigned cast matters, since a byte of 0x80 or more would be
// negative as a signed char and be cut as if it were a blank.
std::string button_text_cut(const char* text, const screen_obj* o)
{
    std::string t = text ? text : "";
    if (t.size() > 1023)
        t.resize(1023);
    if (o->lines <= 1 && (o->flags & of::centre))
        while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
            t.pop_back();
    return t;
}

// Flips each of the 24 colour bits, so the result differs from its argument: 0xC0C0C0 gives
// 0x3F3F3F. The mask keeps the top byte zero, so results compare equal to ordinary colours.
colorref colour_complement(colorref c) { return ~c & 0xFFFFFF; }

// The Qt side of a button. The destructor of CThemedButton sets the button pointer to null, so the
// handlers test it before use.
class themed_button_widget : public QWidget {
public:
    themed_button_widget(CThemedButton* b, QWidget* parent) : QWidget(parent), button(b)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, Qt sends move events only while a mouse button is held, and hovering
        // would go unnoticed.
        setMouseTracking(true);
        // Qt does not erase the background for an opaque widget, so each way of drawing the face
        // in paint_themed_button has to fill the whole rectangle first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    CThemedButton* button;

protected:
    bool event(QEvent* e) override
    {
        // QWidget::event uses Tab for focus traversal before keyPressEvent sees it. A key event
        // that kept_tab_key returns is therefore handed to keyPressEvent here and reported as
        // handled.
        if (QKeyEvent* k = kept_tab_key(e)) {
            keyPressEvent(k);
            return true;
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (button)
            button->paint_themed_button(p);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        in_runtime(this, [e] { handle_key_event(e, key_context::window); });
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // Goes false when on_focus_in has sent the focus elsewhere; the base handler is then
        // skipped, as this widget is not to keep the focus.
        bool keep = true;
        in_runtime(this, [&] { keep = !button || button->on_focus_in(); });
        if (keep)
            QWidget::focusInEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        note_event_modifiers(e->modifiers());
        const QPoint at = e->position().toPoint();
        if (e->button() == Qt::LeftButton) {
            in_runtime(this, [&] {
                if (button)
                    button->on_press(at);
            });
        } else if (e->button() == Qt::RightButton) {
            in_runtime(this, [&] {
                if (outside_program_running()) {
                    raise_child_window(0);
                    return;
                }
                cancel_macro_capture();
                if (button && button->screen())
                    button->screen()->show_shortcut_menu(nullptr, nullptr);
            });
        }
    }
    // Qt delivers the second press of a quick pair as a double click instead of a press, so it is
    // passed on to count as a press too.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        end_copy_highlight();
        if (e->button() == Qt::LeftButton)
            in_runtime(this, [&] {
                if (button)
                    button->on_release();
            });
    }
    void mouseMoveEvent(QMouseEvent*) override
    {
        if (button)
            button->on_mouse_move();
    }
    void leaveEvent(QEvent*) override
    {
        // Only this button's own hover is ended: if another button has already taken the hover, a
        // late leave event must not clear it.
        if (button && the_hovered_button == button)
            end_button_hover();
    }
    // Refuses Qt's own focus chain, so that Tab does not move the focus behind the runtime's back.
    bool focusNextPrevChild(bool) override { return false; }
};

// draw_button_text: one line as it is, or word-broken lines ended by a
// "<br>" mark (any case), placed by the vertical alignment, never above 0.
void draw_button_text(QPainter& p, const QRect& r, const QString& text, int flags, bool word_break)
{
    if (!word_break) {
        p.drawText(r, flags | Qt::TextSingleLine, text);
        return;
    }
    static const QRegularExpression mark(QStringLiteral("<[bB][rR]>"));
    // Lines break at the marks alone; a long line is not wrapped to the width. With
    // "Save<br>File", a font height of 16 and a centred rectangle 40 high from 0, the total is 32,
    // top is 4, and the lines start at 4 and 20.
    const QStringList lines = text.split(mark);
    const int line_height = p.fontMetrics().height();
    const int total = line_height * static_cast<int>(lines.size());
    int top = r.top();
    if (flags & Qt::AlignVCenter)
        top = r.top() + (r.height() - total) / 2;
    else if (flags & Qt::AlignBottom)
        top = r.bottom() + 1 - total;
    // Text taller than the button would start above it when centred or at the bottom. Clamping
    // keeps the first line visible and lets the last ones run off below.
    top = std::max(top, 0);
    // Only the horizontal part of the flags is kept, since each line gets a rectangle of its own
    // height and the vertical placing is already in top.
    const int horizontal = flags & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
    for (const QString& line : lines) {
        p.drawText(QRect(r.left(), top, r.width(), line_height),
                   horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, line);
        top += line_height;
    }
}

// The alignment of a text position code (1 to 9, mod 10).
int button_text_alignment(int code)
{
    switch (code % 10) {
    case 1: return Qt::AlignLeft | Qt::AlignTop;
    case 2: return Qt::AlignHCenter | Qt::AlignTop;
    case 3: return Qt::AlignRight | Qt::AlignTop;
    case 4: return Qt::AlignLeft | Qt::AlignVCenter;
    case 5: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 6: return Qt::AlignRight | Qt::AlignVCenter;
    case 7: return Qt::AlignLeft | Qt::AlignBottom;
    case 8: return Qt::AlignHCenter | Qt::AlignBottom;
    // Takes 9, and also codes ending in 0 such as 10 or 20.
    default: return Qt::AlignRight | Qt::AlignBottom;
    }
}
}  // namespace

bool theme_available() { return QApplication::style() != nullptr; }

void end_button_hover()
{
    if (CThemedButton* b = the_hovered_button) {
        the_hovered_button = nullptr;
        if (b->widget)
            b->widget->update();
    }
}

// Cuts the links others hold to this object: the hover pointer, the tree node and the widget's
// back pointer. A widget event that comes later finds null and does nothing with the button.
CThemedButton::~CThemedButton()
{
    if (the_hovered_button == this)
        the_hovered_button = nullptr;
    button_moved_by_key = false;
    if (tree_node)
        delete_tree_node(tree_node);
    if (auto* w = dynamic_cast<themed_button_widget*>(widget))
        w->button = nullptr;
}

// Makes the button's widget or brings an existing one up to date, and returns 0 only when there is
// no screen window or parent to put it in. An existing widget without force takes new text and
// perhaps the focus; with force its geometry is computed again and it is shown; otherwise a widget
// is made.
int CThemedButton::create_themed_button(const char* given, int force, int focus)
{
    CScreenWnd* sw = ensure_screen_window(false, false);
    if (!sw)
        return 0;
    if (sw->hidden)
        sw->show_screen_window(object->pictures ? 1 : 0);
    const std::string t = button_text_cut(given, object);
    if (widget && !force) {
        // The -1 for row and column means "stay where it is", because update_themed_button moves
        // the control only when both are 0 or more.
        if (given)
            update_themed_button(0, 0, -1, -1, 0, 0, given);
        if (focus) {
            if (quo::screen().active != object->window)
                gui_activate_window(object->window, 0);
            // Recorded even when the screen window is hidden and setFocus is skipped, since
            // run_button_menu starts on current_obj if it is a button.
            object->window->current_obj = object;
            if (!sw->hidden)
                widget->setFocus(Qt::OtherFocusReason);
        }
        return 1;
    }
    if (object->pixel_width == 0 || force) {
        compute_control_geometry();
        // Leaves room for the icon, which is drawn at most 16 pixels high: in 20 pixels it sits at
        // y = 2 with 2 pixels free on each side.
        if (object->picture_index && (object->flags & of::icon) && object->pixel_height < 20)
            object->pixel_height = 20;
    }
    if (widget) {
        widget->setGeometry(rect());
        widget->show();
        widget->update();
        return 1;
    }
    QWidget* parent = control_parent_window();
    if (!parent)
        return 0;
    // An id of 0 means none was given yet. The counter is raised before use, and the id also names
    // the widget, as in "Button5".
    if (object->id == 0)
        object->id = ++gui().next_control_id;
    button_moved_by_key = false;
    widget = new themed_button_widget(this, parent);
    widget->setObjectName(QStringLiteral("Button%1").arg(object->id));
    widget->setGeometry(rect());
    select_control_font();
    text = t;
    // Disabled buttons get no tree node, so code that follows a button into the tree has to test
    // tree_node first.
    if (sw->tree_view && !(object->flags & of::disabled))
        tree_node = static_cast<CQuolanTree*>(sw->tree_view)->make_node(this, text);
    if (!(object->flags & of::hidden))
        widget->show();
    if (focus && !sw->hidden) {
        object->window->current_obj = object;
        widget->setFocus(Qt::OtherFocusReason);
    }
    widget->update();
    // Set last, once widget, text and node are in place; until then update_themed_button returns 0
    // without touching anything.
    created = 1;
    return 1;
}

// Applies a move, new text or a change of flags to a button already made. Each part can be left
// out: negative coordinates keep the position, a null text keeps the text, and changed of 0 leaves
// the flags and visibility as they are.
int CThemedButton::update_themed_button(int option, uint32_t changed, double row, double column, uint16_t,
                                        uint16_t, const char* given)
{
    if (!created)
        return 0;
    if (row >= 0 && column >= 0 && move_control(row, column) && widget)
        widget->setGeometry(rect());
    if (given) {
        const std::string t = button_text_cut(given, object);
        fit_control_font(t);
        if (t != text)
            text = t;
    }
    // Bit 2 of option says that the flags in changed were taken away rather than set. With
    // of::hidden in changed, option 2 therefore shows the widget and option 0 hides it.
    const bool cleared = option & 2;
    if (object->flags & of::selected) {
        if (!cleared)
            object->flags |= changed;
        if (object->flags & of::pressed)
            object->flags &= ~of::focus_mark;
        if (widget) {
            widget->activateWindow();
            if (child_start_settled())
                widget->setFocus(Qt::OtherFocusReason);
        }
    }
    if (widget)
        widget->update();
    if (object->flags & of::pressed) {
        if (tree_node && tree_node->tree)
            tree_node->tree->set_current_node(tree_node);
        if (CScreenWnd* sw = screen())
            sw->remember_button_menu_origin(object);
    }
    if ((changed & of::hidden) && widget)
        widget->setVisible(cleared);
    return 1;
}

// ---------------------------------------------------------------- painting --

int CThemedButton::visual_state() const
{
    // The tests run from strongest to weakest. A disabled button shows neither press nor hover, a
    // press counts only on the window's current object, and a current button under the pointer is
    // hot rather than the default choice.
    const screen_obj* o = object;
    const win_rec* w = o->window;
    if (o->flags & of::disabled)
        return button_state::disabled;
    const bool current = w && w->current_obj == o;
    if ((o->flags & of::pressed) && current)
        return button_state::pressed;
    if (the_hovered_button == this)
        return button_state::hot;
    const bool chooses = current || (o->flags & of::button_marks);
    // A button that can be clicked outside a menu is not drawn as the default merely for being
    // current; it must also carry focus_mark or selected.
    const bool excluded = (o->flags & of::click_outside) && !(o->flags & (of::focus_mark | of::selected));
    if (chooses && w && !(w->flags & wf::button_row) && !excluded)
        return button_state::default_choice;
    return button_state::normal;
}

// Chooses state, colours and face without drawing, and paint_themed_button starts from its result.
// The first matching case wins: flat buttons, then the themed face, then pressed, then default or
// hovered current, then the object's own colours, then the scheme's.
button_look look_of_button(const CThemedButton* b)
{
    const screen_obj* o = b->object;
    const colour_attributes& a = colours();
    button_look look;
    look.state = b->visual_state();
    // Only a set with a normal picture counts as pictured, since that picture is the fallback for
    // the other states.
    const bool pictured = o->pictures && o->pictures->pictures[0];
    look.themed = a.button_theme && !pictured && !(o->flags & of::flat);
    const bool current = o->window && o->window->current_obj == o;
    const bool own_fg = explicit_colour(o->colour1), own_bg = explicit_colour(o->colour2);
    if (o->flags & of::flat) {
        look.fg = own_fg ? color_from_555(o->colour1) : a.normal.fg;
        look.bg = own_bg ? color_from_555(o->colour2) : window_background(o->window);
    } else if (look.themed) {
        look.fg = a.button.fg;
        // The themed face is drawn by the style, so this is a nominal light grey. If the text has
        // that same grey, the complement 0x3F3F3F is used instead.
        look.bg = look.fg == 0xC0C0C0 ? colour_complement(0xC0C0C0) : 0xC0C0C0;
    } else if (look.state == button_state::pressed) {
        look.fg = a.defbutton.fg;
        look.bg = (o->flags & of::disabled) ? a.button.bg : a.defbutton.bg;
    } else if (look.state == button_state::default_choice || (look.state == button_state::hot && current)) {
        look.fg = a.defbutton.fg;
        look.bg = a.defbutton.bg;
    } else if (own_fg) {
        // On a button that is not flat, an own background counts only together with an own
        // foreground; alone it is ignored.
        look.fg = color_from_555(o->colour1);
        look.bg = own_bg ? color_from_555(o->colour2) : a.button.bg;
    } else {
        look.fg = a.button.fg;
        look.bg = a.button.bg;
    }
    // Equal colours would make the text vanish. With both at 0xFFFFFF, for example, the foreground
    // becomes 0.
    if (look.fg == look.bg)
        look.fg = colour_complement(look.bg);
    return look;
}

// Paints in layers: the face (picture, style bevel or plain fill), then the icon, the text, the
// frame and the dotted focus rectangle. The local state is changed along the way to steer later
// layers, while look.state keeps the real one.
void CThemedButton::paint_themed_button(QPainter& p)
{
    if (!object || !widget)
        return;
    const screen_obj* o = object;
    const colour_attributes& a = colours();
    const button_look look = look_of_button(this);
    int state = look.state;
    const bool flat = o->flags & of::flat;
    if (flat && state == button_state::pressed)
        state = button_state::normal;
    const int w = widget->width(), h = widget->height();
    const QRect all(0, 0, w, h);
    p.setFont(font_of(o));

    // The picture of the state, falling back to the normal one.
    const button_pictures* set = o->pictures;
    const gui_picture* picture = nullptr;
    bool full_picture = false;
    int format = 0;
    bool word_break = false, has_format = false;
    if (set && set->pictures[0]) {
        const int slot = state == button_state::disabled  ? 3
                         : state == button_state::pressed ? 1
                         : state == button_state::default_choice ? 2
                         : state == button_state::hot     ? 4
                                                          : 0;
        picture = set->pictures[slot] ? set->pictures[slot] : set->pictures[0];
        // A set with its own pressed picture is taken to show its edges itself: its pictures fill
        // the whole widget and no frame is drawn over them.
        full_picture = set->pictures[1] != nullptr;
        if (set->value > 0) {
            has_format = true;
            // The tens switch on line breaking and the last digit places the text: 5 is one
            // centred line, while 15 is centred too but broken at the marks.
            word_break = set->value > 10;
            format = button_text_alignment(set->value);
        }
    }
    if (!has_format) {
        // One line, or a percent above 100, gives unbroken text. Only the percent case is also
        // centred vertically; the rest starts at the top.
        if (o->lines <= 1 || o->percent > 100) {
            format = o->percent > 100 ? Qt::AlignVCenter : Qt::AlignTop;
        } else {
            word_break = true;
            format = Qt::AlignTop;
        }
        format |= (o->flags & of::centre) ? Qt::AlignHCenter : Qt::AlignLeft;
    }
    colorref fg = look.fg, bg = look.bg;
    if (picture && has_format) {
        // Text over a picture keeps one colour through all states, as the picture is what shows
        // the state.
        fg = explicit_colour(o->colour1) ? color_from_555(o->colour1) : a.button.fg;
        bg = a.button.bg;
    }

    // Keeps clear of the frame, which is one line thick at the top and left and two at the bottom
    // and right. A 100 by 24 button gets a text area 97 by 21 starting at (1, 1).
    QRect text_rect = flat ? all : all.adjusted(1, 1, -2, -2);
    if (picture) {
        p.fillRect(all, qcolor(window_background(o->window)));
        // A picture with no pressed version moves down and right by one pixel while pressed, which
        // gives the impression of a push.
        QRect target = full_picture ? all
                       : state == button_state::pressed ? QRect(2, 2, w - 2, h - 2)
                                                        : QRect(1, 1, w - 2, h - 2);
        resources().draw_picture(p, picture, target, false, true);
    } else if (look.themed) {
        QStyleOptionButton opt;
        opt.initFrom(widget);
        opt.rect = all;
        // Replaces the state that initFrom took from the widget, so that the runtime's flags
        // decide the look and not Qt's idea of focus or hover.
        opt.state = QStyle::State_Raised;
        if (state != button_state::disabled)
            opt.state |= QStyle::State_Enabled;
        if (state == button_state::pressed)
            opt.state |= QStyle::State_Sunken;
        if (state == button_state::hot)
            opt.state |= QStyle::State_MouseOver;
        if (state == button_state::default_choice) {
            opt.state |= QStyle::State_HasFocus;
            opt.features |= QStyleOptionButton::DefaultButton;
        }
        QPalette pal = opt.palette;
        pal.setColor(QPalette::Button, qcolor(a.button.bg));
        opt.palette = pal;
        // The style's bevel need not cover the corners, and the opaque widget has no erased
        // background, so the window's colour goes down first.
        p.fillRect(all, qcolor(window_background(o->window)));
        widget->style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, widget);
        // The style has already shown the state. The disabled test for the text below therefore
        // looks at look.state as well.
        state = button_state::normal;
    } else {
        if (state == button_state::pressed)
            text_rect.translate(1, 1);
        p.fillRect(all, qcolor(bg));
    }

    // An icon of the window's picture list before the text.
    if (!set && o->picture_index && (o->flags & of::icon)) {
        if (const QPixmap* icon = resources().get_cached_bitmap(o->picture_index, 0, bg)) {
            // Cuts the top left 16 by 16 pixels out of a larger icon rather than scaling it.
            const QPixmap shown = icon->copy(0, 0, std::min(16, icon->width()), std::min(16, icon->height()));
            p.drawPixmap(2, (h - shown.height()) / 2, shown);
            // Text starts after the icon. From a left edge of 1 and an icon 16 wide, it moves to
            // 19, or to 16 when centred.
            text_rect.setLeft(text_rect.left() + shown.width() + ((o->flags & of::centre) ? -1 : 2));
        }
    }

    QString shown = to_qt(text.substr(0, 200));
    if (set)
        while (shown.endsWith(' '))
            shown.chop(1);
    if (!picture || has_format) {
        p.setBackgroundMode(Qt::TransparentMode);
        if (state == button_state::disabled || look.state == button_state::disabled) {
            // Disabled text looks engraved: a white copy one pixel down and right, then grey over
            // it. The order matters, as the grey must lie on top.
            p.setPen(Qt::white);
            draw_button_text(p, text_rect.translated(1, 1), shown, format | Qt::TextShowMnemonic, word_break);
            p.setPen(QColor(0x80, 0x80, 0x80));
        } else {
            p.setPen(qcolor(fg));
        }
        draw_button_text(p, text_rect, shown, format | Qt::TextShowMnemonic, word_break);
    }

    // The frame of a button drawn by itself.
    if (!look.themed && !flat && !full_picture) {
        // Light falls from the top left: light edges there and black ones opposite, swapped while
        // pressed. The right and bottom lines come second and so own the shared corners.
        const bool pressed = look.state == button_state::pressed;
        const QColor grey(0x80, 0x80, 0x80);
        p.setPen(pressed ? Qt::black : look.state == button_state::hot ? grey : Qt::white);
        p.drawLine(0, 0, w - 1, 0);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(pressed ? Qt::white : Qt::black);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
        p.setPen(grey);
        if (pressed) {
            p.drawLine(1, 1, w - 2, 1);
            p.drawLine(1, 1, 1, h - 2);
        } else {
            p.drawLine(w - 2, 1, w - 2, h - 2);
            p.drawLine(1, h - 2, w - 2, h - 2);
        }
    }
    // The focus rectangle of the default choice.
    if (look.state == button_state::default_choice && !look.themed) {
        // If the scheme gives default and ordinary buttons the same colours, colour cannot show
        // the default, so the dotted rectangle does. It also serves picture sets without a default
        // picture and flat buttons without pictures.
        const bool same = a.button.fg == a.defbutton.fg && a.button.bg == a.defbutton.bg;
        if ((set && set->pictures[0] && !set->pictures[2]) || (!set && same) || (flat && !set)) {
            const int inset = flat ? 1 : 3;
            QPen dotted(qcolor(fg));
            dotted.setStyle(Qt::DotLine);
            p.setPen(dotted);
            p.setBrush(Qt::NoBrush);
            // The extra -1 is there because drawRect with a one pixel pen covers one pixel more
            // than the rectangle's size. At width 100 and inset 3 the outline runs from 3 to 96,
            // three pixels from either edge.
            p.drawRect(all.adjusted(inset, inset, -inset - 1, -inset - 1));
        }
    }
    // Holds the state as changed during painting, so a themed button or a pressed flat one is
    // recorded as normal.
    last_state = static_cast<uint32_t>(state);
}

// ------------------------------------------------------------------ input --

bool CThemedButton::on_focus_in()
{
    // Returns whether the focus may stay here. It may not while an outside program runs or while
    // another window is active; in the latter case the focus goes back to that window's current
    // object.
    if (outside_program_running()) {
        raise_child_window(0);
        return false;
    }
    if (!object || !object->window)
        return true;
    win_rec* w = object->window;
    screen_state& s = quo::screen();
    if (s.active && s.active != w) {
        focus_control(s.active->current_obj);
        return false;
    }
    screen_obj* holder = nullptr;
    // Looks for the button that now carries the marks, the current object first and then the
    // others from the oldest on. Its marks are cleared before this button takes them, so that two
    // buttons do not look chosen. This has to happen before current_obj is replaced below.
    if (w->current_obj && w->current_obj->type == obj_type::button && (w->current_obj->flags & of::button_marks))
        holder = w->current_obj;
    for (screen_obj* o = w->oldest_obj; o && !holder; o = o->newer)
        if (o->type == obj_type::button && (o->flags & of::button_marks))
            holder = o;
    if (holder && holder != object) {
        holder->flags &= ~of::button_marks;
        repaint_button_obj(holder);
    } else if (!holder && w->current_obj && w->current_obj->type != obj_type::button) {
        w->current_obj->flags &= ~of::button_marks;
    }
    object->flags |= of::focus_mark;
    w->current_obj = object;
    widget->update();
    return true;
}

void CThemedButton::on_press(const QPoint& at)
{
    if (at != QPoint(0, 0))
        cancel_macro_capture();
    if (gui().copy_mode) {
        copy_control_text(object, true);
        return;
    }
    if (outside_program_running()) {
        raise_child_window(0);
        return;
    }
    const uint32_t mode = keys().input_mode;
    // Nobody is waiting for a choice and the button does not accept clicks outside one. If the
    // program reads characters, the click is reported as one on a screen cell; otherwise the bell
    // rings.
    if (!(mode & input_mode::choice) && !(object->flags & of::click_outside)) {
        if (mode & input_mode::characters) {
            input_events& e = events();
            // Object positions are relative to the window: row 3 in a window at row 10 is reported
            // as 13.
            e.clicked_row = object->row + object->window->row;
            e.clicked_column = object->column + object->window->column;
            e.clicked_control = 0;
            put_key(key::cell_click, 0);
        } else {
            ring_bell();
        }
        return;
    }
    screen_state& s = quo::screen();
    if (s.active && s.active != object->window) {
        focus_control(s.active->current_obj);
        return;
    }
    if (object->flags & of::disabled)
        return;
    if (CScreenWnd* sw = screen())
        sw->remember_button_menu_origin(object);
    // Marks the first half of a click. The choice itself is made in on_release, which looks for
    // this flag.
    object->flags |= of::pressed;
    if (object->window->current_obj == object)
        widget->update();
    // The focus moves at once: a button of a hidden window (a menu run from
    // the tree), or of a window whose activation is still on its way, takes
    // the input before the toolkit's focus event comes.
    if (widget->isVisible())
        widget->setFocus(Qt::OtherFocusReason);
    // When setFocus took effect, the focus event has already run on_focus_in; the test keeps it
    // from running twice.
    if (!widget->hasFocus())
        on_focus_in();
}

void CThemedButton::on_release()
{
    if (!object || !object->window)
        return;
    // The release chooses only if the button is still current and still pressed. A press that was
    // refused, or whose flag was cleared in between, raises no event.
    if (object->window->current_obj == object && (object->flags & of::pressed)) {
        object->flags &= ~of::focus_mark;
        keys().event_flags |= key_event::chosen;
        if (widget)
            widget->update();
    }
}

void CThemedButton::on_mouse_move()
{
    end_copy_highlight();
    // Moves within the same button stop here, so they do not cause a repaint each time.
    if (the_hovered_button == this)
        return;
    end_button_hover();
    // A disabled button does not take the hover, but the button that had it before has lost it all
    // the same.
    if (!(object->flags & of::disabled)) {
        the_hovered_button = this;
        widget->update();
    }
    screen_obj* c = object->window ? object->window->current_obj : nullptr;
    // Moving onto this button cancels a press still held by the current one, so a later release
    // does not choose that one.
    if (c && c != object && c->type == obj_type::button && (c->flags & of::focus_mark) && (c->flags & of::pressed)) {
        c->flags &= ~of::pressed;
        repaint_button_obj(c);
        widget->update();
    }
}

// ------------------------------------------------------------ button menu --

int run_button_menu(win_rec* w, uint32_t button_id)
{
    gui_state& g = gui();
    screen_state& s = quo::screen();
    key_queue& q = keys();
    // A paste already used up is released first, so it cannot feed this wait.
    if (g.paste_pending && !(g.paste_at < g.paste_text.size()))
        release_clipboard();
    s.focus = w;
    CScreenWnd* sw = w ? screen_of(w) : nullptr;
    if (!sw || !sw->created)
        return key::home;
    if (sw->hidden)
        sw->show_screen_window(0);
    if (w->flags & wf::reload_grids)
        sw->refresh_grids();
    if (s.active != w)
        gui_activate_window(w, 0);

    // The button the menu starts on.
    screen_obj* start = w->current_obj && w->current_obj->type == obj_type::button ? w->current_obj : nullptr;
    if (!start) {
        // Candidates are gathered in one pass from the oldest object. With button_id 7 the order
        // is the button with id 7, then the last selected, then the first that has a control; with
        // 0 it is the first selected, then the first with a control.
        screen_obj *by_id = nullptr, *last_selected = nullptr, *first_selected = nullptr, *first = nullptr;
        for (screen_obj* o = w->oldest_obj; o; o = o->newer) {
            if (o->type != obj_type::button)
                continue;
            if (button_id && o->id == button_id && !by_id)
                by_id = o;
            if (o->flags & of::selected) {
                last_selected = o;
                if (!first_selected)
                    first_selected = o;
            }
            if (o->ctrl && !first)
                first = o;
        }
        start = button_id ? (by_id ? by_id : last_selected ? last_selected : first)
                          : (first_selected ? first_selected : first);
        // With no button to start on, the window is served by the plain key wait.
        if (!start)
            return gui_wait_key(w);
        w->current_obj = start;
        start->flags |= of::selected | of::focus_mark;
    }
    // Keeps the marks on the start button alone, the same rule on_focus_in keeps when the focus
    // moves.
    for (screen_obj* o = w->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::button && o != start && (o->flags & of::button_marks)) {
            o->flags &= ~of::button_marks;
            repaint_button_obj(o);
        }
    CThemedButton* start_button = themed_button_of(start);
    if (!sw->hidden) {
        // Drops a press left from before, so that only a new press can lead to a choice.
        start->flags &= ~of::pressed;
        if (start_button && start_button->widget) {
            start_button->widget->activateWindow();
            if (child_start_settled())
                start_button->widget->setFocus(Qt::OtherFocusReason);
            start_button->widget->update();
        }
    }

    // A paste goes on into the menu: its next character, or Enter for a
    // line end or tab, then on past the next line end or tab.
    if (g.paste_pending && q.read == q.write) {
        const std::string& t = g.paste_text;
        if (g.paste_at < t.size()) {
            const unsigned char c = static_cast<unsigned char>(t[g.paste_at]);
            if (c >= 32)
                put_key(c, 0);
            else if (c == '\n' || c == '\r' || c == '\t')
                put_key(key::line_feed, 0);
            // One wait uses up one stretch of pasted text. For "ab\ncd" it queues 'a' and moves to
            // 'c', where the next wait goes on. A carriage return is queued as Enter but does not
            // end a stretch, so "\r\n" gives one Enter and not two.
            const size_t end = t.find_first_of("\n\t", g.paste_at);
            g.paste_at = end == std::string::npos ? t.size() : end + 1;
        }
        if (g.paste_at >= t.size())
            release_clipboard();
    }
    // Keys typed ahead, or just queued from the paste, are answered at once without entering the
    // wait.
    if (q.read != q.write)
        return get_key();

    q.input_mode = input_mode::button_menu;
    // Cleared before the wait, or a choice left from an earlier one would end it at once.
    q.event_flags = 0;
    if (start_button && start_button->tree_node) {
        CTreeNode* node = start_button->tree_node;
        if (node->tree) {
            node->tree->select_node(node);
            tree_wait_tick(node->tree, sw->hidden ? 0 : 1);
        }
    } else {
        tree_goto_step();
    }
    if (!sw->hidden)
        // The help text does not replace a message the program has just put on
        // the message line: the program clears that after the wait.
        gui_status_text(start->help_text ? start->help_text : "", 0, 1);
    else if (!sw->tree_view)
        sw->show_button_menu();

    if (!wait_for_control_event(w, input_mode::button_menu)) {
        q.input_mode = 0;
        return key::home;
    }
    // Copied before the reset, because the checks below still need the events while the shared
    // flags must be empty for the next wait.
    const uint32_t ev = q.event_flags;
    q.input_mode = 0;
    q.event_flags = 0;
    if (ev & key_event::abort)
        return key::interrupted;
    run_idle_duties();
    gui_status_text("", 0, 0);
    if (ev & key_event::refused)
        return key::control_click;
    screen_obj* now = w->current_obj;
    if (ev & (key_event::character | key_event::other_key)) {
        // A key that moved to another object is reported as a move with that object as the click
        // target. If the current object is still the start, the key itself is returned.
        if (now && now != start) {
            set_click_target(now);
            button_moved_by_key = true;
            return key::focus_moved;
        }
        return get_key();
    }
    if ((ev & key_event::chosen) && now && now->type == obj_type::button) {
        // A click can choose a button other than the one the menu started on; the start then gives
        // up its marks.
        if (now != start) {
            start->flags &= ~of::button_marks;
            repaint_button_obj(start);
        }
        set_click_target(now);
        if (CThemedButton* b = themed_button_of(now); b && b->tree_node && b->tree_node->tree)
            b->tree_node->tree->select_node(b->tree_node);
        return key::control_click;
    }
    // The wait ended with no event that is handled above, or the choice did not fall on a button.
    return key::home;
}

}  // namespace quo

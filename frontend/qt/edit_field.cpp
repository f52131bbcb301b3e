#include "frontend/qt/edit_field.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <cstring>

#include "base/programs.h"
#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/virtual_keys.h"
#include "base/textwin/workstation.h"
#include "frontend/core/field_rules.h"
#include "frontend/core/object_flags.h"
#include "frontend/core/key_macros.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/field_button.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/menu_tree.h"
#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_keys.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/themed_button.h"

namespace quo {

namespace {
// The commands of the field's context menu.
constexpr int field_cmd_cancel = 32783, field_cmd_ok = 32784, field_cmd_copy = 32785, field_cmd_cut = 32786,
              field_cmd_paste = 32787, field_cmd_help = 57670;
constexpr int max_field_text = 1023;

CEditField* the_edited_field = nullptr;

// A one-line text as the control takes it: at most 1023 characters, the
// trailing ones of code 32 or less dropped.
std::string field_line_text(const char* text)
{
    std::string t = text ? text : "";
    if (t.size() > max_field_text)
        t.resize(max_field_text);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.pop_back();
    return t;
}

// The widget of an input field: a one-line or a multi-line edit that hands
// keys, focus, clicks and the wheel to its control first.
template <typename Base>
class field_edit_widget : public Base {
public:
    field_edit_widget(CEditField* f, QWidget* parent) : Base(parent), field(f) { this->setFocusPolicy(Qt::StrongFocus); }
    CEditField* field;

    void base_key(QKeyEvent* e) { Base::keyPressEvent(e); }

protected:
    bool event(QEvent* e) override
    {
        // Tab belongs to the field, not to the focus chain.
        if (QKeyEvent* k = kept_tab_key(e)) {
            keyPressEvent(k);
            return true;
        }
        return Base::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!field) {
            Base::keyPressEvent(e);
            return;
        }
        note_event_modifiers(e->modifiers());
        bool handled = false;
        in_runtime(this, [&] { handled = field && field->on_key_down(e); });
        if (handled || !field) {
            e->accept();
            return;
        }
        const QString t = e->text();
        int ch = 0;
        if (e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Tab)
            ch = key::tab;
        else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            ch = key::carriage_return;
        else if (e->key() == Qt::Key_Escape)
            ch = key::escape;
        else if (t.size() == 1 && t[0].unicode() > 0)
            ch = t[0].unicode();
        // The field owns the keyboard: no key goes on to the window under it.
        if (ch == 0) {
            if (t.isEmpty())
                Base::keyPressEvent(e);  // caret movement, Delete ...
            e->accept();
            return;
        }
        if (ch <= 255) {  // others are outside the system's character set
            bool to_control = false;
            in_runtime(this, [&] { to_control = field && field->on_char(ch, e); });
            if (to_control)
                Base::keyPressEvent(e);
        }
        e->accept();
    }
    void focusInEvent(QFocusEvent* e) override
    {
        bool keep = true;
        in_runtime(this, [&] { keep = !field || field->on_focus_in(); });
        if (keep)
            Base::focusInEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        note_event_modifiers(e->modifiers());
        if (field) {
            if (e->button() == Qt::RightButton) {
                const QPoint at = e->globalPosition().toPoint();
                in_runtime(this, [&] {
                    if (field)
                        field->on_right_button(at);
                });
                return;
            }
            if (e->button() == Qt::LeftButton) {
                bool taken = false;
                in_runtime(this, [&] { taken = field && field->on_left_button(); });
                if (taken)
                    return;
            }
            if (e->button() == Qt::MiddleButton)
                in_runtime(this, [&] {
                    if (field)
                        field->on_middle_button();
                });
        }
        Base::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            end_copy_highlight();
        Base::mouseReleaseEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        end_button_hover();
        Base::mouseMoveEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        bool taken = false;
        const int delta = e->angleDelta().y();
        in_runtime(this, [&] { taken = field && field->on_wheel(delta); });
        if (taken)
            e->accept();
        else
            Base::wheelEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
    void paintEvent(QPaintEvent* e) override
    {
        if (field && field->object) {
            const ctl_colours c = screen_ctl_colour(field->object, ctl_kind::edit, field->colour_context());
            QPalette p = this->palette();
            p.setColor(QPalette::Base, qcolor(c.fill));
            p.setColor(QPalette::Window, qcolor(c.fill));
            p.setColor(QPalette::Text, qcolor(c.fg));
            if (p != this->palette())
                this->setPalette(p);
        }
        Base::paintEvent(e);
    }
    bool focusNextPrevChild(bool) override { return false; }
};

using field_line_widget = field_edit_widget<QLineEdit>;
using field_box_widget = field_edit_widget<QPlainTextEdit>;

void forget_edit_field(QWidget* w)
{
    if (auto* l = dynamic_cast<field_line_widget*>(w))
        l->field = nullptr;
    else if (auto* b = dynamic_cast<field_box_widget*>(w))
        b->field = nullptr;
}
}  // namespace

CEditField* edited_field() { return the_edited_field; }

CEditField::~CEditField()
{
    if (the_edited_field == this)
        the_edited_field = nullptr;
    if (CFieldButton* b = current_field_button(); b && b->field == this)
        delete_field_button();
    forget_edit_field(widget);
}

QLineEdit* CEditField::line() const { return dynamic_cast<QLineEdit*>(widget); }
QPlainTextEdit* CEditField::text_box() const { return dynamic_cast<QPlainTextEdit*>(widget); }

std::string CEditField::control_text() const
{
    if (const QLineEdit* l = line())
        return from_qt(l->text());
    if (const QPlainTextEdit* b = text_box())
        return from_qt(b->toPlainText());
    return text_;
}

void CEditField::set_text(const std::string& t)
{
    text_ = t;
    if (QLineEdit* l = line())
        l->setText(to_qt(t));
    else if (QPlainTextEdit* b = text_box())
        b->setPlainText(to_qt(t));
}

int CEditField::field_mode() const
{
    if (object->flags & of::arrows_leave)
        return key_context::arrows_leave;
    return multi_line() ? key_context::multi_line : key_context::single_line;
}

void CEditField::apply_style()
{
    const uint32_t f = object->flags;
    Qt::Alignment align = Qt::AlignLeft;
    if (object->width > 1) {
        if (f & of::right)
            align = Qt::AlignRight;
        else if (f & of::centre)
            align = Qt::AlignHCenter;
    }
    const bool framed = (f & of::border) || !(f & (of::no_adjacent | of::unclickable));
    if (QLineEdit* l = line()) {
        l->setAlignment(align | Qt::AlignVCenter);
        l->setFrame(framed);
        l->setEchoMode((f & of::password) ? QLineEdit::Password : QLineEdit::Normal);
        l->setTextMargins(0, 0, 0, 0);
        l->setContentsMargins(0, 0, 0, 0);
    } else if (QPlainTextEdit* b = text_box()) {
        b->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
        b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        b->setTabStopDistance(QFontMetricsF(b->font()).averageCharWidth() * 4);
        b->document()->setDocumentMargin(0);
    }
}

int CEditField::create_edit_field(const char* text, int force, int focus)
{
    CScreenWnd* sw = ensure_screen_window(false, false);
    if (!sw)
        return 0;
    if (sw->hidden && !parent_override)
        sw->show_screen_window(0);
    std::string t = text ? text : "";
    if (object->flags & of::right)
        t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
    else if (!multi_line())
        t = field_line_text(text);
    if (widget && !force) {
        update_edit_field(0, 0, -1, -1, 0, 0, text);
        if (focus) {
            if (quo::screen().active != object->window)
                gui_activate_window(object->window, 0);
            widget->setFocus(Qt::OtherFocusReason);
        }
        return 1;
    }
    if (object->pixel_width == 0 || force)
        compute_control_geometry();
    if (widget) {
        widget->setGeometry(rect());
        widget->show();
        widget->update();
        return 1;
    }
    QWidget* parent = parent_override ? parent_override : control_parent_window();
    if (!parent)
        return 0;
    if (multi_line())
        widget = new field_box_widget(this, parent);
    else
        widget = new field_line_widget(this, parent);
    widget->setObjectName(QStringLiteral("Field%1").arg(object->id));
    widget->setGeometry(rect());
    select_control_font();
    apply_style();
    fit_control_font(t);
    set_text(t);
    if (QLineEdit* l = line())
        l->setCursorPosition(0);
    if (object->flags & of::disabled) {
        if (QLineEdit* l = line())
            l->setReadOnly(true);
        else if (QPlainTextEdit* b = text_box())
            b->setReadOnly(true);
    }
    widget->show();
    if (focus) {
        object->window->current_obj = object;
        if (quo::screen().active != object->window)
            gui_activate_window(object->window, 0);
        widget->setFocus(Qt::OtherFocusReason);
    }
    widget->update();
    created = 1;
    return 1;
}

int CEditField::update_edit_field(int, uint32_t changed, double row, double column, uint16_t colour1,
                                  uint16_t colour2, const char* text)
{
    if (!widget) {
        if (!created)
            return 0;
        if (text)
            text_ = field_line_text(text);
        return 1;
    }
    bool repaint = colour1 != 0 || colour2 != 0 || (changed & of::disabled);
    if (row >= 0 && column >= 0 && move_control(row, column)) {
        widget->setGeometry(rect());
        repaint = true;
    }
    if (text) {
        const std::string t = multi_line() ? std::string(text).substr(0, max_field_text) : field_line_text(text);
        fit_control_font(t);
        if (control_text() != t) {
            set_text(t);
            if (QLineEdit* l = line())
                l->setCursorPosition(0);
            repaint = true;
        }
    }
    if (repaint)
        widget->update();
    return 1;
}

// ------------------------------------------------------------------- keys --

bool CEditField::on_key_down(QKeyEvent* e)
{
    const int vk = virtual_key_of(e->key());
    if (multi_line() && e->key() == Qt::Key_End && !(e->modifiers() & Qt::ControlModifier)) {
        if (QPlainTextEdit* b = text_box()) {
            b->moveCursor(QTextCursor::End);
            b->ensureCursorVisible();
        }
        return true;
    }
    if (e->key() == Qt::Key_F2 && (object->flags & of::date)) {
        if (CFieldButton* b = current_field_button(); b && b->field == this) {
            b->click();
            return true;
        }
    }
    if (vk && translate_key(vk, field_mode(), e->isAutoRepeat() ? 1 : 0))
        return true;
    if (e->key() == Qt::Key_V && (e->modifiers() & Qt::ControlModifier)) {
        // The field's own paste: a text of several fields goes on into the
        // next ones.
        if (keys().input_mode & input_mode::field)
            paste_clipboard();
        return true;
    }
    return false;
}

bool CEditField::on_char(int ch, QKeyEvent*)
{
    key_queue& q = keys();
    const bool password = object->flags & of::password;
    if (ch == key::escape) {
        put_key(key::escape, 0);
        return false;
    }
    if (multi_line()) {
        if (!password)
            record_macro_key(ch == key::carriage_return ? key::enter : ch);
        return true;
    }
    const bool shift = installed_front_end() && installed_front_end()->shift_down();
    if (ch == key::tab && shift) {
        put_key(key::backtab, 0);
        return false;
    }
    if (ch == key::tab || ch == key::carriage_return || ch == key::line_feed) {
        q.event_flags |= key_event::field_end;
        if (!password)
            record_macro_key(key::enter);
        return false;
    }
    if (!password)
        record_macro_key(ch);
    return true;
}

void CEditField::insert_text(const QString& t)
{
    if (QLineEdit* l = line())
        l->insert(t);
    else if (QPlainTextEdit* b = text_box())
        b->insertPlainText(t);
}

void CEditField::type_character(int ch)
{
    if (!widget || ch <= 0 || ch > 255 || !on_char(ch, nullptr))
        return;
    if (ch == key::backspace) {
        if (QLineEdit* l = line())
            l->backspace();
        else if (QPlainTextEdit* b = text_box()) {
            QTextCursor c = b->textCursor();
            c.deletePreviousChar();
        }
        return;
    }
    if (ch == key::carriage_return && multi_line()) {
        insert_text(QStringLiteral("\n"));
        return;
    }
    if (ch < 32 && ch != key::tab)
        return;
    insert_text(QString(QChar(ch)));
}

namespace {
void feed_field_char(CEditField* f, int ch) { f->type_character(ch); }
}  // namespace

void type_into_focus(int ch)
{
    // While a field is edited the macro goes to it, whatever the toolkit
    // says of the focus.
    if (CEditField* f = the_edited_field; f && f->widget) {
        feed_field_char(f, ch);
        return;
    }
    QWidget* w = QApplication::focusWidget();
    if (w) {
        const QString text = ch == key::carriage_return ? QStringLiteral("\r") : QString(QChar(ch));
        const int qt_key = ch == key::carriage_return ? Qt::Key_Return : 0;
        QKeyEvent press(QEvent::KeyPress, qt_key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }
}

// ------------------------------------------------------------------ focus --

bool CEditField::on_focus_in()
{
    if (outside_program_running()) {
        raise_child_window(0);
        return false;
    }
    if (!object || !object->window)
        return true;
    win_rec* w = object->window;
    screen_state& s = quo::screen();
    screen_obj* c = w->current_obj;
    if (c == object && (!s.active || s.active == w))
        return true;
    if (s.active && s.active != w) {
        focus_control(s.active->current_obj);
        return false;
    }
    enum { allowed, silent, refused } verdict = allowed;
    const bool here_unclickable = object->flags & of::unclickable, may_take = object->flags & of::may_take_focus;
    if (c) {
        if (c->flags & of::unclickable)
            verdict = may_take ? allowed : here_unclickable ? silent : refused;
        else if (here_unclickable) {
            verdict = may_take ? refused : silent;
            if (!may_take)
                keys().event_flags |= key_event::refused;
        }
    }
    const uint32_t mode = keys().input_mode;
    if (verdict == allowed && mode != 0 && !(mode & input_mode::field))
        verdict = refused;
    if (verdict == allowed) {
        w->current_obj = object;
        keys().event_flags |= key_event::focus_in;
        return true;
    }
    set_click_target(object);
    if (c)
        focus_control(c);
    else if (CScreenWnd* sw = screen(); sw && sw->surface)
        sw->surface->setFocus(Qt::OtherFocusReason);
    if (verdict == refused) {
        if (mode & input_mode::field)
            ring_bell();
        else
            put_key(((c ? c->window : w)->flags & wf::refused_key) ? key::refused_click : key::control_click, 0);
    }
    return false;
}

// ------------------------------------------------------------------ mouse --

bool CEditField::on_wheel(int delta)
{
    if (the_edited_field != this || !(keys().input_mode & input_mode::field))
        return false;
    if (delta == 0)
        return true;
    if (vertical_navigation)
        put_key(delta > 0 ? key::up : key::down, 0);
    else if (delta > 0)
        put_key(key::backtab, 0);
    else
        keys().event_flags |= key_event::field_end;
    return true;
}

void CEditField::on_middle_button()
{
    if (keys().input_mode & input_mode::field)
        keys().event_flags |= key_event::field_end;
}

bool CEditField::on_left_button()
{
    if (!gui().copy_mode)
        return false;
    copy_control_text(object, true);
    return true;
}

void CEditField::on_right_button(const QPoint& at)
{
    if (outside_program_running()) {
        raise_child_window(0);
        return;
    }
    win_rec* w = object->window;
    if (quo::screen().active != w)
        return;
    const uint32_t mode = keys().input_mode;
    CScreenWnd* sw = screen();
    if (!(mode & input_mode::field)) {
        if (sw)
            sw->show_shortcut_menu(this, nullptr);
        return;
    }
    const bool editing = (mode & input_mode::field) && w->current_obj == object && widget->hasFocus();
    CGuiMenu menu(widget);
    menu.add_item(field_cmd_cut, {QStringLiteral("Cut"), 0, field_cmd_cut, 164}, editing);
    menu.add_item(field_cmd_copy, {QStringLiteral("Copy"), 0, field_cmd_copy, 161}, mode != 0);
    menu.add_item(field_cmd_paste, {QStringLiteral("Paste"), 0, field_cmd_paste, 163}, editing);
    menu.addSeparator();
    menu.add_item(field_cmd_help, {QStringLiteral("Help"), 0, field_cmd_help, 191}, (mode & input_mode::field) != 0);
    menu.addSeparator();
    menu.add_item(field_cmd_ok, {QStringLiteral("OK/Finish"), 0, field_cmd_ok, 160}, (mode & input_mode::field) != 0);
    menu.add_item(field_cmd_cancel, {QStringLiteral("Cancel"), 0, field_cmd_cancel, 159}, mode != 0);
    if (gui().at_wait)
        gui().at_wait("field menu");
    menu.exec(at);
    const int chosen = menu.chosen_command();
    if (!chosen || !object || quo::screen().active != w || keys().input_mode == 0) {
        if (chosen)
            installed_front_end()->message_beep();
        return;
    }
    const bool current = (keys().input_mode & input_mode::field) && w->current_obj == object;
    switch (chosen) {
    case field_cmd_cut:
        if (current) {
            if (QLineEdit* l = line())
                l->cut();
            else if (QPlainTextEdit* b = text_box())
                b->cut();
        }
        break;
    case field_cmd_copy: copy_to_clipboard(); break;
    case field_cmd_paste:
        if (current)
            paste_clipboard();
        break;
    case field_cmd_help: translate_key(vk::f1, field_mode(), 0); break;
    case field_cmd_ok: translate_key(vk::f1 + 3, field_mode(), 0); break;
    case field_cmd_cancel: on_char(key::escape, nullptr); break;
    default: break;
    }
}

// -------------------------------------------------------------- clipboard --

namespace {
// Feeds the pending paste into a field from its read point: every
// character of 32 or more (all but LF in a multi-line field); in a one-line
// field a LF or tab ends the feed and the field. The paste is released at
// the end of its text.
void feed_field_paste(CEditField* f)
{
    gui_state& g = gui();
    const std::string& t = g.paste_text;
    const bool multi = f->multi_line();
    while (g.paste_pending && g.paste_at < t.size()) {
        const unsigned char c = static_cast<unsigned char>(t[g.paste_at++]);
        if (!multi && (c == '\n' || c == '\t')) {
            keys().event_flags |= key_event::field_end;
            break;
        }
        if (multi ? c == '\n' : c < 32)
            continue;
        feed_field_char(f, c);
    }
    if (g.paste_pending && g.paste_at >= t.size())
        release_clipboard();
}
}  // namespace

void CEditField::paste_clipboard()
{
    release_clipboard();
    const QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard || !widget)
        return;
    const QString text = clipboard->text();
    if (text.isEmpty())
        return;
    gui_state& g = gui();
    g.paste_text = from_qt(text);
    g.paste_at = 0;
    g.paste_pending = true;
    feed_field_paste(this);
}

void CEditField::select_all()
{
    if (QLineEdit* l = line())
        l->selectAll();
    else if (QPlainTextEdit* b = text_box())
        b->selectAll();
}

void CEditField::copy_to_clipboard()
{
    if (QLineEdit* l = line()) {
        if (!l->hasSelectedText())
            l->selectAll();
        l->copy();
    } else if (QPlainTextEdit* b = text_box()) {
        if (!b->textCursor().hasSelection())
            b->selectAll();
        b->copy();
    }
}

void CEditField::deselect()
{
    if (QLineEdit* l = line())
        l->deselect();
    else if (QPlainTextEdit* b = text_box()) {
        QTextCursor c = b->textCursor();
        c.clearSelection();
        b->setTextCursor(c);
    }
}

// ---------------------------------------------------------------- entry --

int CEditField::accept_edit_field(char* buffer, int length, int mode)
{
    CScreenWnd* sw = screen();
    if (!widget || !sw)
        return key::home;
    win_rec* w = object->window;
    screen_state& s = quo::screen();
    key_queue& q = keys();
    gui_state& g = gui();
    s.focus = w;
    if (!parent_override)
        sw->show_screen_window(1);
    tree_goto_step();
    if (s.active != w)
        gui_activate_window(w, 0);
    if (object->flags & of::disabled) {
        object->flags &= ~of::disabled;
        if (QLineEdit* l = line())
            l->setReadOnly(false);
        else if (QPlainTextEdit* b = text_box())
            b->setReadOnly(false);
    }
    w->current_obj = object;
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);

    q.input_mode = input_mode::field_edit;
    q.event_flags = 0;
    const std::string initial = control_text().substr(0, max_field_text);
    if (length < 1)
        length = 1;
    if (QLineEdit* l = line()) {
        l->setMaxLength(std::max(length, static_cast<int>(l->text().size())));
        if (!initial.empty() && !(mode & 0x10))
            l->selectAll();
        else
            l->setCursorPosition(static_cast<int>(l->text().size()));
    }
    // A paste goes on, then the keys typed ahead.
    if (g.paste_pending)
        feed_field_paste(this);
    while (q.read != q.write && q.event_flags == 0) {
        const int code = q.slots[static_cast<size_t>(q.read)];
        if (code < 0)
            break;
        q.read = (q.read + 1) % key_queue::size;
        if (code == 0) {
            q.event_flags = 0;
            feed_field_char(this, key::carriage_return);
            break;
        }
        feed_field_char(this, code);
    }
    if (q.read != q.write && q.event_flags == 0 && q.slots[static_cast<size_t>(q.read)] < 0)
        q.event_flags |= key_event::other_key;

    if (sw->tree_view)
        tree_wait_tick(static_cast<CQuolanTree*>(sw->tree_view), 1);
    delete_field_button();
    if (object->flags & (of::field_button | of::date))
        attach_field_button(this);
    vertical_navigation = (mode & 0x20) ? 1 : 0;
    // The help text does not replace a message the program has just put on
    // the message line: the program clears that after the wait.
    gui_status_text(object->help_text ? object->help_text : "", 0, 1);
    widget->update();

    in_entry = true;
    the_edited_field = this;
    // A nested wait may have taken the edited field: it is this one again
    // after every message.
    const bool pumped = wait_for_control_event(w, input_mode::field_edit, [this] {
        the_edited_field = this;
        return object && widget;
    });
    if (!pumped) {
        in_entry = false;
        q.input_mode = 0;
        the_edited_field = nullptr;
        return key::home;
    }
    in_entry = false;
    const uint32_t ev = q.event_flags;
    q.input_mode = 0;
    q.event_flags = 0;
    the_edited_field = nullptr;
    delete_field_button();
    if (ev & key_event::abort)
        return key::interrupted;
    if (!object || !widget)
        return key::home;
    run_idle_duties();
    gui_status_text("", 0, 0);
    sw->remember_button_menu_origin(object);
    screen_obj* taken = w->current_obj;
    w->current_obj = nullptr;
    if (!parent_override && sw->surface && sw->shown())
        sw->surface->setFocus(Qt::OtherFocusReason);
    if (ev & key_event::refused)
        return key::control_click;

    const bool single = !multi_line();
    int ending = 0;
    bool have_key = false;
    if ((ev & (key_event::chosen | key_event::focus_in)) && taken && taken != object) {
        set_click_target(taken);
        ending = taken->type == obj_type::button ? key::control_click : key::cell_click;
        have_key = true;
        if (!(w->flags & wf::keeps_text) && !(ending == key::control_click && taken->id == ok_button_id)) {
            deselect();
            if (single)
                set_text(initial);
            widget->update();
            return ending;
        }
    }
    deselect();
    widget->update();
    if (!have_key && (ev & key_event::other_key)) {
        ending = get_key();
        have_key = true;
        const bool reads = ending == key::page_down || ending == key::end || ending == key::down ||
                           key::is_function_key(ending) ||
                           ((w->flags & wf::keeps_text) && (ending == key::left || ending == key::right ||
                                                          ending == key::up || ending == key::backtab));
        if (!reads) {
            if (single && (ending == key::home || ending == key::page_up || ending == key::left ||
                           ending == key::right || ending == key::up || ending == key::backtab))
                set_text(initial);
            return ending;
        }
    }

    // The text, never more than the caller's length.
    std::string text = control_text();
    if (static_cast<int>(text.size()) > length)
        text.resize(static_cast<size_t>(length));
    int n = static_cast<int>(text.size());
    if (n == 0 && !initial.empty()) {
        text.assign(1, ' ');
        n = 1;
    }
    // Down on an unchanged field of vertical navigation ends it as Enter.
    const bool down_unchanged = vertical_navigation && ending == key::down && text == initial;
    if ((!(mode & 0x1) && text == initial) || down_unchanged)
        n = 0;
    if (n > 0 && buffer)
        std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    if (!have_key || down_unchanged)
        return n;
    if (n == 0)
        return ending;
    const uint32_t target = ending == key::control_click ? events().clicked_control : 0;
    const int event = leave_exit_key(ending, target);
    if (event < 0)
        return key::home;
    input_events& e = events();
    e.pending |= static_cast<uint16_t>(event);
    if (event == screen_event::stored_key)
        e.stored_key = static_cast<key_code>(ending);
    return n;
}

}  // namespace quo

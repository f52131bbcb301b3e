/*
 * Puts a small button beside the input field being entered and, for a date field, opens a month
 * calendar from it. One file-wide pointer holds the button: the constructor sets it, and deleting
 * the button clears it. Button and calendar point at each other, so the calendar's back pointer is
 * cut before the calendar is destroyed. A chosen date goes back to the field as typed characters,
 * and an event flag then ends the entry. Clicks on either widget reach their handlers through
 * in_runtime.
 */
#include "frontend/qt/field_button.h"

#include <QMdiArea>
#include <QPainter>

#include "base/textwin/key_queue.h"
#include "frontend/core/field_rules.h"
#include "frontend/core/object_flags.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_text.h"

namespace quo {

namespace {
CFieldButton* the_field_button = nullptr;

// The button's two faces: a small calendar for a date field, three dots
// for a look-up; pressed, they move one pixel.
QIcon field_button_icon(bool date)
{
    QIcon icon;
    for (int pressed = 0; pressed < 2; ++pressed) {
        QPixmap pm(14, 14);
        pm.fill(QColor(0xC0, 0xC0, 0xC0));
        QPainter p(&pm);
        p.translate(pressed, pressed);
        p.setPen(Qt::black);
        if (date) {
            p.drawRect(1, 2, 10, 9);
            p.fillRect(2, 3, 9, 2, QColor(0, 0, 128));
            for (int y = 6; y <= 9; y += 2)
                for (int x = 3; x <= 9; x += 2)
                    p.drawPoint(x, y);
        } else {
            for (int x = 2; x <= 10; x += 4)
                p.fillRect(x, 8, 2, 2, Qt::black);
        }
        icon.addPixmap(pm, pressed ? QIcon::Active : QIcon::Normal);
    }
    return icon;
}
}  // namespace

CDateCalendar::CDateCalendar(CFieldButton* b, QWidget* parent) : QCalendarWidget(parent), button(b)
{
    setObjectName(QStringLiteral("FieldCalendar"));
    // A plain child instead of a popup: its position counts in the parent's coordinates, and it
    // stays open until the code closes it.
    setWindowFlags(Qt::Widget);
    setGridVisible(true);
    QObject::connect(this, &QCalendarWidget::clicked, this,
                     [this](QDate d) { in_runtime(this, [this, d] { date_chosen(d); }); });
    QObject::connect(this, &QCalendarWidget::activated, this,
                     [this](QDate d) { in_runtime(this, [this, d] { date_chosen(d); }); });
}

void CDateCalendar::date_chosen(const QDate& d)
{
    // The button is null once CFieldButton has let go of the calendar, and the field may have lost
    // its widget; a late click then does nothing.
    CEditField* f = button ? button->field : nullptr;
    if (!f || !f->widget)
        return;
    const std::string text = field_date_text(d.year(), d.month(), d.day());
    f->widget->setFocus(Qt::OtherFocusReason);
    f->select_all();
    for (char c : text)
        f->type_character(static_cast<unsigned char>(c));
    // Set after the last character, so that the entry ends with the complete date.
    keys().event_flags |= key_event::field_end;
}

CFieldButton::CFieldButton(CEditField* f) : QToolButton(f->widget->parentWidget()), field(f)
{
    the_field_button = this;
    setObjectName(QStringLiteral("FieldButton"));
    // Otherwise a click would take the keyboard focus from the field in the middle of its entry.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setIcon(field_button_icon(date_field()));
    setIconSize(QSize(12, 12));
    QObject::connect(this, &QToolButton::clicked, this, [this] { in_runtime(this, [this] { on_clicked(); }); });
}

CFieldButton::~CFieldButton()
{
    // The calendar is a child of the frame's background, not of the button, so Qt would not delete
    // it along with the button.
    if (calendar) {
        calendar->button = nullptr;
        destroy_widget(calendar);
    }
    // A newer button may already have taken the pointer, which must then stay.
    if (the_field_button == this)
        the_field_button = nullptr;
}

bool CFieldButton::date_field() const { return field && field->object && (field->object->flags & of::date); }

void CFieldButton::on_clicked()
{
    if (calendar) {
        calendar->button = nullptr;
        destroy_widget(calendar);
        calendar = nullptr;
        if (field && field->widget)
            field->widget->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!date_field()) {
        put_key(key::help, 0);
        return;
    }
    show_calendar();
}

void CFieldButton::show_calendar()
{
    CMainFrame* frame = gui().main_frame;
    if (!frame || !field || !field->widget)
        return;
    QWidget* client = frame->background;
    calendar = new CDateCalendar(this, client);
    const QSize size = calendar->minimumSizeHint();
    calendar->resize(size);
    const QPoint field_top = client->mapFromGlobal(field->widget->mapToGlobal(QPoint(0, 0)));
    const int field_bottom = field_top.y() + field->widget->height();
    int x = field_top.x(), y = field_bottom + 1;
    if (x + size.width() > client->width())
        x = std::max(0, client->width() - size.width());
    // Goes above the field only when there is no room below and enough above. With a client height
    // of 600, a field at 500 that is 20 high and a calendar of 200, y is first 521; 721 exceeds
    // 600, so y becomes 300.
    if (y + size.height() > client->height() && field_top.y() - size.height() >= 0)
        y = field_top.y() - size.height();
    calendar->move(x, y);
    int year = 0, month = 0, day = 0;
    // A text that is no valid date leaves the calendar on its default selection, today.
    if (parse_field_date(field->control_text(), year, month, day)) {
        const QDate d(year, month, day);
        if (d.isValid())
            calendar->setSelectedDate(d);
    }
    calendar->show();
    calendar->raise();
}

CFieldButton* current_field_button() { return the_field_button; }

bool attach_field_button(CEditField* f)
{
    if (!f || !f->widget || !f->widget->parentWidget() || !f->object)
        return false;
    auto* b = new CFieldButton(f);
    const screen_obj* o = f->object;
    b->setGeometry(o->pixel_left + o->pixel_width + 1, o->pixel_top + 1, 16, 16);
    b->show();
    b->raise();
    return true;
}

void delete_field_button()
{
    // Pointer and field link are cut before destroy_widget, so whatever runs during the teardown
    // finds no current button.
    if (CFieldButton* b = the_field_button) {
        the_field_button = nullptr;
        b->field = nullptr;
        destroy_widget(b);
    }
}

void close_field_calendar()
{
    if (CFieldButton* b = the_field_button) {
        if (b->calendar) {
            b->calendar->button = nullptr;
            destroy_widget(b->calendar);
            b->calendar = nullptr;
        }
        // Only hidden: it stays the current button until delete_field_button.
        b->hide();
    }
}

}  // namespace quo

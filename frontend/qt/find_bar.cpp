/*
 * Builds and paints a column of command buttons and turns a click into one key in the queue. The
 * height decides at creation which buttons exist; some are stacked from the top, the others from
 * the bottom. The scroll position later greys or enables the paging and go-to buttons. A click
 * travels from the button through in_runtime to the bar, which drops it unless the runtime is
 * waiting for a key and the queue is empty. Slots of buttons that were not made stay null, so each
 * lookup by command has to be tested.
 */
#include "frontend/qt/find_bar.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/object_flags.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/resource_cache.h"

namespace quo {

namespace {
// The glyph of a find button: arrows, bars over or under them, the
// magnifier of find.
void draw_find_glyph(QPainter& p, int command, const QRect& r, bool active, bool pushed)
{
    const QColor ink = active ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80);
    p.setPen(ink);
    p.setBrush(ink);
    // Half the glyph's width, limited by the scroll bar's width: for a 17 pixel button and scroll
    // bar, min(17 / 4, 18 / 4) is 4.
    const int half = std::min(r.width() / 4, (sys_metrics().cx_vscroll + 1) / 4);
    const QPoint c = r.center() + QPoint(0, pushed ? 1 : 0);
    // dy 1 points down, -1 up, and y is the arrow's middle. With half 4, y 10 and dy 1 the base
    // lies at 8 and the tip at 12; dy -1 swaps them.
    auto arrow = [&](int dy, int y) {
        const QPolygon tri({QPoint(c.x() - half, y - dy * half / 2), QPoint(c.x() + half, y - dy * half / 2),
                            QPoint(c.x(), y + dy * half / 2)});
        p.drawPolygon(tri);
    };
    switch (command) {
    case CFindBar::find:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPoint(c.x() - 1, c.y() - 1), half, half);
        p.drawLine(c.x() + half / 2, c.y() + half / 2, c.x() + half + 1, c.y() + half + 1);
        break;
    case CFindBar::go_start:
        p.drawLine(c.x() - half, c.y() - half, c.x() + half, c.y() - half);
        arrow(-1, c.y() + 1);
        break;
    case CFindBar::previous_page:
        arrow(-1, c.y() - half / 2);
        arrow(-1, c.y() + half / 2 + 1);
        break;
    case CFindBar::previous_item: arrow(-1, c.y()); break;
    case CFindBar::next_item: arrow(1, c.y()); break;
    case CFindBar::next_page:
        arrow(1, c.y() - half / 2 - 1);
        arrow(1, c.y() + half / 2);
        break;
    case CFindBar::go_end:
        arrow(1, c.y() - 1);
        p.drawLine(c.x() - half, c.y() + half, c.x() + half, c.y() + half);
        break;
    default: break;
    }
}
}  // namespace

const char* find_button_tip(int command)
{
    switch (command) {
    case CFindBar::find: return "Find a record";
    case CFindBar::go_start: return "Go To Start";
    case CFindBar::previous_page: return "Previous Page";
    case CFindBar::previous_item: return "Previous Item";
    case CFindBar::next_item: return "Next Item";
    case CFindBar::next_page: return "Next Page";
    case CFindBar::go_end: return "Go To End";
    default: return "";
    }
}

CFindButton::CFindButton(int c, screen_obj* o, QWidget* parent) : QPushButton(parent), command(c), object(o)
{
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QString::fromLatin1(find_button_tip(c)));
    setObjectName(QStringLiteral("FindButton%1").arg(c));
    // Find starts grey; CGridColumn::update_header_bitmap activates it once a column has a sort
    // direction.
    active = c != CFindBar::find;
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        in_runtime(this, [this] {
            if (auto* bar = dynamic_cast<CFindBar*>(parentWidget()))
                bar->on_click(this);
        });
    });
}

// Changes only the look and what on_click does. The push button itself stays enabled, so clicks on
// a grey one still arrive there.
void CFindButton::set_active(bool on)
{
    if (active == on)
        return;
    active = on;
    update();
}

void CFindButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.state |= (active && isDown()) ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    draw_find_glyph(p, command, rect(), active, active && isDown());
}

CFindBar::CFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CFindBar::create(screen_obj* object, int left, int top, int width, int height)
{
    const system_metrics& s = sys_metrics();
    content_width = width;
    int w = width + s.cx_vscroll, h = height;
    // A bar without content beside it gets no allowance for the edges.
    if (width > 0) {
        w += 2 * s.cx_edge;
        h += 2 * s.cx_edge;
    }
    setGeometry(left, top, w, h);
    bar_height = height;
    const int bh = s.cx_vscroll;  // SM_CYVSCROLL: the arrows' height
    const int x = width + 1;
    auto make = [&](int slot, int command, int y, int height_of) {
        auto* b = new CFindButton(command, object, this);
        // Kept because resize_bar moves the buttons sideways only and needs their old height
        // again.
        b->top = y;
        b->setGeometry(x, y, s.cx_vscroll, height_of);
        b->show();
        buttons[static_cast<size_t>(slot)] = b;
    };
    const int H = height;
    // A bar too low for two full arrows shares its height between them: 30 pixels with 17 pixel
    // arrows give two of 15.
    const int item_height = H < 2 * bh ? H / 2 : bh;
    int y = 0;
    // With 17 pixel arrows and a height of 200 all seven fit. From the top come 0, 18, 36 and 54;
    // from the bottom go to end at 183, next page at 165 and next item at 147, which leaves the
    // gap in the middle.
    if (H >= 7 * bh && width > 0) {
        make(0, find, y, bh);
        y += bh + 1;
    }
    if (H >= 6 * bh && width > 0) {
        make(1, go_start, y, bh);
        y += bh + 1;
    }
    if (H >= 4 * bh) {
        make(2, previous_page, y, bh);
        y += bh + 1;
    }
    make(3, previous_item, y, item_height);
    int bottom = H;
    if (H >= 6 * bh && width > 0) {
        bottom -= bh;
        make(6, go_end, bottom, bh);
        bottom -= 1;
    }
    if (H >= 4 * bh) {
        bottom -= bh;
        make(5, next_page, bottom, bh);
        bottom -= 1;
    }
    make(4, next_item, bottom - item_height, item_height);
    show();
    return true;
}

void CFindBar::resize_bar(int width, int height)
{
    const system_metrics& s = sys_metrics();
    content_width = width;
    resize(width + 2 * s.cx_edge + s.cx_vscroll, height + 2 * s.cx_edge);
    // The set of buttons and their vertical places remain those chosen in create, whatever the new
    // height.
    for (CFindButton* b : buttons)
        if (b)
            b->move(width + 1, b->top);
}

// 0 and 1 percent count as the start, 100 and more as the end; at 50 all four are active. The
// single-item buttons are left alone, so they work at either end.
void CFindBar::set_scroll_pos(int percent)
{
    if (CFindButton* b = button(go_start))
        b->set_active(percent > 1);
    if (CFindButton* b = button(previous_page))
        b->set_active(percent > 1);
    if (CFindButton* b = button(go_end))
        b->set_active(percent < 100);
    if (CFindButton* b = button(next_page))
        b->set_active(percent < 100);
}

CFindButton* CFindBar::button(int command) const
{
    for (CFindButton* b : buttons)
        if (b && b->command == command)
            return b;
    return nullptr;
}

void CFindBar::on_click(CFindButton* b)
{
    const key_queue& q = keys();
    // Dropped in silence during a field's entry, when no key is awaited, or while keys are still
    // unread, so that quick clicks do not pile up.
    if ((q.input_mode & input_mode::field) || !(q.input_mode & input_mode::key_wait) || q.read != q.write)
        return;
    // Only a bar of the active window acts. This test comes before the one for a grey button, so a
    // grey button of another window beeps too.
    if (!b->object || quo::screen().active != b->object->window) {
        installed_front_end()->message_beep();
        return;
    }
    if (!b->active)
        return;
    // Here the direction and the control must be stored before the key is queued, since the key
    // itself carries neither. Find and the two go-to commands have no action number and fall
    // through to the plain keys below.
    if (b->object->window->flags & wf::runtime_pages) {
        int action = 0;
        switch (b->command) {
        case previous_item: action = 1; break;
        case next_item: action = 2; break;
        case previous_page: action = 3; break;
        case next_page: action = 4; break;
        default: break;
        }
        if (action) {
            events().scroll_direction = action;
            events().clicked_control = b->object->id;
            put_key(key::wheel_paging, 0);
            return;
        }
    }
    switch (b->command) {
    case next_item: put_key(key::down, 0); break;
    case previous_item: put_key(key::up, 0); break;
    case go_start: put_key(key::go_start, 0); break;
    case go_end: put_key(key::go_end, 0); break;
    case find: put_key(key::find, 0); break;
    case previous_page: put_key(key::page_up, 0); break;
    case next_page: put_key(key::page_down, 0); break;
    default: break;
    }
}

void CFindBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor bar = palette().color(QPalette::Button);
    // Halfway between the button colour and white: a component of 200 becomes 228. The whole
    // rectangle must be filled, because the widget is declared opaque.
    p.fillRect(rect(), QColor(128 + bar.red() / 2, 128 + bar.green() / 2, 128 + bar.blue() / 2));
}

}  // namespace quo

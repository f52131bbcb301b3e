// The screen window's painting: the background, boxes with their titles,
// pictures laid on the background and the texts drawn by the window.
#include <QPaintEvent>
#include <QPainter>

#include "frontend/core/object_flags.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/control_geometry.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {
QRect rect_of(const screen_obj* o) { return QRect(o->pixel_left, o->pixel_top, o->pixel_width, o->pixel_height); }

// Strict overlap on all four sides.
bool object_in_rect(const QRect& r, const screen_obj* o)
{
    // The right and bottom edges are exclusive: an object 10 wide at 0 covers 0 to 9, so it does
    // not meet an area that begins at 10.
    return o->pixel_left < r.left() + r.width() && o->pixel_left + o->pixel_width > r.left() &&
           o->pixel_top < r.top() + r.height() && o->pixel_top + o->pixel_height > r.top();
}

bool laid_on_background(const screen_obj* o)
{
    return o->type == obj_type::label && (o->flags & of::on_background) && o->picture;
}

// Windows' 3-D rectangle: top and left edges in one colour, bottom and
// right in the other.
void draw_3d_rect(QPainter& p, int left, int top, int right, int bottom, QColor top_left, QColor bottom_right)
{
    // right and bottom are the last pixels drawn, not one past them. The first colour stops one
    // pixel short at both ends, so the top right and bottom left corners belong to the second.
    p.setPen(top_left);
    p.drawLine(left, top, right - 1, top);
    p.drawLine(left, top, left, bottom - 1);
    p.setPen(bottom_right);
    p.drawLine(right, top, right, bottom);
    p.drawLine(left, bottom, right, bottom);
}
}  // namespace

bool CScreenWnd::has_background_picture() const
{
    for (const screen_obj* o = window ? window->oldest_obj : nullptr; o; o = o->newer)
        if (laid_on_background(o))
            return true;
    return false;
}

// True when a single picture contains the whole area. Two pictures that cover it only together do
// not count, and paint then fills the background under them.
bool CScreenWnd::picture_covers(const QRect& area) const
{
    for (const screen_obj* o = window ? window->oldest_obj : nullptr; o; o = o->newer)
        if (laid_on_background(o) && rect_of(o).contains(area))
            return true;
    return false;
}

void CScreenWnd::invalidate_rect(const QRect& r)
{
    if (surface)
        surface->update(r);
}

void CScreenWnd::paint(QPainter& p, const QRect& area)
{
    if (!window)
        return;
    // The fill is skipped only where it would be covered at once by a picture.
    if (!picture_covers(area))
        p.fillRect(area, qcolor(window_background(window)));
    // Objects are painted from the oldest to the newest, so where two overlap the newer one ends
    // on top.
    for (const screen_obj* o = window->oldest_obj; o; o = o->newer) {
        if (!object_in_rect(area, o))
            continue;
        if (o->type == obj_type::box) {
            paint_box(p, o);
        } else if (laid_on_background(o)) {
            resources().draw_picture(p, o->picture, rect_of(o), true, (o->flags & of::stretch) != 0);
        } else if (o->type == obj_type::text) {
            // Only texts marked parent_drawn are painted here; the others are passed over.
            const auto* t = dynamic_cast<const CStaticText*>(link_of(o->ctrl));
            if (t && t->parent_drawn)
                paint_text(p, o);
        }
    }
}

void CScreenWnd::paint_box(QPainter& p, const screen_obj* box)
{
    const int x = box->pixel_left, y = box->pixel_top, w = box->pixel_width, h = box->pixel_height;
    if (w <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The right and bottom edges are inclusive: x = 10 and w = 5 give right = 14.
    int left = x, top = y, right = x + w - 1, bottom = y + h - 1;
    const bool colour1 = explicit_colour(box->colour1), colour2 = explicit_colour(box->colour2);
    const QColor pen_colour = colour1 ? qcolor(color_from_555(box->colour1)) : QColor(Qt::black);
    const QColor window_bg = qcolor(window_background(window));
    const bool edge = box->flags & of::edge;
    // A filled or edged box needs at least 3 pixels each way; a smaller one falls through to the
    // plain lines below, whatever its flags.
    if ((colour2 || edge) && w > 2 && h > 2) {
        if (edge) {
            // Two nested one-pixel rings make the edge, and the corners move inwards after each. A
            // 10 x 10 box at 0,0 is left with an interior from 2 to 7. Without a second colour
            // that interior is not filled and keeps what was painted before.
            draw_3d_rect(p, left, top, right, bottom, QColor(0xC0, 0xC0, 0xC0), Qt::white);
            ++left, ++top, --right, --bottom;
            draw_3d_rect(p, left, top, right, bottom, QColor(0x80, 0x80, 0x80), window_bg);
            ++left, ++top, --right, --bottom;
            if (colour2)
                p.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), qcolor(color_from_555(box->colour2)));
        } else {
            p.setPen(pen_colour);
            p.setBrush(qcolor(color_from_555(box->colour2)));
            // A one-pixel pen draws the outline one pixel beyond the rectangle's size, hence the -
            // 1: a box of w = 10 passes a rectangle 9 wide, and its outline covers pixels 0 to 9.
            p.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        }
    } else {
        // An etched outline: a grey line with a white one beside it; a box
        // of one line is a horizontal rule.
        p.setPen(colour1 ? pen_colour : QColor(0x80, 0x80, 0x80));
        if (h < 3) {
            if (w > 2)
                p.drawLine(left + 1, top, right - 1, top);
        } else {
            // The outline keeps to right - 1 and bottom - 1, which leaves the last column and row
            // for the white line.
            p.drawLine(left, bottom - 1, left, top);
            if (w > 2)
                p.drawLine(left, top, right - 1, top);
            if (w > 2)
                p.drawLine(right - 1, top + 1, right - 1, bottom - 1);
            p.drawLine(right - 1, bottom - 1, left, bottom - 1);
        }
        // The white line repeats the shape one pixel lower and further right. A box with a colour
        // of its own gets the single outline alone.
        if (!colour1) {
            p.setPen(Qt::white);
            if (h < 3) {
                if (w > 2)
                    p.drawLine(left + 1, top + 1, right, top + 1);
            } else {
                p.drawLine(left + 1, bottom - 1, left + 1, top + 1);
                p.drawLine(left + 1, top + 1, right, top + 1);
                if (w > 2) {
                    p.drawLine(right, top + 1, right, bottom);
                    p.drawLine(right, bottom, left, bottom);
                }
            }
        }
    }
    // The title stands in the top edge; its background hides the line.
    if (const auto* b = dynamic_cast<const CBoxTitle*>(link_of(box->ctrl)); b && !b->title.empty()) {
        const cell_metrics& m = metrics();
        const QFont& font = font_of(box);
        const QString text = to_qt(b->title);
        // The title is centred on the top edge but kept inside the window: with a text height of
        // 16, y = 20 gives 12, and y = 4 gives 0 rather than -4.
        const int title_top = std::max(0, y - m.text_height / 2);
        // The width is measured in the font the title is drawn in, so the fill below hides just
        // the stretch of line behind the text.
        const int text_width = QFontMetrics(font).horizontalAdvance(text);
        const QRect r(x + m.cell_width, title_top, text_width, m.text_height);
        const ctl_colours c = screen_ctl_colour(box, ctl_kind::label, {false, false, false});
        p.fillRect(r, qcolor(c.bg));
        p.setPen(qcolor(c.fg));
        p.setFont(font);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    p.restore();
}

// Unlike paint_box, this does not save the painter, so the font and pen set here stay set
// afterwards.
void CScreenWnd::paint_text(QPainter& p, const screen_obj* o)
{
    const auto* t = dynamic_cast<const CStaticText*>(link_of(o->ctrl));
    if (!t)
        return;
    const bool pressed = gui().pressed == o->ctrl;
    const ctl_colours c = screen_ctl_colour(o, ctl_kind::label, {false, pressed, false});
    const QRect r = rect_of(o);
    // The background is filled only for a text that is reversed, blinking, coloured or pressed;
    // under any other, the window's background or a picture shows through.
    if ((o->flags & (of::reverse | of::blink)) || explicit_colour(o->colour2) || pressed)
        p.fillRect(r, qcolor(c.bg));
    // Right alignment wins over centring, and a reversed text is centred even without the centre
    // flag.
    int align = Qt::AlignLeft;
    if (o->flags & of::right)
        align = Qt::AlignRight;
    else if (o->flags & (of::centre | of::reverse))
        align = Qt::AlignHCenter;
    p.setFont(font_of(o));
    p.setPen(qcolor(c.fg));
    if (o->flags & of::fixed)
        draw_cell_text(p, r, to_qt(t->text), align);
    else
        p.drawText(r, align | Qt::AlignTop, to_qt(t->text));
}

}  // namespace quo

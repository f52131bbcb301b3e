// The system's own images, drawn in code: the symbols of menu items and
// buttons (by resource id), the tool bar's commands, the window icons and
// the product logo of the background.
#include <QPainter>
#include <QPainterPath>

#include "frontend/qt/resource_cache.h"

namespace quo {

namespace {
// The shapes the image routines can draw. none marks an id without an image, and logo is drawn by
// make_resource_image itself instead of by draw_glyph.
enum class glyph { none, check, cross, arrow_left, arrow_right, arrow_up, arrow_down, first, last, page, copy,
                   question, dots, plus, minus, star, folder, printer, window, tree, logo };

// Ids may share a shape: 160 and 207 both give check, 137 and 222 both give tree. An id not listed
// gives none, which make_resource_image turns into a null pixmap.
glyph glyph_of(int id)
{
    switch (id) {
    case 160: return glyph::check;        // OK/Finish
    case 159: return glyph::cross;        // Cancel, Close
    case 161: return glyph::copy;         // Copy
    case 165: return glyph::arrow_left;   // Back
    case 152: return glyph::arrow_up;
    case 153: return glyph::arrow_down;
    case 154: return glyph::arrow_left;
    case 155: return glyph::arrow_right;
    case 156: return glyph::first;
    case 157: return glyph::last;
    case 158: return glyph::page;
    case 166: return glyph::plus;
    case 167: return glyph::minus;
    case 168: return glyph::question;
    case 203: return glyph::star;
    case 204: return glyph::folder;
    case 205: return glyph::printer;
    case 206: return glyph::dots;
    case 207: return glyph::check;
    case 208: return glyph::cross;
    case 222: return glyph::tree;
    case 128:
    case 136: return glyph::window;
    case 137: return glyph::tree;
    case 132: return glyph::logo;
    default: return glyph::none;
    }
}

// Fills a triangle pointing along (dx, dy), a unit step on one axis. The base lies 6 pixels behind
// the tip and reaches 4 to either side: tip (3, 8) with direction (-1, 0) gives base corners (9,
// 4) and (9, 12). The fill takes the pen's colour, so the brush plays no part.
void draw_arrow(QPainter& p, const QPointF& tip, qreal dx, qreal dy)
{
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip.x() - dx * 6 - dy * 4, tip.y() - dy * 6 + dx * 4);
    path.lineTo(tip.x() - dx * 6 + dy * 4, tip.y() - dy * 6 - dx * 4);
    path.closeSubpath();
    p.fillPath(path, p.pen().color());
}

// Strokes the shape with the painter's current pen, which the caller must have set. Most insets
// are fixed pixel counts that suit the 16 by 16 square passed in; the upper box of printer, for
// instance, is left 6 wide and 5 high. A much smaller square would turn such rectangles inside
// out.
void draw_glyph(QPainter& p, glyph g, const QRectF& r)
{
    const QPointF c = r.center();
    switch (g) {
    case glyph::check:
        // In the 16-pixel square the stroke runs from (3, 8) down to (7, 13) and up to (14, 3).
        p.drawPolyline(QPolygonF({QPointF(r.left() + 3, c.y()), QPointF(c.x() - 1, r.bottom() - 3),
                                  QPointF(r.right() - 2, r.top() + 3)}));
        break;
    case glyph::cross:
        p.drawLine(QPointF(r.left() + 4, r.top() + 4), QPointF(r.right() - 4, r.bottom() - 4));
        p.drawLine(QPointF(r.right() - 4, r.top() + 4), QPointF(r.left() + 4, r.bottom() - 4));
        break;
    case glyph::arrow_left: draw_arrow(p, QPointF(r.left() + 3, c.y()), -1, 0); break;
    case glyph::arrow_right: draw_arrow(p, QPointF(r.right() - 3, c.y()), 1, 0); break;
    case glyph::arrow_up: draw_arrow(p, QPointF(c.x(), r.top() + 3), 0, -1); break;
    case glyph::arrow_down: draw_arrow(p, QPointF(c.x(), r.bottom() - 3), 0, 1); break;
    case glyph::first:
        p.drawLine(QPointF(r.left() + 3, r.top() + 3), QPointF(r.left() + 3, r.bottom() - 3));
        // The tip sits one pixel inside the bar, so that the arrow seems to touch it.
        draw_arrow(p, QPointF(r.left() + 4, c.y()), -1, 0);
        break;
    case glyph::last:
        p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right() - 3, r.bottom() - 3));
        draw_arrow(p, QPointF(r.right() - 4, c.y()), 1, 0);
        break;
    case glyph::page: p.drawRect(r.adjusted(4, 2, -4, -2)); break;
    case glyph::copy:
        // Two 8 by 8 outlines, at (2, 2) and (6, 6), overlap by 4 pixels; without a brush both
        // stay visible there.
        p.drawRect(r.adjusted(2, 2, -6, -6));
        p.drawRect(r.adjusted(6, 6, -2, -2));
        break;
    case glyph::question: p.drawText(r, Qt::AlignCenter, QStringLiteral("?")); break;
    case glyph::dots: p.drawText(r, Qt::AlignCenter, QStringLiteral("...")); break;
    case glyph::plus:
        // Draws the upright stroke alone; the level one comes from the minus case below.
        p.drawLine(QPointF(c.x(), r.top() + 3), QPointF(c.x(), r.bottom() - 3));
        [[fallthrough]];
    case glyph::minus: p.drawLine(QPointF(r.left() + 3, c.y()), QPointF(r.right() - 3, c.y())); break;
    // The radii follow the square's size: 4 pixels each for a side of 16.
    case glyph::star: p.drawEllipse(c, r.width() / 4, r.height() / 4); break;
    case glyph::folder: p.drawRect(r.adjusted(2, 5, -2, -3)); break;
    case glyph::printer:
        p.drawRect(r.adjusted(2, 6, -2, -4));
        p.drawRect(r.adjusted(5, 2, -5, -9));
        break;
    case glyph::window:
        p.drawRect(r.adjusted(2, 2, -2, -2));
        p.drawLine(QPointF(r.left() + 2, r.top() + 5), QPointF(r.right() - 2, r.top() + 5));
        break;
    case glyph::tree:
        p.drawLine(QPointF(r.left() + 4, r.top() + 3), QPointF(r.left() + 4, r.bottom() - 3));
        p.drawLine(QPointF(r.left() + 4, c.y()), QPointF(r.right() - 3, c.y()));
        p.drawLine(QPointF(r.left() + 4, r.bottom() - 3), QPointF(r.right() - 3, r.bottom() - 3));
        break;
    case glyph::logo:
    // Neither reaches this point from make_resource_image, which deals with both before it calls
    // draw_glyph.
    case glyph::none: break;
    }
}
}  // namespace

// Draws the image afresh on each call. The background colour fills the small images; the logo
// ignores it and is filled with white.
QPixmap make_resource_image(int id, QColor background)
{
    const glyph g = glyph_of(id);
    if (g == glyph::none)
        return QPixmap();
    if (g == glyph::logo) {
        // CBackgroundWnd::paintEvent takes the logo's size from the pixmap, so a change here
        // carries into its layout. The box and the text rectangle below repeat the size less a
        // margin of 4 on each side and must change with it.
        QPixmap logo(240, 72);
        logo.fill(Qt::white);
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 128), 3));
        p.setBrush(QColor(224, 232, 248));
        p.drawRoundedRect(QRectF(4, 4, 232, 64), 14, 14);
        QFont f(QStringLiteral("Arial"));
        // A size in pixels, not points, keeps the text in proportion to the fixed pixmap whatever
        // the display's resolution.
        f.setPixelSize(30);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(4, 4, 232, 64), Qt::AlignCenter, QStringLiteral("QUOLAN-4GL"));
        return logo;
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(background);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 96), 1.6));
    draw_glyph(p, g, QRectF(0, 0, 16, 16));
    return pixmap;
}

}  // namespace quo

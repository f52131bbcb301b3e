// Texts: a plain one is drawn by the screen window; a boxed, reversed,
// blinking one, one inside a scrolled region, or a filled one over a
// background picture gets a widget of its own.
#include <QPainter>
#include <cstring>

#include "frontend/core/control_geometry.h"
#include "frontend/core/object_flags.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/screen_rules.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {
// Paints from the linked control each time and keeps no text or colours of its own, so a change in
// the control needs only an update() to show.
class text_widget : public link_widget {
public:
    using link_widget::link_widget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The cast also gives null when there is no link, and then nothing is painted.
        auto* t = dynamic_cast<CStaticText*>(link);
        if (!t || !t->object)
            return;
        const screen_obj* o = t->object;
        QPainter p(this);
        const ctl_colours c = screen_ctl_colour(o, ctl_kind::label, t->colour_context());
        p.fillRect(rect(), qcolor(c.fill));
        // The space left for the text. At most one outline is drawn, edge before frame before
        // border, and each shrinks this area: a frame on a 100 by 20 widget leaves 94 by 14.
        QRect inner = rect();
        if (o->flags & of::edge) {
            // Grey at the top and left with white at the bottom and right looks sunken. The white
            // lines start at 1 so that the grey corners survive.
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawLine(0, 0, width() - 1, 0);
            p.drawLine(0, 0, 0, height() - 1);
            p.setPen(Qt::white);
            p.drawLine(width() - 1, 1, width() - 1, height() - 1);
            p.drawLine(1, height() - 1, width() - 1, height() - 1);
            inner.adjust(1, 1, -1, -1);
        } else if (o->flags & of::frame) {
            p.setPen(QColor(0x40, 0x40, 0x40));
            // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence
            // the -1. Two nested rectangles make a line two pixels thick.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            p.drawRect(rect().adjusted(1, 1, -2, -2));
            inner.adjust(3, 3, -3, -3);
        } else if (o->flags & of::border) {
            p.setPen(Qt::black);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            inner.adjust(1, 1, -1, -1);
        }
        int align = Qt::AlignLeft;
        if (o->flags & of::right)
            align = Qt::AlignRight;
        else if (o->flags & of::centre)
            align = Qt::AlignHCenter;
        // Reversed text is centred by default; the right and keep_align flags each prevent that.
        if ((o->flags & of::reverse) && !(o->flags & (of::right | of::keep_align)))
            align = Qt::AlignHCenter;
        QString text = to_qt(t->text);
        // Only a single line that is right-aligned or centred is shortened with an ellipsis. The
        // fixed branch below draws the full text instead.
        if (o->lines <= 1 && (o->flags & (of::right | of::centre)))
            text = QFontMetrics(font()).elidedText(text, Qt::ElideRight, inner.width());
        p.setFont(font());
        p.setPen(qcolor(c.fg));
        if (o->flags & of::fixed)
            draw_cell_text(p, inner, to_qt(t->text), align);
        else
            p.drawText(inner, align | Qt::AlignTop, text);
    }
    // Goes straight to QWidget and so bypasses the mouse handling of link_widget.
    void mouseMoveEvent(QMouseEvent* e) override { QWidget::mouseMoveEvent(e); }
};
}  // namespace

// Text drawn by the screen window has no widget whose removal would uncover the place, so the area
// must be repainted explicitly.
CStaticText::~CStaticText()
{
    if (parent_drawn && object)
        invalidate_on_screen(rect());
}

// Walks the window's objects from oldest to newest and stops at the first label with a picture and
// flag 0x10 that shares a pixel with r. An object without a window overlaps nothing.
bool CStaticText::overlaps_background_picture(const QRect& r) const
{
    for (const screen_obj* o = object->window ? object->window->oldest_obj : nullptr; o; o = o->newer)
        if (o->type == obj_type::label && (o->flags & 0x10) && o->picture &&
            QRect(o->pixel_left, o->pixel_top, o->pixel_width, o->pixel_height).intersects(r))
            return true;
    return false;
}

// The text counts only once the control has a form on screen; before that it reads as empty.
std::string CStaticText::control_text() const
{
    if (widget || parent_drawn)
        return text;
    return std::string();
}

// Gives the text one of two forms: drawn by the screen window, or a widget of its own. The form is
// chosen once and kept on later calls, even forced ones, until enter_region resets it. Returns 0
// when the screen window or the parent is not available, else 1.
int CStaticText::create_static_text(const char* given, int force)
{
    CScreenWnd* sw = ensure_screen_window(true, false);
    if (!sw)
        return 0;
    std::string prepared;
    if (given)
        prepared = adjust_text(object, given);
    if (created && !force) {
        // An existing text is only updated. Row and column of -1 leave it in place, and zero
        // colours ask for no colour change.
        if (given)
            return update_static_text(0, 0, -1, -1, 0, 0, given);
        return 1;
    }
    if (object->pixel_width == 0 || force)
        compute_control_geometry();
    if (!created && !parent_drawn && !widget) {
        const bool plain = !(object->flags & (of::border | of::edge | of::frame | of::reverse | of::blink)) &&
                           !stands_in_region(object);
        // The overlap test needs the geometry, which is why that is computed above. With colour2
        // at 0 a plain text is drawn by the screen even over a picture.
        parent_drawn = plain && (object->colour2 == 0 || !overlaps_background_picture(rect()));
    }
    if (parent_drawn) {
        if (given) {
            fit_control_font(prepared);
            text = prepared;
        }
        select_control_font();
        invalidate_on_screen(rect());
        created = 1;
        return 1;
    }
    if (widget) {
        select_control_font();
        widget->setGeometry(rect());
        widget->show();
        // This only queues the painting, so the text assigned just below is already the one drawn.
        widget->update();
        if (given)
            text = prepared;
        return 1;
    }
    QWidget* parent = control_parent_window();
    if (!parent)
        return 0;
    widget = new text_widget(this, parent);
    widget->setGeometry(rect());
    select_control_font();
    if (given) {
        fit_control_font(prepared);
        text = prepared;
    }
    // A child added to a parent that is already visible stays hidden until it is shown.
    widget->show();
    created = 1;
    return 1;
}

// Moves the text into a scrolled region. A screen-drawn text first has its old place repainted,
// then both flags are cleared so that create_static_text chooses the form again; the null text
// keeps the present one.
void CStaticText::enter_region()
{
    if (parent_drawn) {
        invalidate_on_screen(rect());
        parent_drawn = false;
        created = 0;
        create_static_text(nullptr, 1);
        return;
    }
    if (!widget)
        return;
    compute_control_geometry();
    // Changing the parent hides the widget, and its position counts from the new parent, so
    // geometry and show() must follow.
    widget->setParent(control_parent_window());
    widget->setGeometry(rect());
    widget->show();
}

// A negative row or column means no move. The two colours are only tested for being non-zero, as a
// request to repaint.
int CStaticText::update_static_text(int, uint32_t, double row, double column, uint16_t c1, uint16_t c2,
                                    const char* given)
{
    if (!widget && !parent_drawn)
        return 0;
    const bool moving = row >= 0 && column >= 0;
    if (parent_drawn) {
        if (given) {
            const std::string prepared = adjust_text(object, given);
            fit_control_font(prepared);
            text = prepared;
        }
        // The old place is remembered before the move, because both it and the new one need
        // repainting.
        const QRect old = rect();
        if (moving && move_control(row, column))
            invalidate_on_screen(old);
        invalidate_on_screen(rect());
        return 1;
    }
    if (moving && move_control(row, column)) {
        widget->setGeometry(rect());
        widget->update();
    }
    bool replaced = false;
    if (given) {
        const std::string prepared = adjust_text(object, given);
        fit_control_font(prepared);
        if (prepared != text) {
            text = prepared;
            replaced = true;
        }
    }
    // An unchanged text causes no repaint, but a call with neither text nor position always does.
    if (replaced || c1 || c2 || (!given && !moving))
        widget->update();
    return 1;
}

// Returns the full length of the text, not the number of bytes copied. "Invoice" with a size of 5
// copies "Invo" and a closing zero and returns 7, so a caller can tell that it was cut.
int CStaticText::get_text(char* buffer, int size) const
{
    if (!widget && !parent_drawn) {
        if (size > 0)
            buffer[0] = '\0';
        return 0;
    }
    const size_t n = std::min(text.size(), static_cast<size_t>(size > 0 ? size - 1 : 0));
    std::memcpy(buffer, text.data(), n);
    if (size > 0)
        buffer[n] = '\0';
    return static_cast<int>(text.size());
}

// ------------------------------------------------------------------- box --

namespace {
// The cut comes before the trimming, so blanks left at the end by the cut go too. The unsigned
// cast keeps bytes from 0x80 up from counting as negative and being trimmed.
std::string box_title_of(const char* text)
{
    std::string t = text ? text : "";
    if (t.size() > 1023)
        t.resize(1023);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.pop_back();
    return t;
}
}  // namespace

// The title sits across the top line of the box: with a top of 100 and a text height of 16 the
// band covers 92 to 107.
QRect CBoxTitle::title_band() const
{
    const int th = metrics().text_height;
    return QRect(object->pixel_left, object->pixel_top - th / 2, object->pixel_width, th);
}

CBoxTitle::~CBoxTitle()
{
    // A width of 0 means the geometry was never computed, so there is no area to repaint.
    if (object && object->pixel_width > 0) {
        QRect r = rect();
        // Raises the top by the half title that stands above the box, but not past the screen's
        // edge. The bottom stays where it is.
        r.setTop(std::max(0, r.top() - metrics().text_height / 2));
        invalidate_on_screen(r);
    }
}

// Only marks areas for the screen window to repaint; the box has no widget here. A null or empty
// text keeps the earlier title.
int CBoxTitle::create_box(const char* text, int force)
{
    CScreenWnd* sw = ensure_screen_window(false, false);
    if (!sw)
        return 0;
    if (text && *text)
        title = box_title_of(text);
    if (object->pixel_width == 0 || force)
        compute_control_geometry();
    select_font_for(object);
    const QRect r = rect();
    const int half = metrics().text_height / 2;
    // With colour2 set the whole area is repainted. Otherwise four strips of 4 pixels along the
    // sides are enough, and the inside is left alone.
    if (object->colour2) {
        invalidate_on_screen(title.empty() ? r : r.adjusted(0, -half, 0, 0));
    } else {
        invalidate_on_screen(title.empty() ? QRect(r.left(), r.top(), r.width(), 4) : title_band());
        // QRect's bottom is the last row inside: a box with top 0 and height 50 has bottom 49, and
        // the strip covers 46 to 49.
        invalidate_on_screen(QRect(r.left(), r.bottom() - 3, r.width(), 4));
        invalidate_on_screen(QRect(r.left(), r.top(), 4, r.height()));
        invalidate_on_screen(QRect(r.right() - 3, r.top(), 4, r.height()));
    }
    created = 1;
    return 1;
}

// A new title repaints only its band, and a non-zero colour the whole box. An empty text does not
// remove the title.
int CBoxTitle::update_box(const char* text, uint16_t c1, uint16_t c2)
{
    if (text && *text) {
        title = box_title_of(text);
        invalidate_on_screen(title_band());
    }
    if (c1 || c2)
        invalidate_on_screen(rect());
    return 1;
}

}  // namespace quo

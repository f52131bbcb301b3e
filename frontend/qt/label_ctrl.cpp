// Pictures: laid on the screen window's background (flag 0x10), painted by
// the window, or in a widget of their own that paints the picture.
#include <QPainter>

#include "base/textwin/bridge.h"
#include "frontend/core/object_flags.h"
#include "frontend/core/screen_rules.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {
// Reads the object through its link at each paint, so a changed picture or flag needs no more than
// an update(). Without a link or an object it paints the plain background.
class picture_widget : public link_widget {
public:
    using link_widget::link_widget;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const screen_obj* o = link ? link->object : nullptr;
        p.fillRect(event->rect(), qcolor(window_background(o ? o->window : nullptr)));
        if (!o)
            return;
        QRect inner = rect();
        // The outline stops one pixel short at the right and bottom because drawRect with a thin
        // pen reaches one pixel further. A 40 by 20 widget with an edge leaves 36 by 16 at (2, 2)
        // for the picture.
        if (o->flags & (of::edge | of::frame)) {
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            inner.adjust(2, 2, -2, -2);
        } else if (o->flags & of::border) {
            p.setPen(Qt::black);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            inner.adjust(1, 1, -1, -1);
        }
        if (o->picture)
            resources().draw_picture(p, o->picture, inner, true, (o->flags & of::stretch) != 0);
    }
};
}  // namespace

// The pointer is cleared before the area is marked for repainting, so that the repaint does not
// meet a released picture.
CLabelCtrl::~CLabelCtrl()
{
    if (!object)
        return;
    if (object->picture) {
        gui_release_picture(object->picture);
        object->picture = nullptr;
        if (object->flags & of::on_background)
            invalidate_on_screen(rect());
    }
}

// Gives 1 once the picture has its place and 0 when there is no window to put it in. With force,
// an existing label is measured and shown again.
int CLabelCtrl::create_label(int force)
{
    if (!ensure_screen_window(true, false))
        return 0;
    if (created && !force)
        return 1;
    // A width of 0 means that the geometry has not been computed yet.
    if (object->pixel_width == 0 || force)
        compute_control_geometry();
    if (object->flags & of::on_background) {
        invalidate_on_screen(rect());
        created = 1;
        return 1;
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
    widget = new picture_widget(this, parent);
    widget->setGeometry(rect());
    widget->show();
    created = 1;
    return 1;
}

// A negative row or column leaves the picture where it is and still counts as success.
int CLabelCtrl::update_label(int, uint32_t, double row, double column)
{
    if (row < 0 || column < 0)
        return 1;
    // Taken before move_control changes the position: a background picture must be erased at the
    // old place as well as painted at the new one.
    const QRect old = rect();
    if (!move_control(row, column))
        return 1;
    if (object->flags & of::on_background) {
        invalidate_on_screen(old);
        invalidate_on_screen(rect());
        return 1;
    }
    if (!widget)
        return 0;
    widget->setGeometry(rect());
    widget->update();
    return 1;
}

}  // namespace quo

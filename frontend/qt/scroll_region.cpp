// The scrolled region: the band of a screen in which the rows of a list
// stand. Its fields are child controls of it; it paints the row bands in
// alternating colours, the current row and the separator lines, and turns
// its scroll bar, clicks and the wheel into keys for the runtime.
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <vector>

#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/programs.h"
#include "base/textwin/workstation.h"
#include "frontend/core/control_geometry.h"
#include "frontend/core/object_flags.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/workstation_settings.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/find_bar.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"

namespace quo {

namespace {
// Lies outside Qt's slider action numbers, which start at 0, so on_scroll can take a release and a
// slider action through the same parameter.
constexpr int thumb_released = -1;

class region_widget : public link_widget {
public:
    region_widget(CControlLink* l, QWidget* parent) : link_widget(l, parent)
    {
        setFocusPolicy(Qt::NoFocus);
        // Qt no longer clears the background, so paintEvent has to cover the whole area itself,
        // including the case without an object.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Gives null when the link is gone or is of another type, so callers test the result first.
    CScrollRegion* region() const { return dynamic_cast<CScrollRegion*>(link); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override { end_copy_highlight(); }
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override
    {
        in_runtime(this, [event] { handle_key_event(event, key_context::window); });
    }
};

// Turns the pixel position into a window-based cell plus the window's own origin. With 20-pixel
// cells, y = 45 in a region at row 5 of a window at row 3 gives 5 + 3 + 2 = 10. The event fields
// are filled before the key is queued, so they are in place when the key is read.
void click_in_region(region_widget* w, QMouseEvent* e, int code)
{
    CScrollRegion* r = w->region();
    if (!r || !r->object || !r->object->window)
        return;
    const screen_obj* o = r->object;
    const win_rec* win = o->window;
    const QPoint at = e->position().toPoint();
    const cell_metrics& m = metrics();
    input_events& ev = events();
    ev.clicked_row = o->row + win->row + at.y() / m.cell_height;
    ev.clicked_column = o->column + win->column + at.x() / m.cell_width;
    ev.clicked_control = 0;
    put_key(code, 0);
}

void region_widget::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    CScrollRegion* r = region();
    if (!r || !r->object) {
        p.fillRect(event->rect(), Qt::white);
        return;
    }
    const screen_obj* o = r->object;
    const cell_metrics& m = metrics();
    const colour_attributes& a = colours();
    const int sb = sys_metrics().cx_vscroll;
    const int fill_width = std::min(width(), o->pixel_width - sb);
    // An explicit colour serves for both parities, so the bands no longer differ and the separator
    // lines below take over.
    const bool own = explicit_colour(o->colour2);
    const colorref even = own ? color_from_555(o->colour2) : a.datanorm.bg;
    const colorref odd = own ? color_from_555(o->colour2) : a.dataaltrow.bg;
    p.fillRect(QRect(fill_width, 0, width() - fill_width, height()), Qt::white);
    for (int i = 0;; ++i) {
        // A band starts on the pixel of the separator line above it. With 20-pixel cells row 0
        // fills 0 to 19 and row 1 fills 19 to 39; the first band is clamped to 0.
        const int top = std::max(0, i * m.cell_height - 1);
        if (top > height())
            break;
        const int bottom = i * m.cell_height + m.cell_height;
        const int row = o->row + i;
        // The current row wins over the banding, and a value of 0 marks none. Parity comes from
        // the row in the window, not in the region: a region starting at row 3 opens with the odd
        // colour.
        const colorref c = row == o->percent && o->percent > 0 ? a.datareview.bg : (row & 1) ? odd : even;
        p.fillRect(QRect(0, top, fill_width, bottom - top), qcolor(c));
    }
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    const region_columns* list = o->columns;
    if (list && !(o->flags & of::no_lines) && even == odd)
        for (int i = 1; i * m.cell_height - 1 <= height(); ++i)
            p.drawLine(0, i * m.cell_height - 1, width(), i * m.cell_height - 1);
    // The first start is skipped, since no line is needed before the first column. A start of 20
    // with 8-pixel cells and pixel_left 40 gives x = 160 - 40 - 5 = 115. Stopping at the first x
    // beyond the width relies on ascending starts.
    if (list)
        for (size_t i = 1; i < list->starts.size(); ++i) {
            const int x = list->starts[i] * m.cell_width - o->pixel_left - 5;
            if (x > width())
                break;
            if (x >= 0)
                p.drawLine(x, 0, x, height());
        }
}

void region_widget::mousePressEvent(QMouseEvent* e)
{
    in_runtime(this, [this, e] {
        CScrollRegion* r = region();
        if (!r || !r->object || e->button() != Qt::LeftButton) {
            if (r && r->object && e->button() == Qt::MiddleButton &&
                (keys().input_mode & (input_mode::field | input_mode::key_wait)))
                put_key(key::carriage_return, 0);
            return;
        }
        if (gui().copy_mode) {
            // Copy mode lasts for one click: it ends even if no text is hit, and the click sends
            // no key.
            gui().copy_mode = false;
            const QPoint at = e->position().toPoint();
            for (screen_obj* o = r->object->window->oldest_obj; o; o = o->newer)
                if (o->type == obj_type::text && at.x() >= o->pixel_left &&
                    at.x() <= o->pixel_left + o->pixel_width && at.y() >= o->pixel_top &&
                    at.y() <= o->pixel_top + o->pixel_height) {
                    copy_control_text(o, true);
                    break;
                }
            return;
        }
        if (keys().input_mode & input_mode::key_wait)
            click_in_region(this, e, key::region_click);
    });
}

void region_widget::mouseDoubleClickEvent(QMouseEvent* e)
{
    in_runtime(this, [this, e] {
        const program_start_state& s = program_starts();
        // In this state the double click only raises the child window; neither the key nor the
        // double_click flag is set.
        if (s.no_wait_start_ms != 0 && s.last_process > 0) {
            raise_child_window(0);
            return;
        }
        click_in_region(this, e, key::region_double_click);
        if (!(keys().input_mode & input_mode::key_wait))
            events().double_click = true;
    });
}

void region_widget::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    e->accept();
    in_runtime(this, [this, delta] {
        CScrollRegion* r = region();
        if (!r || !r->object || (keys().input_mode & input_mode::field))
            return;
        const int count = wheel_key_count(delta);
        const bool away = delta > 0;
        // One key is queued per wheel step. Under runtime_pages the direction travels in the event
        // fields, with 1 and 2 meaning the same as the single steps in on_scroll.
        for (int i = 0; i < count; ++i) {
            if (r->object->window && (r->object->window->flags & wf::runtime_pages)) {
                events().scroll_direction = away ? 1 : 2;
                events().clicked_control = r->object->id;
                put_key(key::wheel_paging, 0);
            } else {
                put_key(away ? key::up : key::down, 0);
            }
        }
    });
}
}  // namespace

CScrollRegion::~CScrollRegion()
{
    // The column list hangs on the object and is not freed here, so its pointer to the bar must be
    // cleared before the bar goes with the widget.
    if (object && object->columns)
        object->columns->scroll_bar = nullptr;
    bar = nullptr;  // a child of the widget: it goes with it
    // The fields inside the region are children of its widget: they go
    // with it and their controls forget them (see link_widget).
}

// Returns 1 once the region stands and 0 if it has no screen window or parent. Without force a
// second call changes nothing; with force the geometry is computed again and the existing widget
// is re-placed, so the fields inside it keep their parent.
int CScrollRegion::create_scroll_ctrl(int force)
{
    CScreenWnd* sw = ensure_screen_window(false, false);
    if (!sw)
        return 0;
    if (sw->hidden)
        sw->show_screen_window(0);
    if (created && !force)
        return 1;
    if (object->pixel_width == 0 || force)
        compute_control_geometry();
    if (widget) {
        widget->setGeometry(rect());
        widget->show();
        make_region_scroll_bar();
        widget->update();
        return 1;
    }
    win_rec* w = object->window;
    if (!(w->flags & (wf::scroll_bar | wf::has_grid))) {
        // Set before the window is re-created, so a later region in the same window skips this
        // step. The parent is asked for only afterwards.
        w->flags |= wf::scroll_bar;
        sw->create_screen_window(nullptr, 1);
    }
    QWidget* parent = control_parent_window();
    if (!parent)
        return 0;
    widget = new region_widget(this, parent);
    widget->setGeometry(rect());
    make_region_scroll_bar();
    widget->show();
    created = 1;
    // Needs the new widget as parent, so it comes after the widget has been made.
    adopt_held_controls();
    return 1;
}

// Takes in controls that were made before their region. The list is gathered first, so the walk
// over the window's objects is over before a control is moved.
void CScrollRegion::adopt_held_controls()
{
    std::vector<screen_obj*> held;
    for (screen_obj* o = object->window->oldest_obj; o; o = o->newer)
        if (o != object && o->ctrl && holding_region(o) == object && stands_in_region(o))
            held.push_back(o);
    for (screen_obj* o : held) {
        CControlLink* l = link_of(o->ctrl);
        if (auto* t = dynamic_cast<CStaticText*>(l)) {
            t->enter_region();
        } else if (l && l->widget) {
            l->compute_control_geometry();
            // setParent hides a widget and moves it to the new parent's corner, hence the geometry
            // and show calls after it.
            l->widget->setParent(widget);
            l->widget->setGeometry(l->rect());
            l->widget->show();
        }
    }
}

void CScrollRegion::make_region_scroll_bar()
{
    if (!object->columns) {
        object->columns = new region_columns;
        // A single start draws no column line, because paintEvent begins with the second one.
        object->columns->starts = {1};
    }
    const system_metrics& s = sys_metrics();
    // With a width of 600, a 17-pixel bar and a 4-pixel frame, the bar starts at x = 579 and
    // leaves the frame's 4 pixels free on the right.
    const QRect r(object->pixel_width - s.cx_vscroll - s.cx_frame, 0, s.cx_vscroll,
                  object->pixel_height - s.cy_frame);
    // With the workstation's navigation control the region carries a find
    // bar (no find, start or end button) in the scroll bar's place.
    if (settings_of_workstation().quolan_vscroll) {
        auto* fb = static_cast<CFindBar*>(find_bar);
        if (!fb) {
            fb = new CFindBar(widget);
            fb->create(object, r.x(), r.y(), 0, r.height());
            find_bar = fb;
        } else {
            fb->move(r.x(), r.y());
        }
        fb->show();
        return;
    }
    if (!bar) {
        bar = new QScrollBar(Qt::Vertical, widget);
        bar->setRange(1, 100);
        bar->setValue(50);
        bar->setPageStep(10);
        bar->setFocusPolicy(Qt::NoFocus);
        // The runtime sets the position; the bar only reports what the
        // user asked for.
        bar->setTracking(false);
        QObject::connect(bar, &QScrollBar::actionTriggered, bar, [this](int action) {
            // Dragging is passed over here; only the release of the slider is reported, through
            // the second connection.
            if (action != QAbstractSlider::SliderMove)
                in_runtime(widget, [this, action] { on_scroll(action); });
        });
        QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this] {
            in_runtime(widget, [this] { on_scroll(thumb_released); });
        });
        object->columns->scroll_bar = bar;
    }
    bar->setGeometry(r);
    bar->show();
}

void CScrollRegion::on_scroll(int action)
{
    key_queue& q = keys();
    // A request counts only while a key is awaited and the queue is empty, so repeated bar actions
    // do not pile up keys.
    if (!(q.input_mode & input_mode::key_wait) || q.read != q.write || !object)
        return;
    if (quo::screen().active != object->window) {
        ring_bell();
        return;
    }
    const bool pages = object->window->flags & wf::runtime_pages;
    int direction = 0;
    // Qt has already moved the slider position but not yet the value, so the difference shows what
    // the user asked for. It must be read before the reset below wipes it out.
    const int position = bar->sliderPosition(), current = bar->value(), page = bar->pageStep();
    bar->setSliderPosition(current);  // the bar moves when the runtime says so
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: direction = 1; break;
    case QAbstractSlider::SliderSingleStepAdd: direction = 2; break;
    case QAbstractSlider::SliderPageStepSub: direction = 3; break;
    case QAbstractSlider::SliderPageStepAdd: direction = 4; break;
    case thumb_released:
        // A drag within one page of the value does nothing. With value 50 and page 10, a release
        // at 61 pages down, one at 39 pages up, and 40 to 60 send no key. The distance dragged
        // beyond that makes no difference.
        if (position > current + page)
            direction = 4;
        else if (position < current - page)
            direction = 3;
        break;
    default: break;
    }
    if (direction == 0)
        return;
    if (pages) {
        events().scroll_direction = direction;
        events().clicked_control = object->id;
        put_key(key::wheel_paging, 0);
    } else {
        // Indexed by direction, so the order must match the numbers assigned in the switch; entry
        // 0 is never reached.
        static constexpr int codes[] = {0, key::up, key::down, key::page_up, key::page_down};
        put_key(codes[direction], 0);
    }
}

int CScrollRegion::update_scroll_ctrl(int, uint32_t, double row, double column)
{
    if (!created || !widget)
        return 0;
    // A negative row or column leaves the region where it is, and the call still returns 1.
    if (row >= 0 && column >= 0 && move_control(row, column)) {
        widget->setGeometry(rect());
        widget->update();
    }
    return 1;
}

void CScrollRegion::set_scroll_ctrl_pos(int percent)
{
    if (find_bar)
        static_cast<CFindBar*>(find_bar)->set_scroll_pos(percent);
    // setValue does not raise actionTriggered, so a position set by the runtime does not come back
    // as a key through on_scroll.
    if (bar && bar->value() != percent)
        bar->setValue(percent);
}

void CScrollRegion::repaint_row(int offset)
{
    if (!widget)
        return;
    const cell_metrics& m = metrics();
    // Starts one pixel early to match the band in paintEvent, separator line included: offset 2
    // with 20-pixel cells covers 39 to 59. repaint draws at once instead of waiting for the event
    // loop.
    widget->repaint(QRect(0, offset * m.cell_height - 1, object->pixel_width, m.cell_height + 1));
}

}  // namespace quo

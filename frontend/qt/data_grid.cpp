/*
 * Shows a data grid as a Qt header view, one widget per column and two scroll bars, and keeps them
 * in step with the columns' settings. The header owns order and widths: sections_ maps its logical
 * sections to columns, and layout_grid_columns turns its sizes into geometry and writes the widths
 * back. The laying_out flag marks times when signals and resizes must not start another layout.
 * Clicks on the rows, wheel turns and the vertical bar are turned into queued keys, and the bar
 * moves when set_grid_scroll_pos is called. The functions at the end reach the grids of a screen
 * window through its object list and serve as hooks for saving, loading and checking views.
 */
#include "frontend/qt/data_grid.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <algorithm>

#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/grid_handover.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/object_flags.h"
#include "frontend/core/screen_rules.h"
#include "frontend/core/user_registry.h"
#include "frontend/core/workstation_settings.h"
#include "frontend/qt/field_button.h"
#include "frontend/qt/find_bar.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/grid_dialogs.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_views.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/themed_button.h"

namespace quo {

namespace {
// The vertical bar works in percent of the data, not in rows or pixels. Its maximum is lowered by
// the page size when the bar is created.
constexpr int grid_scroll_min = 1, grid_scroll_max = 100;

int edge() { return sys_metrics().cx_edge; }
int vscroll_width() { return sys_metrics().cx_vscroll; }

// The grid's window: a frame holding the header and the column windows in
// its viewport, and the two scroll bars beside it.
class grid_frame : public QFrame {
public:
    grid_frame(FieldDataGrid* g, QWidget* parent) : QFrame(parent), grid(g)
    {
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    // Set to null by ~FieldDataGrid, as this window can outlive the grid. Handlers therefore test
    // it before use.
    FieldDataGrid* grid;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QFrame::resizeEvent(e);
        // The header is null until create_data_grid has built it, and layout_grid_columns resizes
        // this frame itself. Without the laying_out test that resize would ask for another layout.
        if (grid && grid->header && !grid->laying_out)
            in_runtime(this, [this] {
                if (!grid)
                    return;
                // Scrolls back to the first column before the new width is laid out.
                grid->reset_grid_hscroll();
                grid->layout_grid_columns();
            });
    }
};

// The viewport: clicks beside the columns, the wheel, keys.
class grid_viewport : public QWidget {
public:
    grid_viewport(FieldDataGrid* g, QWidget* parent) : QWidget(parent), grid(g) { setMouseTracking(true); }
    FieldDataGrid* grid;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        note_event_modifiers(e->modifiers());
        const QPoint at = e->position().toPoint();
        in_runtime(this, [this, e, at] {
            if (!grid)
                return;
            if (e->button() == Qt::LeftButton)
                grid->on_press(at);
            else if (e->button() == Qt::MiddleButton && e->buttons() == Qt::MiddleButton &&
                     e->modifiers() == Qt::NoModifier)
                grid->on_middle();
            else if (e->button() == Qt::RightButton && grid->screen())
                grid->screen()->show_shortcut_menu(nullptr, nullptr);
        });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        in_runtime(this, [this, e, at] {
            if (!grid)
                return;
            if (e->button() == Qt::LeftButton)
                grid->on_double_click(at);
            else if (e->button() == Qt::MiddleButton && e->modifiers() == Qt::NoModifier)
                grid->on_middle();
        });
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        end_button_hover();
        QWidget::mouseMoveEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        const int delta = e->angleDelta().y();
        in_runtime(this, [&] {
            if (grid)
                grid->on_wheel(delta);
        });
        // Accepted in every case, so that Qt does not pass the wheel on to the parent widget.
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        in_runtime(this, [e] { handle_key_event(e, key_context::window); });
    }
};

// A header text as the header shows it, with its image on the right.
QPixmap header_pixmap(int id)
{
    // The null pixmap tells paintSection that the heading may use the whole width.
    if (id == 0)
        return QPixmap();
    QPixmap pm(12, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    // The id picks the shapes: 186 is a down arrow, 187 an up arrow, 188 a funnel alone, 189 a
    // funnel with a down arrow and 190 a funnel with an up arrow.
    const bool funnel = id >= 188;
    const bool down = id == 186 || id == 189, up = id == 187 || id == 190;
    int x = 0;
    if (funnel) {
        p.setBrush(QColor(0, 0, 128));
        p.drawPolygon(QPolygon({QPoint(0, 1), QPoint(6, 1), QPoint(4, 5), QPoint(4, 9), QPoint(2, 9), QPoint(2, 5)}));
        // The arrow moves right of the funnel, which fills x 0 to 6 of the 12 pixel image. Without
        // a funnel it starts at 0.
        x = 6;
    }
    p.setBrush(QColor(0, 0, 0));
    if (down)
        p.drawPolygon(QPolygon({QPoint(x, 3), QPoint(x + 6, 3), QPoint(x + 3, 7)}));
    else if (up)
        p.drawPolygon(QPolygon({QPoint(x, 7), QPoint(x + 6, 7), QPoint(x + 3, 3)}));
    return pm;
}
}  // namespace

// ------------------------------------------------------------------ header --

grid_header::grid_header(FieldDataGrid* g, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), grid(g)
{
    // Once the user has moved a section its visual and logical indexes differ, which is why loops
    // in display order go through logicalIndex.
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(4);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Lets the style draw the bare section and then draws heading and image itself, so that the image
// can stand at the right edge whatever the alignment of the text. A section without a column gets
// the background alone.
void grid_header::paintSection(QPainter* p, const QRect& r, int logical) const
{
    const CGridColumn* c = grid ? grid->column_of_section(logical) : nullptr;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = r;
    opt.section = logical;
    opt.text = QString();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
    if (!c)
        return;
    int align = Qt::AlignLeft;
    if (c->object && (c->object->flags & of::right))
        align = Qt::AlignRight;
    else if (c->object && (c->object->flags & of::centre))
        align = Qt::AlignHCenter;
    const int direction = column_sort_direction(grid->settings, c->settings);
    const QPixmap image = header_pixmap(header_image(c->settings, direction));
    QRect text_rect = r.adjusted(3, 0, -3, 0);
    if (!image.isNull()) {
        // Text and image must not overlap. For a section from x 0 to 99 and a 12 pixel image, the
        // text ends at 82 and the image starts at 84.
        text_rect.setRight(text_rect.right() - image.width() - 2);
        p->drawPixmap(r.right() - image.width() - 3, r.top() + (r.height() - image.height()) / 2, image);
    }
    p->setFont(fonts().normal);
    p->setPen(palette().color(QPalette::ButtonText));
    p->drawText(text_rect, align | Qt::AlignVCenter | Qt::TextSingleLine, to_qt(c->heading));
}

bool grid_header::event(QEvent* e)
{
    // Shows the start of the heading, up to 79 characters, one cell height below the pointer,
    // which helps when the column is too narrow for it. Returning true keeps the base class from
    // handling the tooltip as well.
    if (e->type() == QEvent::ToolTip && grid) {
        auto* h = static_cast<QHelpEvent*>(e);
        const int logical = logicalIndexAt(h->pos());
        if (const CGridColumn* c = grid->column_of_section(logical)) {
            const QPoint at = mapToGlobal(QPoint(sectionViewportPosition(logical), h->pos().y() + metrics().cell_height));
            QToolTip::showText(at, to_qt(c->heading.substr(0, 79)), this);
        }
        return true;
    }
    // A release handled here lays out and saves. The sectionResized handler lays out without
    // saving, so a new width is not stored by that signal alone.
    if (e->type() == QEvent::MouseButtonRelease && grid)
        in_runtime(this, [this] {
            if (grid)
                grid->on_layout_changed();
        });
    return QHeaderView::event(e);
}

// -------------------------------------------------------------------- grid --

FieldDataGrid* grid_of_control(control* c) { return dynamic_cast<FieldDataGrid*>(link_of(c)); }
CGridColumn* grid_column_of(control* c) { return dynamic_cast<CGridColumn*>(link_of(c)); }

FieldDataGrid::~FieldDataGrid()
{
    // The column windows live in the grid's window: they go first, as
    // windows of their own, so that neither side deletes them twice.
    for (CGridColumn* c : columns) {
        // The link back is cut first, so that the column no longer points to a grid that is being
        // destroyed.
        c->grid = nullptr;
        c->release_window();
    }
    columns.clear();
    // Frame, viewport and header may still receive events after this. With a null grid their
    // handlers do nothing to it.
    if (auto* f = dynamic_cast<grid_frame*>(widget))
        f->grid = nullptr;
    if (viewport)
        if (auto* v = dynamic_cast<grid_viewport*>(viewport))
            v->grid = nullptr;
    if (header)
        header->grid = nullptr;
    if (find_bar) {
        QWidget* bar = find_bar;
        find_bar = nullptr;
        // The frame is a child of the find bar, and Qt deletes children with their parent.
        // Detaching it first keeps widget valid after the bar is destroyed.
        if (widget)
            widget->setParent(nullptr);
        destroy_widget(bar);
    }
}

// Ties a screen object to this grid, one to one. Returns 0 when either side is already bound to
// something else; repeating the call for the same pair succeeds.
int FieldDataGrid::attach_grid_object(screen_obj* o)
{
    if ((object && object != o) || (o->ctrl && o->ctrl != this))
        return 0;
    object = o;
    o->ctrl = this;
    return 1;
}

// Refreshes the settings from the screen objects before they are loaded, saved or changed. The
// list holds pointers into the columns' own settings, so it has to be rebuilt whenever a column
// comes or goes. A column without an object keeps its earlier values but is still listed.
void FieldDataGrid::sync_settings()
{
    settings.columns.clear();
    for (CGridColumn* c : columns) {
        if (c->object) {
            c->settings.start_column = c->object->column;
            c->settings.object_id = static_cast<int32_t>(c->object->id);
            c->settings.object_width = c->object->pixel_width;
        }
        settings.columns.push_back(&c->settings);
    }
}

// Builds the grid's windows, or with replace set moves and lays out the existing ones again. A
// repeated call without replace returns 1 at once. Returns 0 when there is no screen window or no
// parent to build in.
int FieldDataGrid::create_data_grid(int replace)
{
    CScreenWnd* sw = ensure_screen_window(false, false);
    if (!sw)
        return 0;
    if (sw->hidden)
        sw->show_screen_window(0);
    if (created && !replace)
        return 1;
    const cell_metrics& m = metrics();
    if (object->pixel_width == 0 || replace) {
        compute_control_geometry();
        // One line is the header at cell_height, the others are rows with a one pixel gap. With 11
        // lines, a text height of 16 and a cell height of 20 this gives 17 * 10 + 20 = 190.
        object->pixel_height = static_cast<int16_t>((m.text_height + 1) * (object->lines - 1) + m.cell_height);
    }
    const int extra = sw->extra_width;
    if (created && widget) {
        // With a find bar the frame sits inside it at fixed coordinates, so it is the bar that has
        // to move.
        if (find_bar) {
            find_bar->move(object->pixel_left, object->pixel_top);
            fit_grid_width(object->pixel_width + extra + 2 * edge());
        } else {
            widget->move(object->pixel_left, object->pixel_top);
        }
        layout_grid_columns();
        widget->show();
        widget->update();
        return 1;
    }
    win_rec* w = object->window;
    // Room for the vertical bar is added to the window once. The flag set here stops a second grid
    // or a later call from widening it again.
    if (!(w->flags & (wf::scroll_bar | wf::has_grid))) {
        w->flags |= wf::scroll_bar;
        w->pixel_width = static_cast<int16_t>(w->pixel_width + vscroll_width());
        sw->create_screen_window(nullptr, 1);
    }
    QWidget* parent = control_parent_window();
    if (!parent)
        return 0;
    // This setting chooses between two builds: a find bar that encloses the frame and takes over
    // vertical scrolling, or a bordered frame with its own vertical bar. Later code tells them
    // apart by testing find_bar and vbar.
    const bool vscroll = settings_of_workstation().quolan_vscroll != 0;
    if (vscroll) {
        find_bar = new CFindBar(parent);
        find_bar->create(object, object->pixel_left, object->pixel_top, object->pixel_width + extra,
                         object->pixel_height);
        parent = find_bar;
    }
    auto* frame = new grid_frame(this, parent);
    frame->setObjectName(QStringLiteral("Grid%1").arg(object->id));
    widget = frame;
    if (find_bar) {
        frame->setFrameStyle(QFrame::NoFrame);
        frame->setGeometry(0, 0, object->pixel_width + extra, object->pixel_height - 1);
    } else {
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        frame->setLineWidth(edge());
        // The object's size is that of the cells, so the border on both sides and the scroll bar
        // are added outside it.
        frame->setGeometry(object->pixel_left, object->pixel_top,
                           object->pixel_width + extra + 2 * edge() + vscroll_width(),
                           object->pixel_height + 2 * edge() - 1);
    }
    viewport = new grid_viewport(this, frame);
    // The stored layout of the screen's current view.
    if (!w->screen_name.empty() && !quodefdatagrid()) {
        std::string layout;
        if (read_user_value(sw->build_screen_key(true), "DataGrid", layout))
            settings.layout = layout.substr(0, 1024);
    }
    header = new grid_header(this, viewport);
    header->setObjectName(QStringLiteral("GridHeader"));
    // The model holds no rows and exists to give the header its sections. The texts are painted
    // from the columns. As a child of the header it is deleted with it.
    header_model = new QStandardItemModel(0, 0, header);
    header->setModel(header_model);
    header->setFont(fonts().normal);
    header->setFixedHeight(m.cell_height);
    // The header is also the context object, so Qt drops the connection when the header goes.
    QObject::connect(header, &QHeaderView::sectionMoved, header, [this](int, int, int) {
        in_runtime(header, [this] {
            layout_grid_columns();
            save_grid_layout();
        });
    });
    QObject::connect(header, &QHeaderView::sectionResized, header, [this](int, int, int) {
        // Code that resizes sections itself sets laying_out and does the layout afterwards.
        if (!laying_out)
            in_runtime(header, [this] { layout_grid_columns(); });
    });
    QObject::connect(header, &QHeaderView::sectionClicked, header,
                     [this](int logical) { in_runtime(header, [this, logical] { on_header_click(logical); }); });
    hbar = new QScrollBar(Qt::Horizontal, frame);
    hbar->setFocusPolicy(Qt::NoFocus);
    hbar->setRange(0, 0);
    QObject::connect(hbar, &QScrollBar::valueChanged, hbar, [this](int) {
        in_runtime(hbar, [this] { layout_grid_columns(); });
    });
    if (!find_bar) {
        vbar = new QScrollBar(Qt::Vertical, frame);
        vbar->setFocusPolicy(Qt::NoFocus);
        // The end of the range is lowered so that the thumb's page ends at 100. With a page of 10
        // the highest value is 91, and 91 to 100 is the last page.
        vbar->setRange(grid_scroll_min, grid_scroll_max - scroll_page + 1);
        vbar->setPageStep(scroll_page);
        vbar->setTracking(false);
        scroll_position = grid_scroll_min;
        vbar->setValue(scroll_position);
        QObject::connect(vbar, &QScrollBar::actionTriggered, vbar, [this](int action) {
            // Slider moves are left out here and handled on release, so that dragging the thumb
            // makes one request at the end instead of one per step.
            if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
                in_runtime(vbar, [this, action] { on_vscroll_action(action); });
        });
        QObject::connect(vbar, &QScrollBar::sliderReleased, vbar,
                         [this] { in_runtime(vbar, [this] { on_vscroll_thumb(vbar->sliderPosition()); }); });
    }
    header->show();
    // A hidden grid is still built in full, so that showing it later needs no more than a show
    // call.
    if (!(object->flags & of::hidden))
        frame->show();
    sw->has_grid = 1;
    created = 1;
    layout_grid_columns();
    return 1;
}

// Does one of two things by its arguments: row and column both given move the grid, while a row
// with a negative column and bit 0x20 in changed sets or clears that row's mark. Separately, it
// can show a hidden grid again. Returns 0 while the grid has no window.
int FieldDataGrid::update_data_grid(int option, uint32_t changed, double row, double column)
{
    if (!created || !widget)
        return 0;
    if (row >= 0 && column >= 0) {
        if (move_control(row, column)) {
            QWidget* outer = find_bar ? static_cast<QWidget*>(find_bar) : widget;
            outer->move(object->pixel_left, object->pixel_top);
            widget->update();
        }
    } else if (row >= 0 && row < object->lines && column < 0 && (changed & 0x20) && !row_marks.empty()) {
        // Row 0 is the header and has no mark, so row 1 uses row_marks[0]. Bit 2 of option clears
        // the mark; without it the mark is set.
        if (row >= 1 && row - 1 < static_cast<int>(row_marks.size())) {
            row_marks[static_cast<size_t>(row - 1)] = (option & 2) ? 0 : 1;
            for (CGridColumn* c : columns)
                if (c->widget)
                    c->widget->update();
        }
    }
    if ((option & 2) && (changed & of::hidden)) {
        (find_bar ? static_cast<QWidget*>(find_bar) : widget)->show();
        widget->update();
    }
    return 1;
}

// The current row is kept in the object's percent field. A row out of range becomes 0, and the
// columns are repainted to show the change.
void FieldDataGrid::set_grid_current_row(int row)
{
    if (row < 0 || row > object->lines)
        row = 0;
    object->percent = static_cast<int16_t>(row);
    for (CGridColumn* c : columns)
        if (c->widget)
            c->widget->update();
}

// Moves marks and cells together, so that a mark stays with its row. Rows count from 1 and are
// clipped to the grid. For rows 2 to 4 of marks a b c d, deleting gives a c d 0 and inserting
// gives a 0 b c.
void FieldDataGrid::shift_grid_rows(int first, int last, int delete_row)
{
    first = std::max(first, 1);
    last = std::min(last, object->lines - 1);
    if (last < first)
        return;
    if (!row_marks.empty()) {
        const size_t f = static_cast<size_t>(first - 1), l = static_cast<size_t>(last - 1);
        if (delete_row) {
            for (size_t i = f; i < l; ++i)
                row_marks[i] = row_marks[i + 1];
            row_marks[l] = 0;
        } else {
            // Runs from the end backwards, so that each mark is read before it is overwritten.
            for (size_t i = l; i > f; --i)
                row_marks[i] = row_marks[i - 1];
            row_marks[f] = 0;
        }
    }
    for (CGridColumn* c : columns)
        c->shift_column_cells(first, last, delete_row);
}

void FieldDataGrid::clear_grid_rows(int first, int last)
{
    for (CGridColumn* c : columns)
        c->clear_column_cells(first, last);
    // The size of row_marks bounds the loop, so with highlighting off and no marks it ends at
    // once.
    for (int r = std::max(first, 1); r <= last && r - 1 < static_cast<int>(row_marks.size()); ++r)
        row_marks[static_cast<size_t>(r - 1)] = 0;
}

// Places the thumb for a position in percent, centred by taking off half a page. With a page of
// 10, 50 percent gives 1 + 49 * 99 / 100 - 5 = 44. Low values stop at 1, and 100 is cut to the
// bar's maximum.
void FieldDataGrid::set_grid_scroll_pos(int percent)
{
    if (find_bar) {
        find_bar->set_scroll_pos(percent);
        return;
    }
    if (!vbar)
        return;
    const int lo = grid_scroll_min, hi = grid_scroll_max, p = scroll_page;
    int position;
    if (percent <= 1)
        position = lo;
    else if (percent >= 100)
        position = hi;
    else
        position = lo + std::max(0, (percent - 1) * (hi - lo) / 100 - p / 2);
    // This is the position on_vscroll_action and on_vscroll_thumb put the slider back to, and the
    // one a drag is measured against.
    scroll_position = std::min(position, vbar->maximum());
    vbar->setValue(scroll_position);
    vbar->setSliderPosition(scroll_position);
}

// The width passed in includes both borders. With a find bar there are none, so they are taken
// off; otherwise the vertical bar is added.
void FieldDataGrid::fit_grid_width(int width)
{
    if (!widget)
        return;
    if (find_bar) {
        find_bar->resize_bar(width - 2 * edge(), object->pixel_height);
        widget->resize(width - 2 * edge(), widget->height());
    } else {
        widget->resize(width + vscroll_width(), widget->height());
    }
    widget->update();
}

void FieldDataGrid::reset_grid_hscroll()
{
    // Setting the value signals valueChanged, which lays the columns out again.
    if (hbar && hbar->value() > 1)
        hbar->setValue(0);
}

int FieldDataGrid::header_offset() const { return hbar ? -hbar->value() : 0; }

// Entries can be null, as a section without a column still takes its place in the list.
std::vector<CGridColumn*> FieldDataGrid::columns_in_display_order() const
{
    std::vector<CGridColumn*> out;
    if (!header)
        return out;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        out.push_back(column_of_section(logical));
    }
    return out;
}

CGridColumn* FieldDataGrid::column_of_section(int logical) const
{
    return logical >= 0 && logical < static_cast<int>(sections_.size()) ? sections_[static_cast<size_t>(logical)]
                                                                       : nullptr;
}

int FieldDataGrid::section_of(const CGridColumn* c) const
{
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i] == c)
            return static_cast<int>(i);
    return -1;
}

// Places everything in the frame from the header's sizes and order: first the horizontal bar, then
// the outer size, then each column from left to right. It returns without effect when the windows
// are not built or a layout is already running.
void FieldDataGrid::layout_grid_columns()
{
    if (!widget || !header || !viewport || laying_out)
        return;
    laying_out = true;
    close_field_calendar();
    const cell_metrics& m = metrics();
    const int frame = find_bar ? 0 : edge();
    const int client = widget->width() - 2 * frame - (vbar ? vscroll_width() : 0);
    client_width = client;
    int total = 0;
    for (int v = 0; v < header->count(); ++v)
        total += header->sectionSize(header->logicalIndex(v));
    total_width = total;
    // The horizontal bar: pixels of the columns beyond the client area.
    const int hidden_width = std::max(0, total - client);
    {
        // Changing the range or value would otherwise signal valueChanged, whose handler asks for
        // a layout again.
        const QSignalBlocker quiet(hbar);
        // The bar counts hidden pixels. Columns of 500 in a client width of 400 give a range of 0
        // to 100. After the grid is widened the old value may lie beyond the range and is pulled
        // back.
        hbar->setRange(0, hidden_width);
        hbar->setPageStep(std::max(1, client));
        hbar->setSingleStep(m.cell_width);
        if (hbar->value() > hidden_width)
            hbar->setValue(hidden_width);
    }
    const int offset = -hbar->value();
    const bool needs_bar = client < total;
    const int bar_height = needs_bar ? hbar->sizeHint().height() : 0;
    // The horizontal bar makes the grid taller instead of covering rows: inner_height comes to
    // pixel_height - 1 with or without it.
    const int height = object->pixel_height - 1 + 2 * frame + bar_height;
    const int width = widget->width();
    if (find_bar) {
        find_bar->resize_bar(width, height);
    }
    widget->resize(width, height);
    const int inner_height = height - 2 * frame - bar_height;
    viewport->setGeometry(frame, frame, client, inner_height);
    hbar->setGeometry(frame, frame + inner_height, client, bar_height);
    hbar->setVisible(needs_bar);
    if (vbar) {
        vbar->setGeometry(frame + client, frame, vscroll_width(), inner_height);
        vbar->show();
    }
    viewport->show();
    // The header has the full width of all columns and is shifted left by the scrolled amount, so
    // it moves with the columns below it while the viewport clips both.
    header->setGeometry(offset, 0, std::max(total, 1), m.cell_height);
    int x = offset;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        const int w = header->sectionSize(logical);
        if (CGridColumn* c = column_of_section(logical)) {
            // The header is the source of the width, and this is where the setting follows it.
            c->settings.width = w;
            if (c->widget) {
                c->widget->setGeometry(x, m.cell_height, w, object->pixel_height);
                c->widget->show();
                c->widget->update();
            }
            // A field being edited in this column has to follow its width.
            if (c->edit_object)
                if (CControlLink* e = link_of(c->edit_object->ctrl); e && e->widget)
                    e->widget->resize(w - 1, e->widget->height());
        }
        x += w;
    }
    if (!(object->flags & of::hidden))
        (find_bar ? static_cast<QWidget*>(find_bar) : widget)->show();
    laying_out = false;
}

// Writes number/width pairs in display order, such as "3/80 1/120 ". The number is the object's
// column, or the logical index when there is no object. An entry that would take the text past
// 1023 characters is left out whole, so no pair is cut in two.
std::string FieldDataGrid::layout_text() const
{
    std::string t;
    if (!header)
        return t;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        const CGridColumn* c = column_of_section(logical);
        const int number = c && c->object ? c->object->column : logical;
        const std::string entry = std::to_string(number) + "/" + std::to_string(header->sectionSize(logical)) + " ";
        if (t.size() + entry.size() <= 1023)
            t += entry;
    }
    return t;
}

void FieldDataGrid::save_grid_layout()
{
    CScreenWnd* sw = screen();
    if (!sw || quodefdatagrid() || !object || !object->window || object->window->screen_name.empty())
        return;
    // The qualifier selects the free function that stores the text. Without it the name would mean
    // this method.
    quo::save_grid_layout(sw->build_screen_key(true), layout_text());
}

void FieldDataGrid::on_layout_changed()
{
    layout_grid_columns();
    save_grid_layout();
}

void FieldDataGrid::add_column(CGridColumn* c)
{
    // The place in this list does not decide the place on screen; that comes from settings.order
    // when the header is filled.
    columns.insert(columns.begin(), c);
    sync_settings();
}

void FieldDataGrid::remove_column(CGridColumn* c)
{
    columns.erase(std::remove(columns.begin(), columns.end(), c), columns.end());
    // Sort entries point to the column's settings, so those of the leaving column must go before
    // it does.
    for (auto& entry : settings.sort)
        if (entry.first == &c->settings)
            entry.first = nullptr;
    settings.sort.erase(std::remove_if(settings.sort.begin(), settings.sort.end(),
                                       [](const auto& e) { return e.first == nullptr; }),
                        settings.sort.end());
    sync_settings();
    const int logical = section_of(c);
    if (logical >= 0 && header_model) {
        // Model and sections_ disagree between the two removals. The flag keeps a resize signal
        // from laying out with the wrong columns.
        laying_out = true;
        header_model->removeColumn(logical);
        sections_.erase(sections_.begin() + logical);
        laying_out = false;
    }
}

// Adds the section as the last logical one, matching its place at the end of sections_, and then
// moves it on screen before the first column with a higher order. With orders 1 and 3 shown, a
// column of order 2 gets logical index 2 and visual index 1. Equal orders keep the newcomer
// behind.
void FieldDataGrid::insert_header_item(CGridColumn* c)
{
    laying_out = true;
    int visual = 0;
    for (; visual < header->count(); ++visual) {
        const CGridColumn* other = column_of_section(header->logicalIndex(visual));
        if (other && other->settings.order > c->settings.order)
            break;
    }
    const int logical = header_model->columnCount();
    header_model->insertColumn(logical);
    sections_.push_back(c);
    header->resizeSection(logical, c->settings.width);
    header->moveSection(header->visualIndex(logical), visual);
    laying_out = false;
}

void FieldDataGrid::rebuild_header()
{
    if (!header_model)
        return;
    laying_out = true;
    // Emptying the model also drops the order the user made by moving sections, so afterwards
    // logical and visual order are the same.
    header_model->setColumnCount(0);
    sections_.clear();
    std::vector<CGridColumn*> ordered(columns.begin(), columns.end());
    // A stable sort, so columns with equal order keep their order in the list.
    std::stable_sort(ordered.begin(), ordered.end(), [](const CGridColumn* a, const CGridColumn* b) {
        return a->settings.order < b->settings.order;
    });
    header_model->setColumnCount(static_cast<int>(ordered.size()));
    for (size_t i = 0; i < ordered.size(); ++i) {
        sections_.push_back(ordered[i]);
        header->resizeSection(static_cast<int>(i), ordered[i]->settings.width);
    }
    laying_out = false;
    header->viewport()->update();
}

// Turning highlighting on creates one unset mark per data row, that is lines - 1. Switching
// between two modes other than 0 keeps the marks, and mode 0 drops them.
void FieldDataGrid::set_row_marks_mode(int mode)
{
    settings.highlight_mode = mode;
    grid_handover().highlight_mode = static_cast<uint8_t>(mode);
    if (mode && row_marks.empty())
        row_marks.assign(static_cast<size_t>(std::max(object ? object->lines - 1 : 0, 0)), 0);
    else if (!mode)
        row_marks.clear();
    for (CGridColumn* c : columns)
        if (c->widget)
            c->widget->update();
}

// Loads stored settings and applies them in order: marks, header, layout, filters, sort. Filter
// and sort are then passed on by keys, which quiet suppresses. Returns 0 when the grid has no
// screen or object.
int FieldDataGrid::load_grid_settings(const std::string& key, bool quiet)
{
    CScreenWnd* sw = screen();
    if (!sw || !object)
        return 0;
    sync_settings();
    // Old marks are dropped first, because set_row_marks_mode would keep them if the loaded
    // settings highlight too.
    if (!row_marks.empty())
        set_row_marks_mode(0);
    const bool read = !(quodefdatagrid() && sw->view_name.empty());
    load_grid_values(settings, key, read);
    highlight_fg = settings.highlight_fg;
    highlight_bg = settings.highlight_bg;
    if (settings.highlight_mode)
        set_row_marks_mode(settings.highlight_mode);
    apply_grid_layout(settings);
    // Rebuilding takes order and widths from the settings, so it has to follow the loading, and
    // the layout has to follow it.
    rebuild_header();
    layout_grid_columns();
    reset_filter_list();
    bool any = false;
    for (CGridColumn* c : columns)
        any |= add_column_filters(c->settings, false);
    // The filter key is sent when a column added a filter, while the sort key below goes out even
    // with an empty sort.
    if (any && !quiet)
        put_key(key::grid_filter, 0);
    hand_over_sort(settings);
    if (!quiet)
        put_key(key::grid_sort, 0);
    if (find_bar)
        if (CFindButton* b = find_bar->button(CFindBar::find))
            b->set_active(!settings.sort.empty());
    if (header)
        header->viewport()->update();
    return 1;
}

int FieldDataGrid::save_grid_settings(const std::string& key)
{
    sync_settings();
    CScreenWnd* sw = screen();
    const bool layout_kept = sw && !quodefdatagrid() && object && !object->window->screen_name.empty();
    // The colours in use live in the grid's own members; load_grid_settings copies them the other
    // way.
    settings.highlight_fg = highlight_fg;
    settings.highlight_bg = highlight_bg;
    return save_grid_values(settings, key, layout_kept ? layout_text() : std::string());
}

// ------------------------------------------------------------------- input --

void FieldDataGrid::vertical_request(int direction, int plain_key)
{
    // With runtime_pages the direction goes into the events and a single kind of key announces it:
    // 1 is up, 2 down, 3 page up, 4 page down. Otherwise the matching plain key is queued.
    if (object->window->flags & wf::runtime_pages) {
        events().scroll_direction = direction;
        events().clicked_control = object->id;
        put_key(key::wheel_paging, 0);
    } else {
        put_key(plain_key, 0);
    }
}

void FieldDataGrid::on_vscroll_action(int action)
{
    if (vbar)
        vbar->setSliderPosition(scroll_position);  // the runtime moves the bar
    const key_queue& q = keys();
    // A request is taken while the runtime waits for a key outside a field and the queue is empty.
    // A held arrow button thus cannot pile up keys faster than they are used.
    if (!(q.input_mode & input_mode::key_wait) || (q.input_mode & input_mode::field) || q.read != q.write)
        return;
    if (quo::screen().focus != object->window) {
        ring_bell();
        return;
    }
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: vertical_request(1, key::up); break;
    case QAbstractSlider::SliderSingleStepAdd: vertical_request(2, key::down); break;
    case QAbstractSlider::SliderPageStepSub: vertical_request(3, key::page_up); break;
    case QAbstractSlider::SliderPageStepAdd: vertical_request(4, key::page_down); break;
    case QAbstractSlider::SliderToMinimum: put_key(key::go_start, 0); break;
    case QAbstractSlider::SliderToMaximum: put_key(key::go_end, 0); break;
    default: break;
    }
}

// Turns the release point of the thumb into one request. With a page of 10, top is 90: up to 5
// goes to the start, from 85 to the end, unless the bar is already there. In between, a move of
// more than 10 asks for one page and a shorter one for nothing.
void FieldDataGrid::on_vscroll_thumb(int t)
{
    if (vbar)
        vbar->setSliderPosition(scroll_position);
    const key_queue& q = keys();
    if (!(q.input_mode & input_mode::key_wait) || (q.input_mode & input_mode::field) || q.read != q.write)
        return;
    if (quo::screen().focus != object->window) {
        ring_bell();
        return;
    }
    const int p = scroll_page, current = scroll_position, top = grid_scroll_max - p;
    if (t <= p / 2) {
        if (current > p / 2)
            put_key(key::go_start, 0);
    } else if (t < top - p / 2) {
        if (t > current + p)
            vertical_request(4, key::page_down);
        else if (t < current - p)
            vertical_request(3, key::page_up);
    } else if (current < top - p / 2) {
        put_key(key::go_end, 0);
    }
}

bool FieldDataGrid::on_wheel(int delta)
{
    key_queue& q = keys();
    // Inside a field the wheel changes fields instead of rows: up queues a backtab, down marks the
    // field as ended.
    if (q.input_mode & input_mode::field) {
        if (delta > 0)
            put_key(key::backtab, 0);
        else if (delta < 0)
            q.event_flags |= key_event::field_end;
        return true;
    }
    const int count = wheel_key_count(delta);
    for (int i = 0; i < count; ++i)
        vertical_request(delta > 0 ? 1 : 2, delta > 0 ? key::up : key::down);
    return true;
}

// Converts a point in the viewport to a screen row and column. With a cell height of 20 and a text
// height of 16, y 54 gives (54 - 20) / 17 = 2, to which the rows of object and window are added.
void FieldDataGrid::set_cell_target(const QPoint& at)
{
    const cell_metrics& m = metrics();
    input_events& e = events();
    e.clicked_row = object->row + object->window->row + (at.y() - m.cell_height) / (m.text_height + 1);
    e.clicked_column = object->column + object->window->column + at.x() / m.cell_width;
    e.clicked_control = 0;
}

void FieldDataGrid::on_press(const QPoint& at)
{
    if (!(keys().input_mode & input_mode::key_wait))
        return;
    set_cell_target(at);
    put_key(key::region_click, 0);
}

void FieldDataGrid::on_double_click(const QPoint& at)
{
    if (outside_program_running()) {
        raise_child_window(0);
        return;
    }
    set_cell_target(at);
    put_key(key::region_double_click, 0);
    // When no key is being waited for, the double click is also noted in the events.
    if (!(keys().input_mode & input_mode::key_wait))
        events().double_click = true;
}

void FieldDataGrid::on_middle()
{
    if (keys().input_mode & (input_mode::field | input_mode::key_wait))
        put_key(key::carriage_return, 0);
}

void FieldDataGrid::on_header_click(int logical)
{
    CGridColumn* c = column_of_section(logical);
    // The column menu opens in choice mode alone, and when the focus is in this grid's window.
    if (c && (keys().input_mode & input_mode::choice) && quo::screen().focus == object->window)
        c->show_column_menu();
}

// ---------------------------------------------------------- window helpers --

std::vector<FieldDataGrid*> grids_of(const CScreenWnd* sw)
{
    std::vector<FieldDataGrid*> out;
    if (!sw || !sw->window)
        return out;
    for (screen_obj* o = sw->window->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::data_grid)
            if (FieldDataGrid* g = grid_of_control(o->ctrl))
                out.push_back(g);
    return out;
}

// Updates the marks in two passes, first the find buttons and then the columns' images. A grid_id
// of 0 means all grids of the window.
void refresh_sort_marks(win_rec* w, int32_t grid_id)
{
    if (!w)
        return;
    for (screen_obj* o = w->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::data_grid && (grid_id == 0 || static_cast<int32_t>(o->id) == grid_id))
            if (FieldDataGrid* g = grid_of_control(o->ctrl); g && g->find_bar)
                if (CFindButton* b = g->find_bar->button(CFindBar::find))
                    b->set_active(false);
    for (screen_obj* o = w->oldest_obj; o; o = o->newer)
        if (o->type == obj_type::grid_column && (grid_id == 0 || o->grid_id == grid_id))
            if (CGridColumn* c = grid_column_of(o->ctrl))
                c->update_header_bitmap();
}

void reset_active_grid_sort()
{
    grid_handover().sort.column_ids[0] = 0;
    win_rec* w = quo::screen().active;
    if (!w)
        return;
    // The sort lists are emptied before the marks are refreshed, as the header takes its arrows
    // from these settings.
    for (FieldDataGrid* g : grids_of(screen_of(w)))
        g->settings.sort.clear();
    refresh_sort_marks(w, 0);
}

namespace {
int load_view_hook(CScreenWnd* sw, const std::string& key, bool quiet)
{
    int any = 0;
    // The |= operator does not stop early, so each grid loads its settings even after one has
    // succeeded.
    for (FieldDataGrid* g : grids_of(sw))
        any |= g->load_grid_settings(key, quiet);
    return any;
}

void save_view_hook(CScreenWnd* sw, const std::string& key)
{
    for (FieldDataGrid* g : grids_of(sw))
        g->save_grid_settings(key);
}

// Reports whether there is anything a view would have to keep: a sort, highlighting or a marked
// column in any grid. The first one found ends the search.
bool view_changed_hook(CScreenWnd* sw)
{
    for (FieldDataGrid* g : grids_of(sw)) {
        if (!g->settings.sort.empty() || g->settings.highlight_mode)
            return true;
        for (CGridColumn* c : g->columns)
            if (c->settings.marked())
                return true;
    }
    return false;
}
}  // namespace

// Other code reaches the grids through these function pointers, so this must run before the hooks
// are used.
void install_grid_view_hooks()
{
    grid_view_hooks& h = grid_views();
    h.load_grid_settings = load_view_hook;
    h.save_grid_settings = save_view_hook;
    h.grid_settings_changed = view_changed_hook;
    h.save_view_dialog = run_save_view_dialog;
}

}  // namespace quo

// The column windows of a data grid: their cells, painting, clicks, the
// column menu with its sort, filter, highlight and aggregates commands, and
// the edit of a cell in place.
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "base/textwin/bridge.h"
#include "base/textwin/entry.h"
#include "base/textwin/grid_handover.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/object_flags.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/colour_dialog.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/find_bar.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/grid_dialogs.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/themed_button.h"

namespace quo {

namespace {
// The column menu's commands.
constexpr int column_cmd_sort = 32794, column_cmd_filter = 32793, column_cmd_highlight = 32800,
              column_cmd_aggregates = 32807, column_cmd_ascending = 32802, column_cmd_descending = 32803,
              column_cmd_new_order = 32809, column_cmd_add_to_sort = 32804, column_cmd_add_ascending = 32814,
              column_cmd_add_descending = 32815, column_cmd_default_order = 32810;
// Window and object flags that open the column menu.
constexpr uint32_t column_menu_window = 0x10000, column_menu_object = 0x80000;

// Passes paint and mouse events on to its column. The pointer is borrowed: release_window sets it
// to null before the widget goes, so the handlers that use it test it first.
class column_widget : public QWidget {
public:
    column_widget(CGridColumn* c, QWidget* parent) : QWidget(parent), column(c)
    {
        setMouseTracking(true);
        // Qt then does not clear the background, so paint_grid_column has to fill the whole area
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }
    CGridColumn* column;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        if (column)
            column->paint_grid_column(p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        note_event_modifiers(e->modifiers());
        const QPoint at = e->position().toPoint();
        in_runtime(this, [this, e, at] {
            if (!column)
                return;
            if (e->button() == Qt::LeftButton)
                column->on_press(at);
            else if (e->button() == Qt::MiddleButton && column->grid && e->modifiers() == Qt::NoModifier)
                column->grid->on_middle();
            else if (e->button() == Qt::RightButton && column->screen())
                column->screen()->show_shortcut_menu(nullptr, nullptr, column, column->cell_at(at));
        });
    }
    // Qt sends an ordinary press before this event, so on_press has already run for the first
    // click of the pair.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        in_runtime(this, [this, e, at] {
            if (!column)
                return;
            if (e->button() == Qt::LeftButton)
                column->on_double_click(at);
            else if (e->button() == Qt::MiddleButton && column->grid)
                column->grid->on_middle();
        });
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && column)
            column->on_release();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        end_button_hover();
        QWidget::mouseMoveEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        in_runtime(this, [e] { handle_key_event(e, key_context::window); });
    }
};

// Prepares a text for a cell or heading; null counts as empty. A right-aligned column loses its
// leading blanks, and a one-line column is cut to 1023 bytes and then loses trailing blanks and
// control characters. "  12  " becomes "12" in a right-aligned one-line column and "  12" in a
// left-aligned one.
std::string column_text(const screen_obj* o, const char* given)
{
    std::string t = given ? given : "";
    if (o->flags & of::right) {
        const size_t first = t.find_first_not_of(' ');
        t.erase(0, first == std::string::npos ? t.size() : first);
    }
    if (o->lines <= 1) {
        if (t.size() > 1023)
            t.resize(1023);
        while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
            t.pop_back();
    }
    return t;
}

// The pens of the rows: light grey separators, the dark grey right edge,
// the dotted frame of the current row.
const QColor separator_grey(192, 192, 192), edge_grey(128, 128, 128), frame_cyan(0, 128, 128);

void column_box(const char* text)
{
    if (front_end* fe = installed_front_end())
        fe->message_box("QUOLAN", text);
}

void set_view_changed(CGridColumn* c)
{
    if (CScreenWnd* sw = c->screen())
        sw->view_changed = 1;
}
}  // namespace

CGridColumn::~CGridColumn()
{
    // The pointer is cleared before the object is freed, so nothing that runs during the freeing
    // can take the edit for a live one.
    if (edit_object) {
        screen_obj* e = edit_object;
        edit_object = nullptr;
        free_screen_obj(e, 0);
    }
    if (grid)
        grid->remove_column(this);
    release_window();
}

void CGridColumn::release_window()
{
    if (!widget)
        return;
    // The widget may still receive events while it is being destroyed; without its column it
    // ignores them.
    if (auto* w = dynamic_cast<column_widget*>(widget))
        w->column = nullptr;
    // Taken out of the viewport first, so that the grid's viewport no longer owns it as a child.
    widget->setParent(nullptr);
    destroy_window();
}

std::string CGridColumn::cell_text(int row) const
{
    // Rows count from 1, the vector from 0; a row outside the grid gives an empty text.
    return row >= 1 && row <= static_cast<int>(cells.size()) ? cells[static_cast<size_t>(row - 1)].text
                                                              : std::string();
}

// Returns 1 when the column exists afterwards and 0 when there is no screen window or no usable
// grid. The grid must therefore be created before its columns.
int CGridColumn::create_grid_column(const char* given, int replace, int activate)
{
    CScreenWnd* sw = ensure_screen_window(false, false);
    if (!sw)
        return 0;
    if (sw->hidden)
        sw->show_screen_window(0);
    const std::string t = column_text(object, given);
    // A repeated call becomes an update of the current row: -1 for row and column means unchanged,
    // and the colours 0 remove the cell's own.
    if (created) {
        update_grid_column(0, 0, -1, -1, 0, 0, given ? t.c_str() : nullptr);
        if (activate && quo::screen().active != object->window)
            gui_activate_window(object->window, 0);
        return 1;
    }
    if (object->pixel_width == 0 || replace)
        compute_control_geometry();
    // The grid: the window's first one with the column's grid id (any for 0).
    FieldDataGrid* g = nullptr;
    for (screen_obj* o = object->window->oldest_obj; o && !g; o = o->newer)
        if (o->type == obj_type::data_grid && (object->grid_id == 0 || static_cast<int32_t>(o->id) == object->grid_id))
            g = grid_of_control(o->ctrl);
    if (!g || !g->created || !g->viewport)
        return 0;
    grid = g;
    // The text given at creation is the heading; the cells start empty.
    heading = t;
    settings.start_column = object->column;
    settings.object_id = static_cast<int32_t>(object->id);
    settings.object_width = object->pixel_width;
    settings.order = object->column;
    settings.width = object->pixel_width;
    const std::vector<std::pair<int, int>> layout = parse_grid_entries(g->settings.layout);
    // A stored layout overrides the object's own place and width. With the entries (5, 80) and (3,
    // 60), column 3 gets order 1 and width 60; a column that is not listed keeps its defaults from
    // above.
    for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i].first == object->column) {
            settings.order = static_cast<int>(i);
            settings.width = layout[i].second;
        }
    // One of the grid's lines is not a data row: 11 lines give 10 rows.
    row_count = std::max(g->object->lines - 1, 0);
    cells.assign(static_cast<size_t>(row_count), cell{});
    g->add_column(this);
    g->insert_header_item(this);
    auto* w = new column_widget(this, g->viewport);
    w->setObjectName(QStringLiteral("GridColumn%1").arg(object->id));
    if (object->help_text)
        w->setToolTip(to_qt(std::string(object->help_text).substr(0, 79)));
    widget = w;
    pressed_row = -1;
    created = 1;
    g->layout_grid_columns();
    w->show();
    w->update();
    return 1;
}

// Writes one cell and returns 0 when the call does not concern this column or the row lies beyond
// the last one. Rows count from 1. A negative row means the row of the previous call, and a
// negative column skips the column test.
int CGridColumn::update_grid_column(int, uint32_t, double row, double column, uint16_t text_colour,
                                    uint16_t background_colour, const char* given)
{
    if (!created)
        return 0;
    if (column >= 0 && whole_cells(column) != object->column)
        return 0;
    if (row > row_count)
        return 0;
    if (row >= 0)
        current_row = static_cast<int>(row);
    const int r = current_row;
    // No row chosen yet, or row 0: accepted, but there is no cell to write.
    if (r <= 0)
        return 1;
    cell& c = cells[static_cast<size_t>(r - 1)];
    // A null text keeps the old one, yet the colours below are replaced in either case.
    if (given) {
        c.text = column_text(object, given);
        c.has_text = true;
    }
    // 0 stands for no colour of its own, so that painting picks the row's shade.
    c.fg = explicit_colour(text_colour) ? text_colour : 0;
    c.bg = explicit_colour(background_colour) ? background_colour : 0;
    if (widget)
        widget->update();
    return 1;
}

void CGridColumn::paint_grid_column(QPainter& p, const QRect& area)
{
    if (!object || !widget)
        return;
    const colour_attributes& a = colours();
    const cell_metrics& m = metrics();
    const int h = m.text_height;
    const int width = widget->width();
    // The current row as an index from 0; the grid object keeps it in percent, counted from 1. -1
    // means that there is none.
    const int c = grid && grid->object ? grid->object->percent - 1 : -1;
    // Lines are drawn only where alternate rows have no shade of their own to tell them apart.
    const bool separators = !(object->flags & of::no_lines) && a.dataaltrow.bg == a.datanorm.bg;
    const std::vector<int>* marks = grid && !grid->row_marks.empty() ? &grid->row_marks : nullptr;
    int align = Qt::AlignLeft;
    if (object->flags & of::centre)
        align = Qt::AlignHCenter;
    else if (object->flags & of::right)
        align = Qt::AlignRight;
    p.setFont(fonts().normal);
    p.fillRect(area, qcolor(a.datanorm.bg));
    // Each row takes the text height and one pixel for the line below it: with a height of 16, row
    // index 3 starts at 51.
    for (int i = 0, y = 0; i < row_count; ++i, y += h + 1) {
        // Without separators a row also fills its line pixel, so that the shades meet without a
        // gap. The current row leaves it to the dotted frame.
        const int bottom = y + h + ((!separators && i != c) ? 1 : 0);
        if (bottom < area.top())
            continue;
        if (y > area.bottom())
            break;
        const cell& cl = cells[static_cast<size_t>(i)];
        const bool marked = marks && i < static_cast<int>(marks->size()) && (*marks)[static_cast<size_t>(i)];
        colorref bg, fg;
        const colour_pair& shade = (i % 2) ? a.dataaltrow : a.datanorm;
        // The order of the tests is the priority: the copied cell in reverse colours, then a
        // cell's own colours, the current row, a marked row and last the alternating shade.
        if (i == pressed_row) {
            bg = a.datanorm.fg;
            fg = a.datanorm.bg;
        } else if (explicit_colour(cl.fg)) {
            fg = color_from_555(cl.fg);
            // A cell background equal to the normal one counts as none, so the current row's
            // colour or the shade still shows behind the coloured text.
            if (explicit_colour(cl.bg) && color_from_555(cl.bg) != a.datanorm.bg)
                bg = color_from_555(cl.bg);
            else
                bg = i == c ? a.datareview.bg : shade.bg;
        } else if (i == c) {
            bg = a.datareview.bg;
            // The highlight's text colour is given up where it equals the background, since the
            // text would vanish.
            fg = marked && grid->highlight_fg != a.datareview.bg ? grid->highlight_fg : a.datareview.fg;
        } else if (marked) {
            bg = grid->highlight_bg != a.datanorm.bg ? grid->highlight_bg : shade.bg;
            fg = grid->highlight_fg;
        } else {
            bg = shade.bg;
            fg = shade.fg;
        }
        p.fillRect(QRect(0, y, width - 1, bottom - y), qcolor(bg));
        if (cl.has_text && !cl.text.empty()) {
            p.setPen(qcolor(fg));
            p.drawText(QRect(2, y, width - 4, h), align | Qt::AlignVCenter | Qt::TextSingleLine, to_qt(cl.text));
        }
        // The frame is the line below the row above and the line below the current row. For index
        // 2 and a text height of 16 these are y 33 and 50. Index 0 has only the lower one.
        if (i == c || i == c - 1) {
            const int line = (i + 1) * (h + 1) - 1;
            p.setPen(frame_cyan);
            p.drawLine(0, line, width - 1, line);
            // Black dots over the solid line just drawn leave its colour showing in the gaps.
            QPen dotted(Qt::black);
            dotted.setStyle(Qt::DotLine);
            p.setPen(dotted);
            p.drawLine(0, line, width - 1, line);
        }
    }
    if (separators) {
        p.setPen(separator_grey);
        // Here i counts lines, not rows: line i lies below row index i - 1. Lines c and c + 1 are
        // therefore the two of the frame and must not be painted over.
        for (int i = 1; (h + 1) * i - 1 <= area.bottom() && i <= row_count; ++i)
            if (i != c && i != c + 1)
                p.drawLine(0, (h + 1) * i - 1, width - 1, (h + 1) * i - 1);
    }
    // The rows above stop one pixel short of the right side to leave room for this edge.
    p.setPen(edge_grey);
    p.drawLine(width - 1, area.top(), width - 1, area.bottom());
}

// ------------------------------------------------------------------- input --

int CGridColumn::cell_at(const QPoint& at) const { return at.y() / (metrics().text_height + 1); }

void CGridColumn::on_press(const QPoint& at)
{
    const int j = cell_at(at);
    // Copy mode comes first and takes the click even when the runtime is not waiting for a key.
    if (gui().copy_mode) {
        copy_cell_to_clipboard(j);
        return;
    }
    key_queue& q = keys();
    if (!grid || !(q.input_mode & input_mode::key_wait))
        return;
    win_rec* w = object->window;
    input_events& e = events();
    // The position is stored before any key is queued. A grid at row 5 in a window at row 2 gives
    // 10 for a click on row index 3.
    e.clicked_row = grid->object->row + w->row + j;
    e.clicked_column = object->column + w->column + at.x() / metrics().cell_width;
    e.clicked_control = object->id;
    const int c = grid->object->percent - 1;
    // Only the current row can be entered. During a field's entry the click makes this column the
    // current object and raises focus_in; otherwise a window with the refused_key flag gets a key
    // of its own.
    if (j == c && !(object->flags & of::disabled)) {
        if (q.input_mode & input_mode::field) {
            if (w->current_obj != object) {
                w->current_obj = object;
                q.event_flags |= key_event::focus_in;
            }
        } else if (w->flags & wf::refused_key) {
            put_key(key::refused_click, 0);
        }
    }
    // A pending event flag, such as the focus_in just set, already tells of the click, so no
    // region click is added.
    if (q.event_flags == 0)
        put_key(key::region_click, 0);
}

void CGridColumn::on_double_click(const QPoint& at)
{
    if (grid)
        grid->on_double_click(QPoint(at.x(), at.y() + metrics().cell_height));
}

void CGridColumn::on_release()
{
    end_copy_highlight();
    // Ends the reverse display that copy_cell_to_clipboard switched on; -1 means that no cell is
    // shown so.
    if (pressed_row >= 0) {
        pressed_row = -1;
        if (widget)
            widget->update();
    }
}

void CGridColumn::copy_cell_to_clipboard(int j)
{
    // Copy mode serves one click and ends even when that click misses the rows.
    gui().copy_mode = false;
    if (j < 0 || j >= row_count)
        return;
    pressed_row = j;
    if (widget)
        widget->update();
    if (QClipboard* clipboard = QApplication::clipboard()) {
        const cell& c = cells[static_cast<size_t>(j)];
        // A cell that was never written empties the clipboard. One emptied by clear_column_cells
        // still has has_text set and puts an empty text there.
        if (c.has_text)
            clipboard->setText(to_qt(c.text));
        else
            clipboard->clear();
    }
}

// Moves the cells of rows first to last, counted from 1 and cut to the grid, by one place, colours
// included. For 2 to 5, deleting moves rows 3, 4 and 5 up and empties row 5; inserting moves rows
// 2, 3 and 4 down, empties row 2 and loses the old row 5.
void CGridColumn::shift_column_cells(int first, int last, int delete_row)
{
    const int f = std::max(first - 1, 0), l = std::min(last - 1, row_count - 1);
    if (l < f)
        return;
    if (delete_row) {
        // Deleting runs upwards in index and inserting downwards, so that each cell is moved on
        // before its place is overwritten.
        for (int i = f; i < l; ++i)
            cells[static_cast<size_t>(i)] = std::move(cells[static_cast<size_t>(i + 1)]);
        cells[static_cast<size_t>(l)] = cell{};
    } else {
        for (int i = l; i > f; --i)
            cells[static_cast<size_t>(i)] = std::move(cells[static_cast<size_t>(i - 1)]);
        cells[static_cast<size_t>(f)] = cell{};
    }
    if (widget)
        widget->update();
}

void CGridColumn::clear_column_cells(int first, int last)
{
    const int f = std::max(first - 1, 0), l = std::min(last - 1, row_count - 1);
    for (int i = f; i <= l; ++i) {
        // The text and colours go but has_text stays, unlike the fresh cells that
        // shift_column_cells puts in.
        cell& c = cells[static_cast<size_t>(i)];
        c.text.clear();
        c.fg = c.bg = 0;
    }
    if (widget)
        widget->update();
}

void CGridColumn::set_sort_mark(int direction)
{
    settings.default_sort = direction;
    update_header_bitmap();
}

void CGridColumn::update_header_bitmap()
{
    if (!grid || !grid->header)
        return;
    // Needed only for the find button, which becomes active once this column has a sort direction;
    // this method never makes it inactive again.
    const int direction = column_sort_direction(grid->settings, settings);
    if (direction != 0 && grid->find_bar)
        if (CFindButton* b = grid->find_bar->button(CFindBar::find))
            b->set_active(true);
    grid->header->viewport()->update();
}

// ------------------------------------------------------------- column menu --

void CGridColumn::show_column_menu()
{
    if (!grid || !widget)
        return;
    win_rec* w = object->window;
    // The commands work only while the runtime waits for a choice in this window, it has the
    // focus, and both window and object allow the menu. Otherwise the menu still opens, but with
    // its entries grey.
    const bool on = w && quo::screen().focus == w && (w->flags & column_menu_window) &&
                    (object->flags & column_menu_object) && (keys().input_mode & input_mode::choice);
    CGuiMenu menu(widget);
    auto* sort = new CGuiMenu(&menu);
    sort->setTitle(QStringLiteral("&Sort"));
    sort->setEnabled(on);
    // With no sort in force the two directions stand directly in the submenu. Once there is one,
    // starting anew, adding to it and restoring the default become separate entries.
    if (grid->settings.sort.empty()) {
        sort->add_item(column_cmd_ascending, {QStringLiteral("&Ascending"), 0, column_cmd_ascending, 174}, on);
        sort->add_item(column_cmd_descending, {QStringLiteral("&Descending"), 0, column_cmd_descending, 175}, on);
    } else {
        auto* fresh = new CGuiMenu(sort);
        fresh->setTitle(QStringLiteral("&New Sort Order"));
        fresh->add_item(column_cmd_ascending, {QStringLiteral("&Ascending"), 0, column_cmd_ascending, 174}, on);
        fresh->add_item(column_cmd_descending, {QStringLiteral("&Descending"), 0, column_cmd_descending, 175}, on);
        sort->addMenu(fresh);
        auto* add = new CGuiMenu(sort);
        add->setTitle(QStringLiteral("&Add To Current Sort"));
        add->add_item(column_cmd_add_ascending, {QStringLiteral("&Ascending"), 0, column_cmd_add_ascending, 174}, on);
        add->add_item(column_cmd_add_descending, {QStringLiteral("&Descending"), 0, column_cmd_add_descending, 175},
                      on);
        sort->addMenu(add);
        sort->add_item(column_cmd_default_order, {QStringLiteral("&Restore Default Sort Order"), 0, 0, 0}, on);
    }
    menu.addMenu(sort);
    menu.add_item(column_cmd_filter, {QStringLiteral("&Filter"), 0, column_cmd_filter, 177}, on);
    menu.add_item(column_cmd_highlight, {QStringLiteral("&Highlight"), 0, column_cmd_highlight, 177}, on);
    menu.add_item(column_cmd_aggregates, {QStringLiteral("&Aggregates"), 0, column_cmd_aggregates, 179}, on);
    if (gui().at_wait)
        gui().at_wait("column menu");
    menu.exec(QCursor::pos());
    if (const int chosen = menu.chosen_command(); chosen && on)
        run_column_command(chosen);
}

// Carries out a menu command. The runtime does the actual work: the details go into the grid
// handover or the filter list first, then a key is queued that makes it look there.
void CGridColumn::run_column_command(int id)
{
    if (!grid)
        return;
    grid_settings& s = grid->settings;
    sort_handover& h = grid_handover().sort;
    switch (id) {
    case column_cmd_ascending:
    case column_cmd_descending: {
        set_view_changed(this);
        const int direction = id == column_cmd_ascending ? 1 : 0;
        // Emptied first, so that no columns of a longer earlier sort remain behind the one entry.
        // A direction of 1 is ascending, 0 descending.
        h = sort_handover{};
        h.column_ids[0] = static_cast<int32_t>(object->id);
        h.ascending[0] = static_cast<uint8_t>(direction);
        put_key(key::grid_sort, 0);
        // The list holds a pointer to this column's settings, not a copy, so the entry is valid
        // only as long as the column lives.
        s.sort.assign(1, {&settings, direction});
        refresh_sort_marks(object->window, object->grid_id);
        break;
    }
    case column_cmd_add_ascending:
    case column_cmd_add_descending: {
        size_t i = 0;
        // Copies the present order into the handover while it looks for this column. Adding column
        // 13 to the sort of 11 and 12 hands over 11, 12, 13 and the closing 0. When the column is
        // found or the list is full, the method returns without queuing a key or changing the
        // grid's sort.
        for (; i < s.sort.size(); ++i) {
            if (s.sort[i].first == &settings) {
                column_box("Column already in sort order");
                return;
            }
            h.column_ids[i] = s.sort[i].first->object_id;
            h.ascending[i] = static_cast<uint8_t>(s.sort[i].second);
        }
        if (s.sort.size() >= grid_settings::max_sort) {
            column_box("Too many columns in sort");
            return;
        }
        set_view_changed(this);
        const int direction = id == column_cmd_add_ascending ? 1 : 0;
        s.sort.emplace_back(&settings, direction);
        h.column_ids[i] = static_cast<int32_t>(object->id);
        h.ascending[i] = static_cast<uint8_t>(direction);
        h.column_ids[i + 1] = 0;
        put_key(key::grid_sort, 0);
        update_header_bitmap();
        break;
    }
    case column_cmd_default_order:
        set_view_changed(this);
        s.sort.clear();
        // An empty handover with the same sort key stands for the default order.
        h = sort_handover{};
        put_key(key::grid_sort, 0);
        refresh_sort_marks(object->window, object->grid_id);
        break;
    case column_cmd_filter: {
        highlight_colours& pair = default_highlight_colours();
        // The shared pair is loaded with this grid's colours before the dialog runs and read back
        // after it, since the dialog's constructor takes no colours.
        pair = {grid->highlight_fg, grid->highlight_bg};
        const int old_op = settings.filter_op;
        // Without an operator the stored values mean nothing, so the comparison below starts from
        // an empty text.
        const std::string old_values = old_op ? settings.filter_values : std::string();
        const int old_mode = s.highlight_mode;
        CColumnFilterDlg d(old_op, old_values, heading, old_mode);
        if (run_modal(d, "column filter") == QDialog::Accepted) {
            set_view_changed(this);
            bool mode_changed = d.row_handling != old_mode;
            if (mode_changed)
                grid->set_row_marks_mode(d.row_handling);
            if (pair.fg != grid->highlight_fg || pair.bg != grid->highlight_bg)
                mode_changed = true;
            grid->highlight_fg = pair.fg;
            grid->highlight_bg = pair.bg;
            // Accepting the dialog without a change queues no key, which spares the runtime a new
            // filtering.
            if (d.op != old_op || d.values != old_values || mode_changed) {
                settings.filter_op = d.op;
                settings.filter_values = d.values;
                // The list has to be emptied and filled again before the key announces it.
                reset_filter_list();
                add_column_filters(settings, true);
                put_key(key::grid_filter, 0);
            }
        }
        update_header_bitmap();
        break;
    }
    case column_cmd_highlight: {
        int ops[grid_column_settings::rules];
        std::string values[grid_column_settings::rules];
        colorref fg[grid_column_settings::rules], bg[grid_column_settings::rules];
        for (int i = 0; i < grid_column_settings::rules; ++i) {
            // Bit 0x20 of a rule's operator means that case is ignored. The dialog gets the
            // operator without it: 0x23 is shown as 3.
            ops[i] = settings.rule[i].op > 0 ? settings.rule[i].op & ~0x20 : 0;
            values[i] = settings.rule[i].values;
            fg[i] = settings.rule[i].fg;
            bg[i] = settings.rule[i].bg;
        }
        // One case setting serves all rules. Rule 0 can answer for them because the kept rules are
        // moved to the front below; with no rules at all, case counts.
        const bool match_case = !(settings.rule[0].op & 0x20);
        CHighlightDlg d(ops, values, fg, bg, match_case, heading);
        if (run_modal(d, "highlighting") == QDialog::Accepted) {
            set_view_changed(this);
            int kept = 0;
            grid_rule rules[grid_column_settings::rules];
            for (int i = 0; i < grid_column_settings::rules; ++i) {
                // Closes the gaps: if the second of three rules has no operator or no values, the
                // third becomes the second.
                const int op = d.op[i] ? (d.op[i] | (d.match_case ? 0 : 0x20)) : 0;
                if (op != 0 && !d.values[i].empty())
                    rules[kept++] = {op, d.values[i], d.fg[i], d.bg[i]};
            }
            // Copies the unused entries as well, which erases old rules that are no longer wanted.
            for (int i = 0; i < grid_column_settings::rules; ++i)
                settings.rule[i] = rules[i];
            reset_filter_list();
            // Highlight rules reach the runtime by the same list and the same key as filters.
            add_column_filters(settings, true);
            put_key(key::grid_filter, 0);
        }
        update_header_bitmap();
        break;
    }
    case column_cmd_aggregates:
        grid_handover().aggregate_column = static_cast<int32_t>(object->id);
        put_key(key::aggregates, 0);
        break;
    default: break;
    }
}

// ------------------------------------------------------------ in-cell edit --

int CGridColumn::edit_grid_cell(int row, char* buffer, int length, int mode)
{
    if (!grid || !widget || row < 1 || row > row_count)
        return key::home;
    // An edit still open in this column is ended before the next one starts.
    if (edit_object) {
        screen_obj* old = edit_object;
        edit_object = nullptr;
        free_screen_obj(old, 0);
    }
    // The column comes fully into view first.
    const int left = widget->x(), right = left + widget->width();
    // Scrolls by just what is hidden: a column at 350 of width 100 in a client width of 400 moves
    // by 50, one at -30 by -30. If the left edge is hidden it decides, even when the right one is
    // hidden too.
    if (grid->hbar && (left < 0 || right > grid->client_width)) {
        const int shift = left < 0 ? left : right - grid->client_width;
        grid->hbar->setValue(std::max(0, grid->hbar->value() + shift));
        object->window->flags |= wf::reload_grids;
    }
    const cell_metrics& m = metrics();
    // The temporary field takes over the column's flags except those for disabled and no_adjacent,
    // and always has a border.
    uint32_t flags = (object->flags & ~(of::disabled | of::no_adjacent)) | of::border;
    screen_obj* e = new_screen_obj(obj_type::edit_field, object->window, 0, flags, 1, object->width,
                                   grid->object->row + row, object->column);
    if (!e)
        return key::home;
    e->flags = flags;
    if (object->help_text)
        set_obj_help_text(e, object->help_text, 1);
    int w = widget->width() - 1;
    if (object->flags & (of::field_button | of::date)) {
        // The button takes 16 pixels, but only if three character cells remain, or the whole width
        // of a narrower field. With cells of 8 pixels, 40 leaves 24 and keeps the button; 39 would
        // leave 23, so the field goes without one.
        if (w - 16 >= std::min<int>(object->width, 3) * m.cell_width)
            w -= 16;
        else
            e->flags &= ~(of::field_button | of::date);
    }
    e->pixel_width = static_cast<int16_t>(w);
    e->pixel_height = static_cast<int16_t>(m.text_height + 4);
    e->pixel_left = 0;
    // Two pixels higher than the row, and four taller than its text, so that the border lies
    // around it. With a text height of 16, row 3 starts at 34 and its field covers 32 to 51.
    e->pixel_top = static_cast<int16_t>((m.text_height + 1) * (row - 1) - 2);
    auto* field = new CEditField(e);
    e->ctrl = field;
    // Must be set before create_edit_field: the position above counts from the column's own
    // widget.
    field->parent_override = widget;
    const std::string initial = cell_text(row);
    if (!field->create_edit_field(initial.c_str(), 0, 0)) {
        free_screen_obj(e, 0);
        return key::home;
    }
    edit_object = e;
    const int n = field->accept_edit_field(buffer, length, mode);
    // While the field was being edited, another call for this column may have freed e already.
    // Comparing the pointers prevents a second free.
    if (edit_object == e) {
        edit_object = nullptr;
        free_screen_obj(e, 0);
    }
    if (n > 0) {
        // The buffer must have room for this terminator behind the n characters.
        buffer[n] = '\0';
        cell& c = cells[static_cast<size_t>(row - 1)];
        c.text.assign(buffer, static_cast<size_t>(n));
        c.has_text = true;
        widget->update();
    }
    return n;
}

}  // namespace quo

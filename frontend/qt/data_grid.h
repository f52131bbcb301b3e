// The data grid: FieldDataGrid, the control of a type-10 object, is a
// header of movable sections with one column window (CGridColumn, the
// control of a type-11 object) per column below it. The grid holds no rows
// of its own: the column windows hold the cells of the page the runtime has
// shown. Vertical scrolling never moves pixels: every request becomes a key
// for the runtime, which fetches and shows rows; the horizontal bar scrolls
// the columns. The user's column order and widths, sort columns, filters
// and highlights are stored per screen and view (grid_settings.h) and
// handed to the runtime with the keys -34 (sort), -35 (filters) and -43
// (aggregates).
#pragma once

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <string>
#include <vector>

#include "frontend/core/grid_settings.h"
#include "frontend/qt/controls.h"

namespace quo {

class CGridColumn;
class CFindBar;
class CEditField;
class FieldDataGrid;

// The header: sections painted from their columns (heading, alignment, the
// image of the sort and filter state on the right).
class grid_header : public QHeaderView {
public:
    grid_header(FieldDataGrid* grid, QWidget* parent);
    FieldDataGrid* grid;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    bool event(QEvent* event) override;
};

class FieldDataGrid : public CControlLink {
public:
    FieldDataGrid() : CControlLink(nullptr) {}
    ~FieldDataGrid() override;

    int attach_grid_object(screen_obj* object);
    int create_data_grid(int replace);
    int update_data_grid(int option, uint32_t changed, double row, double column);
    void set_grid_current_row(int row);
    void shift_grid_rows(int first, int last, int delete_row);
    void clear_grid_rows(int first, int last);
    void set_grid_scroll_pos(int percent);
    void layout_grid_columns();
    void set_row_marks_mode(int mode);
    void fit_grid_width(int width);
    void reset_grid_hscroll();
    // The settings of the screen window's key (with its view): 1 when the
    // grid is bound to a window with a screen window.
    int load_grid_settings(const std::string& key, bool quiet);
    int save_grid_settings(const std::string& key);
    void save_grid_layout();
    std::string layout_text() const;

    // Columns and header items.
    void add_column(CGridColumn* column);
    void remove_column(CGridColumn* column);
    void insert_header_item(CGridColumn* column);
    void rebuild_header();
    std::vector<CGridColumn*> columns_in_display_order() const;
    CGridColumn* column_of_section(int logical) const;
    int section_of(const CGridColumn* column) const;
    int header_offset() const;

    // Input.
    void on_vscroll_action(int action);
    void on_vscroll_thumb(int position);
    bool on_wheel(int delta);
    // The click target of a point of the grid's window (object id 0).
    void set_cell_target(const QPoint& at);
    void on_press(const QPoint& at);
    void on_double_click(const QPoint& at);
    void on_middle();
    void on_header_click(int logical);
    void on_layout_changed();

    colorref highlight_fg = rgb(255, 0, 0), highlight_bg = rgb(255, 255, 255);
    std::vector<CGridColumn*> columns;  // the grid's list, newest first
    grid_settings settings;
    grid_header* header = nullptr;
    QStandardItemModel* header_model = nullptr;
    QWidget* viewport = nullptr;
    QScrollBar* hbar = nullptr;
    QScrollBar* vbar = nullptr;
    CFindBar* find_bar = nullptr;
    std::vector<int> row_marks;  // present while filter highlighting is on
    int scroll_page = 10;        // the vertical bar's page, in its own units
    int scroll_position = 0;
    int total_width = 0;
    int client_width = 0;
    bool laying_out = false;

private:
    void vertical_request(int direction, int plain_key);
    void sync_settings();
    std::vector<CGridColumn*> sections_;  // header logical index -> column
};

class CGridColumn : public CControlLink {
public:
    using CControlLink::CControlLink;
    ~CGridColumn() override;

    int create_grid_column(const char* text, int replace, int activate);
    int update_grid_column(int option, uint32_t changed, double row, double column, uint16_t text_colour,
                           uint16_t background_colour, const char* text);
    int edit_grid_cell(int row, char* buffer, int length, int mode);
    void set_sort_mark(int direction);
    void update_header_bitmap();
    void shift_column_cells(int first, int last, int delete_row);
    void clear_column_cells(int first, int last);
    void show_column_menu();
    void run_column_command(int id);
    void paint_grid_column(QPainter& p, const QRect& area);
    void on_press(const QPoint& at);
    void on_double_click(const QPoint& at);
    void on_release();
    void copy_cell_to_clipboard(int row_index);
    // The index of the cell under a point of the column's window.
    int cell_at(const QPoint& at) const;
    std::string control_text() const override { return heading; }
    std::string cell_text(int row) const;  // rows from 1
    // The column's window goes (its grid's window is going).
    void release_window();

    struct cell {
        std::string text;
        bool has_text = false;
        uint16_t fg = 0, bg = 0;  // colour codes, counted with bit 0x8000
    };
    FieldDataGrid* grid = nullptr;
    int pressed_row = -1;
    std::string heading;
    grid_column_settings settings;
    screen_obj* edit_object = nullptr;
    int row_count = 0;
    int current_row = 0;  // the row a cell update writes, from 1; 0 none
    std::vector<cell> cells;
};

FieldDataGrid* grid_of_control(control* c);
CGridColumn* grid_column_of(control* c);
// The grids of a screen window's window record.
std::vector<FieldDataGrid*> grids_of(const CScreenWnd* screen);
// Every grid of the window with the id (0: all) shows its find button
// off; then every column of the window with that grid id (0: all) redraws
// its header image.
void refresh_sort_marks(win_rec* window, int32_t grid_id);
// The main frame's cancel message: the first sort id cleared, the active
// window's grids without their sort and marks.
void reset_active_grid_sort();
// Fills the view hooks of the screen windows (load, save, changed, the
// save-view dialog).
void install_grid_view_hooks();

}  // namespace quo

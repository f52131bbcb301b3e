// 100,000 rows paged through a data grid of 20 rows and 10 columns as the
// runtime pages it: the rows cleared, every cell written, the scroll
// position set and the grid painted; beside QTableView over a 100,000-row
// model scrolled a page at a time and painted. Each iteration pages through
// all 5,000 pages; the counters give the median and the 99th percentile of
// one page in milliseconds. Both render into an image, so that the figures
// are the painting's and not the display's. Runs on the offscreen platform
// unless another is named.
#include <vector>

#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/frontend.h"
#include "base/textwin/screen.h"
#include "bench/ratios.h"
#include "bench/windowed_bench.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/screen_wnd.h"

using namespace quo;

namespace {

constexpr int total_rows = 100000, page_rows = 20, grid_columns = 10;
constexpr int pages = total_rows / page_rows;

using quo::bench::render;

using quo::bench::ms_since;
using quo::bench::report_pages;
using clock_type = quo::bench::clock_type;

void BM_grid_page_through(benchmark::State& st)
{
    // A grid of 20 rows (one more line for the header) and 10 columns.
    win_rec* w = new_window(nullptr, 0, page_rows + 4, 124, 0, 0);
    open_window(w, "Bench");
    screen_obj* grid = new_screen_obj(obj_type::data_grid, w, 50, 0, page_rows + 1, 120, 1, 1);
    show_screen_obj(grid, nullptr, 0);
    std::vector<screen_obj*> cols;
    for (int c = 0; c < grid_columns; ++c) {
        screen_obj* o = new_screen_obj(obj_type::grid_column, w, static_cast<uint32_t>(51 + c), 0, 1, 12, 1, 1 + 12 * c);
        o->grid_id = 50;
        show_screen_obj(o, ("Column " + std::to_string(c)).c_str(), 0);
        cols.push_back(o);
    }
    QApplication::processEvents();
    FieldDataGrid* g = grid_of_control(grid->ctrl);
    QImage image;
    std::vector<double> times;
    times.reserve(pages);
    char text[32];
    for (auto _ : st) {
        times.clear();
        for (int page = 0; page < pages; ++page) {
            const auto start = clock_type::now();
            gui_clear_grid_rows(grid, 1, page_rows);
            for (int r = 0; r < page_rows; ++r)
                for (int c = 0; c < grid_columns; ++c) {
                    quo::bench::cell_text(page * page_rows + r, c, text, sizeof text);
                    gui_change_obj(cols[static_cast<size_t>(c)], 0, 0, r + 1, -1, 0, 0, text);
                }
            installed_front_end()->set_grid_scroll_pos(grid->ctrl, page * 100 / pages + 1);
            render(g->widget, image);
            times.push_back(ms_since(start));
        }
    }
    report_pages(st, times);
    free_window(w);
}
BENCHMARK(BM_grid_page_through)->Unit(benchmark::kMillisecond);

void BM_qt_table_view_page_through(benchmark::State& st) { quo::bench::table_view_page_through(st, total_rows, page_rows, grid_columns); }
BENCHMARK(BM_qt_table_view_page_through)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return quo::bench::run_windowed_bench(argc, argv, [](int n, char** args) {
        return quo::bench::run_with_ratios(n, args, {{"BM_grid_page_through", "BM_qt_table_view_page_through"}});
    });
}

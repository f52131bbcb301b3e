// What the benchmarks of the windowed front end share: a main that runs
// them on the offscreen platform (unless the run names another) with the
// front end started and the text windows registered; the rendering of a
// widget into an image, so that the figures are the painting's and not the
// display's; the times of pages as counters; and QTableView paged through
// a model of as many rows, the public equivalent of a paged data grid.
#pragma once

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/textwin/screen.h"
#include "frontend/qt/windowed.h"

namespace quo::bench {

inline void render(QWidget* widget, QImage& image)
{
    if (image.size() != widget->size())
        image = QImage(widget->size(), QImage::Format_RGB32);
    widget->render(&image);
}

// Page times in milliseconds: the median and the 99th percentile as counters.
inline void report_pages(benchmark::State& st, std::vector<double>& times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    st.counters["page_median_ms"] = times[times.size() / 2];
    st.counters["page_p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

using clock_type = std::chrono::steady_clock;
inline double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// The text of a cell of the benchmarks' grids.
inline void cell_text(int row, int column, char* out, size_t size) { std::snprintf(out, size, "R%06d C%d", row, column); }

// A model that makes its texts on request, as a grid over a large result
// set would: no row is held.
class rows_model : public QAbstractTableModel {
public:
    rows_model(int rows, int columns) : rows_(rows), columns_(columns) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        char text[32];
        cell_text(index.row(), index.column(), text, sizeof text);
        return QString::fromLatin1(text);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole || o != Qt::Horizontal)
            return {};
        return QStringLiteral("Column %1").arg(section);
    }

private:
    int rows_, columns_;
};

// A QTableView of page_rows rows over the model, scrolled a page at a time
// through all its rows and painted after each step.
inline void table_view_page_through(benchmark::State& st, int rows, int page_rows, int columns)
{
    rows_model model(rows, columns);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 2);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(1000, view.horizontalHeader()->sizeHint().height() + page_rows * view.verticalHeader()->defaultSectionSize() + 4);
    view.show();
    QApplication::processEvents();
    QImage image;
    std::vector<double> times;
    const int pages = rows / page_rows;
    times.reserve(static_cast<size_t>(pages));
    for (auto _ : st) {
        times.clear();
        for (int page = 0; page < pages; ++page) {
            const auto start = clock_type::now();
            view.verticalScrollBar()->setValue(page * page_rows);
            render(&view, image);
            times.push_back(ms_since(start));
        }
    }
    report_pages(st, times);
}

// run(argc, argv) inside the started front end; its status.
template <typename Run>
int run_windowed_bench(int argc, char** argv, Run run)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static char name[] = "bench";
    int qt_argc = 1;
    char* qt_argv[] = {argc > 0 ? argv[0] : name, nullptr};
    QApplication application(qt_argc, qt_argv);
    if (!start_windowed(qt_argv[0]))
        return 1;
    register_text_windows();
    init_screen();
    const int status = run(argc, argv);
    reset_text_windows();
    end_windowed();
    return status;
}

}  // namespace quo::bench

// A screen window of 300 objects opened and painted, and painted again
// after a colour scheme change, beside the same screen built of plain Qt
// widgets (QLabel, QCheckBox, QRadioButton, QGroupBox) at the same places.
// Both render into an image, so that the figures are the painting's and not
// the display's. Runs on the offscreen platform unless another is named.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/textwin/drawing.h"
#include "bench/windowed_bench.h"
#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/colour_scheme.h"
#include "frontend/qt/screen_wnd.h"

using namespace quo;

namespace {

constexpr int rows = 30, columns = 100;

// 300 objects: per line 5 prompts and values, boxes round every fifth line,
// and check boxes and radio buttons.
win_rec* build_screen()
{
    win_rec* w = new_window(nullptr, 0, rows + 2, columns, 0, 0);
    open_window(w, "Bench");
    int made = 0;
    for (int r = 0; r < rows && made < 300; ++r) {
        // Prompts stand at columns 2, 34 and 66, their values ten further on at 12, 44 and 76.
        // build_widgets repeats these numbers, so a change here has to be made there too.
        for (int k = 0; k < 3 && made < 300; ++k, ++made)
            print_at(w, 0x10, r + 1, 2 + k * 32, "Prompt:");
        for (int k = 0; k < 3 && made < 300; ++k, ++made)
            print_at(w, 0, r + 1, 12 + k * 32, "value 12345");
        if (r % 5 == 0 && made < 300) {
            draw_titled_box(w, "Group", 0, r + 1, 90, 5, 9);
            ++made;
        }
        if (made < 300) {
            screen_obj* c = new_screen_obj(r % 2 ? obj_type::check_box : obj_type::radio_button, w,
                                           static_cast<uint32_t>(r + 1), 0, 1, 8, r + 1, 80);
            show_screen_obj(c, "Mark", 0);
            ++made;
        }
    }
    return w;
}

using quo::bench::render;

void BM_screen_open_and_paint(benchmark::State& st)
{
    QImage image;
    for (auto _ : st) {
        // Building and freeing the window are timed along with the painting, as the widget tree's
        // destruction is in BM_qt_widgets_open_and_paint.
        win_rec* w = build_screen();
        render(screen_of(w)->surface, image);
        free_window(w);
    }
}
BENCHMARK(BM_screen_open_and_paint)->Unit(benchmark::kMillisecond);

void BM_screen_repaint_after_scheme_change(benchmark::State& st)
{
    win_rec* w = build_screen();
    QImage image;
    // The first painting is done before timing starts, so that the loop measures repaints only.
    render(screen_of(w)->surface, image);
    bool dark = false;
    for (auto _ : st) {
        // Flipped before use, so the first timed pass is already dark and every pass paints
        // colours other than the last one's.
        dark = !dark;
        colours().normal.bg = dark ? 0x404040 : 0xC0C0C0;
        colours().dim.fg = dark ? 0xFFFFFF : 0x000000;
        reset_colour_brushes(1);
        render(screen_of(w)->surface, image);
    }
    free_window(w);
}
BENCHMARK(BM_screen_repaint_after_scheme_change)->Unit(benchmark::kMillisecond);

// The same screen of plain widgets at the same pixel places.
std::unique_ptr<QWidget> build_widgets()
{
    // The labels, boxes and buttons are created with top as parent, so Qt deletes them with it and
    // the returned pointer owns the whole tree.
    auto top = std::make_unique<QWidget>();
    const cell_metrics& m = metrics();
    top->resize(columns * m.cell_width, (rows + 2) * m.cell_height);
    int made = 0;
    // Counts the object itself, so the loops below must not add to made again. The width comes
    // before the height here, the reverse of draw_titled_box: 9, 5 against 5, 9.
    auto place = [&](QWidget* wgt, int row, int column, int width_cells, int lines) {
        wgt->setGeometry(column * m.cell_width, row * m.cell_height, width_cells * m.cell_width, lines * m.cell_height);
        ++made;
    };
    for (int r = 0; r < rows && made < 300; ++r) {
        for (int k = 0; k < 3 && made < 300; ++k)
            place(new QLabel(QStringLiteral("Prompt:"), top.get()), r + 1, 2 + k * 32, 9, 1);
        for (int k = 0; k < 3 && made < 300; ++k)
            place(new QLabel(QStringLiteral("value 12345"), top.get()), r + 1, 12 + k * 32, 11, 1);
        if (r % 5 == 0 && made < 300)
            place(new QGroupBox(QStringLiteral("Group"), top.get()), r + 1, 90, 9, 5);
        if (made < 300) {
            // The casts give both branches one type, as the two button classes do not convert to
            // each other.
            QWidget* b = r % 2 ? static_cast<QWidget*>(new QCheckBox(QStringLiteral("Mark"), top.get()))
                               : static_cast<QWidget*>(new QRadioButton(QStringLiteral("Mark"), top.get()));
            place(b, r + 1, 80, 8, 1);
        }
    }
    // Makes Qt fill the background from the palette's Window colour, which the palette benchmark
    // switches.
    top->setAutoFillBackground(true);
    return top;
}

void BM_qt_widgets_open_and_paint(benchmark::State& st)
{
    QImage image;
    for (auto _ : st) {
        auto top = build_widgets();
        // Qt applies the style to a widget when it is first shown. build_widgets shows nothing, so
        // this is asked for before painting.
        top->ensurePolished();
        render(top.get(), image);
    }
}
BENCHMARK(BM_qt_widgets_open_and_paint)->Unit(benchmark::kMillisecond);

void BM_qt_widgets_repaint_after_palette_change(benchmark::State& st)
{
    auto top = build_widgets();
    QImage image;
    render(top.get(), image);
    bool dark = false;
    for (auto _ : st) {
        dark = !dark;
        // This is a copy, so nothing changes until setPalette, which also passes the colours on to
        // the child widgets.
        QPalette p = top->palette();
        p.setColor(QPalette::Window, dark ? QColor(0x40, 0x40, 0x40) : QColor(0xC0, 0xC0, 0xC0));
        p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        top->setPalette(p);
        render(top.get(), image);
    }
}
BENCHMARK(BM_qt_widgets_repaint_after_palette_change)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Initialize takes its own flags out of n and args, so it must come before the benchmarks run.
    return quo::bench::run_windowed_bench(argc, argv, [](int n, char** args) {
        benchmark::Initialize(&n, args);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}

/*
 * Keeps at most one small dialog alive through a file-level pointer and moves its bar from a
 * timer, not from real progress. A show call while the pointer is set changes nothing, so a
 * cancelled window stays hidden until close_progress_window destroys it and a later show makes a
 * new one.
 */
#include "frontend/qt/progress_window.h"

#include <QCloseEvent>

#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"

namespace quo {

namespace {
CProgressWnd* the_progress = nullptr;
}  // namespace

CProgressWnd::CProgressWnd(QWidget* owner) : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setCursor(Qt::WaitCursor);
    const cell_metrics& m = metrics();
    const system_metrics& s = sys_metrics();
    // Sizes count in character cells: cells of 8 by 16 pixels and an edge of 2 give 244 by 84.
    resize(30 * m.cell_width + 2 * s.cx_edge, 5 * m.cell_height + 2 * s.cx_edge);
    bar = new QProgressBar(this);
    bar->setGeometry(3 * m.cell_width, m.cell_height, 24 * m.cell_width, m.cell_height);
    bar->setRange(1, 20);
    bar->setValue(2);  // one step taken at once
    bar->setTextVisible(false);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("ProgressCancel"));
    cancel->setGeometry(6 * m.cell_width, 3 * m.cell_height, 18 * m.cell_width, m.cell_height);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { in_runtime(this, [this] { on_cancel(); }); });
    timer.setInterval(400);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { step(); });
    timer.start();
}

void CProgressWnd::step()
{
    // From 20 the bar drops to 1 and is then raised to 2 in the same call, so a round is 19 steps,
    // or 7.6 seconds at 400 ms.
    if (bar->value() >= 20)
        bar->setValue(1);
    bar->setValue(bar->value() + 1);
}

void CProgressWnd::on_cancel()
{
    // The main frame's grid message: the sort hand-over and the active grid's
    // sort state and marks are reset.
    QMetaObject::invokeMethod(qApp, [] { in_runtime(nullptr, [] { reset_active_grid_sort(); }); },
                              Qt::QueuedConnection);
    // Raised at once, while the grid reset posted above waits for the event loop.
    screen_code().progress_cancel = true;
    timer.stop();
    hide();
}

CProgressWnd* progress_window() { return the_progress; }

bool show_progress_window(int kind)
{
    if (the_progress)
        return true;
    CMainFrame* frame = gui().main_frame;
    auto* w = new CProgressWnd(frame);
    w->setWindowTitle(kind == 1 ? QStringLiteral("Sorting...")
                      : kind == 3 ? QStringLiteral("Filtering...")
                                  : QStringLiteral("Processing..."));
    if (frame) {
        const QRect f = frame->geometry();
        w->move(f.left() + (f.width() - w->width()) / 2, f.top() + (f.height() - w->height()) / 2);
    }
    the_progress = w;
    w->show();
    return true;
}

void close_progress_window()
{
    if (CProgressWnd* w = the_progress) {
        // Cleared first, so progress_window() gives null while the widget is being destroyed.
        the_progress = nullptr;
        destroy_widget(w);
    }
}

}  // namespace quo

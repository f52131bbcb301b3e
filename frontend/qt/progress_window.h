// The progress window: while the runtime sorts a select, scans rows
// through filters or computes aggregates, a small captioned window with a
// moving bar and a Cancel button. Cancel stops nothing by itself: it raises
// the progress-cancel flag, which the long loops test between rows.
#pragma once

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace quo {

class CProgressWnd : public QWidget {
public:
    explicit CProgressWnd(QWidget* owner);
    void on_cancel();
    void step();
    QPushButton* cancel = nullptr;
    QProgressBar* bar = nullptr;
    QTimer timer;
};

// 1 "Sorting...", 3 "Filtering...", else "Processing..."; a window already
// up keeps its caption. False when it cannot be made.
bool show_progress_window(int kind);
// The window goes; the object gone with it (null when there was none).
void close_progress_window();
CProgressWnd* progress_window();

}  // namespace quo

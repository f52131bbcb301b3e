// What the benchmarks of the windowed front end share: a main that runs
// them on the offscreen platform (unless the run names another) with the
// front end started and the text windows registered, and the rendering of
// a widget into an image, so that the figures are the painting's and not
// the display's.
#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>

#include "base/textwin/screen.h"
#include "frontend/qt/gui_app.h"

namespace quo::bench {

inline void render(QWidget* widget, QImage& image)
{
    if (image.size() != widget->size())
        image = QImage(widget->size(), QImage::Format_RGB32);
    widget->render(&image);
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

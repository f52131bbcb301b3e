#include "frontend/qt/gui_state.h"

#include <exception>
#include <map>
#include <vector>

namespace quo {

namespace {
gui_state the_gui;
windowed_program the_program;
// The end of the run a handler kept, the handlers running per widget and
// the widgets waiting for theirs to end.
std::exception_ptr kept_exit;
std::map<QWidget*, int> busy;
std::vector<QWidget*> doomed;

bool busy_inside(QWidget* w)
{
    for (const auto& [b, count] : busy)
        if (count > 0 && (b == w || w->isAncestorOf(b)))
            return true;
    return false;
}
}  // namespace

gui_state& gui() { return the_gui; }
windowed_program& windowed() { return the_program; }

void run_idle_duties()
{
    if (gui().idle_duties)
        gui().idle_duties();
}

void in_runtime(QWidget* widget, const std::function<void()>& handler)
{
    if (kept_exit)
        return;  // the run is ending: nothing more enters the runtime
    ++busy[widget];
    try {
        handler();
    } catch (...) {
        if (!kept_exit)
            kept_exit = std::current_exception();
    }
    if (--busy[widget] <= 0)
        busy.erase(widget);
}

void rethrow_kept_exit()
{
    if (kept_exit) {
        std::exception_ptr e = kept_exit;
        kept_exit = nullptr;
        std::rethrow_exception(e);
    }
}

void destroy_widget(QWidget* w)
{
    if (!w)
        return;
    if (busy_inside(w)) {
        w->hide();
        doomed.push_back(w);
        return;
    }
    delete w;
}

void delete_doomed_widgets()
{
    for (size_t i = 0; i < doomed.size();) {
        if (!busy_inside(doomed[i])) {
            QWidget* w = doomed[i];
            doomed.erase(doomed.begin() + static_cast<long>(i));
            delete w;
        } else {
            ++i;
        }
    }
}

}  // namespace quo

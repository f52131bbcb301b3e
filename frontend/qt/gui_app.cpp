#include "frontend/qt/gui_app.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "base/programs.h"
#include "base/settings.h"
#include "base/textwin/bridge.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/user_registry.h"
#include "frontend/core/key_macros.h"
#include "frontend/core/workstation_settings.h"
#include "frontend/qt/browser_view.h"
#include "frontend/qt/commands.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/edit_field.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/screen_views.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/tree_document.h"
#include "frontend/qt/report_view.h"

namespace quo {

namespace {
CGuiApp the_app;
// The application's own timers and the watch for quit requests, made at
// the start and gone before the application is.
struct app_objects {
    std::unique_ptr<QTimer> duty_timer;
    std::unique_ptr<QTimer> sleep_timer;
    std::unique_ptr<QTimer> raise_timer;
    std::unique_ptr<QObject> quit_filter;
};
app_objects objects;

// Quit requests of the desktop end the waits (get_key gives -1).
class quit_watch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == qApp) {
            gui().quit_seen = true;
            return true;
        }
        return false;
    }
};

// The system's sizes from the style, pinned to Fusion so that every
// desktop lays screens out alike.
void measure_system()
{
    system_metrics& s = sys_metrics();
    QStyle* style = QApplication::style();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        s.cx_screen = screen->geometry().width();
        s.cy_screen = screen->geometry().height();
    }
    // A sub-window takes its frame and title bar as contents margins only
    // inside an MDI area: the probe is one, never shown.
    QMdiArea area;
    QMdiSubWindow* probe = area.addSubWindow(new QWidget);
    const QMargins m = probe->contentsMargins();
    const int frame = std::max(1, (m.left() + m.right()) / 4);
    s.cx_frame = frame;
    s.cy_frame = frame;
    s.cy_caption = std::max(0, m.top() + m.bottom() - 4 * frame);
    s.cx_vscroll = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    s.cx_edge = std::max(1, style->pixelMetric(QStyle::PM_DefaultFrameWidth));
    s.cx_border = s.cy_border = 1;
}

void call_main_and_exit(int argc, char** argv, int (*main)(int, char**))
{
    gui_state& g = gui();
    if (CTreeFrame* tree = g.tree_frame) {
        int w = 0, h = 0;
        g.main_frame->get_client_size(w, h);
        int width = std::max(100, std::min(w / 2, sys_metrics().cx_screen / 3));
        std::string stored;
        if (read_user_value(screen_settings_key, "WindowSize", stored)) {
            int n = 0;
            for (size_t i = 0; i < stored.size() && i < 200 && stored[i] >= '0' && stored[i] <= '9'; ++i)
                n = n * 10 + (stored[i] - '0');
            if (n > 0)
                width = n;
        }
        tree->setGeometry(0, 0, width, h + 1);
        tree->hide();
    }
    int result = -1;
    try {
        result = main(argc, argv);
    } catch (...) {
        // A main that ends by an exception of its own still ends the run.
        result = -1;
    }
    g.main_result = result;
    // A report the program showed stays until the user has read it.
    wait_for_report_view();
    app().close_at_exit();
    QCoreApplication::exit(result);
}
}  // namespace

CGuiApp& app() { return the_app; }

bool CGuiApp::init_instance()
{
    find_install_root();
    load_registry_env();
    const QScreen* screen = QGuiApplication::primaryScreen();
    set_default_fonts(screen ? screen->geometry().width() : 1024);
    app_schemes& s = schemes();
    s.default_scheme.capture_colour_scheme();
    s.data_area.capture_colour_scheme();
    s.default_in_force = 1;
    load_registry_settings();
    // Keyboard macros play through the key translation into the field
    // being edited.
    key_translation().play_macro = play_macro;
    macro_playing().type_character = type_into_focus;
    install_grid_view_hooks();
    measure_system();
    init_font_metrics();
    gui_state& g = gui();
    g.idle_duties = [] { app().on_idle(); };
    g.runtime_menu = reinterpret_cast<frame_menu*>(&g);  // a marker: the runtime has not removed the bar
    g.main_frame = new CMainFrame;
    if (!CQuolanDoc::on_new_document())
        return false;
    g.main_frame->setWindowTitle(to_qt(messages_state().product_title));
    g.main_frame->setWindowIcon(QIcon(make_resource_image(128, Qt::white)));
    g.main_frame->place_main_window(0);
    if (!objects.duty_timer) {
        // Wakes the pump now and then, so that signals recorded while it
        // waits are acted on soon.
        objects.duty_timer = std::make_unique<QTimer>();
        objects.duty_timer->start(100);
        objects.sleep_timer = std::make_unique<QTimer>();
        objects.sleep_timer->setSingleShot(true);
        objects.raise_timer = std::make_unique<QTimer>();
        objects.raise_timer->setSingleShot(true);
        QObject::connect(objects.raise_timer.get(), &QTimer::timeout,
                         [] { in_runtime(nullptr, [] { raise_front_end(); }); });
        objects.quit_filter = std::make_unique<quit_watch>();
        qApp->installEventFilter(objects.quit_filter.get());
    }
    return true;
}

int CGuiApp::exit_instance()
{
    destroy_browser_view();
    return 0;
}

void CGuiApp::on_idle()
{
    commands().update_enabled();
    if (CMainFrame* f = gui().main_frame)
        f->update_panes();
}

namespace {
// The tests' look at each wait, once, when it first pumps.
void announce_wait()
{
    gui_state& g = gui();
    const key_queue& q = keys();
    if (!g.at_wait || (g.wait_announced && q.wait_number == g.last_wait) || q.input_mode == 0)
        return;
    g.last_wait = q.wait_number;
    g.wait_announced = true;
    const char* kind = q.input_mode == input_mode::push_button ? "button"
                       : q.input_mode == input_mode::button_menu ? "button menu"
                       : q.input_mode == input_mode::field_edit ? "field"
                                                                  : "key";
    g.at_wait(kind);
}
}  // namespace

int CGuiApp::pump_message_step()
{
    if (gui().quit_seen)
        return exit_instance();
    on_idle();
    announce_wait();
    if (const long long due = workstation().sleep_due) {
        const long long wait = due - timer_now_ms();
        objects.sleep_timer->start(static_cast<int>(std::clamp<long long>(wait, 0, 1 << 30)));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    delete_doomed_widgets();
    rethrow_kept_exit();
    run_pump_duties();
    return gui().quit_seen ? exit_instance() : 1;
}

int CGuiApp::pump_pending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    delete_doomed_widgets();
    rethrow_kept_exit();
    run_pump_duties();
    return gui().quit_seen ? 0 : 1;
}

int CGuiApp::run_idle_step()
{
    on_idle();
    return 0;
}

void CGuiApp::show_main_window() { show_main_frame(); }

void CGuiApp::close_at_exit()
{
    gui_state& g = gui();
    if (g.exiting && !g.main_frame)
        return;
    g.exiting = 1;
    if (g.main_frame)
        g.main_frame->close_main_frame();
}

namespace {
std::unique_ptr<QApplication> own_application;
front_end* previous_front_end = nullptr;
}  // namespace

bool start_windowed(char* program_name)
{
    // Qt sees only the program's name: the command line is the program's.
    static int qt_argc = 1;
    static char default_name[] = "quolan";
    static char* qt_argv[2] = {nullptr, nullptr};
    qt_argv[0] = program_name ? program_name : default_name;
    if (!QApplication::instance())
        own_application = std::make_unique<QApplication>(qt_argc, qt_argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qApp->setQuitOnLastWindowClosed(false);
    static qt_front_end front;
    previous_front_end = install_front_end(&front);
    return app().init_instance();
}

void end_windowed()
{
    destroy_browser_view();
    delete gui().main_frame;
    gui() = gui_state{};
    resources().clear();
    clear_font_table();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    objects = app_objects{};
    install_front_end(previous_front_end);
    previous_front_end = nullptr;
    key_translation().play_macro = nullptr;
    macro_playing() = macro_play_hooks{};
    reset_macro_capture();
    grid_views() = grid_view_hooks{};
    // An application made here goes on the thread that made it.
    own_application.reset();
}

// The front end's routines that are the application's own: the pump
// around each wait and the raise timer.
int qt_front_end::pump_message_step() { return app().pump_message_step(); }
int qt_front_end::pump_pending() { return app().pump_pending(); }
int qt_front_end::exit_instance() { return app().exit_instance(); }

void qt_front_end::set_raise_timer(int ms)
{
    if (!objects.raise_timer)
        return;
    objects.raise_timer->stop();
    if (ms > 0)
        objects.raise_timer->start(ms);
}

int run_windowed(int argc, char** argv, int (*main)(int, char**))
{
    int result = -1;
    if (start_windowed(argc > 0 ? argv[0] : nullptr)) {
        QTimer::singleShot(0, qApp, [argc, argv, main] { call_main_and_exit(argc, argv, main); });
        result = QApplication::exec();
    }
    end_windowed();
    return result;
}

}  // namespace quo

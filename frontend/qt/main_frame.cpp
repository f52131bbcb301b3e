/*
 * Builds the main window with its bars and the MDI background, decides its size and place, and
 * carries it from the first showing to the close. Sizes asked for by screen windows are collected
 * while the frame is hidden, used by place_main_window when show_main_frame shows it, and met
 * afterwards by grow_client_to. Each resize measures the client area again, and the measured sizes
 * are one less than the pixel counts. The window size and the bar layout are kept in the user's
 * settings between runs. A close request first goes to a waiting program as a key, and ends the
 * run itself if that is not possible.
 */
#include "frontend/qt/main_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStatusTipEvent>

#include "base/programs.h"
#include "base/textwin/bridge.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/screen.h"
#include "base/textwin/workstation.h"
#include "base/textwin/grid_handover.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/frame_rules.h"
#include "frontend/core/user_registry.h"
#include "frontend/core/workstation_settings.h"
#include "frontend/qt/bars.h"
#include "frontend/qt/browser_view.h"
#include "frontend/qt/commands.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/data_grid.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/tree_document.h"

namespace quo {

namespace {
constexpr const char* toolbar_key = "Software/QUOLAN/Settings/Toolbar";

bool tree_shown() { return gui().tree_frame && gui().tree_frame->tree_shown(); }
}  // namespace

// ------------------------------------------------------------- background --

CBackgroundWnd::CBackgroundWnd(QWidget* parent) : QMdiArea(parent)
{
    setBackground(Qt::white);
    setObjectName(QStringLiteral("Background"));
    // On a display too small for the frame to hold a whole screen window,
    // the client area scrolls to what lies beyond it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// With a flag of 0 the background stays plain white, without logo or picture.
void CBackgroundWnd::set_background_paint(int flag)
{
    paint_flag = flag;
    viewport()->update();
}

// Paints on the viewport, as a scroll area requires. The logo and picture appear only while the
// flag is set, no browser shows an address and no screen window is visible.
void CBackgroundWnd::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    if (!paint_flag || (gui().browser && !current_address().empty()) || gui().visible_screens > 0)
        return;
    const QPixmap* logo = resources().get_cached_bitmap(0, 132, 0xFFFFFF);
    if (!logo)
        return;
    int pw = 0, ph = 0;
    resources().picture_size_px(picture, pw, ph);
    background_layout b;
    const QSize size = viewport()->size();
    // The layout works from the whole viewport, not from the part being repainted; the intersect
    // tests below then skip an image outside that part.
    if (!lay_out_background(size.width(), size.height(), tree_pane_width(), logo->width(), logo->height(), pw, ph, b))
        return;
    const QRect logo_rect(b.logo_left, b.logo_top, logo->width(), logo->height());
    if (logo_rect.intersects(event->rect()))
        p.drawPixmap(logo_rect.topLeft(), *logo);
    const QRect picture_rect(b.picture_left, b.picture_top, b.picture_width, b.picture_height);
    if (b.picture_width > 0 && picture_rect.intersects(event->rect()))
        resources().draw_picture(p, picture, picture_rect, false, false);
}

// ------------------------------------------------------------- main frame --

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("MainFrame"));
    background = new CBackgroundWnd(this);
    setCentralWidget(background);
    // Short screens get no bars.
    // The display the frame opens on (the primary one until it is shown).
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const bool bars = !screen || screen->geometry().height() >= 480;
    tool_bar = new CGuiToolBar(this);
    addToolBar(Qt::TopToolBarArea, tool_bar);
    commands().build_tool_bar(tool_bar);
    status_bar = new CGuiStatusBar(this);
    setStatusBar(status_bar);
    commands().build_menus(menuBar());
    tool_bar->setVisible(bars);
    status_bar->setVisible(bars);
    std::string state;
    // The state is the hex text that close_main_frame writes. It is restored after the tool bar
    // has been added, because restoreState arranges bars the window already has.
    if (read_user_value(toolbar_key, "State", state))
        restoreState(QByteArray::fromHex(QByteArray::fromStdString(state)));
    main_timer_.setSingleShot(true);
    // The handler may end the run by an exception, which in_runtime keeps from crossing Qt's event
    // dispatch.
    connect(&main_timer_, &QTimer::timeout, this, [this] { in_runtime(this, [] { handle_main_timer(); }); });
    connect(background, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* w) {
        // A frame activated by the user that the runtime does not wait in:
        // the focus goes back to the current window.
        if (!w)
            return;
        // The tree frame and the browser's dummy_frame are exempt, so that the user can work in
        // them without losing the focus to the current screen window.
        if (auto* sw = screen_of(quo::screen().active); sw && sw->outer() != w && w != gui().tree_frame &&
                                                       !(gui().browser && w == gui().browser->dummy_frame))
            restore_focus();
    });
}

CMainFrame::~CMainFrame() = default;

// Replaces a timer still running. Zero or a negative time just stops it.
void CMainFrame::start_main_timer(int ms)
{
    main_timer_.stop();
    if (ms > 0)
        main_timer_.start(ms);
}

// Stores the last pixel's index, not the count: a viewport 800 wide gives 799. Code that needs the
// full height adds the 1 back, as on_frame_size does for the tree frame.
void CMainFrame::measure_client_area()
{
    if (isVisible()) {
        const QSize s = background->viewport()->size();
        client_width = s.width() - 1;
        client_height = s.height() - 1;
        return;
    }
    // Not laid out while hidden: the frame less its bars.
    int bars = menuBar()->sizeHint().height() + status_bar->sizeHint().height();
    // isHidden tells whether the bar itself was hidden; isVisible would be false for every bar
    // here, as the frame is not shown.
    if (!tool_bar->isHidden())
        bars += tool_bar->sizeHint().height();
    client_width = width() - 1;
    client_height = height() - bars - 1;
}

// Measures by itself only while no height is known. A caller that needs the present size calls
// measure_client_area first.
void CMainFrame::get_client_size(int& w, int& h)
{
    if (client_height == 0)
        measure_client_area();
    w = client_width;
    h = client_height;
}

void CMainFrame::update_frame_title()
{
    const std::string t = frame_title(data_area_name, tree_item_text, beta != 0);
    setWindowTitle(to_qt(t.empty() ? messages_state().product_title : t));
}

// The title follows each call, because the beta mark can change alone; the colours are chosen
// again only when the name changes. A null name counts as empty.
void CMainFrame::set_data_area(const char* name, int is_beta)
{
    const std::string n = name ? name : "";
    const bool changed = n != data_area_name;
    data_area_name = n;
    beta = is_beta;
    update_frame_title();
    if (!changed)
        return;
    app_schemes& s = schemes();
    const int before = s.default_in_force;
    CColourScheme stored;
    // An area with a stored scheme uses it; otherwise the default scheme is put back. In both
    // cases data_area then captures the colours.
    if (!n.empty() && stored.read_colour_scheme(n.c_str())) {
        s.data_area.capture_colour_scheme();
        s.default_in_force = 0;
    } else {
        s.default_scheme.apply_colour_scheme();
        s.data_area.capture_colour_scheme();
        s.default_in_force = 1;
    }
    if (s.default_in_force != before)
        reset_colour_brushes(1);
}

// Only stores the text. The status bar gets it from update_panes, which the application's idle
// duties call.
void CMainFrame::set_frame_module(const char* text) { module_code = text ? text : ""; }
void CMainFrame::set_frame_function(const char* text) { function_code = text ? text : ""; }

void CMainFrame::update_panes() { status_bar->set_panes(to_qt(module_code), to_qt(function_code)); }

// A web address goes to the browser and leaves the present picture and file name alone. Other text
// is taken as a picture file, and empty text clears both the address and the picture.
void CMainFrame::set_background(const char* text_in)
{
    const std::string text = text_in ? text_in : "";
    if (is_web_address(text) && !text.empty()) {
        show_url(text);
        return;
    }
    if (text.empty())
        show_url(text);
    background_file = text;
    gui_picture* picture = text.empty() ? nullptr : resources().load_picture(text.c_str());
    if (background->picture)
        resources().release_picture(background->picture);
    background->picture = picture;
    // The browser has to go, since the background paints no picture while one shows an address.
    destroy_browser_view();
    background->viewport()->update();
}

// Uses the stored size only when restore is 1 and the tree is shown. "1200/800" is taken as it
// stands, "0/0" asks for a maximised frame, and a side under 100, as in "50/800", falls back to
// the default size.
void CMainFrame::place_main_window(int restore)
{
    int width = 0, height = 0;
    bool maximise = false;
    if (restore == 1 && tree_shown()) {
        std::string stored;
        if (read_user_value(screen_settings_key, "MainWindowSize", stored)) {
            int w = 0, h = 0;
            parse_main_window_size(stored.substr(0, 200), w, h);
            if (w >= 100 && h >= 100) {
                width = w;
                height = h;
            } else if (w == 0 && h == 0) {
                maximise = true;
                maximized_at_start = true;
                measure_client_area();
            }
        }
    }
    if (width == 0 || height == 0) {
        frame_parts parts;
        parts.tool_bar_width = tool_bar->isHidden() ? 0 : tool_bar->sizeHint().width();
        parts.tool_bar_height = tool_bar->isHidden() ? 0 : tool_bar->sizeHint().height();
        parts.status_bar_height = status_bar->isHidden() ? 0 : status_bar->sizeHint().height();
        parts.tree_shown = tree_shown();
        default_main_size(parts, width, height);
        // frame_parts is given no menu bar height, so it is added here.
        height += menuBar()->sizeHint().height();
    }
    if (!maximise && !isVisible() && wanted_client_width_ > 0) {
        // Room for the first screen window: the frame's bars and edges
        // around the client area it asked for.
        int client_w = 0, client_h = 0;
        measure_client_area();
        get_client_size(client_w, client_h);
        const QScreen* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize room = s ? s->availableGeometry().size() : QSize(1024, 768);
        // The second argument is what surrounds the client area. As the client size is one less
        // than the pixels, that pixel is counted in the surroundings, and the frame comes out with
        // the client size asked for.
        const QSize wanted = frame_for_client(QSize(wanted_client_width_, wanted_client_height_),
                                              size() - QSize(client_w, client_h), room);
        width = std::max(width, wanted.width());
        height = std::max(height, wanted.height());
    }
    QRect current = geometry();
    int left = current.left(), top = current.top();
    if (!isVisible()) {
        // A hidden frame shrinks about its centre: from left 100 and width 1000 down to 800, it
        // moves to left 200. One that grows keeps its corner.
        if (current.width() > width)
            left += (current.width() - width) / 2;
        if (current.height() > height)
            top += (current.height() - height) / 2;
    } else if (!first_placement_ && !previous_maximised_) {
        // A frame already on view is not made smaller than its normal size.
        width = std::max(width, normalGeometry().width());
        height = std::max(height, normalGeometry().height());
    }
    // The display the frame opens on (the primary one until it is shown).
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect whole = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect available = screen ? screen->availableGeometry() : whole;
    // The task bar: what the available area leaves at the bottom.
    const int task_top = available.bottom() < whole.bottom() ? available.bottom() + 1 : 0;
    keep_on_screen(left, top, width, height, whole.width(), whole.height(), 0, task_top);
    if (!maximise) {
        move(left, top);
        resize(width, height);
        // Read back after the resize, since Qt may have held the frame to its minimum size.
        // grow_client_to compares with it to tell whether the user has resized the frame.
        placed_size_ = size();
    } else {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    previous_maximised_ = maximise;
    first_placement_ = false;
    measure_client_area();
}

// With a scroll bar of 16, a client of 1000 by 600, surroundings of 20 by 100 and room of 1024 by
// 650, the frame would be 1020 by 700. The height does not fit, so the width grows to 1036, and
// the result is cut to 1024 by 650.
QSize CMainFrame::frame_for_client(QSize client, QSize around, QSize room) const
{
    // A client area cut on one side scrolls: its scroll bar takes room on
    // the other.
    QSize wanted = client + around;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (wanted.width() > room.width())
        wanted.rheight() += bar;
    if (wanted.height() > room.height())
        wanted.rwidth() += bar;
    return wanted.boundedTo(room);
}

// Keeps the largest request for each side separately: 800 by 600 and then 640 by 700 gives 800 by
// 700.
void CMainFrame::want_client_size(int width, int height)
{
    wanted_client_width_ = std::max(wanted_client_width_, width);
    wanted_client_height_ = std::max(wanted_client_height_, height);
}

// Gives true only when the frame was made larger. A hidden, maximised or full-screen frame is left
// alone, and so is one whose size is no longer the one set here, because the user's own size has
// precedence.
bool CMainFrame::grow_client_to(int width, int height)
{
    if (!isVisible() || isMaximized() || isFullScreen() || size() != placed_size_)
        return false;
    int client_w = 0, client_h = 0;
    measure_client_area();
    get_client_size(client_w, client_h);
    if (width <= client_w && height <= client_h)
        return false;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // The window manager's edges count against the display too.
    const QSize edges = frameGeometry().size() - size();
    const QSize wanted = frame_for_client(QSize(std::max(width, client_w), std::max(height, client_h)),
                                          size() - QSize(client_w, client_h), available.size() - edges);
    if (wanted.width() <= this->width() && wanted.height() <= this->height())
        return false;
    QRect place = frameGeometry();
    // A side where the wanted size is smaller adds nothing: 900 by 700 with 1020 by 650 wanted
    // becomes 1020 by 700.
    place.setSize(place.size() + (wanted - size()).expandedTo(QSize(0, 0)));
    if (place.right() > available.right())
        place.moveRight(available.right());
    if (place.bottom() > available.bottom())
        place.moveBottom(available.bottom());
    // The left and top limits are applied last, so the title bar stays in reach even if the frame
    // is too large. move counts the window manager's edges, resize does not.
    move(std::max(available.left(), place.left()), std::max(available.top(), place.top()));
    resize(wanted.expandedTo(size()));
    // Without this the next request to grow would take the new size for the user's.
    placed_size_ = size();
    measure_client_area();
    return true;
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    on_frame_size(isMaximized());
}

void CMainFrame::on_frame_size(bool maximised)
{
    measure_client_area();
    if (CTreeFrame* t = gui().tree_frame)
        t->resize(t->width(), client_height + 1);
    if (CScreenWnd* sw = screen_of(quo::screen().active); sw && sw->shown() && sw->mdi_frame)
        sw->mdi_frame->raise();
    layout_browser_view();
    background->viewport()->update();
    // Sizes set before the first showing or during the close are not stored. "0/0" is what
    // place_main_window reads as maximised.
    if (!gui().main_window_hidden && tree_shown()) {
        const std::string size = maximised ? "0/0" : std::to_string(width()) + "/" + std::to_string(height());
        write_user_value(screen_settings_key, "MainWindowSize", size);
    }
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && outside_program_running())
        raise_child_window(0);
}

bool CMainFrame::event(QEvent* event)
{
    // A held status message is not replaced by the prompts of commands.
    if (event->type() == QEvent::StatusTip && status_bar->holding())
        return true;
    return QMainWindow::event(event);
}

// The event is refused in every case: close_main_frame hides the frame itself if the close goes
// ahead, and end_windowed deletes it.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    in_runtime(this, [this] { close_main_frame(); });
}

// A close_hook that gives 0 stops the close. The first close during a key wait only queues
// exit_all, so that the program can end in its own way; a second one, or one while exiting is set,
// goes through.
void CMainFrame::close_main_frame()
{
    if (close_hook && close_hook() == 0)
        return;
    gui_state& g = gui();
    if (!g.exiting && !first_close_done) {
        first_close_done = 1;
        if (keys().input_mode & input_mode::key_wait) {
            put_key(key::exit_all, 0);
            return;
        }
    }
    hide();
    g.main_window_hidden = 1;
    // Set before the call, so that a close made while the run ends does not ask for the end again.
    // If the call throws, the lines below are skipped here and run when close_at_exit calls this
    // method after main has ended.
    if (!g.exiting) {
        g.exiting = 1;
        if (windowed().terminate_from_gui)
            windowed().terminate_from_gui(0);
    }
    destroy_browser_view();
    write_user_value(toolbar_key, "State", saveState().toHex().toStdString());
}

void CMainFrame::on_grid_callback()
{
    reset_active_grid_sort();
}

// Acts only while the frame is marked hidden, so repeated calls do nothing.
void show_main_frame()
{
    gui_state& g = gui();
    CMainFrame* f = g.main_frame;
    if (!f || !g.main_window_hidden)
        return;
    g.main_window_hidden = 0;
    f->place_main_window(1);
    // Read after place_main_window, which sets maximized_at_start when the stored size is "0/0".
    const bool maximised = f->maximized_at_start || g.maximise_on_first_show < 0;
    if (maximised) {
        f->showMaximized();
        if (!g.runtime_menu)
            gui_set_frame_menu(false);
    } else {
        f->show();
    }
    f->update();
}

}  // namespace quo

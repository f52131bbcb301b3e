// The screen window's geometry, placement and life cycle.
#include "frontend/core/object_flags.h"
#include "frontend/qt/screen_wnd.h"

#include <QApplication>
#include <QMdiArea>
#include <QScrollBar>
#include <QStyle>

#include "base/textwin/bridge.h"
#include "base/textwin/screen.h"
#include "frontend/core/cell_metrics.h"
#include "frontend/core/user_registry.h"
#include "frontend/qt/browser_view.h"
#include "frontend/qt/controls.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/tree_document.h"
#include "frontend/qt/data_grid.h"
#include "platform/env.h"

namespace quo {

// The environment is read once: a negative value means not read yet, and the answer is then kept,
// so later changes to the variable have no effect. Any text in it switches the option on, even
// "0".
bool quodefdatagrid()
{
    int& v = gui().quodefdatagrid;
    if (v < 0)
        v = platform::env_or_empty("QUODEFDATAGRID").empty() ? 0 : 1;
    return v == 1;
}

namespace {

QWidget* client_area()
{
    CMainFrame* f = gui().main_frame;
    return f ? f->background->viewport() : nullptr;
}

// Every window from the standard window down, children too.
template <typename F>
void for_each_window(win_rec* w, F f)
{
    if (!w)
        return;
    // A window is visited before its children, and children from the newest to the oldest. The
    // next sibling is read after the call, so f must not unlink or free the window it is given.
    f(w);
    for (win_rec* c = w->newest_child; c; c = c->older_sibling)
        for_each_window(c, f);
}
}  // namespace

CScreenWnd* screen_of(const win_rec* w) { return w ? static_cast<CScreenWnd*>(w->screen_wnd) : nullptr; }

placement_area get_placement_area(bool beside_tree)
{
    int w = 0, h = 0;
    // Without a main frame the client size stays 0 x 0.
    if (CMainFrame* f = gui().main_frame)
        f->get_client_size(w, h);
    return quo::get_placement_area(w + 1, h + 1, tree_pane_width(), beside_tree);
}

namespace {
// The area a window of w x h is placed in: a window wider than the client
// area makes it scroll sideways, and the scroll bar takes the bottom (and
// one taller, the right), so the window is placed above and beside it.
placement_area area_for(int code, int w, int h)
{
    // Only code 0, a window placed by its own cell position, asks for the area beside the tree.
    placement_area a = get_placement_area(code == 0);
    const int bar = qApp->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (w > a.right - a.left + 1)
        a.bottom -= bar;
    // This tests the bottom already reduced above, so one scroll bar can bring the other. With a
    // bottom of 700 and a bar of 17, a window 690 high fits, but if it is also too wide the bottom
    // becomes 683 and the right side shrinks too.
    if (h > a.bottom + 1)
        a.right -= bar;
    return a;
}
}  // namespace

CScreenWnd::CScreenWnd(win_rec* w) : window(w) {}

CScreenWnd::~CScreenWnd()
{
    // The link is cleared only if it still points here, so a screen that has since taken over the
    // window keeps its own.
    if (window && window->screen_wnd == this)
        window->screen_wnd = nullptr;
}

// The widget that is moved, raised and hidden as the whole window: the frame if there is one,
// otherwise the bare surface of a frameless window. Null before the window is created and after it
// is destroyed.
QWidget* CScreenWnd::outer() const
{
    if (mdi_frame)
        return mdi_frame;
    return surface;
}

void CScreenWnd::set_title(const std::string& t)
{
    title = t;
    rebuild_title();
}

void CScreenWnd::rebuild_title()
{
    const QString shown = to_qt(view_title(view_name, title));
    if (mdi_frame)
        mdi_frame->setWindowTitle(shown);
    if (surface)
        surface->setWindowTitle(shown);
}

// Builds the settings key from the fixed prefix, the screen's name and, if asked for, the view's.
// With no current view both forms give the same key, so the standard view's settings lie directly
// in the screen's key.
std::string CScreenWnd::build_screen_key(bool with_view) const
{
    std::string key = screen_settings_key;
    key += '\\';
    if (window)
        key += window->screen_name;
    if (with_view && !view_name.empty())
        key += "\\" + view_name;
    // A slash in a name becomes a key separator as well: screen "orders/list" with view "Mine"
    // ends in orders\list\Mine.
    for (char& c : key)
        if (c == '/')
            c = '\\';
    return key;
}

// w and h are the outer size, from which the surface's size is worked out. With existing set, a
// window already on show is resized but stays where the user has it.
void CScreenWnd::place_frame(int left, int top, int w, int h, bool existing)
{
    const system_metrics& s = sys_metrics();
    const int client_w = std::max(0, w - 4 * s.cx_frame), client_h = std::max(0, h - 4 * s.cy_frame - s.cy_caption);
    if (mdi_frame) {
        // Never smaller than the window's content, never larger than the screen.
        mdi_frame->setMinimumSize(window->pixel_width, window->pixel_height);
        // The maximum is raised to the content's size where that exceeds the screen, so it cannot
        // fall below the minimum just set.
        mdi_frame->setMaximumSize(std::max<int>(s.cx_screen, window->pixel_width),
                                  std::max<int>(s.cy_screen, window->pixel_height));
        if (!(existing && shown()))
            mdi_frame->move(left, top);
        mdi_frame->resize(w, h);
        surface->resize(client_w, client_h);
    } else if (surface) {
        if (!(existing && shown()))
            surface->move(left, top);
        surface->resize(client_w, client_h);
    }
}

// Creates the window the first time; with replace set it measures and places an existing one
// again. Returns 0 when there is no main frame or no window, or when the parent could not be
// created, otherwise 1.
int CScreenWnd::create_screen_window(const char* title_in, int replace)
{
    gui_state& g = gui();
    if (!g.main_frame || !window)
        return 0;
    const std::string t = title_in ? title_in : "";
    if (created && !replace) {
        // A null title leaves the present one alone, while an empty string clears it.
        if (title_in)
            set_title(t);
        return 1;
    }
    // Holds only for a first creation whose pixel width is already set; a replacing call has the
    // size worked out without it.
    const bool use_stored = !created && !replace && window->pixel_width > 0;
    window_pixels px = window_pixel_size(*window, use_stored);
    window->pixel_width = static_cast<int16_t>(px.width);
    window->pixel_height = static_cast<int16_t>(px.height);
    window->pixel_left = static_cast<int16_t>(px.left);
    window->pixel_top = static_cast<int16_t>(px.top);

    // The pixel size stays that of the content, and what the user added is kept apart. A stored
    // 900/500 for a content of 800 x 600 gives 100 extra in width and 0 in height, so a stored
    // size can enlarge the window but not shrink it.
    extra_width = extra_height = 0;
    // When quodefdatagrid() is true, only a named view brings a stored size with it.
    if (!window->screen_name.empty() && (!quodefdatagrid() || !view_name.empty())) {
        std::string stored;
        int sw = 0, sh = 0;
        if (read_user_value(build_screen_key(true), "WindowSize", stored) &&
            parse_stored_size(stored.substr(0, 200), sw, sh)) {
            if (sw > px.width)
                extra_width = sw - px.width;
            if (sh > px.height)
                extra_height = sh - px.height;
        }
    }
    int w = px.width + extra_width, h = px.height + extra_height;
    int left = 0, top = 0;
    const system_metrics& s = sys_metrics();
    if (window->flags & wf::full_size) {
        // Counted at the first creation only, because destroy_window takes the window off the
        // count once.
        if (!created)
            ++g.full_size_screens;
        // While the main window is hidden, maximising is left to its first show.
        if (g.main_window_hidden)
            g.maximise_on_first_show = -1;
        else
            g.main_frame->showMaximized();
        // place_frame takes four frame widths off again, so the surface ends up as wide as the
        // screen.
        w = s.cx_screen + 4 * s.cx_frame;
        h = s.cy_screen + 4 * s.cy_frame;
        window->pixel_width = static_cast<int16_t>(w);
        window->pixel_height = static_cast<int16_t>(h);
        extra_width = extra_height = 0;
    } else {
        const int code = window->placement;
        place_by_code(code, area_for(code, w, h), px.left, px.top, w, h, left, top);
    }
    if (created) {
        place_frame(left, top, w, h, true);
        // A shown window that grew (a scroll bar, a wider screen) may ask
        // the frame for more room.
        if (shown() && !(window->flags & wf::full_size)) {
            const QSize needed = needed_client_size();
            if (needed.isValid() && g.main_frame->grow_client_to(needed.width(), needed.height())) {
                // Placed again in the larger client area.
                place_by_code(window->placement, area_for(window->placement, w, h), px.left, px.top, w, h, left,
                              top);
                // existing is false here so that the window moves even though it is shown: its
                // earlier place was worked out for the smaller client area.
                place_frame(left, top, w, h, false);
            }
        }
        if (surface)
            surface->update();
        return 1;
    }

    // A new window: it belongs to its parent's menu tree view.
    if (window->parent && window->parent != screen().root) {
        if (CScreenWnd* parent = screen_of(window->parent)) {
            // The parent has to exist first because its tree view is taken over below. The call
            // works its way up through all parents not yet created, and a failure at any level
            // stops this window too.
            if (!parent->created && !parent->create_screen_window("", 0))
                return 0;
            tree_view = parent->tree_view;
        }
    } else if (g.visible_screens < 1) {
        tree_view = g.tree_view;
    }
    title = t;
    surface = new screen_surface(this);
    if (window->flags & wf::frameless) {
        // A frameless window has no mdi_frame; its surface sits directly in the client area and is
        // what outer() returns.
        surface->setParent(client_area());
    } else {
        mdi_frame = new QuolanMDIWin(this);
        mdi_frame->setWidget(surface);
        mdi_frame->setWindowIcon(QIcon(make_resource_image((window->flags & wf::menu) ? 137 : 136, Qt::white)));
        Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        // The window can be minimised only when there is a browser with an address, since
        // minimising brings the browser forward.
        if (g.browser && !current_address().empty())
            flags |= Qt::WindowMinimizeButtonHint;
        mdi_frame->setWindowFlags(flags);
        g.main_frame->background->addSubWindow(mdi_frame);
        if (window->flags & wf::full_size)
            mdi_frame->setWindowState(Qt::WindowMaximized);
    }
    rebuild_title();
    place_frame(left, top, w, h, false);
    view_changed = has_grid = caret_shown = 0;
    // The window starts as hidden because show_screen_window acts only on a hidden one and adds it
    // to visible_screens itself.
    created = hidden = hidden_before_browser = 1;
    focus_owner = g.last_focused;
    if (window->flags & wf::hidden) {
        hide_screen_window(0);
        activate_screen_window(0);
    } else {
        // Activated before it is shown: show_screen_window gives the focus only to the window that
        // is already the active one.
        activate_screen_window(1);
        show_screen_window(1);
    }
    // The no_tree flag keeps a menu window from getting a tree, unless tree_view is set as well.
    if ((window->flags & wf::menu) && (!(window->flags & wf::no_tree) || (window->flags & wf::tree_view)))
        make_menu_tree_view();
    return 1;
}

// The client area needed to show the whole window. The size is invalid for a full-size window or
// one not created, so callers test isValid first.
QSize CScreenWnd::needed_client_size() const
{
    QWidget* o = outer();
    if (!o || (window->flags & wf::full_size))
        return QSize();
    // Placed by a code, the window may stand anywhere; by its cell place, it
    // needs the room up to that place too (and the menu tree's pane).
    const bool by_code = window->placement >= 1 && window->placement <= 9;
    // A 600 x 400 window placed by a code needs 602 x 401. At left 100 and top 50 beside a tree
    // pane of 200 it needs 902 x 451.
    const int left = by_code ? 0 : tree_pane_width() + std::max<int>(0, window->pixel_left);
    const int top = by_code ? 0 : std::max<int>(0, window->pixel_top);
    return QSize(left + o->width() + 2, top + o->height() + 1);
}

void CScreenWnd::make_menu_tree_view()
{
    gui_state& g = gui();
    if (!window || !g.main_frame)
        return;
    if (own_tree_frame) {
        // A view of its own already: it takes the window's title.
        if (auto* f = static_cast<CTreeFrame*>(own_tree_frame.data()); f->view && !title.empty())
            f->view->set_tree_root_name(title.c_str());
        return;
    }
    // A window in its opener's tree stays there; one without a tree gets
    // its own only when it asks for one or the hot-key command asked.
    if (tree_view || !((window->flags & wf::tree_view) || g.tree_view_asked))
        return;
    // The request is used up here, so it gives a tree to one window and not to the next ones too.
    g.tree_view_asked = false;
    CTreeFrame* frame = CQuolanDoc::on_new_document();
    if (!frame)
        return;
    own_tree_frame = frame;
    tree_view = frame->view;
    if (!title.empty())
        frame->view->set_tree_root_name(title.c_str());
}

// Enlarges the standard window where this one does not fit and returns whether anything changed.
// The caller must then renew the font metrics and the placement, which depend on its size.
bool CScreenWnd::grows_standard_window()
{
    win_rec* std = screen().std_window;
    if (!std || std == window)
        return false;
    const bool pending = gui().main_window_hidden != 0;
    // The standard window must reach as far as this window does on the
    // screen, so a nested window counts its parents' places too.
    double row = 0, column = 0;
    screen_place(window, row, column);
    // Once the main window is on show the place counts too: a window 40 wide, 50 whole cells from
    // the left, needs 90 columns. Before that only its size counts.
    const int columns = window->width + (pending ? 0 : whole_cells(column));
    const int lines = window->lines + (pending ? 0 : whole_cells(row));
    bool changed = false;
    // Before the first show, falling short in one direction sets both: a standard window of 80 x
    // 24 becomes 100 x 10 for a window of that size. Later each direction grows by itself.
    if (pending && (std->width < columns || std->lines < lines)) {
        // The fields hold one byte, so the value is capped; 300 would otherwise wrap round to 44.
        std->width = static_cast<uint8_t>(std::min(columns, 255));
        std->lines = static_cast<uint8_t>(std::min(lines, 255));
        changed = true;
    } else {
        if (std->width < columns) {
            std->width = static_cast<uint8_t>(std::min(columns, 255));
            changed = true;
        }
        if (std->lines < lines) {
            std->lines = static_cast<uint8_t>(std::min(lines, 255));
            changed = true;
        }
    }
    if (changed) {
        std->real_width = std->width;
        std->real_lines = std->lines;
    }
    if ((window->flags & wf::scroll_bar) && !(std->flags & wf::scroll_bar)) {
        std->flags |= wf::scroll_bar;
        changed = true;
    }
    return changed;
}

void CScreenWnd::show_screen_window(int force)
{
    gui_state& g = gui();
    // Without force a menu window stays hidden.
    if (created && hidden && (force || !(window->flags & wf::menu))) {
        if (grows_standard_window()) {
            // The order counts: the metrics follow the new standard window, the main window
            // follows the metrics, and this window is then measured and placed by both.
            init_font_metrics();
            g.main_frame->place_main_window(0);
            create_screen_window(nullptr, 1);
        }
        // The frame takes its first size as it is first shown, large
        // enough for this window where the display allows, and grows for a
        // later window that needs more. This window, placed in the client
        // area the frame had, is placed again before it shows (a shown
        // window keeps its place).
        const QSize needed = needed_client_size();
        if (g.main_window_hidden) {
            int width = 0, height = 0;
            g.main_frame->get_client_size(width, height);
            if (needed.isValid())
                g.main_frame->want_client_size(needed.width(), needed.height());
            show_main_frame();
            int now_width = 0, now_height = 0;
            g.main_frame->get_client_size(now_width, now_height);
            if (now_width != width || now_height != height)
                create_screen_window(nullptr, 1);
        } else if (needed.isValid() && g.main_frame->grow_client_to(needed.width(), needed.height())) {
            create_screen_window(nullptr, 1);
        }
        // Clearing hidden_before_browser as well lets restore_after_browser bring this window
        // back. The count raised below is lowered again by hide_screen_window or destroy_window.
        hidden = hidden_before_browser = 0;
        window->flags &= ~wf::hidden;
        ++g.visible_screens;
        tree_view = nullptr;
        if (mdi_frame)
            mdi_frame->showNormal();
        surface->show();
        // The first screen to appear takes the place of the browser.
        if (g.visible_screens == 1) {
            if (g.browser && !current_address().empty())
                hide_browser_view();
            else
                g.main_frame->background->viewport()->update();
        }
        if (screen().active == window) {
            surface->setFocus(Qt::OtherFocusReason);
            activate_mdi_child(mdi_frame);
            g.last_focused = focus_owner = this;
        }
    }
    if (g.browser_mode)
        restore_after_browser();
}

void CScreenWnd::hide_screen_window(int minimise)
{
    gui_state& g = gui();
    if (shown()) {
        // Asked while the window is still on show, and only for a window that really goes from
        // shown to hidden.
        if (has_grid && view_changed)
            ask_save_view_changes();
        // When the last screen goes, the browser comes back if it has an address; otherwise the
        // empty background is repainted.
        if (--g.visible_screens <= 0) {
            g.visible_screens = 0;
            if (g.browser && !current_address().empty())
                show_browser_view(0, 0);
            else if (g.main_frame)
                g.main_frame->background->viewport()->update();
        }
    }
    hidden = 1;
    // A minimised window counts as hidden, but its frame stays in the client area and show_on_text
    // is kept.
    if (minimise) {
        if (mdi_frame && !mdi_frame->isMinimized())
            mdi_frame->showMinimized();
        return;
    }
    window->flags &= ~wf::show_on_text;
    if (QWidget* o = outer())
        o->hide();
}

void CScreenWnd::activate_screen_window(int repaint)
{
    gui_state& g = gui();
    screen_state& s = screen();
    // The focus is set even when the window is already active; everything after the test below
    // happens only on a change.
    s.focus = window;
    if (s.active == window)
        return;
    s.active = window;
    if (window != s.std_window && outer()) {
        outer()->raise();
        if (!(window->flags & wf::hidden) && !hidden)
            outer()->show();
        if (mdi_frame && mdi_frame->isMinimized() && !hidden)
            mdi_frame->showNormal();
    }
    if (surface && shown()) {
        surface->setFocus(Qt::OtherFocusReason);
        activate_mdi_child(mdi_frame);
        if (repaint)
            surface->update();
        // The current object's control takes the focus after the surface, so it is the one that
        // keeps it.
        if (window->current_obj)
            if (CControlLink* l = link_of(window->current_obj->ctrl); l && l->widget)
                l->widget->setFocus(Qt::OtherFocusReason);
        g.last_focused = focus_owner = this;
    } else if (g.visible_screens > 0 && g.last_focused != focus_owner && mdi_frame) {
        activate_mdi_child(mdi_frame);
    }
}

int CScreenWnd::update_screen_window(int option, uint32_t changed)
{
    // Bit 2 of option tells that the flags in changed were cleared; without it they were set.
    // Clearing wf::hidden therefore shows the window.
    const bool cleared = option & 2;
    if ((changed & (wf::menu | wf::tree_view)) && !cleared && (window->flags & wf::menu) &&
        (!(window->flags & wf::no_tree) || (window->flags & wf::tree_view)))
        make_menu_tree_view();
    if (changed & wf::hidden) {
        if (!cleared)
            hide_screen_window(0);
        else
            show_screen_window(0);
    }
    if ((changed & wf::scroll_bar) && !cleared) {
        create_screen_window(nullptr, 1);
        if (win_rec* std = screen().std_window; std && !(std->flags & wf::scroll_bar)) {
            std->flags |= wf::scroll_bar;
            init_font_metrics();
            if (gui().main_frame)
                gui().main_frame->place_main_window(0);
        }
    }
    return 1;
}

void CScreenWnd::screen_frame_resized(int kind, int width, int height)
{
    gui_state& g = gui();
    // Kind 1 puts all screens away in favour of the browser; any other kind that reaches a hidden
    // window in browser mode brings them back.
    if (kind == 1) {
        if (shown())
            hide_for_browser();
        return;
    }
    if (hidden && g.browser_mode) {
        restore_after_browser();
        return;
    }
    if (!quodefdatagrid() && shown() && !window->screen_name.empty() && (has_grid || (window->flags & wf::store_size))) {
        const QWidget* o = outer();
        const int w = o->width(), h = o->height();
        const std::string key = build_screen_key(true);
        // A window back at its content's size has its stored value removed, so the next opening
        // uses the size worked out then.
        if (w == window->pixel_width && h == window->pixel_height)
            delete_user_value(key, "WindowSize");
        else
            write_user_value(key, "WindowSize", std::to_string(w) + "/" + std::to_string(h));
        extra_width = w - window->pixel_width;
        extra_height = h - window->pixel_height;
    }
    if (surface && mdi_frame)
        surface->resize(width, height);
    // The grids take the window's width.
    for (FieldDataGrid* g : grids_of(this))
        if (g->object)
            g->fit_grid_width(g->object->pixel_width + extra_width + 2 * sys_metrics().cx_edge);
}

void CScreenWnd::refresh_grids()
{
    for (FieldDataGrid* g : grids_of(this))
        g->reset_grid_hscroll();
    window->flags &= ~0x4000000u;
}

void CScreenWnd::destroy_window()
{
    gui_state& g = gui();
    screen_state& s = screen();
    // The links to this object are cut first, so that activating the parent below no longer finds
    // this screen through its window.
    if (window && window->screen_wnd == this)
        window->screen_wnd = nullptr;
    if (s.focus == window)
        s.focus = nullptr;
    if (s.active == window) {
        s.active = nullptr;
        if (window->parent && window->parent != s.root)
            gui_activate_window(window->parent, 0);
    }
    if (created) {
        if (caret_shown)
            hide_caret();
        if (window->flags & wf::full_size) {
            if (--g.full_size_screens <= 0 && g.maximise_on_first_show <= 0 && g.main_frame) {
                g.full_size_screens = 0;
                g.main_frame->showNormal();
                g.maximise_on_first_show = 0;
            }
        }
        // A hidden window was taken off the count when it was hidden and must not be counted down
        // twice.
        if (!hidden && --g.visible_screens <= 0) {
            g.visible_screens = 0;
            if (g.browser && !current_address().empty())
                show_browser_view(0, 0);
            else if (g.main_frame)
                g.main_frame->background->viewport()->update();
        }
    }
    if (g.last_focused == this)
        g.last_focused = nullptr;
    if (g.caret_owner == this)
        g.caret_owner = nullptr;
    // The widgets lose their pointer back to this object before they are destroyed.
    if (surface)
        surface->owner = nullptr;
    if (mdi_frame)
        mdi_frame->screen = nullptr;
    // A tree of this menu window's own goes with it.
    if (own_tree_frame) {
        if (tree_view && gui().tree_view != tree_view)
            tree_view = nullptr;
        destroy_widget(own_tree_frame);
        own_tree_frame = nullptr;
    }
    // outer() needs mdi_frame and surface, so they are cleared only afterwards. Destroying the
    // frame takes the surface inside it along.
    destroy_widget(outer());
    mdi_frame = nullptr;
    surface = nullptr;
    caret = nullptr;
    created = 0;
    // Cleared last because the steps above read the window's flags and parent. The destructor then
    // finds nothing left to unlink.
    window = nullptr;
}

void hide_for_browser()
{
    gui_state& g = gui();
    for_each_window(screen().root, [](win_rec* w) {
        if (CScreenWnd* s = screen_of(w)) {
            // Remembered before hiding, which sets hidden. Screens that were hidden already are
            // thus left alone by restore_after_browser.
            s->hidden_before_browser = s->hidden;
            // The active screen is minimised, so that it can be opened again from its frame; the
            // others are hidden entirely.
            if (s->shown())
                s->hide_screen_window(w == screen().active ? 1 : 0);
        }
    });
    g.browser_mode = true;
    if (g.browser && g.browser->hidden)
        show_browser_view(1, 0);
}

void restore_after_browser()
{
    gui_state& g = gui();
    // Cleared first, because show_screen_window calls this function whenever browser_mode is set
    // and the two would otherwise call each other without end.
    g.browser_mode = false;
    if (g.browser && !g.browser->hidden) {
        hide_browser_view();
        if (!g.browser->hidden)
            g.browser->lower();
    }
    for_each_window(screen().root, [](win_rec* w) {
        // Forced, since menu windows would otherwise stay hidden.
        if (CScreenWnd* s = screen_of(w); s && !s->hidden_before_browser && s->created)
            s->show_screen_window(1);
    });
    restore_focus();
}

int restore_focus()
{
    // Setting the focus can lead back into this function; the inner call returns 0 at once.
    static bool inside = false;
    if (inside)
        return 0;
    inside = true;
    int result = 0;
    gui_state& g = gui();
    if (CScreenWnd* s = screen_of(screen().active); s && s->shown()) {
        s->surface->setFocus(Qt::OtherFocusReason);
        activate_mdi_child(s->mdi_frame);
        // 1 means that an active screen took the focus. Falling back to the menu tree, which
        // happens only with no screen visible, returns 0.
        result = 1;
    } else if (g.main_frame && g.tree_frame && g.visible_screens == 0) {
        g.main_frame->activateWindow();
        if (g.tree_view)
            g.tree_view->setFocus(Qt::OtherFocusReason);
    }
    inside = false;
    return result;
}

void reset_colour_brushes(int repaint)
{
    if (!repaint)
        return;
    for_each_window(screen().root, [](win_rec* w) {
        CScreenWnd* s = screen_of(w);
        if (!s || !s->surface)
            return;
        // The controls are widgets of their own and are each asked to repaint, in addition to the
        // surface.
        for (screen_obj* o = w->oldest_obj; o; o = o->newer)
            if (CControlLink* l = link_of(o->ctrl); l && l->widget)
                l->widget->update();
        if (s->shown())
            s->surface->update();
    });
}

}  // namespace quo

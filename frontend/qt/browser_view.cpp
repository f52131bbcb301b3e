/*
 * Shows one address in a QTextBrowser laid over the background of the main frame. show_url records
 * the wanted address, builds the single view on first use and leaves it in gui().browser, through
 * which the other free functions reach it to show, hide, lay out or destroy it. Links, navigate,
 * refresh, Back and Forward all end in the private load, which drops a running request first and
 * keeps the history. A timer hands the focus back to the program for a short while after the view
 * appears.
 */
#include "frontend/qt/browser_view.h"

#include <QMdiSubWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QUrl>

#include "frontend/qt/gui_state.h"
#include "frontend/qt/main_frame.h"
#include "frontend/qt/mdi_child.h"
#include "frontend/qt/qt_text.h"
#include "frontend/qt/screen_wnd.h"
#include "frontend/qt/tree_document.h"

namespace quo {

namespace {
std::string the_address;

QUrl url_of(const std::string& address)
{
    QUrl url = QUrl::fromUserInput(to_qt(address));
    return url;
}

// The view's left edge: the tree's right edge in the client area.
int left_edge()
{
    const int tree = tree_pane_width();
    // Overlaps the tree by two pixels but never goes below 0: a tree 200 wide gives 198, one of 2
    // or less gives 0.
    return tree > 2 ? tree - 2 : 0;
}
}  // namespace

std::string& current_address() { return the_address; }

// The address is completed by fromUserInput first, so a bare host name counts as http and passes;
// text that gives no valid URL has an empty scheme and is refused.
bool address_allowed(const std::string& address)
{
    const QString scheme = url_of(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file");
}

QuolanHtmlView::QuolanHtmlView(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("BrowserView"));
    // A click on a link now only emits anchorClicked, so the handler below can check the scheme
    // before anything loads.
    setOpenLinks(false);
    network_ = new QNetworkAccessManager(this);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (address_allowed(from_qt(url.toString())))
            load(url);
    });
    focus_timer.setInterval(500);
    connect(&focus_timer, &QTimer::timeout, this, [this] {
        // The last tick still restores the focus: with focus_ticks at 2 that happens twice, 500 ms
        // apart.
        if (--focus_ticks <= 0)
            focus_timer.stop();
        if (created)
            in_runtime(this, [] { restore_focus(); });
    });
    gui().browser = this;
}

QuolanHtmlView::~QuolanHtmlView()
{
    stop_loading();
    if (gui().browser == this)
        gui().browser = nullptr;
    delete dummy_frame;
}

void QuolanHtmlView::load(const QUrl& url, bool record)
{
    stop_loading();
    location = from_qt(url.toString());
    if (record) {
        // A new page drops the entries ahead of the current one. With three pages and history_at_
        // at 0 the list shrinks to one, and the new page becomes entry 1.
        history_.resize(history_.empty() ? 0 : history_at_ + 1);
        history_.push_back(location);
        history_at_ = history_.size() - 1;
    }
    if (url.isLocalFile()) {
        setSource(url);
        return;
    }
    // Pages come as text: no script of theirs ever runs.
    reply_ = network_->get(QNetworkRequest(url));
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        // A reply that is no longer the current one was stopped or replaced; its body must not
        // overwrite the newer page.
        if (reply != reply_) {
            reply->deleteLater();
            return;
        }
        reply_ = nullptr;
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        document()->setBaseUrl(url);
        setHtml(QString::fromUtf8(body));
    });
}

QVariant QuolanHtmlView::loadResource(int type, const QUrl& name)
{
    // Pictures and style sheets of a local page only.
    if (name.isLocalFile() || name.isRelative())
        return QTextBrowser::loadResource(type, name);
    return QVariant();
}

void QuolanHtmlView::navigate(const std::string& address)
{
    if (address_allowed(address))
        load(url_of(address));
}

void QuolanHtmlView::refresh_page()
{
    if (!location.empty() && address_allowed(location))
        load(url_of(location), false);
}

void QuolanHtmlView::go_back()
{
    // The position moves here and load gets record = false, so the list keeps its later entries
    // for Forward.
    if (history_at_ > 0 && history_at_ < history_.size())
        load(url_of(history_[--history_at_]), false);
}

void QuolanHtmlView::go_forward()
{
    if (history_at_ + 1 < history_.size())
        load(url_of(history_[++history_at_]), false);
}

void QuolanHtmlView::stop_loading()
{
    if (QNetworkReply* r = reply_) {
        // Cleared before abort, because abort emits finished at once; the handler in load then
        // finds that the reply isn't current and leaves the page alone.
        reply_ = nullptr;
        r->abort();
        r->deleteLater();
    }
}

void QuolanHtmlView::mousePressEvent(QMouseEvent* event)
{
    // A click in the page ends the focus returns, which would otherwise pull the focus away from
    // it again.
    focus_timer.stop();
    in_runtime(this, [this] {
        if (gui().visible_screens > 0) {
            hide_for_browser();
            viewport()->update();
        }
        if (dummy_frame)
            activate_mdi_child(static_cast<QMdiSubWindow*>(dummy_frame));
    });
    QTextBrowser::mousePressEvent(event);
}

void show_url(const std::string& address)
{
    // Repeating the address does nothing, so a user who has followed links isn't thrown back to
    // the start page.
    if (address == the_address)
        return;
    the_address = address;
    gui_state& g = gui();
    if (!g.browser) {
        if (address.empty() || !g.main_frame)
            return;
        CMainFrame* f = g.main_frame;
        int w = 0, h = 0;
        f->get_client_size(w, h);
        auto* view = new QuolanHtmlView(f->background->viewport());
        view->setGeometry(left_edge(), 0, w, h);
        view->lower();
        view->hide();
        view->created = 1;
        view->hidden = 1;
        // For the first showing, show_browser_view then skips its refresh and its two ticks;
        // navigate and the six ticks at the end of this function do that work.
        view->skip_focus_timer = 1;
        auto* dummy = new QMdiSubWindow;
        dummy->setWindowTitle(QStringLiteral("Dummy"));
        f->background->addSubWindow(dummy);
        dummy->hide();
        view->dummy_frame = dummy;
    }
    QuolanHtmlView* view = g.browser;
    if (address.empty()) {
        hide_browser_view();
        return;
    }
    show_browser_view(1, 1);
    if (view->created && view->location != address)
        view->navigate(address);
    view->focus_ticks = 6;
    view->focus_timer.start();
}

void destroy_browser_view()
{
    if (QuolanHtmlView* v = gui().browser) {
        // Cleared first, so that code running during the destruction finds no view.
        gui().browser = nullptr;
        destroy_widget(v);
    }
    the_address.clear();
}

void layout_browser_view()
{
    QuolanHtmlView* v = gui().browser;
    CMainFrame* f = gui().main_frame;
    if (!v || !v->created || !f)
        return;
    int w = 0, h = 0;
    f->get_client_size(w, h);
    const int left = left_edge();
    // For a client area 800 wide and a left edge of 198 the width is 600, which leaves two pixels
    // free on the right.
    v->setGeometry(left, 0, w - left - 2, h);
    if (!v->hidden)
        v->show();
}

void hide_browser_view()
{
    QuolanHtmlView* v = gui().browser;
    if (!v || !v->created || v->hidden)
        return;
    v->hidden = 1;
    v->show_pending = 0;
    v->hide();
    v->focus_timer.stop();
}

void show_browser_view(int give_focus, int refresh)
{
    gui_state& g = gui();
    QuolanHtmlView* v = g.browser;
    if (!v || !v->hidden || the_address.empty() || !g.tree_frame || !g.tree_frame->tree_shown() ||
        g.visible_screens > 0)
        return;
    // Without give_focus the view stays hidden and only the request is noted in show_pending.
    if (!give_focus) {
        v->show_pending = 1;
        return;
    }
    v->show_pending = 0;
    const bool was_created = v->created;
    v->created = 1;
    v->hidden = 0;
    layout_browser_view();
    v->show();
    if (refresh && was_created && !v->skip_focus_timer)
        v->refresh_page();
    if (!v->skip_focus_timer) {
        v->focus_ticks = 2;
        v->focus_timer.start();
    }
    v->skip_focus_timer = 0;
}

}  // namespace quo

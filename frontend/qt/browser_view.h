// The browser view: a web page or address that the program shows in the
// main frame in place of a background picture. It fills the client area
// right of the menu tree, below the screen windows, and is shown only while
// no screen window is visible. Pages come through the network access
// manager; only http, https and file addresses load, and no script runs.
#pragma once

#include <QTextBrowser>
#include <QTimer>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace quo {

class QuolanHtmlView : public QTextBrowser {
public:
    explicit QuolanHtmlView(QWidget* parent);
    ~QuolanHtmlView() override;
    void navigate(const std::string& address);
    void refresh_page();
    void stop_loading();
    // The pages visited, for Back and Forward.
    void go_back();
    void go_forward();
    bool loading() const { return reply_ != nullptr; }
    std::string location;

    int created = 0;
    int hidden = 1;
    int show_pending = 0;
    int skip_focus_timer = 0;
    int focus_ticks = 0;
    QWidget* dummy_frame = nullptr;
    QTimer focus_timer;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void load(const QUrl& url, bool record = true);
    std::vector<std::string> history_;
    size_t history_at_ = 0;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
};

// The current address, empty when none.
std::string& current_address();
void show_url(const std::string& address);
void destroy_browser_view();
void layout_browser_view();
void hide_browser_view();
void show_browser_view(int give_focus, int refresh);
// True for the addresses the view may load.
bool address_allowed(const std::string& address);

}  // namespace quo

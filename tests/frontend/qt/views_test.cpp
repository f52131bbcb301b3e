// A screen's stored size and its named views, the browser view and the
// background behind the screens.
#include "qt_fixture.h"

#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include "frontend/core/user_registry.h"
#include "frontend/qt/browser_view.h"
#include "frontend/qt/resource_cache.h"
#include "frontend/qt/screen_views.h"
#include "frontend/qt/tree_document.h"

using namespace quo;

namespace {
// Opens named screens against values written to the user registry and checks the size, view and
// title they end up with, then drives the browser view and the background of the main frame. A
// screen's settings live under screen_settings_key followed by its name, which is the path key()
// builds. Message boxes are answered from the wait hook, so a test calls answer_box before the
// call that raises the box and reads box_text after it.
class Views : public test::qt_test {
protected:
    void TearDown() override
    {
        // The hooks outlive the fixture, so a save dialog installed by one test would otherwise
        // still answer in the next.
        grid_views() = grid_view_hooks{};
        test::qt_test::TearDown();
    }
    win_rec* open_named(const char* name, bool grid)
    {
        win_rec* w = new_window(nullptr, 0, 10, 40, 1, 1);
        // The name has to be set before the window opens, because the stored size is looked up
        // under it and applied while opening.
        w->screen_name = name;
        open_window(w, "Orders");
        if (grid)
            screen_of(w)->has_grid = 1;
        return w;
    }
    // Answers the next message box with the button given, noting its text.
    void answer_box(QMessageBox::StandardButton button)
    {
        gui().at_wait = [this, button](const char* kind) {
            if (std::string(kind) != "message box")
                return;
            // The answer is queued rather than given here, so it runs from the event loop once the
            // box is the active modal widget.
            QTimer::singleShot(0, [this, button] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    box_text = box->text().toStdString();
                    box->done(button);
                }
            });
        };
    }
    std::string key(const std::string& tail) { return std::string(screen_settings_key) + "/" + tail; }
    std::string box_text;
};

// The hook is a plain function with no access to the fixture, so the name it returns is passed
// through this variable.
std::string dialog_answer;
bool save_dialog(std::string& name)
{
    name = dialog_answer;
    return true;
}
}  // namespace

TEST_F(Views, AStoredSizeOnlyEverEnlargesTheWindow)
{
    start();
    // A screen with nothing stored gives the natural size that the others are measured against.
    win_rec* probe = open_named("probe", false);
    const int w = probe->pixel_width, h = probe->pixel_height;
    // Both numbers lie below the natural size, so neither extra may go negative: they stay 0.
    write_user_value(key("small"), "WindowSize", "100/50");
    // A width without a slash leaves the height alone: w + 300 stored gives an extra width of 300
    // and an extra height of 0.
    write_user_value(key("wide"), "WindowSize", std::to_string(w + 300));
    CScreenWnd* small = screen_of(open_named("small", false));
    EXPECT_EQ(small->extra_width, 0);
    EXPECT_EQ(small->extra_height, 0);
    CScreenWnd* wide = screen_of(open_named("wide", false));
    EXPECT_EQ(wide->extra_width, 300);
    EXPECT_EQ(wide->extra_height, 0);
    EXPECT_EQ(wide->mdi_frame->size(), QSize(w + 300, h));
}

TEST_F(Views, NamedViewsTitleSwitchAndDelete)
{
    start();
    win_rec* w = open_named("orders", true);
    CScreenWnd* s = screen_of(w);
    grid_views().save_view_dialog = save_dialog;
    // The ampersand stays in the view's name and its registry key, but the window title shows the
    // name without it.
    dialog_answer = "&Stock";
    s->save_view_as();
    EXPECT_EQ(s->view_name, "&Stock");
    EXPECT_EQ(s->mdi_frame->windowTitle(), QStringLiteral("[Stock] - Orders"));
    EXPECT_TRUE(user_key_exists(key("orders/&Stock")));
    s->make_view_default();
    std::string initial;
    EXPECT_TRUE(read_user_value(key("orders"), "InitialView", initial));
    EXPECT_EQ(initial, "&Stock");
    // The default view is what a screen opens with.
    s->select_screen_view(0);
    EXPECT_EQ(s->view_name, "");
    s->select_screen_view(-1);
    EXPECT_EQ(s->view_name, "&Stock");
    // Deleting the view that InitialView names removes that too.
    answer_box(QMessageBox::Yes);
    s->delete_current_view();
    EXPECT_EQ(box_text, "Confirm?");
    EXPECT_EQ(s->view_name, "");
    EXPECT_FALSE(user_key_exists(key("orders/&Stock")));
    EXPECT_FALSE(read_user_value(key("orders"), "InitialView", initial));
    // An empty InitialView loads nothing and deletes nothing.
    EXPECT_EQ(s->select_screen_view(-1), 0);
}

TEST_F(Views, ANinthViewIsRefusedAndAnExistingNameAsksToOverwrite)
{
    start();
    win_rec* w = open_named("stock", true);
    CScreenWnd* s = screen_of(w);
    // A value under its own subkey is enough to make a view exist, so v1 to v8 fill the limit of
    // eight.
    for (int i = 1; i <= 8; ++i)
        write_user_value(key("stock/v" + std::to_string(i)), "WindowSize", "1/1");
    grid_views().save_view_dialog = save_dialog;
    dialog_answer = "ninth";
    answer_box(QMessageBox::Ok);
    s->save_view_as();
    EXPECT_EQ(box_text, "Cannot save new view.\nToo many views defined.");
    EXPECT_EQ(s->view_name, "");
    dialog_answer = "v3";
    // Cleared so that the text of the refusal cannot stand in for the overwrite question.
    box_text.clear();
    answer_box(QMessageBox::No);
    s->save_view_as();
    EXPECT_EQ(box_text, "View name already exists.\nOverwrite?");
    EXPECT_EQ(s->view_name, "");
}

TEST_F(Views, TheBrowserViewLoadsOnlyWebAndFileAddresses)
{
    EXPECT_TRUE(address_allowed("http://example.org/"));
    EXPECT_TRUE(address_allowed("https://example.org/x"));
    EXPECT_TRUE(address_allowed("file:///tmp/page.html"));
    EXPECT_FALSE(address_allowed("javascript:alert(1)"));
    EXPECT_FALSE(address_allowed("ftp://example.org/"));
    start();
    const std::string page = dir.path() + "page.html";
    std::ofstream(page) << "<html><body><p>Hello page</p></body></html>\n";
    gui().tree_frame->show();
    gui().main_frame->set_background(("file://" + page).c_str());
    ASSERT_NE(gui().browser, nullptr);
    // Kept so that the page history and the later comparison concern the same view object.
    QuolanHtmlView* view = gui().browser;
    EXPECT_EQ(view->hidden, 0);
    EXPECT_NE(view->toPlainText().indexOf(QStringLiteral("Hello page")), -1);
    // Back and Forward go through the pages visited.
    const std::string second = dir.path() + "second.html";
    std::ofstream(second) << "<html><body><p>Second page</p></body></html>\n";
    view->navigate("file://" + second);
    EXPECT_NE(view->toPlainText().indexOf(QStringLiteral("Second page")), -1);
    view->go_back();
    EXPECT_NE(view->toPlainText().indexOf(QStringLiteral("Hello page")), -1);
    view->go_forward();
    EXPECT_NE(view->toPlainText().indexOf(QStringLiteral("Second page")), -1);
    // The refused address must leave the page already shown in place.
    view->navigate("javascript:alert(1)");
    EXPECT_NE(view->toPlainText().indexOf(QStringLiteral("Second page")), -1);
    // The same address again does nothing; an empty one hides the view and keeps it.
    gui().main_frame->set_background(("file://" + page).c_str());
    EXPECT_EQ(gui().browser, view);
    gui().main_frame->set_background("");
    EXPECT_EQ(gui().browser, nullptr);  // a picture (none) in its place ends the view
}

TEST_F(Views, TheBackgroundShowsTheLogoOnlyWhileNoScreenIsVisible)
{
    start();
    gui().tree_frame->show();
    app().show_main_window();
    CBackgroundWnd* back = gui().main_frame->background;
    back->set_background_paint(1);
    // A fixed size gives the pixel count the same area to sample each time.
    back->viewport()->resize(800, 500);
    // Renders the viewport afresh and counts the pixels that are not white, taking every second
    // one in both directions and starting right of the tree pane's width.
    auto non_white = [&] {
        QImage image = back->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = tree_pane_width(); x < image.width(); x += 2)
                n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    gui().tree_frame->hide();
    EXPECT_GT(non_white(), 0);
    win_rec* w = new_window(nullptr, 0, 5, 20, 1, 1);
    open_window(w, "Screen");
    screen_of(w)->mdi_frame->hide();  // the window counts as visible, its frame aside
    EXPECT_EQ(non_white(), 0);
}
